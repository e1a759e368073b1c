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
# Every wait is bounded by the X11 checks' one deadline, 90 s, reached only when a check fails.
window=$(timeout 90 xdotool search --sync --onlyvisible --name "design gallery" | head -n 1) || true
[[ -n $window ]] || { echo "the gallery shows no window"; exit 1; }

# A pointer reaching a row moves more than once; Qt tells a row it was entered on a motion.
move_to() {
    read -r x y < <(centre "$1")
    for step in -8 -4 0 4; do
        xdotool mousemove --window "$window" "$x" "$((y + step))"
        sleep 0.05
    done
}
centre() { awk -v name="$1" '$1 == name { print int($2 + $4 / 2), int($3 + $5 / 2) }' "$scratch/elements"; }
# Moves to row $1 until the trace's last line is $2, for up to 90 s. A loaded machine can
# start the menus late and drop a motion that came before, so the pointer moves again after a
# second without any reaction in the trace; once the menus react it stays five seconds, as moving
# again would restart their hover delay.
reach() {
    local lines=-1 since=0
    for _ in $(seq 900); do
        if ((lines < 0)) || { [[ $(wc -l <"$scratch/trace") == "$lines" ]] && ((since >= 10)); } ||
            ((since >= 50)); then
            lines=$(wc -l <"$scratch/trace")
            since=0
            move_to "$1"
        fi
        since=$((since + 1))
        if [[ $(tail -n 1 "$scratch/trace") == "$2" ]]; then return 0; fi
        sleep 0.1
    done
    echo "expected \"$2\", trace:"; cat "$scratch/trace"; exit 1
}

reach gallery-menu:0 "menu open=0 selected=0"
reach gallery-menu:2 "menu open=1 selected=-"
reach gallery-menu:4 "menu open=0 selected=4"
echo "gallery under X11: screenshot and hover model as expected"
