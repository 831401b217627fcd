#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Orvex needs.
# Idempotent: only missing packages are installed, so a second run changes nothing.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config ccache mold clang libclang-rt-14-dev
  # names functions and lines in the reports of clang's sanitizers
  llvm
  # libraries, and the lens database that the camera sensor table is generated from
  libwxgtk3.2-dev libjpeg-dev libpng-dev liblensfun-data-v1
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev locales time
  # GUI tests under a virtual display
  xvfb xauth
  # Chinese glyphs for the window tests (the small font; the full CJK set is 56 MB)
  fonts-wqy-microhei
  # oracles and outside checkers used by tests
  python3-numpy python3-scipy python3-pil libxml2-utils proj-bin imagemagick libtiff-tools libimage-exiftool-perl binutils
  # peers the benchmarks time in the same run
  python3-opencv libvips-tools
  # the multi-resolution blending peer and oracle
  enblend
  # the exposure fusion peer and oracle
  enfuse
  # Seamweave's image libraries
  libdevil-dev libtiff-dev
  # TIFF files: zlib for ZIP strips, tifffile as the decoding oracle of the TIFF tests
  zlib1g-dev python3-tifffile
  # Photoshop and QuickTime VR files: psd-tools reads layer masks back, ffprobe reads movies
  python3-psd-tools ffmpeg
  # Seamweave: the max-flow oracle of its solver tests
  libboost-graph-dev
  # Weftmaker links libpano13; PTmender (below) is its test oracle
  libpano13-dev libpano13-3
  # OpenEXR files, and the JPEG, PNG and OpenEXR checkers of the image-file tests
  libopenexr-dev libimath-dev libjpeg-turbo-progs pngcheck openexr
  # the program's pictures: SVG drawings rendered to PNG at build time, the splash screen's font
  librsvg2-bin fonts-dejavu-core
  # outside programs the system starts
  xdg-utils libpano13-bin hugin-tools
  # raw camera files are decoded by dcraw
  dcraw
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Tests of locale-independent number text run under a locale with ',' as decimal separator.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
