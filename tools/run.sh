#!/usr/bin/env bash
# Installs what the app needs, builds it and runs it on its default photo
# library (the sample library built beside the executable). Options are passed
# to the app (tools/run.sh --photo-library ~/Pictures); tools/run.sh --help
# lists them.
#
# Set-up (packages when run as root, configuring, building) prints one line
# per step; what the steps print goes to build/setup.log, whose path and last
# lines are shown when a step fails. The app's report goes to the terminal;
# its system log (the native layer's diagnostic lines) goes to
# build/quorvane.log, and its last lines are shown when the app ends with an
# error.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
usage: tools/run.sh [--photo-library DIR] [--main-bundle DIR] [--system-version X.Y] [--help]
Installs the Debian packages (as root), builds build/app/quorvane and runs it.
The options are the app's:
  --photo-library DIR   the photo library: a folder of photos and videos
                        (default: the sample library the app ships)
  --main-bundle DIR     the folder that holds main.jsbundle (default: build/app/resources)
  --system-version X.Y  the version of the system the app runs as (default 17.0)
  --help                print this and exit
EOF
}

# Option names are checked before anything is installed or built; their values
# are the app's to check.
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --help | -h)
      usage
      exit 0
      ;;
  esac
done
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --photo-library | --main-bundle | --system-version)
      if ((i + 1 == ${#args[@]})); then
        echo "tools/run.sh: option ${args[i]} needs a value" >&2
        usage >&2
        exit 2
      fi
      ((++i))
      ;;
    *)
      echo "tools/run.sh: unknown argument ${args[i]}" >&2
      usage >&2
      exit 2
      ;;
  esac
done

source tools/setup-step.sh

if [ "$(id -u)" = 0 ]; then step "Installing the Debian packages" bash tools/install-deps.sh; fi
step "Configuring the build" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
step "Building quorvane" cmake --build build -j "$(nproc)" --target quorvane

log=build/quorvane.log
status=0
build/app/quorvane "$@" 2>"$log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "quorvane ended with status $status; the end of its system log ($log):" >&2
  tail -n 15 "$log" >&2
fi
exit "$status"
