#!/bin/bash
# Checks that every .exe and .dll in a folder (searched to any depth) imports only DLLs that every
# Windows has, or DLLs shipped in that folder. Wine carries DLLs of its own (zlib1.dll, for one)
# that Windows lacks, so a program that passes its tests under Wine can still fail to start there.
set -euo pipefail

folder=$1
# Windows' own DLLs that the programs and Qt use; Microsoft ships each with Windows 10 and later,
# as it does the api-ms-win-core-* API sets.
SYSTEM="advapi32 authz bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 d3d12 d3d9 dwmapi dwrite dxgi gdi32 imm32 kernel32
mpr msvcrt netapi32 ole32 oleaut32 setupapi shcore shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 wtsapi32"

shipped=$(find "$folder" -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
status=0
while IFS= read -r -d '' file; do
    while read -r dll; do
        name=$(echo "$dll" | tr 'A-Z' 'a-z')
        case " $(echo $SYSTEM) " in *" ${name%.dll} "*) continue ;; esac
        case $name in api-ms-win-core-*) continue ;; esac
        if ! grep -qxF "$name" <<<"$shipped"; then
            echo "${file#"$folder"/} imports $dll, which is neither part of Windows nor shipped beside it" >&2
            status=1
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$folder" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
[ $status -eq 0 ] && echo "windows: every program and DLL in $folder imports only Windows' DLLs and shipped ones" >&2
exit $status
