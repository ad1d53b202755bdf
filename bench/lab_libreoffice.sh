#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A teacher's open LibreOffice against a player's registration, with the real application:
# LibreOffice (headless, driven over UNO) opens the workbook and writes its owner file beside
# it; a player registers; the teacher saves and closes; the player registers again.
# Prints what happened at each step and exits 1 if an entry was lost or the workbook was
# replaced while open. Needs libreoffice-calc-nogui and python3-uno.
#   bench/lab_libreoffice.sh [BUILD_DIR]
set -u
BUILD=${1:-$(dirname "$0")/../build}
command -v soffice >/dev/null || { echo "SKIPPED: soffice is not installed"; exit 77; }
/usr/bin/python3 -c 'import uno' 2>/dev/null || { echo "SKIPPED: python3-uno is not installed"; exit 77; }
W=$(mktemp -d /tmp/wakumoko-office.XXXXXX)
trap 'kill $OFFICE 2>/dev/null; wait 2>/dev/null; rm -rf "$W"' EXIT
PORT=$((20000 + $$ % 10000))
soffice --headless --invisible --norestore --nologo --nodefault \
    "-env:UserInstallation=file://$W/profile" "--accept=socket,host=127.0.0.1,port=$PORT;urp;" \
    >"$W/office.log" 2>&1 &
OFFICE=$!
/usr/bin/python3 - "$BUILD/tests/ranking_register" "$BUILD/wakumoko" "$W" "$PORT" <<'PY'
import os, subprocess, sys, time, uno
from com.sun.star.beans import PropertyValue
register, wakumoko, work, port = sys.argv[1:5]
book = os.path.join(work, "ランキング.xlsx")
owner = os.path.join(work, ".~lock.ランキング.xlsx#")

def run(name, score):
    p = subprocess.run([register, book, "renda", name, str(score)], capture_output=True, text=True)
    return p.returncode, p.stderr.strip().splitlines()

def table():
    return subprocess.run([wakumoko, "--ranking", book, "--print-ranking"], capture_output=True,
                          text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout

ok = True
assert run("はじめ", 10)[0] == 0
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for _ in range(600):  # LibreOffice takes its time to start
    try:
        ctx = resolver.resolve(f"uno:socket,host=127.0.0.1,port={port};urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(0.1)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
hidden = PropertyValue(); hidden.Name = "Hidden"; hidden.Value = True
doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(book), "_blank", 0, (hidden,))
print("LibreOffice opened the workbook; owner file beside it:", os.path.exists(owner))
before = open(book, "rb").read()
start = time.monotonic()
code, err = run("ひらいてる間", 30)
took = time.monotonic() - start
held = code != 0 and any("表計算ソフトで開いています" in line for line in err)
unchanged = open(book, "rb").read() == before
print(f"registration while open: exit {code} after {took:.1f} s; held back as busy: {held}; "
      f"workbook untouched: {unchanged}")
print("  the player's message:", next((l for l in err if "表計算" in l), "(none)"))
ok &= held and unchanged
doc.store()
doc.close(True)
print("teacher saved and closed; owner file gone:", not os.path.exists(owner))
code, err = run("とじた後", 30)
shown = table()
print(f"registration after closing: exit {code}; entries on the board:",
      [n for n in ("はじめ", "ひらいてる間", "とじた後") if n in shown])
ok &= code == 0 and "はじめ" in shown and "とじた後" in shown
sys.exit(0 if ok else 1)
PY
