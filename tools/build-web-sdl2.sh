#!/usr/bin/env bash
# Builds SDL2 for the browser (emscripten) from Debian's own libsdl2 source package, once.
# The result is cached outside the checkout, keyed by the Debian version of libsdl2-dev, so a
# clean checkout reuses it:   ~/.cache/plumecross/sdl2-web-<version>/
# Prints the folder that holds lib/cmake/SDL2 (pass it to CMake as SDL2_DIR's prefix).
#
# No network beyond Debian's archive: `apt-get source` runs with a temporary apt configuration
# that adds the deb-src line for its own use only (the machine's sources are left alone).
set -euo pipefail

cache_root="${PLUMECROSS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/plumecross}"
version="$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null || true)"
if [ -z "$version" ]; then
  echo "build-web-sdl2: libsdl2-dev is not installed (tools/install-deps.sh installs it)" >&2
  exit 1
fi
key="${version//[^A-Za-z0-9.+-]/_}"
prefix="$cache_root/sdl2-web-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
# One builder at a time; a second caller waits and then finds the finished cache.
exec 9>"$cache_root/sdl2-web.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d "$cache_root/sdl2-web-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "build-web-sdl2: building SDL2 $version for the browser in $work (once; cached in $prefix)" >&2

# A private apt setup: the archive the machine already uses, as a deb-src line.
uri="${PLUMECROSS_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] $uri $suite main" > "$work/apt/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
          -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
apt-get "${apt_opts[@]}" -q update >&2
upstream="${version%-*}"
(cd "$work/src" && apt-get "${apt_opts[@]}" -q source "libsdl2=$version" >&2)
srcdir="$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name 'libsdl2-*' | head -n1)"
if [ -z "$srcdir" ]; then
  echo "build-web-sdl2: apt-get source gave no libsdl2 folder (upstream $upstream)" >&2
  exit 1
fi

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# The emscripten cache in /usr/share is read-only for a normal user; keep ours beside the build.
jobs="${JOBS:-$(nproc)}"
emcmake cmake -S "$srcdir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$work/install" -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >&2
cmake --build "$work/build" -j "$jobs" >&2
cmake --install "$work/build" >&2

rm -rf "$prefix"
mv "$work/install" "$prefix"
echo "$version" > "$prefix/.complete"
echo "$prefix"
