#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# formulas_recalculate.sh RANKING_REGISTER: workbooks that LibreOffice and Gnumeric make
# themselves, with formulas over the ranking cells (a sum and a joined name on the ranking
# sheet, a maximum on a second sheet), show the new results in the same application after
# registrations. Exits 77 (skipped) where neither application is installed, unless
# WAKUMOKO_REQUIRE_TOOLS=1.

set -u
register="$1"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME"
failures=0
ran=0

missing() {
    if [ "${WAKUMOKO_REQUIRE_TOOLS:-0}" = 1 ]; then
        echo "FAIL: $1 is not installed"
        failures=$((failures + 1))
    else
        echo "no $1: skipped"
    fi
}

# check APP CSV_OF_RANKING_SHEET CSV_OF_SECOND_SHEET
check() {
    local app="$1" ranking="$2" second="$3"
    if grep -q '^390$' <(tr ',' '\n' <"$ranking") && grep -q 'たろうさん' "$ranking" &&
        [ "$(tr -d '\r\n' <"$second")" = 200 ]; then
        echo "ok: $app shows the new results"
    else
        echo "FAIL: $app shows stale results"
        echo "--- ranking sheet"; cat "$ranking"
        echo "--- second sheet"; cat "$second"
        failures=$((failures + 1))
    fi
}

# The workbook holds はなこ 100, じろう 90, さぶろう 70 (sum 260) and formulas over them;
# たろう 200 pushes さぶろう out: the sum becomes 390, the joined name たろうさん, the maximum 200.
register_taro() {
    "$register" "$1" mole たろう 200 ないす || { echo "FAIL: registration failed"; failures=$((failures + 1)); }
}

if command -v ssconvert >/dev/null; then
    ran=1
    book="$scratch/gnumeric.xlsx"
    ssconvert "$here/formulas/formulas.gnumeric" "$book" 2>/dev/null
    register_taro "$book"
    ssconvert -S "$book" "$scratch/gnumeric_%n.csv" 2>/dev/null
    check Gnumeric "$scratch/gnumeric_0.csv" "$scratch/gnumeric_1.csv"
else
    missing ssconvert
fi

if command -v soffice >/dev/null; then
    ran=1
    mkdir -p "$scratch/lo"
    cp "$here/formulas/formulas.fods" "$scratch/lo/book.fods"
    (cd "$scratch/lo" && timeout 120 soffice --headless --norestore --convert-to xlsx book.fods) >/dev/null 2>&1
    register_taro "$scratch/lo/book.xlsx"
    (cd "$scratch/lo" && timeout 120 soffice --headless --norestore \
        --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
        book.xlsx) >/dev/null 2>&1
    check LibreOffice "$scratch/lo/book-ランキング.csv" "$scratch/lo/book-集計.csv"
else
    missing soffice
fi

[ "$failures" -eq 0 ] || exit 1
[ "$ran" -eq 1 ] || exit 77
exit 0
