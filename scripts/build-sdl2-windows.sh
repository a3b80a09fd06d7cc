#!/bin/sh
# Builds a static SDL2 for 64-bit Windows from Debian's own SDL2 source
# package with the mingw-w64 toolchain, once: the result under PREFIX is
# kept and reused while PREFIX/lib/libSDL2.a exists.
#
#   sh scripts/build-sdl2-windows.sh [WORK_DIR]    (default build/windows)
#
# The source comes through a private apt source list, lists folder and
# cache inside WORK_DIR, so the system's apt configuration is not changed.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/windows}
mkdir -p "$work"
work=$(cd "$work" && pwd)
prefix=$work/sdl2
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}

if [ -f "$prefix/lib/libSDL2.a" ] && [ -f "$prefix/lib/cmake/SDL2/SDL2Config.cmake" ]; then
    exit 0
fi

# The same mirror as the system's own Debian entry.
uri=""
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources | head -n 1 | cut -d' ' -f1)
fi
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(sed -n 's/^deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]\{1,\}\)\{0,1\}\([^[:space:]]*\).*/\2/p' \
        /etc/apt/sources.list | head -n 1)
fi
if [ -z "$uri" ]; then
    echo "error: no Debian mirror found in the apt sources" >&2
    exit 1
fi
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

apt=$work/apt
rm -rf "$apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/source"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" > "$apt/src.list"
set -- -o "Dir::Etc::SourceList=$apt/src.list" -o "Dir::Etc::SourceParts=-" \
    -o "APT::Sandbox::User=$(id -un)" \
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
echo "fetching Debian's SDL2 source package"
apt-get -qq "$@" update
(cd "$apt/source" && apt-get -qq "$@" source libsdl2 >/dev/null)
src=$(find "$apt/source" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
if [ -z "$src" ]; then
    echo "error: the SDL2 source package did not unpack" >&2
    exit 1
fi

generator=""
if command -v ninja >/dev/null 2>&1; then
    generator="-G Ninja"
fi
echo "building SDL2 for Windows from $(basename "$src")"
rm -rf "$work/sdl2-build" "$prefix"
# shellcheck disable=SC2086
cmake -S "$src" -B "$work/sdl2-build" $generator -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/sdl2-build" -j "$jobs" >/dev/null
cmake --install "$work/sdl2-build" >/dev/null
rm -rf "$work/sdl2-build" "$apt"
echo "SDL2 for Windows is in $prefix"
