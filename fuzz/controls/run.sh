#!/usr/bin/env bash
# The fuzz targets' controls: each fuzz/controls/<target>.patch plants one fault in the reader
# that fuzz target <target> covers. For each plant this copies the repository's tracked files
# into a scratch folder (the real tree is never touched), configures the fuzz preset there,
# checks that the target passes its seeds unplanted, applies the plant, builds that one target
# and runs it from its seeds for at most SECONDS. It prints one line per plant: found or not
# found, the seconds it took, and the first line of the report. Not part of CI.
#
#   fuzz/controls/run.sh [-s SECONDS] [-p PARALLEL] [-j JOBS] [TARGET...]
#
# SECONDS defaults to 120, PARALLEL (plants side by side, each in its own copy) to 1, JOBS (the
# build's jobs per plant) to 4. With no TARGET every plant runs. Ends non-zero when a plant was
# not found or could not be tried.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

seconds=120
parallel=1
jobs=4
while getopts "s:p:j:" option; do
    case $option in
        s) seconds=$OPTARG ;;
        p) parallel=$OPTARG ;;
        j) jobs=$OPTARG ;;
        *)
            echo "usage: fuzz/controls/run.sh [-s SECONDS] [-p PARALLEL] [-j JOBS] [TARGET...]" >&2
            exit 2
            ;;
    esac
done
shift $((OPTIND - 1))

plants=()
if (($# > 0)); then
    for name in "$@"; do plants+=("fuzz/controls/$name.patch"); done
else
    plants=(fuzz/controls/*.patch)
fi

export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export root scratch seconds jobs

# The target's seed folders, as fuzz/run.sh takes them.
seeds_of() {
    local name=$1 folder
    if [[ -d fuzz/$name/corpus ]]; then echo "fuzz/$name/corpus"; fi
    if [[ -f fuzz/$name/seeds ]]; then
        while IFS= read -r folder; do
            if [[ -n $folder ]]; then echo "$folder"; fi
        done <"fuzz/$name/seeds"
    fi
}
export -f seeds_of

plant_in_copy() {
    local plant=$1 name tree log corpus=() dict=() options=() start status first
    name=$(basename "$plant" .patch)
    tree=$scratch/$name
    log=$scratch/$name.log
    if [[ ! -f $root/$plant ]]; then
        printf '%-26s %-10s %5s  %s\n' "$name" "no plant" "-" "$plant is missing"
        return 1
    fi
    mkdir -p "$tree"
    (cd "$root" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$tree"
    cd "$tree"
    mapfile -t corpus < <(seeds_of "$name")
    if [[ -f fuzz/$name/$name.dict ]]; then dict=(-dict="fuzz/$name/$name.dict"); fi
    if [[ -f fuzz/$name/options ]]; then mapfile -t options <"fuzz/$name/options"; fi
    if ! { cmake --preset fuzz && cmake --build --preset fuzz -j "$jobs" --target "${name}_fuzz"; } \
        >"$log" 2>&1; then
        printf '%-26s %-10s %5s  %s\n' "$name" "no build" "-" "the unplanted target did not build"
        return 1
    fi
    if ! "build/fuzz/fuzz/${name}_fuzz" "${options[@]}" -runs=0 "${corpus[@]}" >>"$log" 2>&1; then
        printf '%-26s %-10s %5s  %s\n' "$name" "unclean" "-" "the unplanted target fails its seeds"
        return 1
    fi
    if ! git apply "$root/$plant" >>"$log" 2>&1 ||
        ! cmake --build --preset fuzz -j "$jobs" --target "${name}_fuzz" >>"$log" 2>&1; then
        printf '%-26s %-10s %5s  %s\n' "$name" "no build" "-" "the plant did not apply or build"
        return 1
    fi
    mkdir -p "$scratch/$name.corpus" "$scratch/$name.artifacts"
    start=$SECONDS
    status=0
    timeout $((seconds + 60)) "build/fuzz/fuzz/${name}_fuzz" "${dict[@]}" "${options[@]}" \
        -max_total_time="$seconds" -artifact_prefix="$scratch/$name.artifacts/" \
        "$scratch/$name.corpus" "${corpus[@]}" >"$log.run" 2>&1 || status=$?
    local took=$((SECONDS - start))
    first=$(grep -m1 -E 'broken property|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|deadly signal|timeout after|out-of-memory' "$log.run" || true)
    first=${first//"$tree/"/}
    if ((status != 0)) && [[ -n $first ]]; then
        printf '%-26s %-10s %5s  %s\n' "$name" "found" "$took" "$first"
        return 0
    fi
    printf '%-26s %-10s %5s  %s\n' "$name" "not found" "$took" "exit status $status"
    return 1
}
export -f plant_in_copy

# One plant in its own copy, which goes once the plant is tried (its logs stay until the end).
try_plant() {
    local status=0
    (plant_in_copy "$1") || status=$?
    rm -rf "${scratch:?}/$(basename "$1" .patch)"
    return "$status"
}
export -f try_plant

printf '%-26s %-10s %5s  %s\n' "target" "plant" "s" "report"
# xargs ends non-zero when a plant was not found, after trying the others.
printf '%s\n' "${plants[@]}" | xargs -P "$parallel" -I{} bash -c 'try_plant "$@"' try-plant {}
