#!/usr/bin/python3
"""Writes one drawn picture as TIFF files of many layouts (made by PIL and
tiffcp) into a folder, each with the bitmap the template loader must make of
it: PIL's decode cut by the loader's lightness rule.

usage: tiff_matrix.py FOLDER [KIND]   (KIND: 1, L, P or RGB; all when absent)
FOLDER/manifest.txt lists one "name kind width height" line per file; the
expected bitmap of NAME.tif is NAME.bits (one bit a pixel, row after row,
the most significant bit first, width x height / 8 + 1 bytes)."""
import os
import struct
import subprocess
import sys

from PIL import Image, ImageDraw

W, H = 61, 37


def picture():
    im = Image.new("RGB", (W, H), (255, 255, 255))
    d = ImageDraw.Draw(im)
    d.line((0, 0, W - 1, H - 1), fill=(0, 0, 0))
    d.ellipse((10, 5, 40, 30), outline=(200, 30, 30))
    d.ellipse((18, 11, 32, 24), outline=(40, 90, 200))
    d.rectangle((44, 3, 58, 12), fill=(120, 200, 80))
    d.line((2, 34, 58, 20), fill=(90, 90, 90), width=2)
    return im


def lightness(px, mode, palette):
    if mode == "1":
        return 255 if px else 0
    if mode == "L":
        return px
    if mode == "P":
        r, g, b = palette[3 * px: 3 * px + 3]
    else:
        r, g, b = px[:3]
    return (max(r, g, b) + min(r, g, b)) // 2


def expected_bits(path):
    im = Image.open(path)
    im.load()
    mode = im.mode
    palette = im.getpalette() if mode == "P" else None
    w, h = im.size
    values = [lightness(im.getpixel((x, y)), mode, palette) for y in range(h) for x in range(w)]
    if mode == "1":
        line = [v != 255 for v in values]
    else:
        t = sum(values) // (w * h)
        line = [v <= t for v in values]
    out = bytearray(w * h // 8 + 1)
    for n, on in enumerate(line):
        if on:
            out[n // 8] |= 0x80 >> (n % 8)
    return bytes(out), w, h


def tiffcp(args, src, dst):
    subprocess.run(["tiffcp"] + args + [src, dst], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def set_photometric(path, value):
    """Rewrites the PhotometricInterpretation entry of the first directory."""
    data = bytearray(open(path, "rb").read())
    e = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(e + "I", data[4:8])[0]
    count = struct.unpack(e + "H", data[ifd:ifd + 2])[0]
    for i in range(count):
        at = ifd + 2 + 12 * i
        if struct.unpack(e + "H", data[at:at + 2])[0] == 262:
            data[at + 8:at + 10] = struct.pack(e + "H", value)
    open(path, "wb").write(bytes(data))


def variants(kind):
    """(suffix, tiffcp options) for the layouts a kind of image allows."""
    v = [("none", ["-c", "none"]), ("lzw", ["-c", "lzw"]), ("packbits", ["-c", "packbits"]),
         ("tiles", ["-c", "lzw", "-t", "-w", "16", "-l", "16"]), ("rows7", ["-c", "none", "-r", "7"])]
    if kind in ("L", "RGB", "P"):
        v.append(("lzw2", ["-c", "lzw:2"]))
    if kind == "L":
        # Tiles far wider than the image.
        v.append(("widetiles", ["-c", "lzw", "-t", "-w", "256", "-l", "16"]))
        v.append(("fill2", ["-c", "lzw", "-f", "lsb2msb"]))
    if kind == "1":
        v += [("g31d", ["-c", "g3:1d"]), ("g32d", ["-c", "g3:2d"]), ("g4", ["-c", "g4"]),
              ("fill2", ["-c", "g4", "-f", "lsb2msb"]),
              # Each tile its own G4 code; the last column and row of tiles
              # run past the image.
              ("g4tiles", ["-c", "g4", "-t", "-w", "16", "-l", "16"])]
    return v


FAX = ("g31d", "g32d", "g4", "fill2", "g4tiles", "mh")


def main(folder, only=None):
    os.makedirs(folder, exist_ok=True)
    rgb = picture()
    bilevel = rgb.convert("L").point(lambda v: 255 if v > 160 else 0).convert("1")
    bases = {"1": bilevel, "L": rgb.convert("L"), "P": rgb.convert("P", palette=Image.ADAPTIVE, colors=16),
             "RGB": rgb}
    # Fax data codes white runs as 0 bits in libtiff; fax files are therefore
    # made WhiteIsZero (as fax TIFFs are) from the inverted picture, so that
    # their runs carry the picture's true colours.
    inverted = os.path.join(folder, "base_1_inverted.tif")
    bilevel.point(lambda v: 255 - v).save(inverted)
    mh = os.path.join(folder, "mh_src.tif")
    bilevel.point(lambda v: 255 - v).save(mh, compression="tiff_ccitt")
    lines = []
    for kind, im in bases.items():
        if only and kind != only:
            continue
        base = os.path.join(folder, "base_%s.tif" % kind)
        im.save(base)
        made = []
        for order, flag in (("II", "-L"), ("MM", "-B")):
            for suffix, opts in variants(kind):
                made.append(("%s_%s_%s" % (kind, order, suffix), [flag] + opts, base))
            if kind == "1":
                made.append(("1_%s_mh" % order, [flag], mh))
        for name, opts, src in made:
            path = os.path.join(folder, name + ".tif")
            fax = kind == "1" and name.split("_")[2] in FAX
            tiffcp(opts, inverted if fax and src == base else src, path)
            paths = [(name, path)]
            if fax:
                set_photometric(path, 0)
                # The same fax data under BlackIsZero: the code's black runs
                # are 1 bits, which that interpretation shows white (libtiff,
                # through PIL, is the judge).
                black_is_zero = os.path.join(folder, name + "_pi1.tif")
                tiffcp([], path, black_is_zero)
                set_photometric(black_is_zero, 1)
                paths.append((name + "_pi1", black_is_zero))
            for n, p in paths:
                bits, w, h = expected_bits(p)
                open(os.path.join(folder, n + ".bits"), "wb").write(bits)
                lines.append("%s %s %d %d" % (n, kind, w, h))
    open(os.path.join(folder, "manifest.txt"), "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
