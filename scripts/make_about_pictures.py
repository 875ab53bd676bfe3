#!/usr/bin/python3
"""Draws the pictures of the splash window, the About box and the shortcut
window (XPM files in resources/bitmaps): the main picture SPLASH (480 x 350),
the About box's second picture ABOUT2 (drawn at 6, 92) and its scrolling list
ABOUTLIST (130 columns, shown 119 rows at a time in the rectangle 186, 159 to
316, 278 of the main picture), and the shortcut pages PAGE1, PAGE2, ...
(540 x 340, listing the keyboard shortcuts of resources/accelerators/1.accel
with the menu texts of resources/menus/1.menu; the page buttons are drawn over
their lower strip). Needs python3-pil. Run from the repository root:
    scripts/make_about_pictures.py
"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
OUT = "resources/bitmaps"

SKY = (200, 224, 240)
GROUND = (120, 160, 96)
CONTOUR = (70, 110, 60)
TEXT = (0, 0, 0)
FACE = (192, 192, 192)
WHITE = (255, 255, 255)
SHADOW = (128, 128, 128)


def write_xpm(image, name, comment):
    image = image.convert("RGB")
    colours = sorted(set(image.getdata()))
    chars = "".join(chr(c) for c in range(35, 127) if chr(c) not in '"\\')
    if len(colours) > len(chars) ** 2:
        raise SystemExit("too many colours in " + name)
    width = 1 if len(colours) <= len(chars) else 2

    def code(i):
        return chars[i] if width == 1 else chars[i // len(chars)] + chars[i % len(chars)]

    index = {c: code(i) for i, c in enumerate(colours)}
    lines = ["/* XPM */", "/* %s */" % comment, "static const char* bitmap[] = {",
             '"%d %d %d %d",' % (image.width, image.height, len(colours), width)]
    for c, k in index.items():
        lines.append('"%s c #%02X%02X%02X",' % (k, *c))
    px = list(image.getdata())
    for y in range(image.height):
        row = "".join(index[p] for p in px[y * image.width:(y + 1) * image.width])
        lines.append('"%s"%s' % (row, "," if y + 1 < image.height else ""))
    lines.append("};")
    with open(os.path.join(OUT, name + ".xpm"), "w") as f:
        f.write("\n".join(lines) + "\n")


def bevel(draw, box, raised=True):
    x0, y0, x1, y1 = box
    light, dark = (WHITE, SHADOW) if raised else (SHADOW, WHITE)
    draw.line([(x0, y1), (x0, y0), (x1, y0)], fill=light)
    draw.line([(x1, y0), (x1, y1), (x0, y1)], fill=dark)


def splash():
    im = Image.new("RGB", (480, 350), SKY)
    d = ImageDraw.Draw(im)
    # A hill in plan: nested contour rings on the ground below the title band.
    d.rectangle([0, 70, 479, 349], fill=GROUND)
    for i in range(9):
        r = 150 - i * 16
        d.ellipse([330 - r, 230 - r * 0.7, 330 + r, 230 + r * 0.7], outline=CONTOUR)
    d.text((16, 14), "Lumbrix", font=ImageFont.truetype(BOLD, 40), fill=TEXT)
    d.text((210, 30), "Site design and terrain modelling", font=ImageFont.truetype(FONT, 16), fill=TEXT)
    return im.quantize(colors=32, dither=Image.Dither.NONE)


def about_second():
    im = Image.new("RGB", (170, 60), FACE)
    d = ImageDraw.Draw(im)
    bevel(d, (0, 0, 169, 59))
    d.text((12, 6), "Version 6.0", font=ImageFont.truetype(BOLD, 14), fill=TEXT)
    return im.quantize(colors=16, dither=Image.Dither.NONE)


def about_list():
    parts = ["Plan view", "Terrain surface", "Contour lines", "Ponds", "Sections", "Plateaus and slopes",
             "Roads and paths", "Crossings", "Earth balance", "3D mesh view", "3D contour view",
             "Shaded 3D view", "DXF and DWG", "Point lists", "Raster templates", "Plotting", ""]
    im = Image.new("RGB", (130, 18 * len(parts)), FACE)
    d = ImageDraw.Draw(im)
    font = ImageFont.truetype(FONT, 12)
    for i, text in enumerate(parts):
        d.text((6, 18 * i + 2), text, font=font, fill=TEXT)
    return im.quantize(colors=16, dither=Image.Dither.NONE)


def menu_texts():
    """Command id -> menu text without its & marks and its shortcut column."""
    texts = {}
    with open("resources/menus/1.menu") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("ITEM"):
                continue
            quoted = line[line.index('"') + 1:line.rindex('"')]
            rest = line[line.rindex('"') + 1:].split()
            if rest and rest[0].isdigit():
                texts[int(rest[0])] = quoted.split("\\t")[0].replace("&", "").strip()
    return texts


def shortcuts():
    texts = menu_texts()
    rows = []
    with open("resources/accelerators/1.accel") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            keys, command = line.rsplit(None, 1)
            if int(command) in texts and (texts[int(command)], keys) not in rows:
                rows.append((texts[int(command)], keys.replace("+", " + ")))
    return rows


def pages():
    rows = shortcuts()
    per_page = 13
    font = ImageFont.truetype(FONT, 14)
    title = ImageFont.truetype(BOLD, 16)
    out = []
    for start in range(0, len(rows), per_page):
        im = Image.new("RGB", (540, 340), WHITE)
        d = ImageDraw.Draw(im)
        d.text((20, 12), "Lumbrix keyboard shortcuts (%d)" % (start // per_page + 1), font=title, fill=TEXT)
        d.line([(20, 36), (520, 36)], fill=SHADOW)
        for i, (name, keys) in enumerate(rows[start:start + per_page]):
            d.text((30, 46 + 18 * i), name, font=font, fill=TEXT)
            d.text((330, 46 + 18 * i), keys, font=font, fill=TEXT)
        out.append(im.quantize(colors=8, dither=Image.Dither.NONE))
    return out


if __name__ == "__main__":
    for n, page in enumerate(pages(), 1):
        write_xpm(page, "PAGE%d" % n, "shortcut page %d" % n)
    write_xpm(splash(), "SPLASH", "splash and About box picture")
    write_xpm(about_second(), "ABOUT2", "About box: version panel")
    write_xpm(about_list(), "ABOUTLIST", "About box: scrolling list of the program's parts")
