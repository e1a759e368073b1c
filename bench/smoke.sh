#!/usr/bin/env bash
# bench/smoke.sh BUILD_DIR: runs every benchmark program of BUILD_DIR/bench once, briefly (a smoke
# run: VORLAMEN_BENCH_SMOKE=1, see bench_check.h), side by side ($(nproc) at a time), each in
# folders of its own: its working folder (the store benchmarks keep their databases there), its
# TMPDIR and its XDG folders, so that no two programs share a file. foreground_bench runs under
# Xvfb; device_secrets_bench runs once as it is and once more with a Secret Service of its own.
# Each program's output is printed in one piece when it ends; exits non-zero, naming them, when
# any program fails.
set -euo pipefail

if (($# != 1)); then
    echo "usage: bench/smoke.sh BUILD_DIR" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
programs=$(cd "$1/bench" && pwd)
slots=$(nproc)
once=--benchmark_min_time=0.01

# The programs' folders live in memory where the system has a tmpfs: a smoke run measures
# nothing, and the stores' commits would otherwise wait on the disk.
scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
declare -A label_of=() home_of=() started_at=()
failed=()
stop_running() {
    local pid
    for pid in "${!label_of[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait || true
    rm -rf "$scratch"
}
trap stop_running EXIT

# Starts `label`: the command after it, in the label's own folders.
start() {
    local label=$1
    shift
    local home="$scratch/${label// /_}"
    mkdir -p "$home/work" "$home/tmp" "$home/run" "$home/config" "$home/data"
    chmod 700 "$home/run"
    (
        cd "$home/work"
        exec env VORLAMEN_BENCH_SMOKE=1 TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/run" \
            XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
            "$@" </dev/null >"$home/output" 2>&1
    ) &
    label_of[$!]=$label
    home_of[$!]=$home
    started_at[$!]=$EPOCHREALTIME
}

# Waits for one program to end and prints its output.
finish_one() {
    local pid status=0
    wait -n -p pid || status=$?
    local label=${label_of[$pid]} home=${home_of[$pid]} seconds
    seconds=$(awk -v a="${started_at[$pid]}" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    unset "label_of[$pid]" "home_of[$pid]" "started_at[$pid]"
    if ((status == 0)); then
        echo "-- $label (${seconds} s)"
    else
        echo "-- $label FAILED with status $status (${seconds} s)"
        failed+=("$label")
    fi
    cat "$home/output"
    rm -rf "$home"
}

runs=()
for program in "$programs"/*_bench; do
    runs+=("$(basename "$program")")
done
if ((${#runs[@]} == 0)); then
    echo "bench/smoke.sh: no benchmark programs in $programs" >&2
    exit 1
fi
runs+=("device_secrets_bench with a keyring")

begun=$EPOCHREALTIME
for run in "${runs[@]}"; do
    while ((${#label_of[@]} >= slots)); do
        finish_one
    done
    case $run in
        # Needs an X server.
        foreground_bench)
            start "$run under Xvfb" /usr/bin/python3 "$root/tools/xvfb-session/xvfb_session.py" \
                "$programs/$run" "$once" ;;
        "device_secrets_bench with a keyring")
            start "$run" "$root/libs/sync/tests/keyring_session.sh" --run \
                "$programs/device_secrets_bench" "$once" ;;
        *)
            start "$run" "$programs/$run" "$once" ;;
    esac
done
while ((${#label_of[@]} > 0)); do
    finish_one
done

total=$(awk -v a="$begun" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')
echo "== ${#runs[@]} benchmark runs in $total s, $slots at a time"
if ((${#failed[@]} > 0)); then
    printf 'failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
