#!/bin/sh
# Makes the large test document once, in a temporary folder, then times the package round trip on it.
#
# Usage: bench/run_package_bench.sh [package_bench flags]
#   With no flags the benchmark runs 5 repetitions and reports their mean, median and spread.
# Environment:
#   CORVALEN_BENCH_DOCX        time this document instead of making one
#   CORVALEN_BENCH_PARAGRAPHS  size of the made document (default 5000, about 22 MB of document XML)
#   CORVALEN_BENCH_BUILD       build folder (default build/bench); configured and built here with cmake
#   CORVALEN_BENCH_BIN         folder of already built package_bench and package_roundtrip: no building
#   CORVALEN_SHARED_DIR        folder holding tools/gen_large_docx.py (default ../shared beside the project)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
shared=${CORVALEN_SHARED_DIR:-$(dirname "$root")/shared}
paragraphs=${CORVALEN_BENCH_PARAGRAPHS:-5000}

. "$here/bench_common.sh"
bin=$(bench_bin package_bench package_roundtrip)

docx=${CORVALEN_BENCH_DOCX:-$(bench_pair "$paragraphs")/main.docx}

if [ "$#" -eq 0 ]; then
    set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
"$bin/package_bench" --docx="$docx" "$@"

echo
echo "One round trip in a fresh process:"
if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "/usr/bin/time: %e s wall, maximum resident set %M KiB" "$bin/package_roundtrip" --docx="$docx"
else
    "$bin/package_roundtrip" --docx="$docx"
fi
