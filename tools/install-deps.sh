#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent; run as root on Debian 12. Takes no options but --help.
set -euo pipefail

usage() {
  echo "usage: tools/install-deps.sh [--help]"
  echo "Installs the Debian packages the project needs (as root, on Debian 12); idempotent."
}
case "$#:${1:-}" in
  0:) ;;
  1:--help | 1:-h)
    usage
    exit 0
    ;;
  *)
    echo "tools/install-deps.sh: unknown arguments: $*" >&2
    usage >&2
    exit 2
    ;;
esac

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libwebp-dev libheif-dev
  libtiff-dev libgif-dev
  libexiv2-dev libicu-dev liburiparser-dev nlohmann-json3-dev
  libjavascriptcoregtk-4.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  tzdata
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
