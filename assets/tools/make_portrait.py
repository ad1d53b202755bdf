#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draw the hidden-page portrait as text art made only of kanji and symbols.

A grayscale bust of a man is painted first (ellipses, polygons and soft
shading).  The picture is then cut into a grid of square cells and every cell
receives the kanji or symbol whose rendered glyph best matches that part of
the painting, both in outline (compared after a light blur) and in overall
ink density.  The glyphs are finally typeset black on white.

The output is fully deterministic.  Run from anywhere:

    /usr/bin/python3 assets/tools/make_portrait.py

Writes assets/kakusi_Image1.png (420x499) and assets/kakusi2_Picture.png
(520x497).  Pass --debug DIR to also save the painted grayscale targets.
"""

import os
import sys
import unicodedata

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)

FONT_CANDIDATES = [
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
]

CELL = 9  # glyph cell size in pixels (also the font size)

# Kanji and symbols to build the picture from, roughly light to dense.  Only
# CJK ideographs and punctuation / symbol characters are used (no kana).
GLYPHS = (
    # very light strokes
    "丶丿乀亅丨一二十八人入乙冫氵〃、・亠冖宀艹灬┼├┤┬┴⌒"
    # light / medium-light
    "厂冂凵匚几丁了卜乂厶勹匕卩廴辶之尸彳丬乚丩刁弋大小川三土士工山口"
    "夕下上乃个凡夂刀力又彡巛"
    # medium
    "木米田目日月王正生白石本未末禾中内円由甲申可句不心文井"
    "方万丈寸干弓戈爪父片牛犬玉瓜示屮爻廾乍气戸氺九乏"
    # medium-dense
    "国回困品語森晶業書雪電黒曜龍機議蓋繊鐵欝纏鷹麟襲"
    # dense
    "鬱鑿驫龘圏黴廳灣鬮齋罐轟爨靈"
    # symbols
    "／＼｜〓◆●▲▼◢◣◤◥■□∴∵≡※＝∥∠○◇△▽"
)


def find_font(size):
    for path in FONT_CANDIDATES:
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    sys.exit("no Japanese font found (install fonts-ipafont-gothic)")


# ---------------------------------------------------------------------------
# The painting.  Design space is DW x DH; 0 = black ink, 255 = paper.

DW, DH = 1000, 1000


class Canvas:
    def __init__(self, scale):
        self.k = scale
        self.size = (int(DW * scale), int(DH * scale))
        self.img = Image.new("L", self.size, 255)
        self.figure = Image.new("L", self.size, 0)   # where anything was painted

    def pts(self, pts):
        return [(x * self.k, y * self.k) for (x, y) in pts]

    def box(self, cx, cy, rx, ry):
        k = self.k
        return [(cx - rx) * k, (cy - ry) * k, (cx + rx) * k, (cy + ry) * k]

    def mask(self, draw_fn, blur=0.0, clip=None):
        m = Image.new("L", self.size, 0)
        draw_fn(ImageDraw.Draw(m))
        if blur:
            m = m.filter(ImageFilter.GaussianBlur(blur * self.k))
        if clip is not None:
            m = ImageChops.multiply(m, clip)
        return m

    def paint(self, draw_fn, tone, blur=0.0, clip=None):
        m = self.mask(draw_fn, blur, clip)
        self.img.paste(tone, (0, 0) + self.size, m)
        self.figure.paste(255, (0, 0) + self.size, m)

    def polygon(self, pts, tone, blur=0.0, clip=None):
        self.paint(lambda d: d.polygon(self.pts(pts), fill=255), tone, blur, clip)

    def ellipse(self, cx, cy, rx, ry, tone, blur=0.0, clip=None):
        self.paint(lambda d: d.ellipse(self.box(cx, cy, rx, ry), fill=255),
                   tone, blur, clip)

    def line(self, pts, width, tone, blur=0.0, clip=None):
        w = max(1, int(width * self.k))

        def draw(d):
            d.line(self.pts(pts), fill=255, width=w, joint="curve")
            for (x, y) in (pts[0], pts[-1]):   # round caps
                d.ellipse(self.box(x, y, width / 2, width / 2), fill=255)
        self.paint(draw, tone, blur, clip)


def symmetric(left):
    """Outline given by its left half (top to bottom) -> closed polygon."""
    return left + [(DW - x, y) for (x, y) in reversed(left)]


def paint(scale):
    """Paint the bust at DW*scale x DH*scale, returning an 'L' image."""
    c = Canvas(scale)

    # --- suit, shirt and tie -------------------------------------------------
    suit = symmetric([(385, 840), (250, 872), (150, 915), (85, 970),
                      (45, 1030)])
    c.polygon(suit, 60)
    suit_mask = c.mask(lambda d: d.polygon(c.pts(suit), fill=255))
    # light catching the tops of the shoulders
    c.ellipse(230, 915, 120, 30, 120, blur=22, clip=suit_mask)
    c.ellipse(770, 915, 120, 30, 120, blur=22, clip=suit_mask)
    # shirt and collar
    c.polygon([(392, 842), (608, 842), (500, 1030)], 252)
    c.polygon([(388, 836), (468, 900), (432, 960), (372, 866)], 238)
    c.polygon([(612, 836), (532, 900), (568, 960), (628, 866)], 238)
    c.line([(388, 836), (468, 900), (432, 960)], 9, 40)
    c.line([(612, 836), (532, 900), (568, 960)], 9, 40)
    # tie
    c.polygon([(470, 884), (530, 884), (518, 928), (482, 928)], 20)
    c.polygon([(482, 925), (518, 925), (546, 1030), (454, 1030)], 35)
    # lapels
    c.line([(392, 846), (420, 960), (455, 1030)], 12, 15)
    c.line([(608, 846), (580, 960), (545, 1030)], 12, 15)

    # --- neck ------------------------------------------------------------------
    neck = [(392, 660), (608, 660), (618, 858), (500, 895), (382, 858)]
    c.polygon(neck, 215)
    neck_mask = c.mask(lambda d: d.polygon(c.pts(neck), fill=255))
    c.ellipse(500, 730, 140, 75, 120, blur=20, clip=neck_mask)
    c.line([(395, 680), (386, 852)], 9, 60)
    c.line([(605, 680), (614, 852)], 9, 60)

    # --- ears --------------------------------------------------------------------
    for cx, sgn in ((268, -1), (732, 1)):
        c.ellipse(cx, 445, 40, 78, 215)
        c.ellipse(cx + sgn * 6, 448, 17, 46, 120, blur=6)
        c.paint(lambda d, cx=cx: d.ellipse(c.box(cx, 445, 40, 78), outline=255,
                                           width=int(9 * c.k)), 35)

    # --- face ------------------------------------------------------------------
    face_left = [(500, 150), (420, 158), (355, 185), (310, 240), (290, 320),
                 (285, 400), (290, 480), (302, 555), (325, 625), (362, 685),
                 (410, 735), (460, 765), (500, 772)]
    face = face_left[:-1] + [(DW - x, y) for (x, y) in reversed(face_left)]
    c.polygon(face, 248)
    fm = c.mask(lambda d: d.polygon(c.pts(face), fill=255))
    # form shading: the sides of the face, temples, under the cheekbones
    c.polygon([(270, 250), (335, 250), (340, 560), (410, 760), (270, 760)],
              215, blur=30, clip=fm)
    c.polygon([(730, 250), (660, 250), (655, 560), (590, 760), (730, 760)],
              205, blur=30, clip=fm)
    c.ellipse(500, 770, 110, 40, 210, blur=18, clip=fm)
    # outline of the cheeks and jaw
    jaw = face_left[4:]
    c.line(jaw + [(DW - x, y) for (x, y) in reversed(jaw[:-1])], 16, 0)

    # --- hair --------------------------------------------------------------------
    hair = [(282, 450), (266, 360), (264, 280), (285, 190), (345, 112),
            (440, 70), (545, 64), (645, 90), (720, 155), (748, 250),
            (742, 350), (726, 450), (712, 450), (705, 345), (688, 282),
            (640, 246), (560, 236), (470, 240), (405, 228), (352, 262),
            (318, 330), (302, 450)]
    c.polygon(hair, 15)
    hm = c.mask(lambda d: d.polygon(c.pts(hair), fill=255))
    # sheen and the parting
    c.ellipse(560, 120, 120, 35, 95, blur=25, clip=hm)
    c.line([(405, 228), (392, 130), (418, 80)], 12, 175, clip=hm)
    for x0 in (480, 560, 640):
        c.line([(x0, 236), (x0 - 30, 160), (x0 - 70, 100)], 6, 80, clip=hm)

    # --- eyebrows ----------------------------------------------------------------
    c.polygon([(325, 340), (370, 305), (455, 303), (462, 332), (385, 335),
               (332, 365)], 0)
    c.polygon([(675, 340), (630, 305), (545, 303), (538, 332), (615, 335),
               (668, 365)], 0)

    # --- eyes --------------------------------------------------------------------
    for cx in (392, 608):
        c.ellipse(cx, 398, 75, 38, 220, blur=14, clip=fm)        # socket
        white = [(cx - 54, 404), (cx - 28, 383), (cx + 5, 377), (cx + 38, 384),
                 (cx + 56, 401), (cx + 28, 415), (cx - 10, 419), (cx - 38, 414)]
        c.polygon(white, 252)
        wm = c.mask(lambda d: d.polygon(c.pts(white), fill=255))
        c.ellipse(cx + 2, 398, 25, 25, 0, clip=wm)                # iris
        c.ellipse(cx + 9, 392, 5, 5, 240, clip=wm)                # catchlight
        c.line([(cx - 56, 405), (cx - 28, 381), (cx + 5, 374), (cx + 38, 382),
                (cx + 58, 401)], 16, 0)                           # upper lid
        c.line([(cx - 38, 366), (cx, 356), (cx + 40, 366)], 5, 120)  # crease
        c.line([(cx - 40, 416), (cx, 424), (cx + 40, 414)], 5, 120)  # lower lid

    # --- nose ----------------------------------------------------------------------
    c.line([(530, 405), (535, 470), (552, 540)], 14, 120, blur=6)
    c.line([(470, 420), (466, 490)], 8, 215, blur=7)
    c.ellipse(500, 562, 56, 26, 210, blur=10, clip=fm)
    c.ellipse(500, 548, 20, 14, 250, blur=5)
    for nx in (473, 527):
        c.ellipse(nx, 573, 17, 10, 0)
    c.line([(447, 548), (458, 575), (482, 582)], 9, 30)
    c.line([(553, 548), (542, 575), (518, 582)], 9, 30)

    # --- mouth -------------------------------------------------------------------
    c.line([(446, 605), (418, 668)], 6, 165, blur=3)           # smile folds
    c.line([(554, 605), (582, 668)], 6, 165, blur=3)
    c.line([(500, 596), (500, 618)], 8, 200, blur=3)           # philtrum
    c.polygon([(432, 641), (468, 624), (500, 630), (532, 624), (568, 641),
               (500, 646)], 130)                               # upper lip
    c.line([(428, 640), (468, 648), (500, 650), (532, 648), (572, 640)], 14, 0)
    c.ellipse(500, 670, 46, 15, 195, blur=6, clip=fm)          # lower lip
    c.line([(468, 718), (500, 726), (532, 718)], 6, 160, blur=4)  # chin

    return c.img, c.figure


# ---------------------------------------------------------------------------
# Text art.

def allowed(ch):
    """Only kanji, punctuation and symbols may appear in the picture."""
    if unicodedata.name(ch, "").startswith("CJK UNIFIED IDEOGRAPH"):
        return True
    return unicodedata.category(ch)[0] in "PS"


class GlyphSet:
    def __init__(self):
        self.font = find_font(CELL)
        tofu = self.cell("\U000F0000").tobytes()
        seen = set()
        self.chars = []
        for ch in GLYPHS:
            if ch in seen or not allowed(ch):
                continue
            seen.add(ch)
            if self.cell(ch).tobytes() != tofu:   # skip glyphs the font lacks
                self.chars.append(ch)

    def cell(self, ch):
        im = Image.new("L", (CELL, CELL), 255)
        if ch != " ":
            ImageDraw.Draw(im).text((CELL / 2, CELL / 2), ch, fill=0,
                                    font=self.font, anchor="mm")
        return im


def tiled(tile, cols, rows):
    im = Image.new("L", (cols * CELL, rows * CELL))
    for r in range(rows):
        for c in range(cols):
            im.paste(tile, (c * CELL, r * CELL))
    return im


def square_diff(a, b):
    d = ImageChops.difference(a, b)
    return d.point([(v * v) // 255 for v in range(256)])


# Inside the figure the painting's tones 0..255 are mapped onto this range of
# glyph ink density, so even the lightest skin gets a light stroke and the
# paper around the figure stays blank.
INK_DARK, INK_LIGHT = 96, 248
TONE_WEIGHT = 3.0      # density match versus outline match
SYMBOL_PENALTY = 0.7  # prefer kanji over symbols when they fit about as well
VARIETY = 0.05         # pick among glyphs within 5% of the best match
BLANK_ABOVE = 243      # figure cells lighter than this may stay blank


def fit_painting(width, height):
    """The painted bust fitted to the canvas: fill the height below a small
    top margin, centred, sides cropped when the canvas is narrow."""
    top = int(height * 0.02)
    art_h = height - top
    img, fig = paint(2 * art_h / DH)
    size = (round(DW * art_h / DH), art_h)
    img = img.resize(size, Image.LANCZOS)
    fig = fig.resize(size, Image.LANCZOS)
    target = Image.new("L", (width, height), 255)
    figure = Image.new("L", (width, height), 0)
    x = (width - size[0]) // 2
    target.paste(img, (x, top))
    figure.paste(fig, (x, top))
    return target, figure


def make(width, height, out_path, debug_dir=None):
    cols = width // CELL
    rows = height // CELL
    ox = (width - cols * CELL) // 2
    oy = (height - rows * CELL) // 2

    painting, figure = fit_painting(width, height)
    span = INK_LIGHT - INK_DARK
    inked = painting.point([INK_DARK + v * span // 255 for v in range(256)])
    target = Image.composite(inked, painting, figure.point(
        lambda v: 255 if v >= 128 else 0))
    if debug_dir:
        target.save(os.path.join(debug_dir, "target_%dx%d.png" % (width, height)))

    box = (ox, oy, ox + cols * CELL, oy + rows * CELL)
    grid = target.crop(box)
    blur = ImageFilter.GaussianBlur(1.6)
    grid_blur = grid.filter(blur)
    grid_mean = list(grid.resize((cols, rows), Image.BOX).getdata())
    in_figure = [v >= 100 for v in
                 figure.crop(box).resize((cols, rows), Image.BOX).getdata()]

    glyphs = GlyphSet()
    candidates = [" "] + glyphs.chars
    scores = []
    for ch in candidates:
        cell = glyphs.cell(ch)
        mean = sum(cell.getdata()) / (CELL * CELL)
        pad = Image.new("L", (CELL * 3, CELL * 3), 255)
        pad.paste(cell, (CELL, CELL))
        cell_blur = pad.filter(blur).crop((CELL, CELL, 2 * CELL, 2 * CELL))
        shape_err = list(square_diff(tiled(cell_blur, cols, rows), grid_blur)
                         .resize((cols, rows), Image.BOX).getdata())
        penalty = 0.0
        if ch != " " and not unicodedata.name(ch, "").startswith("CJK"):
            penalty = SYMBOL_PENALTY
        row = []
        for i, m in enumerate(grid_mean):
            if in_figure[i] and mean > 250 and m < BLANK_ABOVE:
                row.append(float("inf"))      # no blank cells inside the figure
            else:
                row.append(shape_err[i] + TONE_WEIGHT * (m - mean) ** 2 / 255
                           + penalty)
        scores.append(row)

    out = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(out)
    lines = []
    for r in range(rows):
        row = []
        for c in range(cols):
            i = r * cols + c
            ranked = sorted(range(len(candidates)), key=lambda k: (scores[k][i], k))
            best = scores[ranked[0]][i]
            close = [k for k in ranked if scores[k][i] <= best * (1 + VARIETY)]
            # deterministic pseudo-random pick among the close matches
            pick = close[(r * 7919 + c * 104729 + r * c * 31) % len(close)]
            ch = candidates[pick]
            row.append(ch)
            if ch != " ":
                draw.text((ox + c * CELL + CELL / 2, oy + r * CELL + CELL / 2),
                          ch, fill=0, font=glyphs.font, anchor="mm")
        lines.append("".join(row).replace(" ", "\u3000").rstrip("\u3000"))
    out.save(out_path, optimize=True)
    if debug_dir:
        with open(os.path.join(debug_dir, "text_%dx%d.txt" % (width, height)),
                  "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


def main():
    debug_dir = None
    if len(sys.argv) == 3 and sys.argv[1] == "--debug":
        debug_dir = sys.argv[2]
        os.makedirs(debug_dir, exist_ok=True)
    make(420, 499, os.path.join(ASSETS, "kakusi_Image1.png"), debug_dir)
    make(520, 497, os.path.join(ASSETS, "kakusi2_Picture.png"), debug_dir)


if __name__ == "__main__":
    main()
