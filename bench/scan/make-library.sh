#!/bin/sh
# Sets up the scan benchmark's photo library: installs Debian's packages of
# real photographs (as root), picks the twelve largest distinct pictures and
# derives the library from them with qv_make_scan_library (bursts, exact and
# near duplicates, EXIF dates). By default about 120 photos of 4000 x 3000;
# the options (passed on to qv_make_scan_library) make the other libraries:
#
#   make-library.sh BUILD /work/benchlib/large-120
#   make-library.sh --count 400 BUILD /work/benchlib/large-400
#   make-library.sh --count 400 --orientation 6 BUILD /work/benchlib/portrait-400
#   make-library.sh --count 15000 --size 640x480 --span-years 3 BUILD /work/benchlib/small-15000
#   make-library.sh --bursts 3 --burst-shots 40 BUILD /work/benchlib/bursts-120
#
# --bursts makes a library of another kind: one scene (from the largest
# picture) shot in bursts over three consecutive days, in which every pair of
# shots scores as similar and none as a duplicate, so the scan compares every
# pair (120 shots: 7 140 pairs, about 450 MB).
#
# Keep libraries out of the repository: they take gigabytes.
set -eu

usage() {
  cat <<USAGE
usage: bench/scan/make-library.sh [OPTIONS] BUILD_DIR OUTPUT_FOLDER
  --count N         about N photos, rounded to whole bursts of 10
                    (default: one burst of 10 per source picture, about 120)
  --size WxH        pixel size of every photo (default 4000x3000)
  --orientation N   EXIF orientation tag 1..8 on every photo (default: none)
  --span-years N    spread the bursts evenly over N years
                    (default: one burst a day on consecutive days)
  --bursts N        instead, N bursts of one scene over three consecutive
                    days, in which every pair of shots is similar and none
                    is a duplicate (not with --count or --span-years)
  --burst-shots N   shots per burst with --bursts (default 40);
                    at most 3375 shots in all
  --help            this text
OUTPUT_FOLDER is replaced as a whole.
USAGE
}

refuse() {
  echo "$1" >&2
  usage >&2
  exit 2
}

# Checked here as well as by the tool, since the output folder is removed
# before the tool runs.
options=""
bursts=""
burst_shots=""
mixed_only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --help) usage; exit 0 ;;
    --count | --span-years | --bursts | --burst-shots)
      [ $# -ge 2 ] && case "$2" in '' | 0* | *[!0-9]*) false ;; esac || refuse "bad value for $1"
      case "$1" in
        --bursts) bursts=$2 ;;
        --burst-shots) burst_shots=$2 ;;
        *) mixed_only=$1 ;;
      esac
      options="$options $1 $2"; shift 2 ;;
    --size)
      [ $# -ge 2 ] && case "$2" in [1-9]*x[1-9]*) true ;; *) false ;; esac || refuse "bad value for $1"
      options="$options $1 $2"; shift 2 ;;
    --orientation)
      [ $# -ge 2 ] && case "$2" in [1-8]) true ;; *) false ;; esac || refuse "bad value for $1"
      options="$options $1 $2"; shift 2 ;;
    --*) refuse "unknown option $1" ;;
    *) break ;;
  esac
done
if [ $# -ne 2 ]; then
  usage >&2
  exit 2
fi
if [ -n "$burst_shots" ] && [ -z "$bursts" ]; then
  refuse "--burst-shots needs --bursts"
fi
if [ -n "$bursts" ]; then
  [ -z "$mixed_only" ] || refuse "--bursts makes a library of its own: not with $mixed_only"
  # Lengths first, so that the product cannot overflow the shell's arithmetic.
  shots=${burst_shots:-40}
  [ ${#bursts} -le 4 ] && [ ${#shots} -le 4 ] && [ $((bursts * shots)) -le 3375 ] ||
    refuse "at most 3375 burst shots in all"
fi
build=$1
out=$2

if ! dpkg -s plasma-workspace-wallpapers mate-backgrounds >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    plasma-workspace-wallpapers mate-backgrounds
fi

# The largest JPEG of each wallpaper (a wallpaper ships one picture in many
# sizes) and of each MATE background, largest first. One Python process reads
# every header: a process per file takes minutes on a busy machine.
sources=$(
  find /usr/share/wallpapers /usr/share/backgrounds/mate -iname '*.jpg' | python3 -c '
import re, struct, sys
best = {}
for f in sys.stdin.read().split():
    d = open(f, "rb").read()
    i, size = 2, None
    while i + 9 < len(d):
        if d[i] != 0xFF: i += 1; continue
        if d[i + 1] in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", d[i + 5:i + 9]); size = w * h; break
        i += 2 + struct.unpack(">H", d[i + 2:i + 4])[0]
    if size is None: continue
    if f.startswith("/usr/share/wallpapers/"):
        key = f.split("/")[4]
    else:
        key = re.sub(r"_[0-9]*x[0-9]*", "", f.rsplit("/", 1)[1])
    if key not in best or size > best[key][0]: best[key] = (size, f)
for size, f in sorted(best.values(), key=lambda e: (-e[0], e[1]))[:12]:
    print(f)
'
)

rm -rf "$out"
mkdir -p "$out"
cmake --build "$build" --target qv_make_scan_library >/dev/null
# shellcheck disable=SC2086  # options and source paths are single words
"$build/bench/scan/qv_make_scan_library" $options "$out" $sources
