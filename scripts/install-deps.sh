#!/bin/sh
# Installs the Debian packages a build (with "test", a test run; with
# "windows", the Windows cross build) needs,
# but only those that are missing, and says which ones it installs.
set -eu

build_pkgs="g++ cmake make pkg-config libsdl2-dev"
test_pkgs="libgtest-dev libbenchmark-dev clang libclang-rt-14-dev zlib1g-dev python3 \
xvfb xdotool imagemagick x11-xserver-utils openbox xserver-xorg-core \
xserver-xorg-video-dummy pulseaudio"
# The Windows programs: the cross compiler in the posix thread model, wine to
# run them, and what scripts/build-sdl2-windows.sh needs to fetch and build
# Debian's SDL2 source package.
windows_pkgs="g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev ninja-build xauth"

want="$build_pkgs"
if [ "${1:-}" = "test" ]; then
    want="$want $test_pkgs $windows_pkgs"
elif [ "${1:-}" = "windows" ]; then
    want="$want $windows_pkgs"
fi

missing=""
for p in $want; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "error: need root or sudo to install:$missing" >&2
    exit 1
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
