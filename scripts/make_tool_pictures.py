#!/usr/bin/env python3
"""Draws the tool palette's pictures (28 x 20 XPM files in resources/bitmaps).

Each picture is a small line drawing of its tool on the light grey face of the
buttons; the face of a tool group shows its first tool with a small triangle in
the lower right corner that marks the pop-up. Run from the repository root:
    scripts/make_tool_pictures.py
"""
import math
import os

W, H = 28, 20
COLOURS = [(".", "#C0C0C0"), ("#", "#000000"), ("w", "#FFFFFF"), ("d", "#808080"),
           ("r", "#C00000"), ("b", "#0000C0"), ("g", "#008000"), ("y", "#C0A000")]


class Picture:
    def __init__(self, w=W, h=H):
        self.w, self.h = w, h
        self.px = [["."] * w for _ in range(h)]

    def dot(self, x, y, c="#"):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c="#"):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def poly(self, pts, c="#", closed=False):
        for a, b in zip(pts, pts[1:] + (pts[:1] if closed else [])):
            self.line(*a, *b, c)

    def rect(self, x0, y0, x1, y1, c="#"):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], c, True)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def arc(self, cx, cy, r, a0, a1, c="#", ry=None):
        ry = r if ry is None else ry
        steps = max(8, int(abs(a1 - a0) / 4))
        pts = [(round(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps))),
                round(cy - ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps)))) for i in range(steps + 1)]
        self.poly(pts, c)

    def cross(self, x, y, c="#", s=2):
        self.line(x - s, y, x + s, y, c)
        self.line(x, y - s, x, y + s, c)

    def arrowhead(self, x, y, dx, dy, c="#"):
        # A small filled head pointing along (dx, dy).
        for i in range(4):
            if dx:
                self.line(x - dx * i, y - i, x - dx * i, y + i, c)
            else:
                self.line(x - i, y - dy * i, x + i, y - dy * i, c)

    def group_mark(self):
        for i in range(4):
            self.line(26 - i, 18 - i, 26, 18 - i, "#")

    def xpm(self, comment):
        lines = ["/* XPM */", "/* %s */" % comment, "static const char* bitmap[] = {",
                 '"%d %d %d 1",' % (self.w, self.h, len(COLOURS))]
        lines += ['"%s c %s",' % kc for kc in COLOURS]
        rows = ['"%s"' % "".join(r) for r in self.px]
        lines += [r + "," for r in rows[:-1]] + [rows[-1], "};", ""]
        return "\n".join(lines)


def select_arrow(p):
    p.poly([(9, 2), (9, 16), (12, 13), (15, 18), (17, 17), (14, 12), (18, 12)], "#", True)
    p.fill(10, 5, 10, 14, "w")


def line_tool(p):
    p.line(5, 16, 22, 3)
    p.cross(5, 16, "r", 1)
    p.cross(22, 3, "r", 1)


def rectangle_tool(p):
    p.rect(5, 4, 22, 15)


def polyline_tool(p):
    p.poly([(4, 15), (9, 5), (15, 12), (19, 4), (23, 14)])


def text_tool(p):
    p.poly([(8, 16), (13, 3), (14, 3), (19, 16)])
    p.line(10, 11, 17, 11)


def arc3(p):
    p.arc(14, 15, 9, 0, 180)
    for x, y in ((5, 15), (14, 6), (23, 15)):
        p.cross(x, y, "r", 1)


def arc_centre(p):
    p.arc(14, 14, 9, 20, 160)
    p.cross(14, 14, "r", 1)


def circle(p):
    p.arc(14, 10, 7, 0, 360)
    p.cross(14, 10, "r", 1)


def circle3(p):
    p.arc(14, 10, 7, 0, 360)
    for x, y in ((7, 10), (14, 3), (21, 10)):
        p.cross(x, y, "r", 1)


def fillet(p):
    p.line(4, 4, 4, 10)
    p.line(10, 16, 23, 16)
    p.arc(10, 10, 6, 180, 270)


def ellipse(p):
    p.arc(14, 10, 10, 0, 360, ry=5)


def dim_h(p):
    p.line(5, 6, 5, 16)
    p.line(22, 6, 22, 16)
    p.line(6, 10, 21, 10)
    p.arrowhead(6, 10, -1, 0)
    p.arrowhead(21, 10, 1, 0)


def dim_v(p):
    p.line(8, 2, 20, 2)
    p.line(8, 17, 20, 17)
    p.line(14, 3, 14, 16)
    p.arrowhead(14, 3, 0, -1)
    p.arrowhead(14, 16, 0, 1)


def dim_aligned(p):
    p.line(5, 16, 20, 3)
    p.line(8, 18, 23, 5, "d")
    p.cross(5, 16, "r", 1)
    p.cross(20, 3, "r", 1)


def move_tool(p):
    p.line(4, 10, 23, 10)
    p.line(14, 2, 14, 17)
    for x, y, dx, dy in ((4, 10, -1, 0), (23, 10, 1, 0), (14, 2, 0, -1), (14, 17, 0, 1)):
        p.arrowhead(x, y, dx, dy)


def rotate_tool(p):
    p.arc(14, 10, 7, 30, 330)
    p.arrowhead(20, 6, 0, -1)
    p.cross(14, 10, "r", 1)


def mirror_tool(p):
    p.line(14, 1, 14, 18, "d")
    p.poly([(4, 15), (11, 15), (11, 5)], "#", True)
    p.poly([(24, 15), (17, 15), (17, 5)], "b", True)


def magnifier(p, plus):
    p.arc(11, 8, 6, 0, 360)
    p.line(15, 12, 21, 18)
    p.line(16, 12, 22, 18)
    p.line(8, 8, 14, 8)
    if plus:
        p.line(11, 5, 11, 11)


def zoom_in(p):
    magnifier(p, True)


def zoom_out(p):
    magnifier(p, False)


def hand(p):
    for x in (9, 12, 15, 18):
        p.line(x, 4, x, 12)
    p.line(6, 9, 9, 14)
    p.poly([(9, 12), (9, 17), (18, 17), (18, 12)])


def spline(p):
    p.poly([(3, 15), (6, 9), (10, 6), (14, 8), (17, 12), (21, 12), (24, 6)])
    for x, y in ((3, 15), (10, 6), (17, 12), (24, 6)):
        p.dot(x, y, "r")


def freehand(p):
    p.poly([(3, 12), (5, 9), (7, 12), (9, 7), (12, 14), (15, 6), (18, 12), (21, 9), (24, 13)])


def curve_outline(p):
    p.poly([(4, 14), (7, 5), (14, 3), (22, 6), (23, 14), (14, 17)], "#", True)


def curve_face(p):
    spline(p)
    p.line(2, 18, 25, 18, "d")


def hatch(p):
    p.rect(4, 3, 23, 16)
    for k in range(0, 32, 4):
        for i in range(12):
            x, y = 5 + k - i, 4 + i
            if 5 <= x <= 22 and 4 <= y <= 15:
                p.dot(x, y)


def solid_fill(p):
    p.rect(4, 3, 23, 16)
    p.fill(5, 4, 22, 15, "b")


def pattern_fill(p):
    p.rect(4, 3, 23, 16)
    for y in range(4, 16):
        for x in range(5, 23):
            if (x + y) % 2 == 0:
                p.dot(x, y, "d")


def section_line(p):
    p.line(3, 10, 24, 10, "r")
    p.arrowhead(3, 7, 0, -1, "r")
    p.arrowhead(24, 7, 0, -1, "r")
    p.line(3, 7, 3, 10, "r")
    p.line(24, 7, 24, 10, "r")


def profile(p):
    p.poly([(3, 15), (8, 9), (12, 11), (17, 5), (24, 12)])
    p.line(3, 17, 24, 17, "d")


def block_insert(p):
    p.rect(6, 6, 21, 16)
    p.poly([(6, 6), (10, 2), (25, 2), (21, 6)])
    p.line(25, 2, 25, 12)
    p.line(25, 12, 21, 16)


def object_insert(p):
    p.arc(14, 8, 5, 0, 360, "g")
    p.line(14, 13, 14, 18, "y")


def relocate(p):
    p.poly([(14, 3), (21, 10), (14, 17), (7, 10)], "#", True)
    p.fill(13, 9, 15, 11, "r")


def settings_pick(p):
    p.line(6, 16, 16, 6)
    p.line(7, 17, 17, 7)
    p.fill(17, 3, 21, 7, "#")


def erase(p):
    p.line(6, 4, 21, 16, "r")
    p.line(6, 16, 21, 4, "r")
    p.line(7, 4, 22, 16, "r")
    p.line(7, 16, 22, 4, "r")


def plateau(p, inner):
    p.poly([(4, 15), (8, 4), (20, 4), (24, 15)], "#", True)
    if inner == 1:
        p.poly([(9, 12), (11, 7), (17, 7), (19, 12)], "d", True)
    elif inner == 2:
        p.fill(11, 8, 17, 12, "g")
    elif inner == 3:
        p.rect(10, 8, 18, 13, "r")
        p.line(10, 8, 14, 5, "r")
        p.line(18, 8, 14, 5, "r")
    elif inner == 4:
        for x in range(6, 23, 3):
            p.line(x, 15, x + 1, 17, "d")
    elif inner == 5:
        p.line(4, 15, 24, 15, "b")
        p.line(4, 16, 24, 16, "b")


def road(p, kind):
    p.poly([(2, 17), (10, 9), (25, 9)])
    p.poly([(7, 19), (13, 13), (25, 13)])
    if kind == 1:
        p.poly([(5, 18), (11, 11), (25, 11)], "y")
    elif kind == 2:
        p.poly([(5, 18), (11, 11), (25, 11)], "d")
        p.fill(20, 3, 24, 6, "g")
    elif kind == 3:
        p.arc(20, 11, 5, 0, 360, "r")


def point_marker(p, kind):
    if kind == 1:
        p.cross(14, 10, "#", 4)
        p.line(17, 5, 24, 5, "d")
    elif kind == 2:
        p.poly([(14, 4), (20, 15), (8, 15)], "#", True)
    elif kind == 3:
        p.arc(14, 10, 5, 0, 360)
        p.dot(14, 10, "r")
    elif kind == 4:
        p.line(6, 15, 22, 15)
        p.line(6, 15, 6, 3)
        p.arrowhead(22, 15, 1, 0)
        p.arrowhead(6, 3, 0, -1)
    elif kind == 5:
        p.line(3, 12, 24, 12, "b")
        p.line(3, 14, 24, 14, "b")
        p.dot(14, 7)
        p.line(14, 8, 14, 11)


def contour(p, kind):
    for dy in (0, 5, 10):
        if kind == 2 and dy == 5:
            continue
        p.poly([(2, 5 + dy), (7, 3 + dy), (13, 6 + dy), (19, 3 + dy), (25, 6 + dy)], "y" if kind == 3 else "#")
    if kind == 1:
        p.line(3, 18, 24, 1, "r")
    elif kind == 4:
        p.fill(11, 7, 16, 11, "w")
        p.line(12, 9, 15, 9)


def grid_tool(p):
    for x in range(4, 25, 5):
        p.line(x, 2, x, 17, "d")
    for y in range(2, 18, 5):
        p.line(4, y, 24, y, "d")


def template_tool(p):
    p.rect(4, 3, 23, 16, "d")
    p.rect(8, 6, 19, 13)


def align_tool(p):
    p.line(4, 3, 4, 17)
    for y, n in ((5, 18), (10, 12), (15, 22)):
        p.fill(5, y - 1, n, y + 1, "b")


def parallel_lines(p):
    p.line(3, 14, 22, 4)
    p.line(6, 18, 25, 8, "d")


def tangent_line(p):
    p.arc(17, 12, 5, 0, 360)
    p.line(2, 7, 25, 7)


def variant(base, k):
    """A further member of a family: its base picture with k marks along the bottom."""
    def draw(p):
        base(p)
        for j in range(k):
            p.fill(3 + 4 * j, 18, 5 + 4 * j, 19, "r")
    return draw


# The families of the palette from top to bottom: single buttons, then the
# members of each group (the group's face is its first member, below).
MEMBERS = {
    6000: ("selection", select_arrow),
    6030: ("3D point", lambda p: point_marker(p, 1)),
    6210: ("ridge", profile),
    6230: ("section", section_line),
    6250: ("hotspot", lambda p: point_marker(p, 3)),
    6350: ("spline", spline),
    6370: ("freehand", freehand),
    6390: ("text", text_tool),
    6271: ("line", line_tool), 6272: ("chained lines", variant(polyline_tool, 1)), 6273: ("parallel line", parallel_lines),
    6274: ("line touching a circle", tangent_line), 6275: ("line across the view", variant(line_tool, 1)),
    6291: ("rectangle", rectangle_tool), 6292: ("polyline", polyline_tool), 6293: ("closed curve", curve_outline),
    6311: ("arc through three points", arc3), 6312: ("arc about a centre", arc_centre),
    6313: ("circle about a centre", circle), 6314: ("circle through three points", circle3),
    6315: ("ellipse", ellipse),
    6331: ("fillet", fillet),
    6411: ("hatch", hatch), 6412: ("solid fill", solid_fill), 6413: ("pattern fill", pattern_fill),
    6414: ("outline fill", variant(hatch, 1)),
    6051: ("contour", lambda p: contour(p, 0)), 6052: ("contour through points", lambda p: contour(p, 1)),
    6053: ("contour gap", lambda p: contour(p, 2)), 6054: ("contour level", lambda p: contour(p, 3)),
    6055: ("contour label", lambda p: contour(p, 4)), 6056: ("automatic contours", variant(grid_tool, 1)),
    6071: ("plateau", lambda p: plateau(p, 1)), 6072: ("plateau face", lambda p: plateau(p, 2)),
    6073: ("plateau slope", lambda p: plateau(p, 4)),
}
for i in range(1, 4):
    MEMBERS[6010 + i] = ("site boundary %d" % i, variant(lambda p: plateau(p, 0), i))
    MEMBERS[6090 + i] = ("house plot %d" % i, variant(lambda p: plateau(p, 3), i - 1))
    MEMBERS[6110 + i] = ("road %d" % i, lambda p, i=i: road(p, i))
    MEMBERS[6130 + i] = ("path %d" % i, variant(lambda p: road(p, 2), i))
    MEMBERS[6150 + i] = ("block model %d" % i, variant(block_insert, i - 1))
for i in range(1, 3):
    MEMBERS[6170 + i] = ("block model from a block %d" % i, variant(object_insert, i - 1))
    MEMBERS[6190 + i] = ("scan label %d" % i, variant(lambda p: contour(p, 4), i))
for i in range(2, 5):
    MEMBERS[6330 + i] = ("arc %d" % i, variant(arc_centre, i - 1))
for n, i in enumerate((1, 2, 3, 5, 6, 7), start=1):
    base = (dim_h, dim_v, dim_aligned)[min(n, 3) - 1]
    MEMBERS[6430 + i] = ("dimension %d" % n, variant(base, max(0, n - 3)))

# Group faces: the first member's picture with the pop-up mark.
GROUPS = {6010: 6011, 6050: 6051, 6070: 6071, 6090: 6091, 6110: 6111, 6130: 6131, 6150: 6151, 6170: 6171,
          6190: 6191, 6270: 6271, 6290: 6291, 6310: 6311, 6330: 6331, 6410: 6411, 6430: 6431}
SECOND_FACES = {7130: 6130}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "bitmaps")
    pictures = {}
    for pid, (name, draw) in MEMBERS.items():
        p = Picture()
        draw(p)
        pictures[pid] = (name, p)
    for face, first in GROUPS.items():
        p = Picture()
        MEMBERS[first][1](p)
        p.group_mark()
        pictures[face] = ("group of " + MEMBERS[first][0], p)
    for face, group in SECOND_FACES.items():
        p = Picture()
        MEMBERS[GROUPS[group]][1](p)
        p.fill(1, 1, 3, 3, "r")
        p.group_mark()
        pictures[face] = ("second face of the group of " + MEMBERS[GROUPS[group]][0], p)
    for pid, (name, p) in sorted(pictures.items()):
        with open(os.path.join(out, "%d.xpm" % pid), "w") as f:
            f.write(p.xpm("tool palette picture: " + name))


if __name__ == "__main__":
    main()
