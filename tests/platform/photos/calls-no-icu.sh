#!/bin/sh
# Usage: calls-no-icu.sh LIBRARY
# Fails when LIBRARY refers to ICU itself. The photo library must take the
# host's time zone from foundation, whose detection is locked: ICU's own
# detection has no lock, and date formatters detect the zone on other
# threads at the same time.
set -eu
if nm -uC "$1" | grep -E 'icu_[0-9]+::'; then
  echo "$1 calls ICU directly; take the time zone from foundation's NSTimeZone" >&2
  exit 1
fi
