#!/bin/sh
# Makes the large test rider once, in the same temporary folder as bench/run_package_bench.sh (so the
# two share it), then times reading its pools beside parsing it.
#
# Usage: bench/run_rider_pool_bench.sh [rider_pool_bench flags]
#   With no flags the benchmark runs 5 repetitions and reports their mean, median and spread.
# Environment:
#   CORVALEN_BENCH_DOCX        time this rider instead of making one
#   CORVALEN_BENCH_PARAGRAPHS  size of the made documents (default 5000)
#   CORVALEN_BENCH_BUILD       build folder (default build/bench); configured and built here with cmake
#   CORVALEN_BENCH_BIN         folder of an already built rider_pool_bench: no building
#   CORVALEN_SHARED_DIR        folder holding tools/gen_large_docx.py (default ../shared beside the project)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
shared=${CORVALEN_SHARED_DIR:-$(dirname "$root")/shared}
paragraphs=${CORVALEN_BENCH_PARAGRAPHS:-5000}

if [ -n "${CORVALEN_BENCH_BIN:-}" ]; then
    bin=$CORVALEN_BENCH_BIN
else
    build=${CORVALEN_BENCH_BUILD:-$root/build/bench}
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=ON
    fi
    cmake --build "$build" --target rider_pool_bench -j "$(nproc 2>/dev/null || echo 2)"
    bin=$build/bin
fi

if [ -n "${CORVALEN_BENCH_DOCX:-}" ]; then
    docx=$CORVALEN_BENCH_DOCX
else
    data=${TMPDIR:-/tmp}/corvalen-bench-p$paragraphs-c1000-a3
    docx=$data/rider.docx
    if [ ! -f "$docx" ]; then
        # Made beside and moved into place, so an interrupted run leaves no half-written document.
        partial=$data.partial.$$
        rm -rf "$partial"
        python3 "$shared/tools/gen_large_docx.py" --paragraphs "$paragraphs" --changes 1000 --authors 3 \
            --out "$partial"
        mkdir -p "$data"
        mv "$partial/main.docx" "$partial/rider.docx" "$data/"
        rm -rf "$partial"
    fi
fi

if [ "$#" -eq 0 ]; then
    set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
"$bin/rider_pool_bench" --docx="$docx" "$@"
