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

. "$here/bench_common.sh"
bin=$(bench_bin rider_pool_bench)

docx=${CORVALEN_BENCH_DOCX:-$(bench_pair "$paragraphs")/rider.docx}

if [ "$#" -eq 0 ]; then
    set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
"$bin/rider_pool_bench" --docx="$docx" "$@"
