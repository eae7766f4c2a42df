#!/bin/bash
# Prepares the Windows cross build: installs the Debian packages it needs, adds the deb-src entry,
# and cross-builds the libraries Debian has no mingw build of from Debian's own sources.
#
# Each library goes into its own folder of the cache, named after the compiler and the Debian
# version of its source, so a second run finds everything and builds nothing, and a new Debian
# version builds only that library again:
#   ${CORVALEN_WINDOWS_CACHE:-~/.cache/corvalen-windows}/gcc-<mingw gcc version>/<source>_<version>/
# The last line of the output is the list of those folders, for CORVALEN_WINDOWS_ROOTS.
#
# GoogleTest and the header-only CLI11 and nlohmann-json come from the installed -dev packages
# (GoogleTest's source is in libgtest-dev), keyed by those packages' versions.
#
# Usage: setup.sh [JOBS] [LIBRARY...]   (default: every library, qt6-base last)
set -euo pipefail

JOBS=${1:-6}
shift || true
LIBRARIES=${*:-"libxml2 libzip pcre2 icu googletest headers qt6-base"}
HERE=$(cd "$(dirname "$0")" && pwd)
CACHE=${CORVALEN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalen-windows}
HOST_TRIPLET=x86_64-w64-mingw32
log() { echo "windows-setup: $*" >&2; }

# --- Debian packages --------------------------------------------------------------------------
PACKAGES="g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 wine dpkg-dev \
ninja-build zip unzip cmake make g++ pkg-config libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev \
qt6-base-dev qt6-base-dev-tools xvfb xauth imagemagick"
missing=""
for package in $PACKAGES; do
    case "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" in
        *"install ok installed"*) ;;
        *) missing="$missing $package" ;;
    esac
done

# apt-get source needs the Sources lists: a deb-src twin of each deb entry of debian.sources.
DEB_SRC=/etc/apt/sources.list.d/corvalen-deb-src.sources
need_src_entry=no
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    need_src_entry=yes
fi

if [ -n "$missing" ] || [ $need_src_entry = yes ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The Windows build needs root once, to install:$missing and a deb-src entry." >&2
        echo "Run: sudo $0" >&2
        exit 1
    fi
    if [ $need_src_entry = yes ]; then
        log "adding $DEB_SRC"
        sed -e 's/^Types: *deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$DEB_SRC"
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    if [ -n "$missing" ]; then
        log "installing:$missing"
        # shellcheck disable=SC2086
        apt-get install -y -qq --no-install-recommends $missing
    fi
fi

GCC_VERSION=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix | tr '~:+' '-_-')
ROOT="$CACHE/gcc-$GCC_VERSION"
mkdir -p "$ROOT/src" "$ROOT/work"

# The version apt-get source picks from the main suite (the security suite's source pool has
# answered 404 before, so the point-release version is the one fetched).
source_version() {
    apt-get source --print-uris -t bookworm "$1" 2>/dev/null |
        sed -n "s/^'[^']*' $1_\\(.*\\)\\.dsc .*/\\1/p" | head -n1
}

# Unpacks the Debian source of $1 (with Debian's patches applied) into $ROOT/work/$1 and prints that folder.
unpack_source() {
    local name=$1 version=$2 dir="$ROOT/work/$1"
    rm -rf "$dir"
    (cd "$ROOT/src" &&
        { [ -f "${name}_${version}.dsc" ] || apt-get source -qq --download-only -t bookworm "$name" >&2; } &&
        dpkg-source --no-check -x "${name}_${version}.dsc" "$dir" >/dev/null)
    echo "$dir"
}

cmake_library() {   # source folder, install prefix, extra options...
    local src=$1 prefix=$2 build="$ROOT/work/cross-$(basename "$2")"
    shift 2
    cmake -Wno-dev -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$HERE/mingw64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$build" -j "$JOBS" >/dev/null
    cmake --install "$build" >/dev/null
    rm -rf "$build"
}

build_libxml2() {
    cmake_library "$1" "$2" -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_PYTHON=OFF \
        -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF
}

build_libzip() {
    cmake_library "$1" "$2" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
        -DBUILD_DOC=OFF -DBUILD_EXAMPLES=OFF -DBUILD_REGRESS=OFF -DBUILD_TOOLS=OFF \
        -DZLIB_LIBRARY=/usr/$HOST_TRIPLET/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$HOST_TRIPLET/include
}

build_pcre2() {
    cmake_library "$1" "$2" -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_32=ON -DPCRE2_SUPPORT_JIT=ON \
        -DPCRE2_BUILD_TESTS=OFF -DPCRE2_BUILD_PCRE2GREP=OFF
}

build_googletest() {
    cmake_library /usr/src/googletest "$2" -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
}

# Only the two header folders, never the host's whole include folder (glibc's headers would
# shadow mingw's), with copies of the packages' CMake files, which find the headers relative
# to themselves.
build_headers() {
    local prefix=$2
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    ln -s /usr/include/CLI "$prefix/include/CLI"
    ln -s /usr/include/nlohmann "$prefix/include/nlohmann"
    cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

build_icu() {
    local src=$1 prefix=$2
    # The cross build runs the data tools of a host build of the same source.
    mkdir -p "$src/host" "$src/cross"
    (cd "$src/host" && ../source/configure --disable-tests --disable-samples --disable-extras >/dev/null &&
        make -j "$JOBS" >/dev/null)
    # Without --disable-tools the cross link fails: the tools ask for -licuuc, the static
    # mingw libraries are named libsicu*.a.
    (cd "$src/cross" && CC=$HOST_TRIPLET-gcc-posix CXX=$HOST_TRIPLET-g++-posix ../source/configure \
        --host=$HOST_TRIPLET --with-cross-build="$src/host" --prefix="$prefix" \
        --enable-static --disable-shared --with-data-packaging=static --disable-tools --disable-tests \
        --disable-samples --disable-extras --disable-layoutex --disable-icuio >/dev/null &&
        make -j "$JOBS" >/dev/null && mkdir -p "$prefix/bin" && make install >/dev/null)
    # make install copies a stub data library; the real data stays in the build tree.
    cp "$src/cross/lib/sicudt.a" "$prefix/lib/libsicudt.a"
    # FindICU looks for the usual names.
    for lib in uc in dt; do ln -sf "libsicu$lib.a" "$prefix/lib/libicu$lib.a"; done
}

build_qt6-base() {
    local src=$1 prefix=$2
    # Qt's own toolchain file loads the one Qt was built with; keep that copy beside Qt.
    cp "$HERE/mingw64.cmake" "$prefix/mingw64.cmake"
    # Debian's source lacks the bundled wintab (tablet events), sqlite and iaccessible2.
    cmake -Wno-dev -S "$src" -B "$src/cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw64.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF \
        -DFEATURE_fontconfig=OFF -DFEATURE_glib=OFF -DFEATURE_xml=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF \
        -DFEATURE_tabletevent=OFF >/dev/null
    cmake --build "$src/cross" -j "$JOBS" >/dev/null
    cmake --install "$src/cross" >/dev/null
}

roots=""
for name in $LIBRARIES; do
    case $name in
        googletest) version=$(dpkg-query -W -f='${Version}' libgtest-dev) ;;
        headers) version=cli11-$(dpkg-query -W -f='${Version}' libcli11-dev)_json-$(dpkg-query -W -f='${Version}' nlohmann-json3-dev) ;;
        *) version=$(source_version "$name") ;;
    esac
    [ -n "$version" ] || { log "no Debian source found for $name"; exit 1; }
    prefix="$ROOT/${name}_$(echo "$version" | tr '~:+' '-_-')"
    # Another run building the same library at once: wait for it rather than build over it.
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/.complete" ]; then
        log "cross-building $name $version into $prefix"
        start=$(date +%s)
        rm -rf "$prefix"
        mkdir -p "$prefix"
        case $name in
            googletest | headers) src="" ;;
            *) src=$(unpack_source "$name" "$version") ;;
        esac
        "build_$name" "$src" "$prefix"
        [ -z "$src" ] || rm -rf "$src"
        echo "$name $version" > "$prefix/.complete"
        log "$name done in $(($(date +%s) - start)) s"
    fi
    exec 9>&-
    roots="$roots${roots:+;}$prefix"
done
echo "$roots"
