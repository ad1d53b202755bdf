# SPDX-License-Identifier: GPL-3.0-or-later
"""Random presses over the accessibility bus, as a screen-reader user pressing anything: any button or option
button of any open window, boxes included (message boxes pressed, input boxes given random text), without
waiting for one press to be handled before the next. Passes when the game is still running at the end, its
main menu or another screen answering on the bus. Prints the seed and the last presses on failure.

  ../shared/tools/a11y/play build/wakumoko --ranking /tmp/r.xlsx -- tests/shell/play_random.py [SECONDS] [SEED]
"""
import collections, random, sys, time
from player import *

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 180
SEED = int(sys.argv[2]) if len(sys.argv) > 2 else int(time.time())
rng = random.Random(SEED)
TEXTS = ["", "=1+1", "🐹😀", "ﾓｸﾞﾗ\t名人", "x" * 300, "player"]
# The two buttons that end the game on purpose.
QUIT = ("終了Σ（ﾟДﾟ；）!?", "ゲーム終了")
trail = collections.deque(maxlen=30)


def pressable(application):
    """Every button, option button and text field of every open window: (window name, role, name, accessible)."""
    out = []
    for wname, _, w in windows(application):
        for role, name, acc in nodes(w):
            if role in ("push button", "radio button", "toggle button", "text") and name not in QUIT:
                out.append((wname, role, name, acc))
    return out


def alive(application):
    try:
        return application.childCount > 0 and len(windows(application)) > 0
    except Exception:
        return False


def fail(why):
    print(f"FAILED after {presses} presses ({time.time() - start:.0f} s), seed {SEED}: {why}")
    print("last presses:", " | ".join(trail))
    sys.exit(1)


a = app()
start, presses = time.time(), 0
while time.time() - start < SECONDS:
    if not alive(a):
        time.sleep(1)
        try:
            a = app(timeout=2)
        except TimeoutError:
            fail("the game is gone")
        if not alive(a):
            fail("the game has no window left")
    try:
        targets = pressable(a)
    except Exception:
        continue  # a window went while it was read
    if not targets:
        time.sleep(0.05)
        continue
    wname, role, name, acc = rng.choice(targets)
    try:
        if role == "text":
            acc.queryEditableText().setTextContents(rng.choice(TEXTS))
            trail.append(f"type into {wname}")
        else:
            acc.queryAction().doAction(0)
            trail.append(f"{wname}: {name}")
            presses += 1
    except Exception:
        pass  # gone between reading and pressing: a press at a closing window
    time.sleep(rng.choice([0, 0, 0.01, 0.05, 0.2]))

if not alive(a):
    fail("the game is gone at the end")
print(f"ok: {presses} presses in {time.time() - start:.0f} s, seed {SEED}; open at the end:",
      [n for n, _, _ in windows(a)])
