#!/usr/bin/env bash
# Installs the Debian packages Orvex needs: with --run only those that building and running
# the four programs need (./run.sh), otherwise also those of the tests, benchmarks, peers and
# sanitizer builds (./test.sh). Idempotent: only missing packages are installed, so a second
# run changes nothing. With --list the packages are printed, one a line, and nothing is
# installed.
# Usage: scripts/install-deps.sh [--run] [--list]
set -euo pipefail

only_run=false
list=false
for argument in "$@"; do
  case "$argument" in
    --run) only_run=true ;;
    --list) list=true ;;
    *)
      echo "Usage: scripts/install-deps.sh [--run] [--list]" >&2
      exit 2
      ;;
  esac
done

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config ccache mold
  # libraries, and the lens database that the camera sensor table is generated from
  libwxgtk3.2-dev libjpeg-dev libpng-dev liblensfun-data-v1
  # wxWidgets' own texts (stock buttons, the wizard's, the help viewer's) in Chinese
  wx3.2-i18n
  # the file manager is asked over the session bus (GIO's GDBus)
  libglib2.0-dev
  # Seamweave's image libraries
  libdevil-dev libtiff-dev zlib1g-dev
  # Weftmaker links libpano13
  libpano13-dev libpano13-3
  # OpenEXR files
  libopenexr-dev libimath-dev
  # the program's pictures: SVG drawings rendered to PNG at build time, the splash screen's font
  librsvg2-bin fonts-dejavu-core
  # opening documents and web pages; raw camera files are decoded by dcraw
  xdg-utils dcraw
  # the closeness to the reference that scripts/stitch.sh prints for the example
  python3-numpy python3-pil
)
if ! $only_run; then
  packages+=(
    # clang for the fuzz targets and the sanitizer build's reports
    clang libclang-rt-14-dev
    # names functions and lines in the reports of clang's sanitizers
    llvm
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev locales time
    # the file-manager tests: a private session bus and a stand-in file manager written with Gio
    dbus python3-gi
    # GUI tests under a virtual display
    xvfb xauth
    # the window manager some window tests start on their display, and xprop to see it run
    openbox x11-utils
    # keys pressed in the windows of a program the tests run as a process of its own
    xdotool
    # Chinese glyphs for the window tests (the small font; the full CJK set is 56 MB)
    fonts-wqy-microhei
    # oracles and outside checkers used by tests
    python3-scipy libxml2-utils proj-bin imagemagick libtiff-tools libimage-exiftool-perl binutils
    # peers the benchmarks time in the same run
    python3-opencv libvips-tools
    # the pictures the alignment scenes of the benchmarks are rendered from
    mate-backgrounds xplanet-images
    # the multi-resolution blending peer and oracle
    enblend
    # the exposure fusion peer and oracle
    enfuse
    # TIFF files: tifffile as the decoding oracle of the TIFF tests
    python3-tifffile
    # Photoshop and QuickTime VR files: psd-tools reads layer masks back, ffprobe reads movies
    python3-psd-tools ffmpeg
    # Seamweave: the max-flow oracle of its solver tests
    libboost-graph-dev
    # the JPEG, PNG and OpenEXR checkers of the image-file tests
    libjpeg-turbo-progs pngcheck openexr
    # outside stitchers the system can start, and PTmender as Weftmaker's test oracle
    libpano13-bin hugin-tools
  )
fi

if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
if ! $only_run && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
