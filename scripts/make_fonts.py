#!/usr/bin/python3
"""Builds the two embedded panel faces from Debian's Roboto Condensed (Apache-2.0).

The faces are subset to the code points the editor draws, rescaled to 1000 units per em,
marked condensed (width class 3) and renamed "Quor Panel Cn", as the Apache licence allows
for modified versions. Roboto Condensed has no U+2192, so a plain arrow is drawn here from
the face's own minus sign (same stroke, same height).

Run with Debian's interpreter, which sees python3-fonttools:
    /usr/bin/python3 scripts/make_fonts.py [source-dir] [output-dir]
The output is deterministic: the head table keeps the source's timestamps.
"""

import os
import sys

from fontTools import subset
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.scaleUpem import scale_upem

SOURCE_DIR = "/usr/share/fonts/truetype/roboto/unhinted"
FAMILY = "Quor Panel Cn"
UNITS_PER_EM = 1000
WIDTH_CLASS_CONDENSED = 3

CODE_POINTS = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
               + [0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x2192, 0x2212])

FACES = [
    # source file, style, weight class
    ("RobotoCondensed-Regular.ttf", "Regular", 400),
    ("RobotoCondensed-Bold.ttf", "Bold", 700),
]

ARROW = "arrowright"


def subset_font(font, code_points):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.hinting = False
    options.layout_features = ["kern", "liga"]
    subsetter = subset.Subsetter(options=options)
    subsetter.populate(unicodes=code_points)
    subsetter.subset(font)


def add_arrow(font):
    """Adds U+2192 as a shaft with a triangular head, built on the minus sign's bar."""
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    minus = glyf["minus"]
    minus.recalcBounds(glyf)
    advance, _ = hmtx["minus"]

    thickness = minus.yMax - minus.yMin
    centre = (minus.yMax + minus.yMin) / 2
    advance = round(advance * 1.3)
    left = minus.xMin
    right = advance - minus.xMin
    head_length = round((right - left) * 0.42)
    head_half = round(thickness * 2.4)
    low = round(centre - thickness / 2)
    high = round(centre + thickness / 2)
    neck = right - head_length
    yc = round(centre)

    # Clockwise in y-up coordinates: TrueType's direction for outer contours.
    points = [(left, low), (left, high), (neck, high), (neck, yc + head_half),
              (right, yc), (neck, yc - head_half), (neck, low)]
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()
    glyph = pen.glyph()

    order = font.getGlyphOrder() + [ARROW]
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    glyf[ARROW] = glyph
    glyph.recalcBounds(glyf)
    hmtx[ARROW] = (advance, glyph.xMin)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[0x2192] = ARROW


def rename(font, style, weight):
    name = font["name"]
    postscript = FAMILY.replace(" ", "") + "-" + style
    source_copyright = name.getDebugName(0) or ""
    version = name.getDebugName(5) or "Version 1.0"

    # Drop the source's names (and its trademark line), then write this family's own.
    name.names = []
    entries = {
        0: source_copyright + " Modified (subset, rescaled, renamed) by Quor Audio.",
        1: FAMILY,
        2: style,
        3: FAMILY + " " + style + "; " + version + "; derived from Roboto Condensed",
        4: FAMILY + " " + style,
        5: version,
        6: postscript,
        13: "Licensed under the Apache License, Version 2.0",
        14: "http://www.apache.org/licenses/LICENSE-2.0",
    }
    for name_id, text in entries.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)

    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.usWidthClass = WIDTH_CLASS_CONDENSED
    bold = style == "Bold"
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | (0b100000 if bold else 0b1000000)
    head = font["head"]
    head.macStyle = (head.macStyle & ~1) | (1 if bold else 0)
    font["post"].formatType = 3.0


def build(source_dir, out_dir):
    for file_name, style, weight in FACES:
        font = TTFont(os.path.join(source_dir, file_name), recalcTimestamp=False)
        subset_font(font, [c for c in CODE_POINTS if c != 0x2192])
        scale_upem(font, UNITS_PER_EM)
        add_arrow(font)
        rename(font, style, weight)

        cmap = font.getBestCmap()
        missing = [hex(c) for c in CODE_POINTS if c not in cmap]
        if missing:
            sys.exit(f"{file_name}: no glyph for {', '.join(missing)}")

        out = os.path.join(out_dir, FAMILY.replace(" ", "") + "-" + style + ".ttf")
        font.save(out, reorderTables=True)
        print(f"{out}: {len(font.getGlyphOrder())} glyphs, {len(cmap)} code points")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    source_dir = sys.argv[1] if len(sys.argv) > 1 else SOURCE_DIR
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "resources", "fonts")
    build(source_dir, os.path.normpath(out_dir))
