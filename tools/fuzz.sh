#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs each over its corpus in fuzz/corpus/<target>.
#
#   tools/fuzz.sh [SECONDS]   run each target for SECONDS (default 300); new
#                             inputs that reach new code are kept in
#                             build-fuzz/corpus/<target> (copy small ones to
#                             fuzz/corpus to keep them)
#   tools/fuzz.sh --ci        a short, bounded run of each target (CI)
#
# Exits non-zero when a target finds a crash, a sanitizer report, a leak, a
# time-out or an out-of-memory; the input that caused it is written to
# build-fuzz/findings/<target>/.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
build="$root/build-fuzz"
targets=(fuzz_image_decode fuzz_query_items fuzz_media_metadata fuzz_script_arguments)

seconds=300
runs=-1
if [[ "${1:-}" == "--ci" ]]; then
  seconds=25
  runs=200000
elif [[ -n "${1:-}" ]]; then
  [[ "$1" =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS | --ci]" >&2; exit 2; }
  seconds="$1"
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_BUILD_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null ||
  exit 1
cmake --build "$build" -j3 --target "${targets[@]}" || exit 1

export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:suppressions=$root/tools/lsan.supp"

failed=()
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  echo "== $target: ${seconds}s"
  # New inputs go to the work corpus; the committed seeds are only read.
  # Photos may legitimately decode to 100 megapixels (the pixel limit), so
  # the memory limit leaves room for one such picture and its matrices.
  if ! "$build/fuzz/$target" "$work" "$root/fuzz/corpus/$target" \
      -max_total_time="$seconds" -runs="$runs" -timeout=30 -rss_limit_mb=6144 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
      2>"$build/$target.log"; then
    failed+=("$target")
    tail -n 60 "$build/$target.log"
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/$target.log"
done

if ((${#failed[@]})); then
  echo "findings in: ${failed[*]} (inputs in $build/findings)" >&2
  exit 1
fi
echo "no findings"
