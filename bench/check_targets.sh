#!/usr/bin/env bash
# bench/check_targets.sh BUILD_DIR: every row of bench/targets.tsv names a benchmark program of
# BUILD_DIR/bench and benchmarks it lists (the row's own and, for "time/OTHER", OTHER), and every
# direction is at_most, at_least or record; so a renamed benchmark cannot drop out of scripts/bench-report
# unseen. Exits non-zero, naming the rows, when any does not.
set -euo pipefail

if (($# != 1)); then
    echo "usage: bench/check_targets.sh BUILD_DIR" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
programs=$(cd "$1/bench" && pwd)
declare -A listed=()
bad=0
while IFS=$'\t' read -r benchmark counter target direction _; do
    [[ -z $benchmark || $benchmark == \#* ]] && continue
    program=${benchmark%% *}
    name=${benchmark#* }
    binary=$programs/${program%@*}
    if [[ ! -x $binary ]]; then
        echo "bench/targets.tsv: no program ${program%@*}" >&2
        bad=1
        continue
    fi
    if [[ -z ${listed[$program]+set} ]]; then
        listed[$program]=$(VORLAMEN_BENCH_SMOKE=1 QT_QPA_PLATFORM=offscreen \
            "$binary" --benchmark_list_tests 2>/dev/null | sed -E 's#/(manual|real|process)_time$##; s#/(iterations|min_time|repeats):[^/]*##g')
    fi
    names=("$name")
    if [[ $counter == time/* ]]; then
        names+=("${counter#time/}")
    fi
    for one in "${names[@]}"; do
        if ! grep -qxF -- "$one" <<<"${listed[$program]}"; then
            echo "bench/targets.tsv: $program has no benchmark $one" >&2
            bad=1
        fi
    done
    if [[ $direction != at_most && $direction != at_least && $direction != record ]] || \
        ! [[ $target =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
        echo "bench/targets.tsv: $benchmark: bad target or direction" >&2
        bad=1
    fi
done <"$root/bench/targets.tsv"
exit "$bad"
