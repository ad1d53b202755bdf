#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs COMMAND [ARGS...] on a Japanese player's desktop in miniature: a private
# X display (Xvfb), a private D-Bus session, an ibus daemon with the Anthy
# engine switched on and set to type hiragana, and QT_IM_MODULE=ibus so that
# Qt's ibus plugin (shipped in libqt6gui6) serves the program's text boxes.
# Everything lives in one temporary folder and ends with the command.
#   tests/ime/ibus_session.sh build/tests/wakumoko_ime_tests
# Exits 77 (ctest's "skipped") with the reason when a part is not installed,
# or fails with it where WAKUMOKO_REQUIRE_TOOLS=1.
set -euo pipefail

skip() {
    if [ "${WAKUMOKO_REQUIRE_TOOLS:-}" = 1 ]; then
        echo "FAILED: $* (WAKUMOKO_REQUIRE_TOOLS=1)"
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "ibus_session: $*" >&2
    [ -z "${T:-}" ] || tail -n 20 "$T"/*.log >&2 2>/dev/null || true
    exit 1
}

# ibus-engine-anthy runs "python3" from PATH and needs the system's modules
# (gi), which a version manager's python3 earlier on PATH lacks.
export PATH="/usr/bin:/bin:$PATH"

need() { command -v "$1" >/dev/null || skip "$1 is not installed (package $2)"; }
need Xvfb xvfb
need dbus-run-session dbus-daemon
need ibus-daemon ibus
need ibus ibus
need xdotool xdotool
[ -f /usr/share/ibus/component/anthy.xml ] || skip "the Anthy engine is not installed (package ibus-anthy)"
(($#)) || fail "usage: $0 COMMAND [ARGS...]"

# Waits until "$@" succeeds; the deadline only turns a hang into a failure.
wait_for() {
    local what=$1 deadline=$((SECONDS + 30))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || fail "$what did not happen within 30 s"
        sleep 0.05
    done
}

if [ -z "${IBUS_SESSION_INSIDE:-}" ]; then
    T=$(mktemp -d "${TMPDIR:-/tmp}/ibus-session.XXXXXX")
    trap 'rm -rf "$T"' EXIT
    # A session bus that starts nothing by itself: no portal, no accessibility
    # bus, no settings service of the desktop the tests happen to run on.
    cat >"$T/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$T</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    # A fresh home: Anthy learns from every conversion, and each run starts
    # from its dictionary alone.
    export HOME="$T" XDG_RUNTIME_DIR="$T" XDG_CONFIG_HOME="$T/config" XDG_CACHE_HOME="$T/cache"
    export XDG_DATA_HOME="$T/data" IBUS_SESSION_INSIDE="$T"
    # Settings in a key file of that home: Anthy starts in hiragana, as a
    # player who types Japanese has it, instead of its default direct input.
    export GSETTINGS_BACKEND=keyfile
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
    printf '[org/freedesktop/ibus/engine/anthy/common]\ninput-mode=0\n' \
        >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY IBUS_ADDRESS
    # The bus daemon's complaint, as root, that it cannot raise its file limit is noise.
    set +e
    dbus-run-session --config-file="$T/session.conf" -- bash "$0" "$@" 2>&1 |
        grep --line-buffered -v 'Failed to set fd limit'
    exit "${PIPESTATUS[0]}"
fi

T=$IBUS_SESSION_INSIDE
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null' EXIT

# Xvfb picks a free display itself and names it once it accepts clients.
mkfifo "$T/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$T/display" >"$T/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 30 display <"$T/display" || fail "Xvfb did not start"
export DISPLAY=":$display"

export IBUS_ADDRESS="unix:path=$T/ibus.sock"
ibus-daemon --panel=disable --emoji-extension=disable --config=disable --cache=none \
    --address="$IBUS_ADDRESS" >"$T/ibus.log" 2>&1 &
pids+=($!)
wait_for "the ibus daemon's socket" test -S "$T/ibus.sock"
# Switching starts the engine; it is ready once ibus names it as the engine.
ibus engine anthy >>"$T/ibus.log" 2>&1 || true
engine_is_anthy() { [ "$(ibus engine 2>/dev/null)" = anthy ]; }
wait_for "switching ibus to Anthy" engine_is_anthy

QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus "$@"
