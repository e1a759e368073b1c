#!/usr/bin/env bash
# The gallery on a real X display (run under xvfb-run): a screenshot is written, and moving the
# pointer with xdotool drives the menus' hover model: the opening item opens its submenu at
# once, and resting on another main-menu item switches back after the delay.
# usage: gallery_x11_test.sh GALLERY
set -euo pipefail
gallery=$1
scratch=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT

"$gallery" --screenshot "$scratch/gallery.png"
[[ -s $scratch/gallery.png ]] || { echo "no screenshot"; exit 1; }
"$gallery" --list-elements >"$scratch/elements"

"$gallery" --trace-menu >"$scratch/trace" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name "design gallery" | head -n 1)

# A pointer reaching a row moves more than once; Qt tells a row it was entered on a motion.
move_to() {
    read -r x y < <(centre "$1")
    for step in -8 -4 0 4; do
        xdotool mousemove --window "$window" "$x" "$((y + step))"
        sleep 0.05
    done
}
centre() { awk -v name="$1" '$1 == name { print int($2 + $4 / 2), int($3 + $5 / 2) }' "$scratch/elements"; }
# Waits up to ten seconds (a loaded machine is slow to start the menus) for the trace's last line
# to be $1.
expect_state() {
    for _ in $(seq 100); do
        if [[ $(tail -n 1 "$scratch/trace") == "$1" ]]; then return 0; fi
        sleep 0.1
    done
    echo "expected \"$1\", trace:"; cat "$scratch/trace"; exit 1
}

move_to gallery-menu:0
expect_state "menu open=0 selected=0"
move_to gallery-menu:2
expect_state "menu open=1 selected=-"
move_to gallery-menu:4
expect_state "menu open=0 selected=4"
echo "gallery under X11: screenshot and hover model as expected"
