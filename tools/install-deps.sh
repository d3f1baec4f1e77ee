#!/bin/sh
# Installs the Debian packages that building, running and testing Vek need, when any is missing.
# Runs apt-get as root, or through sudo for anyone else.
set -e

PACKAGES="
cmake
g++
make
pkg-config
zip
python3
libsdl2-dev
libphysfs-dev
libzip-dev
libpng-dev
libvorbis-dev
libgtest-dev
libgmock-dev
libbenchmark-dev
xvfb
xfonts-base
xdotool
x11-utils
libgtk-3-dev
libsdl2-mixer-dev
libpixman-1-dev
clang
libclang-rt-14-dev
speech-dispatcher
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
