#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test suite.
#   tools/test.sh             Release build in build/
#   tools/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   tools/test.sh --tsan      ThreadSanitizer build in build-tsan/ of the suites that
#                             exercise threads (queues, completions, photo delivery,
#                             the scan's load phase, the panorama lock, the load test)
#   tools/test.sh --help      this text
# Run as root, it first installs the Debian packages; that step prints one line
# and keeps what the package manager prints in build/setup.log, whose path and
# last lines are shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
usage: tools/test.sh [--sanitize | --tsan | --help]
Installs the Debian packages (as root), builds the project and runs every test suite.
  (no option)  Release build in build/
  --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
  --tsan       ThreadSanitizer build in build-tsan/ of the suites that exercise threads
  --help       print this and exit
EOF
}

case "$#:${1:-}" in
  0: | 1:--sanitize | 1:--tsan) ;;
  1:--help | 1:-h)
    usage
    exit 0
    ;;
  *)
    echo "tools/test.sh: unknown arguments: $*" >&2
    usage >&2
    exit 2
    ;;
esac

# Paths inside the checkout are hashed relative to it, so another clone of
# the project reuses the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

if [ "$(id -u)" = 0 ]; then
  source tools/setup-step.sh
  step "Installing the Debian packages" bash tools/install-deps.sh
fi

jobs=$(nproc)

if [ "${1:-}" = "--tsan" ]; then
  build="build-tsan"
  suites=(
    tests/platform/foundation/foundation_tests
    tests/platform/uikit/uikit_tests
    tests/platform/photos/photos_tests
    tests/platform/host/qv_host_tests
    tests/imaging/imaging_tests
    tests/modules/qv_modules_tests
    tests/load/qv_load_tests
  )
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread
  targets=()
  for suite in "${suites[@]}"; do targets+=("$(basename "$suite")"); done
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
  # Suppressions name only libraries that are not instrumented (JavaScriptCore,
  # GDAL, oneTBB); a report from our own code fails the run.
  export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp second_deadlock_stack=1"
  # JavaScriptCore's concurrent collector stops the script thread with a
  # signal and waits for it; ThreadSanitizer defers signals in code it does not
  # instrument, so under load the two wait for each other for ever. The
  # collector then runs with the script thread stopped at a safe point.
  export JSC_useConcurrentGC=false
  # Each suite runs whole in one process: the sanitizer's start-up is paid once
  # per suite, not once per test case. A suite with a report exits non-zero;
  # every suite still runs, so that one run shows every report.
  failed=()
  for suite in "${suites[@]}"; do
    echo "== $suite"
    "$build/$suite" --gtest_brief=1 || failed+=("$suite")
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "Failed under ThreadSanitizer: ${failed[*]}"
    exit 1
  fi
  exit 0
fi

if [ "${1:-}" = "--sanitize" ]; then
  build="build-asan"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=address,undefined
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build=build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300
