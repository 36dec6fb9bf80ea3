#!/usr/bin/env bash
# Builds the libraries the Windows programs link that Debian ships only as sources (FFTW, expat,
# libpng, libjpeg-turbo), static, with the MinGW-w64 cross compiler, from Debian's source packages.
# zlib comes from Debian's MinGW package.
#
#   windows_deps.sh          builds what is missing and prints the prefix on its last line
#
# The sources come through a private apt directory with its own source list, so the machine's apt
# configuration is never touched. The prefix lives outside the clone, under a key made of the
# packages' versions, the compiler's version and this script, so a machine builds each set once:
# ${ZELTO_WINDOWS_DEPS:-~/.cache/orvanta-zelto/windows}/<key>.
set -euo pipefail

root="${ZELTO_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvanta-zelto/windows}"
jobs="${ZELTO_JOBS:-$(nproc)}"
host=x86_64-w64-mingw32
cc=$host-gcc-posix

packages=(fftw3 expat libpng1.6 libjpeg-turbo)

log() { echo "windows_deps: $*" >&2; }

# --- sources -------------------------------------------------------------------------------------
apt_dir="$root/apt"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::State::Status=/var/lib/dpkg/status" -o Debug::NoLocking=1
    # apt drops to its sandbox user to download; that user cannot write into a root's home.
    -o "APT::Sandbox::User=$(id -un)"
)

write_source_list() {
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    local codename
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
    cat >"$apt_dir/sources.list" <<EOF
deb-src http://deb.debian.org/debian $codename main
deb-src http://deb.debian.org/debian $codename-updates main
deb-src http://deb.debian.org/debian-security $codename-security main
EOF
}

# Versions of a source package, newest first.
source_versions() {
    apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# Downloads the newest version of a source package that the mirror serves whole (a mirror may
# list a version before or after it holds its files) and prints that version.
download_source() {
    local package=$1 version
    mkdir -p "$root/sources"
    for version in $(source_versions "$package"); do
        if (cd "$root/sources" && apt-get "${apt_options[@]}" source --download-only -qq "$package=$version" >/dev/null 2>&1); then
            echo "$version"
            return 0
        fi
        log "$package $version is not served whole; trying an older version"
    done
    log "no version of the source package $package could be downloaded"
    return 1
}

# --- building ------------------------------------------------------------------------------------
toolchain_file() {
    cat >"$1" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host "$prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

cmake_library() {
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$work/build-$name" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$work/$name.log" 2>&1
    cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1
}

# Single precision only, as the plug-in uses. The SIMD code is chosen at run time from what the
# processor has, as in Debian's own build (SSE and AVX kernels, each compiled with its own flags);
# nothing is compiled for one processor. FFTW cannot find an aligned allocator in MinGW's C library
# and brings its own.
build_fftw() {
    mkdir -p "$work/build-fftw"
    (cd "$work/build-fftw" && "$1/configure" --host=$host CC=$cc --prefix="$prefix" --enable-single \
        --enable-sse --enable-avx --with-our-malloc --disable-shared --enable-static --disable-fortran \
        --disable-doc && make -j "$jobs" && make install) >"$work/fftw.log" 2>&1
}

# Debian's security fixes test XML_DTD with '== 1', as its autotools build defines it; expat's CMake
# template defines it empty. Both features stay on, with the value Debian gives them.
build_expat() {
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/; s/^#cmakedefine XML_NS$/#cmakedefine XML_NS 1/' \
        "$1/expat/expat_config.h.cmake"
    grep -q '^#cmakedefine XML_DTD 1$' "$1/expat/expat_config.h.cmake" || { log "expat's CMake template changed"; return 1; }
    cmake_library expat "$1/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
        -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
}

build_libpng() {
    cmake_library libpng "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_ROOT=/usr/$host
}

# Two changes for JUCE's JPEG loader, which includes the library's headers inside a namespace of
# its own: 'boolean' is always declared there (libjpeg-turbo's Windows header leaves it to
# windows.h when that came first, and the loader names it in its namespace), and the internal
# header the loader asks for is installed. The SIMD kernels need NASM, which MinGW builds lack here;
# the images the plug-in reads are a few icons.
build_libjpeg_turbo() {
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
        "$1/win/jconfig.h.in"
    grep -q '__RPCNDR_H__' "$1/win/jconfig.h.in" && { log "libjpeg-turbo's Windows header changed"; return 1; }
    cmake_library libjpeg-turbo "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF
    cp "$1/jpegint.h" "$prefix/include/"
}

unpack() {
    local package=$1 version=$2 dsc
    dsc="$(ls "$root/sources/${package}_${version#*:}.dsc")"
    rm -rf "$work/src-$package"
    dpkg-source --no-check -x "$dsc" "$work/src-$package" >"$work/$package-unpack.log" 2>&1
    echo "$work/src-$package"
}

# --- main ----------------------------------------------------------------------------------------
write_source_list
apt-get "${apt_options[@]}" update -qq >/dev/null 2>&1 || log "the source lists could not be refreshed; using the last ones"

declare -A versions
for package in "${packages[@]}"; do
    versions[$package]="$(download_source "$package")"
done

key_text="$(
    for package in "${packages[@]}"; do echo "$package ${versions[$package]}"; done
    $cc --version | head -n 1
    dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev
    cat "$0"
)"
key="$(echo "$key_text" | sha256sum | cut -c 1-16)"
prefix="$root/$key"

if [ -f "$prefix/.complete" ]; then
    log "up to date in $prefix"
    echo "$prefix"
    exit 0
fi

start=$SECONDS
work="$(mktemp -d "$root/work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix/include"
toolchain_file "$work/toolchain.cmake"

for package in "${packages[@]}"; do
    log "building $package ${versions[$package]}"
    source_dir="$(unpack "$package" "${versions[$package]}")"
    case "$package" in
        fftw3) build_fftw "$source_dir" ;;
        expat) build_expat "$source_dir" ;;
        libpng1.6) build_libpng "$source_dir" ;;
        libjpeg-turbo) build_libjpeg_turbo "$source_dir" ;;
    esac || { log "building $package failed; its log:"; tail -n 40 "$work"/*.log >&2; exit 1; }
done

echo "$key_text" | head -n $((${#packages[@]} + 2)) >"$prefix/versions.txt"
touch "$prefix/.complete"
log "built in $((SECONDS - start)) s into $prefix"
echo "$prefix"
