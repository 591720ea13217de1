# shellcheck shell=bash
# Sourced by tools/run.sh and tools/test.sh, from the checkout's root: set-up
# steps that print one line each and keep what they print in build/setup.log,
# which sourcing this file starts afresh.
setup_log=build/setup.log
mkdir -p build
: >"$setup_log"

# step DESCRIPTION COMMAND...: runs COMMAND with its output in the set-up log;
# when it fails, shows the log's path and end and exits 1.
step() {
  local description=$1
  shift
  echo "$description"
  if ! "$@" >>"$setup_log" 2>&1; then
    echo "$description failed; the full log is $setup_log. Its end:" >&2
    tail -n 20 "$setup_log" >&2
    exit 1
  fi
}
