#!/usr/bin/env python3
"""Draws the pictures of the property bar's and the input bar's buttons.

The property bar's faces are 23 x 16 XPM files, the input bar's 20 x 16, small
line drawings on the light grey face of the buttons (resources/bitmaps). The
two earth balance buttons have a greyed face each: the same drawing with its
ink in dark grey over a white shadow. Run from the repository root:
    scripts/make_bar_pictures.py
"""
import os

from make_tool_pictures import Picture

PROPERTY_SIZE = (23, 16)
INPUT_SIZE = (20, 16)


# ---- property bar: the four view kinds -------------------------------------------

def plan_view(p):
    # A site seen from above: its boundary, a house and a road across it.
    p.rect(3, 2, 19, 13)
    p.fill(6, 5, 10, 8, "y")
    p.rect(6, 5, 10, 8)
    p.line(12, 13, 19, 6, "d")
    p.line(14, 13, 19, 8, "d")


def tilted_sheet(p):
    # The outline of a sheet of ground seen at an angle.
    p.poly([(2, 12), (14, 14), (20, 6), (8, 4)], "#", True)


def mesh_view(p):
    tilted_sheet(p)
    a, b, c, d = (2, 12), (14, 14), (20, 6), (8, 4)

    def at(u, v, t):
        return round(u[0] + (v[0] - u[0]) * t), round(u[1] + (v[1] - u[1]) * t)
    for t in (1 / 3, 2 / 3):
        p.line(*at(a, b, t), *at(d, c, t))
        p.line(*at(a, d, t), *at(b, c, t))


def contour_view(p):
    tilted_sheet(p)
    p.arc(11, 9, 5, 0, 360, "g", ry=2)
    p.arc(11, 9, 2, 0, 360, "g", ry=1)


def shaded_view(p):
    # A hill lit from the left: a light and a dark flank.
    for y in range(4, 14):
        half = (y - 3)
        for x in range(11 - half, 12 + half):
            if 1 <= x <= 21:
                p.dot(x, y, "w" if x < 11 else "d")
    p.line(1, 14, 21, 14)
    p.line(11, 3, 1, 13)
    p.line(11, 3, 21, 13)


# ---- property bar: the view commands ----------------------------------------------

def fit_in_window(p):
    p.rect(2, 2, 20, 13, "d")
    p.rect(8, 6, 14, 9)
    for (x, y, dx, dy) in ((3, 3, 1, 1), (19, 3, -1, 1), (3, 12, 1, -1), (19, 12, -1, -1)):
        p.line(x, y, x + 3 * dx, y + 3 * dy, "b")
        p.line(x + 3 * dx, y + 3 * dy, x + 3 * dx, y + 2 * dy, "b")
        p.line(x + 3 * dx, y + 3 * dy, x + 2 * dx, y + 3 * dy, "b")


def magnifier(p):
    p.arc(9, 7, 5, 0, 360)
    p.line(13, 11, 17, 15)
    p.line(14, 11, 18, 15)


def zoom_in(p):
    magnifier(p)
    p.line(7, 7, 11, 7, "r")
    p.line(9, 5, 9, 9, "r")


def zoom_out(p):
    magnifier(p)
    p.line(7, 7, 11, 7, "r")


def pan(p):
    # Arrows to the four sides from the middle.
    p.line(4, 8, 18, 8)
    p.line(11, 1, 11, 14)
    p.arrowhead(4, 8, -1, 0)
    p.arrowhead(18, 8, 1, 0)
    p.arrowhead(11, 1, 0, -1)
    p.arrowhead(11, 14, 0, 1)


def previous_view(p):
    # A turning arrow back to the left over a small frame.
    p.rect(6, 8, 16, 14, "d")
    p.arc(11, 8, 6, 0, 160, "b")
    p.arrowhead(5, 6, -1, 0, "b")


def grid_dots(p, c="#"):
    for y in range(3, 14, 4):
        for x in range(3, 21, 4):
            p.dot(x, y, c)


def display_grid(p):
    grid_dots(p)
    p.line(1, 3, 21, 3, "d")
    p.line(1, 11, 21, 11, "d")
    p.line(3, 1, 3, 14, "d")
    p.line(19, 1, 19, 14, "d")
    grid_dots(p)


def snap_to_grid(p):
    grid_dots(p, "d")
    # A cross-hair caught on a grid point, with the arrow that pulls it there.
    p.cross(11, 7, "r", 3)
    p.line(17, 13, 13, 9, "b")
    p.arrowhead(13, 9, -1, 0, "b")


# ---- property bar: earth balance ------------------------------------------------------

def balance_profile(p):
    # The ground before (a straight slope) and after: fill above it, cut below.
    p.line(1, 12, 21, 4, "d")
    for x in range(2, 11):
        top = 7
        ground = round(12 - 8 * (x - 1) / 20)
        p.line(x, top, x, ground - 1, "y")
    for x in range(12, 21):
        ground = round(12 - 8 * (x - 1) / 20)
        p.line(x, ground + 1, x, 7, "g")
    p.line(1, 7, 21, 7)


def earth_balance(p):
    balance_profile(p)
    p.line(1, 14, 21, 14)


def earth_balance_keep(p):
    balance_profile(p)
    # The previous result kept: a second, dotted level below.
    for x in range(1, 22, 2):
        p.dot(x, 10, "r")
    p.line(1, 14, 21, 14)


def greyed(draw):
    def draw_grey(p):
        ink = Picture(p.w, p.h)
        draw(ink)
        for y in range(p.h):
            for x in range(p.w):
                if ink.px[y][x] != ".":
                    p.dot(x + 1, y + 1, "w")
        for y in range(p.h):
            for x in range(p.w):
                if ink.px[y][x] != ".":
                    p.dot(x, y, "d")
    return draw_grey


# ---- input bar -------------------------------------------------------------------------

def axes(p):
    p.line(4, 12, 15, 12)
    p.line(4, 12, 4, 2)
    p.arrowhead(15, 12, 1, 0)
    p.arrowhead(4, 2, 0, -1)


def mode_up(p):
    # Coordinates from the origin: the axes with a point.
    axes(p)
    p.fill(10, 5, 11, 6, "r")


def mode_down(p):
    # Coordinates from the last point: a pressed face and the step between two points.
    p.line(0, 0, 19, 0, "d")
    p.line(0, 0, 0, 15, "d")
    p.line(1, 15, 19, 15, "w")
    p.line(19, 1, 19, 15, "w")
    p.fill(4, 11, 5, 12, "b")
    p.fill(13, 4, 14, 5, "r")
    p.line(6, 10, 12, 6, "#")
    p.arrowhead(12, 6, 1, 0)


def tall_bar(p):
    p.rect(6, 1, 13, 14)
    p.line(9, 4, 9, 11, "b")
    p.arrowhead(9, 4, 0, -1, "b")


def short_bar(p):
    p.rect(4, 6, 15, 11)
    p.line(9, 2, 9, 5, "b")
    p.arrowhead(9, 5, 0, 1, "b")


def perpendicular(p):
    # Alignment at right angles to a picked direction.
    p.line(2, 13, 17, 13)
    p.line(9, 13, 9, 2, "r")
    p.rect(9, 10, 12, 13, "d")


def parallel(p):
    # Alignment along a picked direction.
    p.line(2, 11, 16, 4)
    p.line(4, 14, 18, 7, "r")


def relative_marker(p):
    # A small triangle, the mark of a coordinate taken from the last point.
    p.poly([(3, 11), (9, 2), (15, 11)], "b", True)


def z_relative(p):
    # A height above the last point: a step up from a level.
    p.line(2, 12, 8, 12)
    p.line(8, 12, 8, 5, "r")
    p.line(8, 5, 16, 5)
    p.arrowhead(8, 5, 0, -1, "r")


def z_absolute(p):
    # A height above the zero level: a level line and a mark standing on it.
    p.line(2, 13, 17, 13)
    p.line(2, 14, 17, 14, "d")
    p.line(10, 13, 10, 3, "b")
    p.arrowhead(10, 3, 0, -1, "b")


PROPERTY_PICTURES = {
    10001: ("plan view", plan_view),
    10002: ("3D mesh view", mesh_view),
    10003: ("3D contour view", contour_view),
    10004: ("3D shaded view", shaded_view),
    10005: ("fit in window", fit_in_window),
    10006: ("zoom in", zoom_in),
    10007: ("zoom out", zoom_out),
    10008: ("pan", pan),
    10011: ("previous view", previous_view),
    10109: ("display grid", display_grid),
    10010: ("snap to grid", snap_to_grid),
    20000: ("earth balance", earth_balance),
    20001: ("earth balance keeping the previous result", earth_balance_keep),
    20002: ("earth balance, greyed", greyed(earth_balance)),
    20003: ("earth balance keeping the previous result, greyed", greyed(earth_balance_keep)),
}

INPUT_PICTURES = {
    12000: ("mode button up: coordinates from the origin", mode_up),
    12001: ("mode button down: coordinates from the last point", mode_down),
    11001: ("tall input bar", tall_bar),
    11002: ("short input bar", short_bar),
    12002: ("alignment at right angles (read-out tool 1201)", perpendicular),
    12003: ("alignment along a direction (read-out tool 1200)", parallel),
    12009: ("relative marker", relative_marker),
    12020: ("z marker: height from the last point", z_relative),
    12021: ("z marker: height from the zero level", z_absolute),
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "bitmaps")
    for pictures, size, kind in ((PROPERTY_PICTURES, PROPERTY_SIZE, "property bar picture"),
                                 (INPUT_PICTURES, INPUT_SIZE, "input bar picture")):
        for pid, (name, draw) in sorted(pictures.items()):
            p = Picture(*size)
            draw(p)
            with open(os.path.join(out, "%d.xpm" % pid), "w") as f:
                f.write(p.xpm("%s: %s" % (kind, name)))


if __name__ == "__main__":
    main()
