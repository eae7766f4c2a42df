#!/bin/bash
# Runs the examples through the Windows corvalen.exe under Wine and through the Linux build, and
# checks that both print the same author list and the same transfer summary. The Windows run is
# given back-slash paths and a drive-letter folder, as a Windows user would type them.
set -euo pipefail

exe=$1
out=$2
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
linux="$SOURCE/build/bin/corvalen"
cd "$SOURCE"
rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"
windows_folder=$(env -u DISPLAY winepath -w "$out/windows" 2>/dev/null)

# Wine's console writes CR LF; the elapsed time and the folders differ by nature.
normalise() { tr -d '\r' | sed -e 's/^Done in [0-9.]* seconds/Done in N seconds/' -e "s|$1|FOLDER|g"; }

"$linux" --list-authors examples/rider.docx > "$out/linux/authors.txt"
env -u DISPLAY wine "$exe" --list-authors 'examples\rider.docx' | normalise '^$' > "$out/windows/authors.txt"
"$linux" examples/rider.docx examples/main.docx --authors "Ann Example,Ben Sample" --folder "$out/linux" |
    normalise "$out/linux" > "$out/linux/summary.txt"
env -u DISPLAY wine "$exe" 'examples\rider.docx' 'examples\main.docx' --authors "Ann Example,Ben Sample" \
    --folder "$windows_folder" | normalise "$(printf '%s' "$windows_folder" | sed 's/\\/\\\\/g')" |
    sed 's|\\|/|g' > "$out/windows/summary.txt"
for file in authors.txt summary.txt; do
    if ! diff -u "$out/linux/$file" "$out/windows/$file" >&2; then
        echo "windows: corvalen.exe under Wine and the Linux build disagree on the examples ($file)" >&2
        exit 1
    fi
done
echo "windows: the examples give the same authors and summary under Wine as on Linux:" >&2
sed 's/^/    /' "$out/windows/summary.txt" >&2
