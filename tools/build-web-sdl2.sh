#!/usr/bin/env bash
# Builds SDL2 for the browser (emscripten) from Debian's own libsdl2 source package, once.
# The result is cached outside the checkout, keyed by the Debian version of libsdl2-dev, so a
# clean checkout reuses it:   ~/.cache/plumecross/sdl2-web-<version>/
# Prints the folder that holds lib/cmake/SDL2 (pass it to CMake as SDL2_DIR's prefix).
#
# SDL2's CMake configure runs about 160 feature checks, one after another, each an emcc compile
# and link: three minutes of a core, most of a cold build. Their results for this SDL2, this
# emscripten and these options are kept in tools/web-sdl2-checks/ (taken from a full
# configure's CMakeCache) and given to CMake as its initial cache, so the configure takes a
# second and the library comes out the same. Any other version or options configure in full
# and leave the results to keep in <cache folder>/configure-checks.cmake.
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
jobs="${JOBS:-$(nproc)}"
options=(-DCMAKE_BUILD_TYPE=Release -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF -DSDL_THREADS=OFF
         -DSDL_PTHREADS=OFF)
emscripten="$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || echo unknown)"
checks="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/web-sdl2-checks/sdl2-${key}_emscripten-${emscripten//[^A-Za-z0-9.+-]/_}.cmake"
seed=()
if [ -f "$checks" ] && grep -qxF -- "# options: ${options[*]}" "$checks"; then
  seed=(-C "$checks")
  echo "build-web-sdl2: the configure checks' results come from $checks" >&2
fi
emcmake cmake "${seed[@]}" -S "$srcdir" -B "$work/build" -G Ninja -DCMAKE_INSTALL_PREFIX="$work/install" \
  "${options[@]}" >&2
cmake --build "$work/build" -j "$jobs" >&2
cmake --install "$work/build" >&2
if [ ${#seed[@]} -eq 0 ]; then
  # Every check's result (CMake's own entries aside) as an initial cache, for the next time.
  { echo "# The results of SDL2 $version's configure checks under emscripten $emscripten, from the"
    echo "# CMakeCache of a full configure by tools/build-web-sdl2.sh with these options:"
    echo "# options: ${options[*]}"
    grep -E '^[A-Za-z_][A-Za-z0-9_]*:INTERNAL=' "$work/build/CMakeCache.txt" |
      grep -vE '^(CMAKE_|FIND_PACKAGE_MESSAGE_DETAILS_|_GNUInstallDirs_)|-ADVANCED:' |
      sed -E 's/^([^:]*):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
  } > "$work/install/configure-checks.cmake"
  echo "build-web-sdl2: configured in full; as tools/web-sdl2-checks/$(basename "$checks"), the" \
    "results in $prefix/configure-checks.cmake spare the next cold build its checks" >&2
fi

rm -rf "$prefix"
mv "$work/install" "$prefix"
echo "$version" > "$prefix/.complete"
echo "$prefix"
