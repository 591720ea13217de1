#!/usr/bin/env bash
# Installs what the app needs, builds it and runs it on its default photo
# library (the sample library built beside the executable). Options are passed
# to the app: tools/run.sh --photo-library ~/Pictures, tools/run.sh --help.
#
# The app's report goes to the terminal; its system log (the native layer's
# diagnostic lines) goes to build/quorvane.log, and its last lines are shown
# when the app ends with an error.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then bash tools/install-deps.sh; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target quorvane

log=build/quorvane.log
status=0
build/app/quorvane "$@" 2>"$log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "quorvane ended with status $status; the end of its system log ($log):" >&2
  tail -n 15 "$log" >&2
fi
exit "$status"
