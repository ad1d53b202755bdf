# SPDX-License-Identifier: GPL-3.0-or-later
"""The mole corner from the main menu, played over the accessibility bus with real mouse clicks: the menu
and its pictures by name, the rules, the view-only board, a game that hits every mole the holes name
(and the sushi in the last seconds), the result, and a registration with a name and a cancelled comment.
Screenshots of the desktop go to OUT (default /tmp/mplay).

  ../shared/tools/a11y/play build/wakumoko --ranking /tmp/r.xlsx -- tests/mogura/play_mogura.py [OUT]
"""
import subprocess, sys, time
from player import *

OUT = sys.argv[1] if len(sys.argv) > 1 else "/tmp/mplay"
subprocess.run(["mkdir", "-p", OUT])
def shot(name):
    subprocess.run(["import", "-window", "root", f"{OUT}/{name}.png"], check=False)

LEFT = [360, 1200, 2040, 2880, 3720]
TOP = [720, 1320, 2040, 2640]
def hole_pos(n):
    return (LEFT[n % 4], TOP[n // 4]) if n < 16 else (LEFT[4], TOP[n - 16])

a = app()
press(screen(a, (505, 297)), "モグラ叩きコーナーへ")
menu = screen(a, (509, 274))
print("menu title:", menu.name, "| label:", caption(menu, 1440, 240))
print("menu pictures:", picture(menu, 120, 240), picture(menu, 5880, 240))
print("focused at opening:", [n for r, n, x in nodes(menu) if r == "push button" and state(x, pyatspi.STATE_FOCUSED)])
shot("menu")
press(menu, "規約")
rules = screen(a, (312, 229))
txt = [x for r, n, x in nodes(rules) if r == "text"][0].queryText()
body = txt.getText(0, -1)
print("rules lines:", body.count("\n"), "| first:", repr(body.split("\n")[0]), "| editable:", state([x for r, n, x in nodes(rules) if r == "text"][0], pyatspi.STATE_EDITABLE))
press(rules, "戻る")
menu = screen(a, (509, 274))
press(menu, "成績一覧")
board = screen(a, (479, 298))
print("view board:", [n for n, _, _ in texts(board)][:6])
press(board, "タイトルへ戻る")
menu = screen(a, (509, 274))
press(menu, "始める")
field = screen(a, (504, 229))
print("field title:", field.name, "| holes:", sorted(set(picture(field, *hole_pos(n)) for n in range(20))))
# A click on an empty hole before the start only rewrites the total.
click(field, *hole_pos(0), 855, 615)
press(field, "開始")
time.sleep(0.2)
SCORE = {"ソロ土竜": 4, "三匹の土竜": 8, "メカディグダ": 10, "メカダグドリオ": 15}
def showing_caption(win, left, top):
    try:
        return caption(win, left, top)
    except LookupError:
        return None


seen, hits, expected, start = set(), 0, 0, time.time()
shot_taken = False
while time.time() - start < 25:
    try:
        names = [picture(field, *hole_pos(n)) for n in range(20)]
    except Exception:
        break  # the field has closed
    seen.update(names)
    for n, name in enumerate(names):
        if name in SCORE or name == "寿司" and time.time() - start > 14:
            click(field, *hole_pos(n), 855, 615)
            hits += 1
    if not shot_taken and time.time() - start > 16:
        shot("field"); shot_taken = True
        # From 5 s left the clock blinks and is gone half the time: wait for it.
        clock = until(lambda: showing_caption(field, 6240, 2040), 2, "the clock never showed")
        print("at 16 s: clock", clock, "total", caption(field, 6120, 2760))
    time.sleep(0.05)
print("names seen in the holes:", sorted(seen))
print("clicks on kinds:", hits, "| elapsed", round(time.time() - start, 1))
result = screen(a, (312, 267), timeout=60)
print("result:", [n for n, _, _ in texts(result)])
print("result focus:", [n for r, n, x in nodes(result) if r == "push button" and state(x, pyatspi.STATE_FOCUSED)])
shot("result")
press(result, "番付登録")
print("prompt 1:", answer(a, "もぐら名人"))
print("prompt 2:", answer(a, "", cancel=True))
rank = screen(a, (509, 387))
print("register board:", [n for n, _, _ in texts(rank)])
shot("board")
press(rank, "タイトルへ戻る")
menu = screen(a, (509, 274))
press(menu, "戻る")
screen(a, (505, 297))
print("back at the main menu")
