#!/bin/bash
# `make windows`: cross-builds the engine, corvalen.exe and every test for 64-bit Windows, runs the
# tests under Wine, and writes build/windows/Corvalen-VERSION-win64.zip with the programs and the
# DLLs they need. The libraries come from tools/windows/setup.sh (cached, built once).
set -euo pipefail

JOBS=${JOBS:-6}
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${WINDOWS_BUILD:-$SOURCE/build/windows}
TRIPLET=x86_64-w64-mingw32
log() { echo "windows: $*" >&2; }
started=$(date +%s)

libraries="libxml2 libzip pcre2 icu googletest headers"
[ -f "$SOURCE/app/CMakeLists.txt" ] && libraries="$libraries qt6-base"   # Qt only for the desktop application
# shellcheck disable=SC2086
roots=$("$SOURCE/tools/windows/setup.sh" "$JOBS" $libraries | tail -n1)
icu=$(echo "$roots" | tr ';' '\n' | grep '/icu_')
qt=$(echo "$roots" | tr ';' '\n' | grep '/qt6-base_' || true)
version=$(sed -n 's/^project(corvalen VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
log "libraries ready after $(($(date +%s) - started)) s"

# Wine: a prefix of our own, and its server started with no standard streams, or everything that
# reads a pipe from a Wine program (ctest, the test discovery) waits for the server to exit.
export WINEPREFIX="$OUT/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$OUT"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating the Wine prefix"
    env -u DISPLAY wineboot -i </dev/null >/dev/null 2>&1
fi
setsid wineserver -p </dev/null >/dev/null 2>&1 || true
env -u DISPLAY setsid wine cmd /c exit </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine passes no variable named QT_* to its programs: those the Qt tests need live in the prefix.
# (A program given -platform on its command line still takes that.) The offscreen platform reads its
# fonts from a folder, and this Qt has none of its own: it gets the DejaVu fonts the Linux tests use.
fonts=$(env -u DISPLAY winepath -w /usr/share/fonts/truetype/dejavu 2>/dev/null)
for setting in QT_QPA_PLATFORM=offscreen QT_FORCE_STDERR_LOGGING=1 "QT_QPA_FONTDIR=$fonts"; do
    env -u DISPLAY wine reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f </dev/null >/dev/null 2>&1
done
# Windows has Segoe UI, the window's font, and Wine has not: it falls back to a serif face in which the
# text fields drew no text. The screenshot sees DejaVu Sans under that name instead.
env -u DISPLAY wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Segoe UI" /d "DejaVu Sans" /f \
    </dev/null >/dev/null 2>&1
# A network share for the tests: Wine serves \\localhost\corvalen from a folder of the build.
mkdir -p "$OUT/share" "$WINEPREFIX/dosdevices/unc/localhost"
ln -sfn "$OUT/share" "$WINEPREFIX/dosdevices/unc/localhost/corvalen"
export CORVALEN_TEST_SHARE='\\localhost\corvalen'
# The DLLs of the programs that are not single files: Qt's and the compiler's.
GCC_DLLS=$(dirname "$($TRIPLET-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="${qt:+$qt/bin;}$GCC_DLLS;/usr/$TRIPLET/lib"

# GCC 12 at -O3 warns of values that may be used uninitialized where none is (std::string members
# of aggregates in the application's tests); the warning stays, but does not stop the build.
# The libraries are static: their headers must not ask for DLL imports, and what they need
# themselves comes last on every link line: ICU's data and zlib (Debian's mingw build, the static
# one; the DLL would make the programs need zlib1.dll).
cmake -S "$SOURCE" -B "$OUT/build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$SOURCE/tools/windows/mingw64.cmake" -DCORVALEN_WINDOWS_ROOTS="$roots" \
    -DCMAKE_PROJECT_INCLUDE="$SOURCE/tools/windows/static_libraries.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCORVALEN_WERROR=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CXX_FLAGS="-DZIP_STATIC -DPCRE2_STATIC -DU_STATIC_IMPLEMENTATION -DLIBXML_STATIC -Wno-error=maybe-uninitialized" \
    -DCMAKE_CXX_STANDARD_LIBRARIES="$icu/lib/libsicudt.a /usr/$TRIPLET/lib/libz.a" \
    -DZLIB_LIBRARY=/usr/$TRIPLET/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$TRIPLET/include --no-warn-unused-cli >/dev/null
env -u DISPLAY cmake --build "$OUT/build" -j "$JOBS"
log "built after $(($(date +%s) - started)) s"

# On a loaded machine a Wine program now and then ends before it starts, printing nothing; a test
# that fails is run once more, so a real failure has to fail twice.
(cd "$OUT/build" && env -u DISPLAY ctest -j "$JOBS" --output-on-failure --timeout 600 --repeat until-pass:2)
log "tests passed after $(($(date +%s) - started)) s"

# The zip: the programs, stripped, and the DLLs they need: none for the command line, which is a
# single file; Qt's, its windows platform plugin and style, and the compiler's for the desktop
# application, with the icons beside it (there is no windeployqt for this Qt).
stage="$OUT/stage/Corvalen-$version"
rm -rf "$OUT/stage"
mkdir -p "$stage"
cp "$OUT/build/bin/corvalen.exe" "$stage/"
if [ -f "$OUT/build/bin/corvalen-app.exe" ]; then
    cp "$OUT/build/bin/corvalen-app.exe" "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" \
        "$GCC_DLLS/libstdc++-6.dll" "$GCC_DLLS/libgcc_s_seh-1.dll" "/usr/$TRIPLET/lib/libwinpthread-1.dll" "$stage/"
    mkdir -p "$stage/platforms" "$stage/styles"
    cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
    # The icons and the user guide, drawn by the Linux build's tools (a cross build cannot run them).
    mkdir -p "$stage/resources"
    cp "$SOURCE/build/bin/resources/"*.png "$stage/resources/"
    cp "$SOURCE/build/bin/Corvalen User Guide.pdf" "$stage/"
fi
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec $TRIPLET-strip {} +
"$SOURCE/tools/windows/check_imports.sh" "$stage"

# The examples under Wine give the summary the Linux build gives.
"$SOURCE/tools/windows/compare_summary.sh" "$stage/corvalen.exe" "$OUT/examples"

# One picture of the real window: Qt's windows platform drawing through Wine's X11 driver.
if [ -f "$stage/corvalen-app.exe" ]; then
    "$SOURCE/tools/windows/screenshot.sh" "$stage/corvalen-app.exe" "$OUT/screenshots/corvalen-app.png"
fi

zip_file="$OUT/Corvalen-$version-win64.zip"
rm -f "$zip_file"
(cd "$OUT/stage" && zip -q -r -X "$zip_file" "Corvalen-$version")
log "$zip_file ($(du -h "$zip_file" | cut -f1)) after $(($(date +%s) - started)) s"
