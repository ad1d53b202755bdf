#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# windows_on_screen.sh WAKUMOKO: on X11 (Xvfb), a window with a design
# position opens there where it fits and inside the screen where it would not,
# at any scale, and carries the program's icon (_NET_WM_ICON); where Qt's GTK
# theme is installed, GTK's dark theme changes no screen.
# Exits 77 (skipped), saying what is missing, where Xvfb, xdotool, xwininfo
# or xprop are missing, or the dark theme could not be checked (no GTK theme
# plugin or no ImageMagick compare); where WAKUMOKO_REQUIRE_TOOLS=1, a
# missing tool is a failure instead.

set -u
program="$1"
skipped=""
missing() {
    if [ "${WAKUMOKO_REQUIRE_TOOLS:-}" = 1 ]; then
        echo "FAIL $* (WAKUMOKO_REQUIRE_TOOLS=1)"
        failures=$((failures + 1))
    else
        echo "SKIPPED: $*"
        skipped="$skipped; $*"
    fi
}
failures=0
for tool in Xvfb xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || missing "no $tool"
done
[ -z "$skipped" ] && [ "$failures" = 0 ] || exit $((failures > 0 ? 1 : 77))
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
scratch="$(mktemp -d)"
xvfb=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# check SCREEN SCALE NAME X Y W H: the screen NAME's window on an Xvfb screen
# of size SCREEN at QT_SCALE_FACTOR SCALE has its inner area at X,Y, W × H
# (device pixels) and carries an icon.
check() {
    local screen="$1" scale="$2" name="$3" want="$4 $5 $6 $7"
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    local display
    read -r -u "$fd" display
    exec {fd}>&-
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
        "$program" --screen "$name" --ranking "$scratch/r.xlsx" >/dev/null 2>&1 &
    app=$!
    local id
    id="$(DISPLAY=":$display" timeout 60 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)"
    local got="none"
    if [ -n "$id" ]; then
        got="$(DISPLAY=":$display" xwininfo -id "$id" | awk '
            /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')"
        if ! DISPLAY=":$display" xprop -id "$id" _NET_WM_ICON | grep -q 'Icon ('; then
            echo "FAIL $name on $screen at scale $scale: no _NET_WM_ICON"
            failures=$((failures + 1))
        fi
    fi
    if [ "$got" = "$want" ]; then
        echo "ok   $name on $screen at scale $scale: $got"
    else
        echo "FAIL $name on $screen at scale $scale: $got, wanted $want"
        failures=$((failures + 1))
    fi
    kill "$app" "$xvfb" 2>/dev/null
    wait "$app" "$xvfb" 2>/dev/null
    app=""
    xvfb=""
}

check 1280x1024 1 main 171 56 505 297        # fits: the design position
check 1280x1024 2 main 270 112 1010 594      # moved left to the screen's edge
check 800x600 1 ikuseitougi 151 110 471 446  # fits a small screen
check 800x600 2 main 0 6 1010 594            # wider than the screen: at its left
check 1280x1024 2 ikuseitougi 302 132 942 892 # fits exactly at the bottom
# Under GTK's dark theme every screen looks as it does offscreen by default.
if ! compgen -G "/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so" >/dev/null; then
    missing "dark theme not checked: no Qt GTK theme plugin (qt6-gtk-platformtheme)"
elif ! command -v compare >/dev/null; then
    missing "dark theme not checked: no compare (imagemagick)"
else
    QT_QPA_PLATFORM=offscreen "$program" --snapshot "$scratch/plain" >/dev/null 2>&1
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    read -r -u "$fd" display
    exec {fd}>&-
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark \
        "$program" --snapshot "$scratch/dark" >/dev/null 2>&1
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=""
    shown=0
    for picture in "$scratch"/plain/*.png; do
        name="$(basename "$picture")"
        differing="$(compare -metric AE "$picture" "$scratch/dark/$name" null: 2>&1 >/dev/null)"
        if [ "$differing" != 0 ]; then
            echo "FAIL $name under GTK's dark theme: $differing pixels differ"
            failures=$((failures + 1))
        fi
        shown=$((shown + 1))
    done
    [ "$shown" -gt 0 ] || { echo "FAIL no snapshots"; failures=$((failures + 1)); }
    echo "gtk3 dark theme: $shown screens compared"
fi
[ "$failures" -gt 0 ] && exit 1
[ -n "$skipped" ] && exit 77
exit 0
