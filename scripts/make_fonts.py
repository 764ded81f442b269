#!/usr/bin/python3
"""Builds the two embedded panel faces from Debian's Roboto Condensed (Apache-2.0).

The faces are subset to the code points the editor draws, rescaled to 1000 units per em,
marked condensed (width class 3) and renamed "Quor Panel Cn", as the Apache licence allows
for modified versions. Roboto Condensed has no U+2192, U+25BE or U+2713, so a plain arrow, a
small down-pointing triangle and a check mark are drawn here, with the stroke of the face's
own minus sign.

Run with Debian's interpreter, which sees python3-fonttools:
    /usr/bin/python3 scripts/make_fonts.py [source-dir] [output-dir]
The output is deterministic: the head table keeps the source's timestamps.
"""

import math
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

# Drawn here rather than taken from the source face.
ARROW, TRIANGLE, CHECK = 0x2192, 0x25BE, 0x2713
MAX_KERN_PAIRS = 10920
DRAWN = {ARROW: "arrowright", TRIANGLE: "uni25BE", CHECK: "uni2713"}

FACES = [
    # source file, style, weight class
    ("RobotoCondensed-Regular.ttf", "Regular", 400),
    ("RobotoCondensed-Bold.ttf", "Bold", 700),
]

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


def polygon_glyph(points):
    """A one-contour glyph, turned clockwise (in y-up units) as TrueType wants outer contours."""
    area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))
    if area > 0:
        points = list(reversed(points))
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def stroke_outline(a, b, c, width):
    """The outline of the two-segment stroke a-b-c of the given width, mitred at b."""
    def normal(p, q):
        dx, dy = q[0] - p[0], q[1] - p[1]
        length = math.hypot(dx, dy)
        return (-dy / length * width / 2, dx / length * width / 2)

    def intersect(p1, d1, p2, d2):
        det = d1[0] * d2[1] - d1[1] * d2[0]
        t = ((p2[0] - p1[0]) * d2[1] - (p2[1] - p1[1]) * d2[0]) / det
        return (p1[0] + d1[0] * t, p1[1] + d1[1] * t)

    n1, n2 = normal(a, b), normal(b, c)
    d1, d2 = (b[0] - a[0], b[1] - a[1]), (c[0] - b[0], c[1] - b[1])
    side = []
    for sign in (1, -1):
        p1 = (a[0] + sign * n1[0], a[1] + sign * n1[1])
        p2 = (b[0] + sign * n2[0], b[1] + sign * n2[1])
        side.append((p1, intersect(p1, d1, p2, d2), (c[0] + sign * n2[0], c[1] + sign * n2[1])))
    (a1, b1, c1), (a2, b2, c2) = side
    return [tuple(round(v) for v in p) for p in (a1, b1, c1, c2, b2, a2)]


def drawn_glyphs(font):
    """The arrow, triangle and check mark, built on the minus sign's bar and the x-height."""
    glyf = font["glyf"]
    minus = glyf["minus"]
    minus.recalcBounds(glyf)
    minus_advance, _ = font["hmtx"]["minus"]
    thickness = minus.yMax - minus.yMin
    centre = (minus.yMax + minus.yMin) / 2
    x_height = font["OS/2"].sxHeight
    side = minus.xMin

    # Arrow: the minus's bar as the shaft, lengthened, with a triangular head.
    advance = round(minus_advance * 1.5)
    left, right = side, advance - side
    neck = right - round((right - left) * 0.38)
    head = round(thickness * 2.6)
    low, high, yc = round(centre - thickness / 2), round(centre + thickness / 2), round(centre)
    arrow = [(left, low), (left, high), (neck, high), (neck, yc + head),
             (right, yc), (neck, yc - head), (neck, low)]

    # Small down-pointing triangle, sitting on the x-height band.
    tri_width = round(x_height * 0.78)
    tri_top = round(x_height * 0.74)
    tri_bottom = round(x_height * 0.08)
    triangle = [(side, tri_top), (side + tri_width, tri_top), (side + tri_width // 2, tri_bottom)]

    # Check mark: a short and a long stroke meeting near the baseline.
    check_width = round(x_height * 1.05)
    stroke = thickness * 1.15
    check = stroke_outline((side, round(x_height * 0.50)),
                           (side + round(check_width * 0.36), round(stroke * 0.6)),
                           (side + check_width, round(x_height * 1.12)), stroke)

    return {
        ARROW: (polygon_glyph(arrow), advance),
        TRIANGLE: (polygon_glyph(triangle), tri_width + 2 * side),
        CHECK: (polygon_glyph(check), check_width + 2 * side),
    }


def add_drawn_glyphs(font):
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    glyphs = drawn_glyphs(font)

    order = font.getGlyphOrder() + [DRAWN[c] for c in glyphs]
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    for code, (glyph, advance) in glyphs.items():
        name = DRAWN[code]
        glyf[name] = glyph
        glyph.recalcBounds(glyf)
        hmtx[name] = (advance, glyph.xMin)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = name


def pair_adjustments(font):
    """Horizontal pair kerning from the GPOS pair lookups, as {(left, right): units}."""
    pairs = {}
    if "GPOS" not in font:
        return pairs
    gpos = font["GPOS"].table
    order = font.getGlyphOrder()
    for lookup in gpos.LookupList.Lookup:
        subtables = lookup.SubTable
        if lookup.LookupType == 9:
            subtables = [s.ExtSubTable for s in subtables if s.ExtensionLookupType == 2]
        elif lookup.LookupType != 2:
            continue

        # Within a lookup the first subtable that has the pair applies; lookups add up.
        found = {}
        for st in subtables:
            if st.Format == 1:
                for left, pair_set in zip(st.Coverage.glyphs, st.PairSet):
                    for record in pair_set.PairValueRecord:
                        value = getattr(record.Value1, "XAdvance", 0) if record.Value1 else 0
                        found.setdefault((left, record.SecondGlyph), value)
            elif st.Format == 2:
                classes1 = st.ClassDef1.classDefs if st.ClassDef1 else {}
                classes2 = st.ClassDef2.classDefs if st.ClassDef2 else {}
                for left in st.Coverage.glyphs:
                    row = st.Class1Record[classes1.get(left, 0)].Class2Record
                    for right in order:
                        record = row[classes2.get(right, 0)]
                        value = getattr(record.Value1, "XAdvance", 0) if record.Value1 else 0
                        found.setdefault((left, right), value)
        for key, value in found.items():
            pairs[key] = pairs.get(key, 0) + value
    return {key: value for key, value in pairs.items() if value}


def add_kern_table(font):
    """Writes the GPOS pair kerning as a legacy kern table too: JUCE 7 reads only that one."""
    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

    pairs = pair_adjustments(font)
    # One format 0 subtable holds at most 10920 pairs; keep the strongest if there are more.
    if len(pairs) > MAX_KERN_PAIRS:
        strongest = sorted(pairs.items(), key=lambda item: (-abs(item[1]), item[0]))[:MAX_KERN_PAIRS]
        pairs = dict(strongest)

    subtable = KernTable_format_0()
    subtable.version = 0
    subtable.coverage = 1
    subtable.format = 0
    subtable.kernTable = pairs
    kern = newTable("kern")
    kern.version = 0
    kern.kernTables = [subtable]
    font["kern"] = kern
    return len(pairs)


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
        subset_font(font, [c for c in CODE_POINTS if c not in DRAWN])
        scale_upem(font, UNITS_PER_EM)
        add_drawn_glyphs(font)
        kern_pairs = add_kern_table(font)
        rename(font, style, weight)

        cmap = font.getBestCmap()
        missing = [hex(c) for c in CODE_POINTS + list(DRAWN) if c not in cmap]
        if missing:
            sys.exit(f"{file_name}: no glyph for {', '.join(missing)}")

        out = os.path.join(out_dir, FAMILY.replace(" ", "") + "-" + style + ".ttf")
        font.save(out, reorderTables=True)
        print(f"{out}: {len(font.getGlyphOrder())} glyphs, {len(cmap)} code points, {kern_pairs} kerning pairs")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    source_dir = sys.argv[1] if len(sys.argv) > 1 else SOURCE_DIR
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "resources", "fonts")
    build(source_dir, os.path.normpath(out_dir))
