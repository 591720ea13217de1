#!/bin/sh
# Sets up the scan benchmark's photo library: installs Debian's packages of
# real photographs (as root), picks the twelve largest distinct pictures and
# derives about 120 photos of 4000 x 3000 from them with
# qv_make_scan_library (bursts, exact and near duplicates, EXIF dates).
#
# Usage: bench/scan/make-library.sh BUILD_DIR OUTPUT_FOLDER
set -eu
build=$1
out=$2

if ! dpkg -s plasma-workspace-wallpapers mate-backgrounds >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    plasma-workspace-wallpapers mate-backgrounds
fi

# The largest JPEG of each wallpaper (a wallpaper ships one picture in many
# sizes) and of each MATE background, largest first.
sources=$(
  for f in $(find /usr/share/wallpapers /usr/share/backgrounds/mate -iname '*.jpg'); do
    size=$(python3 -c '
import struct, sys
d = open(sys.argv[1], "rb").read()
i = 2
while i + 9 < len(d):
    if d[i] != 0xFF: i += 1; continue
    m = d[i + 1]
    if m in (0xC0, 0xC1, 0xC2):
        h, w = struct.unpack(">HH", d[i + 5:i + 9]); print(w * h); break
    i += 2 + struct.unpack(">H", d[i + 2:i + 4])[0]
' "$f")
    case "$f" in
      /usr/share/wallpapers/*) key=$(echo "$f" | cut -d/ -f5) ;;
      *) key=$(basename "$f" | sed 's/_[0-9]*x[0-9]*//') ;;
    esac
    echo "$size $key $f"
  done | sort -k2,2 -k1,1nr | sort -s -u -k2,2 | sort -k1,1nr | head -12 | cut -d' ' -f3
)

rm -rf "$out"
mkdir -p "$out"
cmake --build "$build" --target qv_make_scan_library >/dev/null
# shellcheck disable=SC2086  # one source path per word
"$build/bench/scan/qv_make_scan_library" "$out" $sources
