#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build over its seeds and then for SECONDS, nproc targets side
# by side, one process each with its own scratch folder and artefact folder. Prints one summary
# line per target; a target that fails shows the end of its log (the symbolized stack) and fails
# the run, once every target has ended.
#
#   fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# != 2)); then
    echo "usage: fuzz/run.sh BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$1
seconds=$2

# Crash stacks name functions only through a symbolizer, which llvm-16 ships for clang-16's
# runtimes; UBSan reports take ASan's setting, and print a stack only when asked.
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$build/artifacts
mkdir -p "$artifacts"

# One target: its own seeds, then the test data folders fuzz/<name>/seeds lists (one a line,
# relative to the repository), which are read and never written; fuzz/<name>/options holds
# libFuzzer flags of its own (one a line), such as a tighter time-out for one input. Everything
# it prints goes to its log; a crashing input is kept in BUILD_DIR/artifacts/<name>/, outside
# the sources.
fuzz_one() {
    local target=$1 seconds=$2 scratch=$3 artifacts=$4
    local name
    name=$(basename "$target" _fuzz)
    local log=$scratch/$name.log
    local corpus=() dict=() options=() folder
    if [[ -d fuzz/$name/corpus ]]; then corpus=("fuzz/$name/corpus"); fi
    if [[ -f fuzz/$name/seeds ]]; then
        while IFS= read -r folder; do
            if [[ -n $folder ]]; then corpus+=("$folder"); fi
        done <"fuzz/$name/seeds"
    fi
    if [[ -f fuzz/$name/$name.dict ]]; then dict=(-dict="fuzz/$name/$name.dict"); fi
    if [[ -f fuzz/$name/options ]]; then mapfile -t options <"fuzz/$name/options"; fi
    mkdir -p "$scratch/$name" "$artifacts/$name"
    if ! "$target" "${options[@]}" -runs=0 -artifact_prefix="$artifacts/$name/" "${corpus[@]}" \
        >"$log" 2>&1 ||
        ! "$target" "${dict[@]}" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$artifacts/$name/" "$scratch/$name" "${corpus[@]}" >>"$log" 2>&1; then
        echo "-- $name FAILED"
        tail -n 80 "$log"
        return 1
    fi
    echo "-- $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs"
}
export -f fuzz_one

targets=("$build"/fuzz/*_fuzz)
if [[ ! -x ${targets[0]} ]]; then
    echo "no fuzz targets in $build/fuzz" >&2
    exit 1
fi
# xargs ends non-zero when any target failed, after letting the others finish.
printf '%s\n' "${targets[@]}" |
    xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$@"' fuzz-one {} "$seconds" "$scratch" "$artifacts"
