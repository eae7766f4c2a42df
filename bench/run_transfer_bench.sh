#!/bin/sh
# Times the whole command-line transfer of large generated pairs beside its bare input and output floor
# (transfer_floor: both packages unzipped and parsed twice each, every paragraph's text walked, the main
# document serialised and zipped), each as a whole process under /usr/bin/time -v, and prints a table of
# wall times, peak resident memory and their ratios; then, for the largest pair, the reading the command
# line's author listing and the desktop application's two document descriptions do, beside the same floor.
#
# Usage: bench/run_transfer_bench.sh
# Environment:
#   CORVALEN_BENCH_SIZES   paragraphs of the pairs to time (default "1000 5000 20000")
#   CORVALEN_BENCH_RUNS    runs of each program per size; the table shows the medians (default 3)
#   CORVALEN_BENCH_BUILD   build folder (default build/bench); configured and built here with cmake
#   CORVALEN_BENCH_BIN     folder of already built corvalen and transfer_floor: no building
#   CORVALEN_SHARED_DIR    folder holding tools/gen_large_docx.py (default ../shared beside the project)
# The pairs are made once, in temporary folders, with 1,000 tracked changes by 3 authors and 500
# paragraphs changed without tracking.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
shared=${CORVALEN_SHARED_DIR:-$(dirname "$root")/shared}
sizes=${CORVALEN_BENCH_SIZES:-1000 5000 20000}
runs=${CORVALEN_BENCH_RUNS:-3}
authors="Alice Marsh,Ben Okafor,Chloé Durand"

if [ ! -x /usr/bin/time ]; then
    echo "run_transfer_bench.sh: /usr/bin/time is needed (GNU time) for wall time and peak memory" >&2
    exit 1
fi

. "$here/bench_common.sh"
bin=$(bench_bin corvalen transfer_floor document_descriptions)

work=$(mktemp -d "${TMPDIR:-/tmp}/corvalen-transfer-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Runs a command under /usr/bin/time -v and prints "seconds KiB"; stops the script when it fails.
measure() {
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"; then
        echo "run_transfer_bench.sh: failed: $*" >&2
        cat "$work/err.txt" "$work/out.txt" >&2
        exit 1
    fi
    awk -F': ' '
        /Elapsed \(wall clock\)/ {
            n = split($2, part, ":"); seconds = 0
            for (i = 1; i <= n; ++i) seconds = seconds * 60 + part[i]
        }
        /Maximum resident set size/ { kib = $2 }
        END { printf "%.2f %d\n", seconds, kib }' "$work/time.txt"
}

# The median of the numbers on standard input, one a line.
median() {
    sort -n | awk '{ value[NR] = $1 } END { if (NR % 2) print value[(NR + 1) / 2]; else print (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

table=$work/table.txt
for paragraphs in $sizes; do
    data=$(bench_pair "$paragraphs" 500)
    : >"$work/floor.txt"
    : >"$work/transfer.txt"
    run=1
    while [ "$run" -le "$runs" ]; do
        measure "$bin/transfer_floor" "$data/rider.docx" "$data/main.docx" "$work/floor.docx" >>"$work/floor.txt"
        measure "$bin/corvalen" "$data/rider.docx" "$data/main.docx" --authors "$authors" \
            -o "$work/transfer.docx" >>"$work/transfer.txt"
        rm -f "$work/floor.docx" "$work/transfer.docx" "$work/transfer - report.txt"
        run=$((run + 1))
    done
    floor_s=$(cut -d' ' -f1 "$work/floor.txt" | median)
    floor_kib=$(cut -d' ' -f2 "$work/floor.txt" | median)
    transfer_s=$(cut -d' ' -f1 "$work/transfer.txt" | median)
    transfer_kib=$(cut -d' ' -f2 "$work/transfer.txt" | median)
    echo "$paragraphs $floor_s $floor_kib $transfer_s $transfer_kib" >>"$table"
    echo "timed $paragraphs paragraphs" >&2
done

echo
echo "Whole command-line transfer beside its input and output floor, medians of $runs run(s):"
awk '
    BEGIN {
        printf "%10s  %9s  %10s  %12s  %13s  %10s  %12s\n", "paragraphs", "floor (s)", "floor (MiB)", "transfer (s)",
               "transfer (MiB)", "time ratio", "memory ratio"
    }
    {
        printf "%10d  %9.2f  %10.0f  %12.2f  %13.0f  %10.2f  %12.2f\n", $1, $2, $3 / 1024, $4, $5 / 1024,
               ($2 > 0 ? $4 / $2 : 0), ($3 > 0 ? $5 / $3 : 0)
    }' "$table"

# Reading alone, of the largest pair, beside the same floor: listing the rider's authors on the command
# line, and the two descriptions the desktop application makes when a document is chosen.
: >"$work/list.txt"
: >"$work/main-description.txt"
: >"$work/rider-description.txt"
run=1
while [ "$run" -le "$runs" ]; do
    measure "$bin/corvalen" "$data/rider.docx" --list-authors >>"$work/list.txt"
    measure "$bin/document_descriptions" main "$data/main.docx" >>"$work/main-description.txt"
    measure "$bin/document_descriptions" rider "$data/rider.docx" >>"$work/rider-description.txt"
    run=$((run + 1))
done
echo
echo "Reading alone, $paragraphs paragraphs, medians of $runs run(s), beside the floor's $floor_s s:"
for what in list main-description rider-description; do
    seconds=$(cut -d' ' -f1 "$work/$what.txt" | median)
    kib=$(cut -d' ' -f2 "$work/$what.txt" | median)
    case $what in
        list) label="author listing (--list-authors)" ;;
        main-description) label="main document's description" ;;
        rider-description) label="rider's description" ;;
    esac
    awk -v label="$label" -v s="$seconds" -v kib="$kib" -v floor="$floor_s" \
        'BEGIN { printf "%-32s  %6.2f s  %6.0f MiB  time ratio %.2f\n", label, s, kib / 1024, (floor > 0 ? s / floor : 0) }'
done
