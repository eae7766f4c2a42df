#!/bin/bash
# Takes one screenshot of the desktop application's window, started through Wine on a virtual X
# display with Qt's windows platform (not the offscreen one the tests use).
set -euo pipefail
exe=$1
picture=$2
mkdir -p "$(dirname "$picture")"
rm -f "$picture"
# The prefix's desktop, started for the tests with no display, cannot open a window on this one.
wineserver -k 2>/dev/null || true
xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
    cd "$(dirname "$1")"
    wine "$1" -platform windows </dev/null >/dev/null 2>&1 &
    for _ in $(seq 60); do
        sleep 1
        xwininfo -root -tree 2>/dev/null | grep -q "\"Corvalen" && break
    done
    sleep 3   # let the window finish drawing
    import -window root "$2"
    wine taskkill /f /im "$(basename "$1")" >/dev/null 2>&1 || kill $! 2>/dev/null || true
' screenshot "$exe" "$picture"
[ -s "$picture" ] || { echo "windows: no screenshot was taken" >&2; exit 1; }
echo "windows: screenshot of $(basename "$exe") in $picture" >&2
