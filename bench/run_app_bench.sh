#!/bin/sh
# The window's responsiveness during a large transfer: reads and transfers a generated pair through
# the real window (offscreen) and prints the longest gap between two passes of its 100 ms event-queue
# timer (goal: under 250 ms).
#
# Usage: bench/run_app_bench.sh
# Environment:
#   CORVALEN_BENCH_SIZES   paragraphs of the pairs (default 20000)
#   CORVALEN_BENCH_BUILD, CORVALEN_BENCH_BIN, CORVALEN_SHARED_DIR   as for the other benchmarks
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
shared=${CORVALEN_SHARED_DIR:-$(dirname "$root")/shared}
sizes=${CORVALEN_BENCH_SIZES:-20000}

. "$here/bench_common.sh"
bin=$(bench_bin app_responsiveness)

work=$(mktemp -d "${TMPDIR:-/tmp}/corvalen-app-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

for size in $sizes; do
    data=$(bench_pair "$size" 500)
    echo "== $size paragraphs, 1,000 tracked changes by 3 authors, 500 paragraphs changed without tracking"
    QT_QPA_PLATFORM=offscreen "$bin/app_responsiveness" "$data/main.docx" "$data/rider.docx" "$work"
done
