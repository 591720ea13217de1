#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs them over their corpora in fuzz/corpus/<target>, on
# every core, with libFuzzer's -jobs: each worker writes its own fuzz-N.log in
# build-fuzz/logs/<target>/, and the figures and findings are read from those.
# New inputs that reach new code are kept in build-fuzz/corpus/<target> (copy
# small ones to fuzz/corpus to keep them); inputs that fail are written to
# build-fuzz/findings/<target>/.
#
# Exits non-zero when a target finds a crash, a sanitizer report, a leak, a
# time-out or an out-of-memory.
set -uo pipefail

usage() {
  cat <<'EOF'
usage: tools/fuzz.sh [SECONDS | --ci | --campaign SECONDS] [--cores N]
Builds the fuzz targets in build-fuzz and runs them over their corpora.
  SECONDS              each target in turn for SECONDS (default 300) on every core
  --ci                 each target in turn for 25 s on every core, at most
                       200000 inputs per worker (CI)
  --campaign SECONDS   every target at once, each with a share of the cores,
                       for SECONDS of wall time
  --cores N            use at most N cores (default: all of them)
  --help               print this and exit
Prints per target: workers, memory limit per worker, executions, coverage
(cov/ft), corpus size and findings. Exits 1 on findings, 2 on bad options.
EOF
}

refuse() {
  echo "tools/fuzz.sh: $1" >&2
  usage >&2
  exit 2
}

mode=each
seconds=300
runs=-1
cores="$(nproc)"
while (($#)); do
  case "$1" in
    --help | -h)
      usage
      exit 0
      ;;
    --ci)
      mode=each seconds=25 runs=200000
      ;;
    --campaign)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || refuse "--campaign needs a number of seconds"
      mode=campaign seconds="$2"
      shift
      ;;
    --cores)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || refuse "--cores needs a positive number"
      ((${2} < cores)) && cores="$2"
      shift
      ;;
    *)
      [[ "$1" =~ ^[1-9][0-9]*$ ]] || refuse "unknown option: $1"
      seconds="$1"
      ;;
  esac
  shift
done

root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
build="$root/build-fuzz"
targets=(fuzz_image_decode fuzz_script_arguments fuzz_media_metadata fuzz_query_items)

# Every worker gets the same -rss_limit_mb, so the workers' limits together
# must fit in the memory there is. Photos may legitimately decode to 100
# megapixels (the pixel limit): the image target wants room for one such
# picture and its matrices (6 GB) and needs 2 GB at the least; the others
# stay far below libFuzzer's default of 2 GB.
declare -A wantMb=([fuzz_image_decode]=6144 [fuzz_script_arguments]=2048
                   [fuzz_media_metadata]=2048 [fuzz_query_items]=2048)
declare -A needMb=([fuzz_image_decode]=2048 [fuzz_script_arguments]=1024
                   [fuzz_media_metadata]=1024 [fuzz_query_items]=1024)
# Three quarters of what the system can give without swapping; the rest is
# for the libFuzzer parents, the page cache and whatever else runs.
budgetMb=$(($(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo) * 3 / 4))

declare -A workers rssMb

# Sizes one target given its cores and its share of the memory: as many
# workers as the cores allow while each keeps at least what it needs, and
# the limit each gets from the share, up to what it wants.
size_target() {
  local target="$1" targetCores="$2" targetBudget="$3"
  local count=$((targetBudget / needMb[$target]))
  ((count > targetCores)) && count="$targetCores"
  ((count < 1)) && count=1
  local limit=$((targetBudget / count))
  ((limit > wantMb[$target])) && limit="${wantMb[$target]}"
  ((limit < needMb[$target])) && limit="${needMb[$target]}"
  workers[$target]="$count"
  rssMb[$target]="$limit"
}

if [[ "$mode" == campaign ]]; then
  # Each target gets an even share of the cores (at least one; the first
  # targets in the list, the slower ones, get what is left over) and of the
  # memory in proportion to what its workers want.
  declare -A share
  for i in "${!targets[@]}"; do
    share[${targets[$i]}]=$((cores / ${#targets[@]} + (i < cores % ${#targets[@]} ? 1 : 0)))
    ((share[${targets[$i]}] < 1)) && share[${targets[$i]}]=1
  done
  wanted=0
  for target in "${targets[@]}"; do wanted=$((wanted + share[$target] * wantMb[$target])); done
  for target in "${targets[@]}"; do
    size_target "$target" "${share[$target]}" $((budgetMb * share[$target] * wantMb[$target] / wanted))
  done
else
  for target in "${targets[@]}"; do size_target "$target" "$cores" "$budgetMb"; done
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_BUILD_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null ||
  exit 1
cmake --build "$build" -j3 --target "${targets[@]}" || exit 1

export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:suppressions=$root/tools/lsan.supp"

# Starts a target's libFuzzer parent in its log folder, in a session of its
# own so that the campaign can stop it and its workers together. `jobs`
# above `workers` starts a new worker whenever one stops on a finding.
start_target() {
  local target="$1" jobs="$2"
  local work="$build/corpus/$target" findings="$build/findings/$target" logs="$build/logs/$target"
  rm -rf "$logs"
  mkdir -p "$work" "$findings" "$logs"
  # New inputs go to the work corpus; the committed seeds are only read.
  (cd "$logs" && exec setsid "$build/fuzz/$target" "$work" "$root/fuzz/corpus/$target" \
    -jobs="$jobs" -workers="${workers[$target]}" \
    -max_total_time="$seconds" -runs="$runs" -timeout=30 -rss_limit_mb="${rssMb[$target]}" \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" >parent.log 2>&1) &
}

# One line of figures from the workers' logs; lists the findings and shows
# the end of the first failing log. Returns 1 when there were findings.
report_target() {
  local target="$1"
  local logs="$build/logs/$target"
  local executions=0 cov=0 ft=0 log line failing=""
  local -A artifacts=()
  local problems=0
  for log in "$logs"/fuzz-*.log; do
    [[ -e "$log" ]] || continue
    # A worker stopped by a signal may not print its final figures; its
    # last status line still tells how far it got.
    line="$(grep -E '^stat::number_of_executed_units:' "$log" | tail -n 1)"
    if [[ -n "$line" ]]; then
      executions=$((executions + ${line##* }))
    else
      line="$(grep -oE '^#[0-9]+' "$log" | tail -n 1)"
      [[ -n "$line" ]] && executions=$((executions + ${line#\#}))
    fi
    line="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)"
    if [[ -n "$line" ]]; then
      read -r _ c _ f <<<"$line"
      ((c > cov)) && cov="$c"
      ((f > ft)) && ft="$f"
    fi
    local written
    written="$(grep -oE 'Test unit written to .*' "$log" | sed 's/^Test unit written to //')"
    if [[ -n "$written" ]]; then
      while read -r path; do artifacts[$path]=1; done <<<"$written"
      [[ -z "$failing" ]] && failing="$log"
    elif grep -qE '^==[0-9]+==ERROR: |^SUMMARY: ' "$log"; then
      # A leak found at exit, after the last input, names no input.
      problems=$((problems + 1))
      [[ -z "$failing" ]] && failing="$log"
    fi
  done
  local corpus
  corpus="$(find "$build/corpus/$target" -type f | wc -l)"
  local found=$((${#artifacts[@]} + problems))
  printf '%-22s %2d workers, %5d MB each: %10d executions, cov %5d ft %6d, corpus %5d, %d findings\n' \
    "$target" "${workers[$target]}" "${rssMb[$target]}" "$executions" "$cov" "$ft" "$corpus" "$found"
  ((found == 0)) && return 0
  for path in "${!artifacts[@]}"; do echo "    $path"; done
  ((problems)) && echo "    $problems worker(s) reported an error without an input (see $logs)"
  echo "---- end of $failing" >&2
  tail -n 60 "$failing" >&2
  return 1
}

failed=()
if [[ "$mode" == campaign ]]; then
  echo "== campaign: every target at once for ${seconds}s on $cores cores (memory budget ${budgetMb} MB)"
  declare -A parents
  for target in "${targets[@]}"; do
    start_target "$target" $((workers[$target] * 10))
    parents[$target]=$!
  done
  sleep "$seconds"
  # Workers started after another stopped on a finding would run past the
  # wall time: give the rest a moment to finish by themselves, then stop
  # each parent (so that it starts no one new) and interrupt its workers,
  # which print their figures as they go.
  for _ in $(seq 10); do
    running=0
    for target in "${targets[@]}"; do kill -0 "${parents[$target]}" 2>/dev/null && running=1; done
    ((running)) || break
    sleep 1
  done
  for target in "${targets[@]}"; do
    # The parent leads its own process group (setsid), so its id names the group.
    group="${parents[$target]}"
    kill -KILL "$group" 2>/dev/null
    kill -INT -- "-$group" 2>/dev/null
  done
  { wait; } 2>/dev/null  # no "Killed" line for the parents stopped above
  for target in "${targets[@]}"; do
    for _ in $(seq 100); do
      pgrep -g "${parents[$target]}" >/dev/null || break
      sleep 0.2
    done
  done
  for target in "${targets[@]}"; do report_target "$target" || failed+=("$target"); done
else
  for target in "${targets[@]}"; do
    echo "== $target: ${seconds}s"
    start_target "$target" "${workers[$target]}"
    wait $!
    report_target "$target" || failed+=("$target")
  done
fi

if ((${#failed[@]})); then
  echo "findings in: ${failed[*]} (inputs in $build/findings)" >&2
  exit 1
fi
echo "no findings"
