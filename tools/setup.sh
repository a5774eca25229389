#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tramorine needs.
# Idempotent: packages already present are left alone; apt-get update runs at most once.
# Every name is a real package, never an alias another package provides: dpkg-query only
# knows real ones, and an alias would be installed again on every run.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libmagickcore-6.q16-dev libmagickwand-6.q16-dev imagemagick ghostscript
  libsox-dev libsox-fmt-all sox
  libmp3lame-dev libmpg123-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libswresample-dev
  netpbm hp2xx libhdf4-dev hdf4-tools graphicsmagick
  libmspack-dev mscompress libcfitsio-dev
  libwmf-dev libemf2svg-dev librsvg2-dev libxmp-dev libpng-dev libraw-dev
  libgdcm-dev libgdcm-tools
  fonts-urw-base35 poppler-utils
  pngcheck libtiff-tools libimage-exiftool-perl mediainfo
  xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev
  lame mpg123 ffmpeg midicsv xdg-utils jq parallel
  clang libclang-rt-14-dev
  libjpeg62-turbo-dev libtiff-dev libvips-tools
  libebur128-dev
  # Picture operations: colour profiles and metadata.
  liblcms2-dev libexiv2-dev
  # Today's picture formats through their own libraries, and their tools for the tests.
  libwebp-dev libheif-dev libjxl-dev libavif-dev webp libheif-examples libjxl-tools libavif-bin
  # sound tags (TagLib) and the compressed sound formats' own tools, for tests and benchmarks
  libtag1-dev flac opus-tools vorbis-tools
  # our PDF writer compresses with zlib; qpdf checks the structure of the PDFs in the tests
  zlib1g-dev qpdf
  # batch: naming patterns read picture metadata and sound tags
  libexiv2-dev libtag1-dev
  # big pictures to FITS: the files checked by the format's own verifier in the tests
  fitsverify
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: every package is in place"
fi
