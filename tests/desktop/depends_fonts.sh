#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# depends_fonts.sh CAPTION_FIT
# Every caption shows as many of its lines in its box with only the faces the
# Debian package depends on (Monapo and IPA Gothic) as with every face
# installed here: caption_fit runs once with the machine's fonts and once with
# a fontconfig that sees only those two packages' folders.
set -u
fit=$1
need() {
  if [ "${WAKUMOKO_REQUIRE_TOOLS:-0}" = 1 ]; then echo "FAILED: $1"; exit 1; fi
  echo "SKIPPED: $1"; exit 77
}
depends_dirs=(/usr/share/fonts/truetype/monapo /usr/share/fonts/opentype/ipafont-gothic)
for d in "${depends_dirs[@]}"; do
  [ -d "$d" ] || need "$d is missing (fonts-monapo, fonts-ipafont-gothic)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  for d in "${depends_dirs[@]}"; do echo "  <dir>$d</dir>"; done
  echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
  echo "  <cachedir>$work/cache</cachedir>"
  echo '</fontconfig>'
} > "$work/fonts.conf"

"$fit" > "$work/all" || { echo "caption_fit failed with every font"; exit 1; }
FONTCONFIG_FILE="$work/fonts.conf" "$fit" > "$work/depends" ||
  { echo "caption_fit failed with the Depends fonts"; exit 1; }
[ -s "$work/all" ] || { echo "caption_fit listed no caption"; exit 1; }
# Which faces the second run could see, as a check that the fence held.
families=$(FONTCONFIG_FILE="$work/fonts.conf" fc-list : family 2>/dev/null | sort -u | tr '\n' ' ')
echo "faces with the Depends alone: $families"

# Lines a caption does not show: more with the Depends fonts than with every
# font is text lost.
hidden() { awk -F'\t' '{ h = $3 - $4; print $1 "\t" (h > 0 ? h : 0) }' "$1" | sort; }
lost=$(join -t $'\t' <(hidden "$work/all") <(hidden "$work/depends") |
  awk -F'\t' '$3 > $2 { print $1 ": " $3 " line(s) hidden, " $2 " with every font" }')
echo "$(wc -l < "$work/all") captions"
if [ -n "$lost" ]; then
  echo "text lost with the Depends fonts alone:"
  echo "$lost"
  exit 1
fi
echo "every caption shows as much with the Depends fonts alone as with every font"
