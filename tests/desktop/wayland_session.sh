#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# wayland_session.sh WAYLAND_TESTS
# Runs wayland_tests inside weston's headless compositor, started by the
# compositor itself once it is ready ([autolaunch]): once as on a desktop with
# XWayland (DISPLAY and WAYLAND_DISPLAY set: the game should take XWayland),
# once as on one without (WAYLAND_DISPLAY alone: Qt's Wayland plugin).
# Skipped (77) where weston, Xwayland or Qt's Wayland plugin is missing, a
# failure then under WAKUMOKO_REQUIRE_TOOLS=1.
set -u
tests=$1
missing=
for tool in weston Xwayland; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
  missing="$missing qt6-wayland"
if [ -n "$missing" ]; then
  if [ "${WAKUMOKO_REQUIRE_TOOLS:-0}" = 1 ]; then echo "FAILED: not installed:$missing"; exit 1; fi
  echo "SKIPPED: not installed:$missing"; exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
# weston starts the session with SIGTERM blocked, which its children inherit:
# the time limits kill outright.
cat > "$work/session.sh" <<SESSION
#!/bin/bash
# Started by weston with WAYLAND_DISPLAY and, from its XWayland, DISPLAY.
unset QT_QPA_PLATFORM
export XDG_SESSION_TYPE=wayland
echo "== with XWayland (DISPLAY=\$DISPLAY, WAYLAND_DISPLAY=\$WAYLAND_DISPLAY)"
WAKUMOKO_EXPECTED_PLATFORM=xcb timeout -s KILL 120 "$tests" --gtest_brief=1
echo \$? > "$work/xwayland.rc"
echo "== without XWayland (WAYLAND_DISPLAY=\$WAYLAND_DISPLAY)"
env -u DISPLAY WAKUMOKO_EXPECTED_PLATFORM=wayland timeout -s KILL 120 "$tests" --gtest_brief=1
echo \$? > "$work/wayland.rc"
SESSION
chmod +x "$work/session.sh"
printf '[core]\nidle-time=0\n[autolaunch]\npath=%s\nwatch=true\n' "$work/session.sh" > "$work/weston.ini"

XDG_RUNTIME_DIR="$work/runtime" timeout 300 weston --backend=headless-backend.so \
  --socket=wakumoko-test --config="$work/weston.ini" --xwayland --log="$work/weston.log"
status=0
for session in xwayland wayland; do
  rc=$(cat "$work/$session.rc" 2>/dev/null || echo "none")
  echo "$session: exit status $rc"
  [ "$rc" = 0 ] || status=1
done
[ "$status" = 0 ] || { echo "weston's log:"; tail -n 20 "$work/weston.log"; }
exit "$status"
