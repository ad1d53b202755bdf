#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# needs_tools.sh TOOL... -- COMMAND [ARGUMENT...]
# Runs COMMAND when every TOOL is on PATH. Otherwise names the missing tools
# and exits 77, which ctest reports as skipped; with WAKUMOKO_REQUIRE_TOOLS=1
# (as CI runs) a missing tool is a failure instead, so no check goes missing
# unnoticed.
missing=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  command -v "$1" >/dev/null 2>&1 || missing="$missing $1"
  shift
done
[ "$1" = -- ] && shift
if [ -n "$missing" ]; then
  if [ "${WAKUMOKO_REQUIRE_TOOLS:-0}" = 1 ]; then
    echo "FAILED: not installed:$missing (WAKUMOKO_REQUIRE_TOOLS=1)"
    exit 1
  fi
  echo "SKIPPED: not installed:$missing"
  exit 77
fi
exec "$@"
