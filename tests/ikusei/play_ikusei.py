# SPDX-License-Identifier: GPL-3.0-or-later
"""The monster corner from the main menu, played over the accessibility bus: the title and its drawing by
name, a monster raised by training, feeding and resting (every message box read and closed) through オーガ
to ムドー, the arena's entrance with its stats, 神 chosen and fought with the real mouse (a special move
first, then attacks) to a win, back to the main menu, whose hidden-page button now leads to the hidden page.
Screenshots of the desktop go to OUT (default /tmp/iplay); the arena's window alone to OUT/arena-*.png.

  ../shared/tools/a11y/play build/wakumoko --ranking /tmp/r.xlsx -- tests/ikusei/play_ikusei.py [OUT]
"""
import subprocess, sys, time
from player import *

OUT = sys.argv[1] if len(sys.argv) > 1 else "/tmp/iplay"
subprocess.run(["mkdir", "-p", OUT])

def shot(name, win=None):
    args = ["import", "-window", "root"]
    if win is not None:
        e = extents(win)
        args += ["-crop", f"{e.width}x{e.height}+{e.x}+{e.y}"]
    subprocess.run(args + [f"{OUT}/{name}.png"], check=False)

def boxes(a):
    """Reads and closes the message boxes that follow an action; returns their texts."""
    out = [close_message(a, 5.0)]
    while True:
        try:
            until(lambda: open_box(a), 0.4, "none")
        except TimeoutError:
            return out
        out.append(close_message(a))

a = app()
main = screen(a, (505, 297))
print("hidden-page button showing at start:", showing(button(main, "隠しページへ")))
press(main, "育成コーナーへ")
title = screen(a, (448, 263))
print("title:", title.name, "| drawing:", picture(title, 0, 0), "|", [n for n, _, _ in texts(title)])
press(title, "はじめる")
care = screen(a, (469, 373))
name = lambda: caption(care, 1080, 480)
mood = lambda: caption(care, 120, 4440)
stats = lambda: [int(caption(care, 4080, t)) for t in (1320, 1920, 2520, 3120, 3720)]
print("care:", name(), "| picture:", picture(care, 120, 1320), "|", stats(), "|", mood(),
      "| 進化する usable:", usable(care, "進化する"))

# Train while the stress allows, feed or rest otherwise, evolve when ready; stop at a ムドー whose blows
# beat 999 HP before the strongest attacks (129 at most) can take its HP.
for step in range(400):
    hp, hack, tisei, stress, onaka = stats()
    blows = (999 + 2 * hack - 1) // (2 * hack) if hack > 0 else 999
    if name() == "ムドー" and hp > 129 * (blows - 1):
        break
    if usable(care, "進化する"):
        press(care, "進化する")
        time.sleep(0.2)
        print("  evolved:", name(), "| picture:", picture(care, 120, 1320), "|", repr(mood()))
        continue
    action = "トレーニング" if stress <= 80 else ("餌" if onaka <= 80 else "休む")
    press(care, action)
    said = boxes(a)
    if step < 3:
        print(" ", action, said, stats(), mood())
print("raised in", step, "steps:", name(), stats())
shot("care", care)

press(care, "闘技場へ行く")
tute = screen(a, (467, 428))
print("entrance stats (HP, stress, power, intelligence):",
      [caption(tute, l, t) for l, t in ((840, 5040), (2160, 5040), (840, 5520), (2160, 5520))])
click(tute, 480, 3720, 1815, 255)  # the real mouse on 神様( ネ申 )
time.sleep(0.3)
print("chosen:", picture(tute, 3360, 1920), "| checked:", state(button(tute, "神様( ネ申 )"), pyatspi.STATE_CHECKED))
shot("entrance", tute)
press(tute, "↑と対戦する")
arena = screen(a, (471, 446))
time.sleep(0.2)
print("arena:", caption(arena, 0, 240), "| 攻撃 usable:", usable(arena, "攻撃"))
time.sleep(2.6)
print("on stage:", caption(arena, 1560, 4320), "| opponent:", picture(arena, 1800, 240),
      "| buttons:", [usable(arena, b) for b in ("攻撃", "必殺", "対戦者を代える", "闘技場出る")])

click(arena, 240, 5040, 1215, 375)  # 必殺
time.sleep(0.3)
print("special:", caption(arena, 1560, 4320), "| opponent:", picture(arena, 1800, 240))
shot("arena-special", arena)
until(lambda: "ダメージ!" in caption(arena, 1560, 4320), 4, "the special blow")
print("  blow:", caption(arena, 1560, 4320), "| 神 HP", caption(arena, 5640, 4920))
until(lambda: "反動" in caption(arena, 1560, 4320), 5, "the recoil")
print("  then:", caption(arena, 1560, 4320), "| my HP", caption(arena, 5640, 5880), "/", caption(arena, 6360, 5880))
shot("arena-recoil", arena)
print("the recoil leaves too little HP for 神's next attack; a fresh bout through 対戦者を代える")
press(arena, "対戦者を代える")
gone(a, (471, 446))
press(tute, "↑と対戦する")
arena = screen(a, (471, 446))
time.sleep(2.8)
for turn in range(12):
    until(lambda: usable(arena, "攻撃"), 6, "the player's turn")
    click(arena, 240, 4440, 1215, 375)  # 攻撃
    until(lambda: "ダメージ!" in caption(arena, 1560, 4320), 3, "the blow")
    print("  blow:", caption(arena, 1560, 4320), "| 神 HP", caption(arena, 5640, 4920))
    msg = until(lambda: (lambda m: m if ("受けた" in m or "倒した" in m) else None)(caption(arena, 1560, 4320)),
                4, "the answer")
    print("  then:", msg, "| my HP", caption(arena, 5640, 5880))
    if "倒した" in msg:
        break
time.sleep(0.3)
shot("arena-won", arena)
print("after the win:", [usable(arena, b) for b in ("攻撃", "必殺", "対戦者を代える", "闘技場出る")])
press(arena, "闘技場出る")
gone(a, (471, 446)); gone(a, (467, 428))
print("back at the care screen:", name())
press(care, "タイトル画面へ")
press(screen(a, (448, 263)), "もどる")
main = screen(a, (505, 297))
time.sleep(0.3)
print("hidden-page button showing now:", showing(button(main, "隠しページへ")))
press(main, "隠しページへ")
kakusi = screen(a, (446, 469))
print("hidden page:", [n for n, _, _ in texts(kakusi)][:2])
