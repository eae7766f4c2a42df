#!/bin/sh
# Runs every fuzz target of a fuzz build at once, each for the given number of seconds, seeded from the
# shared corpus (documents under 300 KB, so that each try stays quick) and the examples. Each target
# keeps what it learns in FOLDER/corpus/TARGET and writes what it finds to FOLDER/findings/. The exit status
# is 1 when anything was found.
# Usage: sh tools/run_fuzz.sh FOLDER SECONDS [TARGET...]
set -eu

folder=$1
seconds=$2
shift 2
targets=${*:-"census transfer_rider transfer_main rename"}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
shared=${CORVALEN_SHARED_DIR:-$source_dir/../shared}

seeds="$folder/seeds"
mkdir -p "$seeds" "$folder/findings"
find "$shared/corpus" "$source_dir/examples" -name '*.docx' -size -300k | while read -r docx; do
    ln -sf "$docx" "$seeds/$(basename "$(dirname "$docx")")__$(basename "$docx")"
done

for target in $targets; do
    mkdir -p "$folder/corpus/$target"
    "$folder/bin/fuzz_$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=3072 -max_len=1048576 \
        -dict="$source_dir/fuzz/docx.dict" -artifact_prefix="$folder/findings/$target-" -print_final_stats=1 \
        "$folder/corpus/$target" "$seeds" > "$folder/$target.log" 2>&1 &
done
wait

status=0
for target in $targets; do
    # Slow inputs are noted too (slow-unit-*), but only crashes, leaks, timeouts and memory blow-ups count.
    found=$(find "$folder/findings" -name "$target-*" ! -name "$target-slow-unit-*" | wc -l)
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$folder/$target.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz_$target: $runs inputs in ${seconds} s, $found finding(s) (log: $folder/$target.log)"
    [ "$found" -eq 0 ] || status=1
done
exit $status
