#!/usr/bin/env bash
# Installs what the app needs, builds it and runs it on its default photo library.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then bash tools/install-deps.sh; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
if [ ! -x build/app/quorvane ]; then
  echo "The app executable is not built yet: only the libraries and their tests exist so far." >&2
  exit 1
fi
exec build/app/quorvane "$@"
