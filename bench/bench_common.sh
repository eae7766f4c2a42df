# What the benchmark scripts share, sourced by them: the built benchmarks and the generated documents.
# Expects $root (the project) and $shared (the folder holding tools/gen_large_docx.py) to be set.

# The folder of the built programs named: CORVALEN_BENCH_BIN when set, otherwise build/bench (or
# CORVALEN_BENCH_BUILD), configured once and built here with cmake. Build output goes to stderr.
bench_bin() {
    if [ -n "${CORVALEN_BENCH_BIN:-}" ]; then
        echo "$CORVALEN_BENCH_BIN"
        return
    fi
    build=${CORVALEN_BENCH_BUILD:-$root/build/bench}
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=ON >&2
    else
        # Configured again, so that a benchmark added since the folder was made is a target it knows.
        cmake -S "$root" -B "$build" >&2
    fi
    cmake --build "$build" --target "$@" -j "$(nproc 2>/dev/null || echo 2)" >&2
    echo "$build/bin"
}

# The folder of a generated main document and rider with this many paragraphs, 1,000 tracked changes by
# 3 authors and, when given, this many paragraphs changed without tracking. Made once, beside its place
# and moved in, so an interrupted run leaves no half-written documents.
bench_pair() {
    untracked=${2:-0}
    data=${TMPDIR:-/tmp}/corvalen-bench-p$1-c1000-a3
    [ "$untracked" -gt 0 ] && data=$data-u$untracked
    if [ ! -f "$data/main.docx" ] || [ ! -f "$data/rider.docx" ]; then
        partial=$data.partial.$$
        rm -rf "$partial"
        python3 "$shared/tools/gen_large_docx.py" --paragraphs "$1" --changes 1000 --authors 3 \
            --untracked "$untracked" --out "$partial" >&2
        mkdir -p "$data"
        mv "$partial/main.docx" "$partial/rider.docx" "$data/"
        rm -rf "$partial"
    fi
    echo "$data"
}
