#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  zlib1g-dev libpng-dev libsqlite3-dev
  libproj-dev libgeos-dev libcairo2-dev
  icu-devtools libfribidi-bin
  imagemagick netpbm
  libfreetype-dev fonts-dejavu-core fonts-wqy-microhei
  libosmium2-dev libprotozero-dev libexpat1-dev libbz2-dev libicu-dev osmium-tool unicode-data
  gpsd-clients gpsbabel libsdl2-dev espeak-ng sox
  socat libespeak-ng-dev espeak-ng-data libcurl4-gnutls-dev
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx pocketsphinx-en-us
  routino geographiclib-tools libgeographiclib-dev
  xvfb xauth xdotool ffmpeg
  maptool time
  libeigen3-dev libzinnia-dev zinnia-utils tegaki-zinnia-simplified-chinese
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The handwriting trainer's stroke data (Arphic Public License), from npm
# into the build folder, never committed.
npm_folder="$(cd "$(dirname "$0")/.." && pwd)/build/npm"
if [ ! -f "$npm_folder/node_modules/hanzi-writer-data/package.json" ]; then
  if command -v npm >/dev/null; then
    mkdir -p "$npm_folder"
    npm install --no-audit --no-fund --prefix "$npm_folder" hanzi-writer-data@2.0.1 >/dev/null ||
      echo "hanzi-writer-data not installed: the handwriting dictionary learns our own drawings only (a toy)"
  else
    echo "npm is missing, so hanzi-writer-data is not installed: the handwriting dictionary learns our own drawings only (a toy)"
  fi
fi

