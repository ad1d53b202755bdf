#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# clean_install.sh DEB CAPTION_FIT [OUT]
# Installs the Debian package DEB with apt on two fresh Debian 12 systems
# (mmdebstrap), one with its Recommends and one without, and in each takes
# --snapshot of every screen and runs CAPTION_FIT (built against the same
# Debian libraries). Passes when the install without Recommends loses no line
# of any caption against the one with them. Prints what each install brought
# (packages, download and disk size) and which screens' pictures differ.
# Slow (two systems from the network): run by hand or with
# WAKUMOKO_CLEAN_INSTALL_TEST=ON; skipped (77) without mmdebstrap or as a
# user who cannot chroot, a failure then under WAKUMOKO_REQUIRE_TOOLS=1.
set -u
deb=$(realpath "$1")
fit=$(realpath "$2")
out=${3:-}
need() {
  if [ "${WAKUMOKO_REQUIRE_TOOLS:-0}" = 1 ]; then echo "FAILED: $1"; exit 1; fi
  echo "SKIPPED: $1"; exit 77
}
command -v mmdebstrap >/dev/null 2>&1 || need "not installed: mmdebstrap"
[ "$(id -u)" = 0 ] || need "mmdebstrap's chroot mode needs root"
[ -f "$deb" ] || { echo "no package at $1"; exit 1; }
work=$(mktemp -d /var/tmp/wakumoko-clean.XXXXXX)
trap 'rm -rf "$work"' EXIT
[ -n "$out" ] || out="$work/out"
mkdir -p "$out"
mirror=http://deb.debian.org/debian
sources=("deb $mirror bookworm main" "deb $mirror bookworm-updates main"
  "deb http://deb.debian.org/debian-security bookworm-security main")

# What runs inside each system once the package is in.
cat > "$work/inside.sh" <<'INSIDE'
#!/bin/sh
cd /tmp || exit 1
LANG=C.UTF-8 /usr/games/wakumoko --snapshot /tmp/shots || exit 1
./caption_fit > /tmp/fit || exit 1
echo "man: $(command -v man || echo none)"
echo "packages: $(dpkg-query -W -f='${Package}\n' | wc -l)"
dpkg-query -W -f='${Installed-Size}\n' | awk '{ s += $1 } END { print "installed: " s " kB" }'
INSIDE
chmod +x "$work/inside.sh"
name=$(basename "$deb")

for kind in depends recommends; do
  flag=--no-install-recommends
  [ "$kind" = recommends ] && flag=--install-recommends
  echo "== $kind: apt-get install $flag ./$name"
  mmdebstrap --quiet --variant=apt --format=directory \
    --customize-hook="copy-in '$deb' '$fit' '$work/inside.sh' /tmp" \
    --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y $flag /tmp/$name > '$out/$kind-apt.log' 2>&1" \
    --customize-hook="chroot \"\$1\" /tmp/inside.sh > '$out/$kind-run.log' 2>&1" \
    --customize-hook="sync-out /tmp/shots '$out/$kind-shots'" \
    --customize-hook="download /tmp/fit '$out/$kind-fit'" \
    bookworm "$work/root-$kind" "${sources[@]}" ||
    { echo "the $kind install failed:"; tail -n 30 "$out/$kind-apt.log" "$out/$kind-run.log"; exit 1; }
  rm -rf "$work/root-$kind"
  grep -E "newly installed|Need to get|additional disk space" "$out/$kind-apt.log"
  cat "$out/$kind-run.log"
done

status=0
hidden() { awk -F'\t' '{ h = $3 - $4; print $1 "\t" (h > 0 ? h : 0) }' "$1" | sort; }
lost=$(join -t $'\t' <(hidden "$out/recommends-fit") <(hidden "$out/depends-fit") |
  awk -F'\t' '$3 > $2 { print $1 ": " $3 " line(s) hidden, " $2 " with the Recommends" }')
echo "== captions: $(wc -l < "$out/depends-fit")"
if [ -n "$lost" ]; then
  echo "text lost without the Recommends:"; echo "$lost"; status=1
else
  echo "no caption loses a line without the Recommends"
fi
differ=()
for p in "$out"/recommends-shots/*.png; do
  name=$(basename "$p" .png)
  cmp -s "$p" "$out/depends-shots/$name.png" || differ+=("$name")
done
echo "== pictures that differ without the Recommends (other faces): ${#differ[@]} of $(ls "$out"/recommends-shots/*.png | wc -l)"
echo "${differ[*]}"
exit "$status"
