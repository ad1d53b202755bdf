#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# readme_commands.sh SOURCE_TREE [OUT]
# Runs the README's set-up commands on a fresh Debian 12 system (mmdebstrap),
# as root and then as a user with sudo, exactly as written, and logs each one
# with its exit status to OUT/commands.log. Slow (a whole build from nothing):
# run by hand, as root. Skipped (77) without mmdebstrap or root.
set -u
src=$(realpath "$1")
out=${2:-$(mktemp -d)}
command -v mmdebstrap >/dev/null 2>&1 || { echo "SKIPPED: not installed: mmdebstrap"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "SKIPPED: mmdebstrap's chroot mode needs root"; exit 77; }
mkdir -p "$out"
work=$(mktemp -d /var/tmp/wakumoko-readme.XXXXXX)
trap 'rm -rf "$work"' EXIT
git -C "$src" archive --format=tar --prefix=wakumoko/ HEAD > "$work/source.tar"

cat > "$work/inside.sh" <<'INSIDE'
#!/bin/bash
# Each README command, as root in /root/wakumoko and then as the sudo user
# "player" in a tree of their own; "$ command" lines and the exit status.
run() {
  local who=$1; shift
  echo "\$ ($who) $*"
  if [ "$who" = root ]; then
    (cd /root/wakumoko && bash -c "$*") > /tmp/step.log 2>&1
  else
    su - player -c "cd ~/wakumoko && $*" > /tmp/step.log 2>&1
  fi
  local status=$?
  tail -n 4 /tmp/step.log | sed 's/^/    /'
  echo "    exit status $status"
}
cd /root && tar -xf /tmp/source.tar
echo "sudo before: $(command -v sudo || echo none); man before: $(command -v man || echo none)"
run root scripts/run --version
run root packaging/build-deb --install
run root 'command -v man || echo "no man: apt-get install man-db"'
run root 'apt-get install -y man-db >/dev/null && man -w 6 wakumoko && LANG=ja_JP.UTF-8 man -w 6 wakumoko; man -L ja -w 6 wakumoko'
run root 'LANG=C.UTF-8 LANGUAGE=ja /usr/games/wakumoko --help | head -3'
# A user with sudo, on the same machine.
apt-get install -y sudo >/dev/null 2>&1
useradd -m -s /bin/bash -G sudo player
echo 'player ALL=(ALL) NOPASSWD: ALL' > /etc/sudoers.d/player
su - player -c 'tar -xf /tmp/source.tar' # a fresh tree: a build folder is tied to its path
run player scripts/run --version
run player 'cmake --install build-run --prefix ~/.local && grep ^Exec= ~/.local/share/applications/*.desktop'
run player packaging/build-deb --install
run player 'xargs -d "\n" rm -v < build-run/install_manifest.txt | wc -l'
run player 'sudo apt remove -y wakumoko 2>/dev/null | tail -n 1'
INSIDE
chmod +x "$work/inside.sh"

mmdebstrap --quiet --variant=apt --format=directory \
  --customize-hook="copy-in '$work/source.tar' '$work/inside.sh' /tmp" \
  --customize-hook="chroot \"\$1\" /tmp/inside.sh > '$out/commands.log' 2>&1" \
  bookworm "$work/root" "deb http://deb.debian.org/debian bookworm main" \
  "deb http://deb.debian.org/debian bookworm-updates main" \
  "deb http://deb.debian.org/debian-security bookworm-security main"
status=$?
cat "$out/commands.log"
exit $status
