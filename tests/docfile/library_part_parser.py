#!/usr/bin/env python3
"""Independent reader of a terrain-model file (a library part).

  library_part_parser.py check FILE      checks the header, the directory, every
      section header, the order and offsets of the sections, every element of
      the plan drawing, the parameter section and the record stream of SITE;
      prints one line per section, drawing element and parameter, then "OK",
      or the first fault found and exits with 1.
  library_part_parser.py drawing FILE    reads a file holding one 2DDR section from
      offset 0 and prints its header and every element.
  library_part_parser.py elements FILE   prints the drawing elements a file holds
      back to back from offset 0.
  library_part_parser.py binary FILE [SLOT]   reads a file holding one 3DBN section
      from offset 0 and prints its counts and every record.
  library_part_parser.py closed FILE     reads 3DBN sections back to back from
      offset 0 and checks that the face models, joined by coordinates, use
      every edge twice, once each way; prints the volume they enclose.
  library_part_parser.py twin IN OUT     writes the big-endian ("MM") twin of the
      container: header, directory, section headers and the parameter section
      reversed field by field; the SITE payload is copied as it stands.
"""
import math
import os
import struct
import sys

import subprocess

WALKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stream_walker.py")


def code(text):
    return struct.unpack(">i", text.encode("ascii"))[0]


ORDER = ["2DDR", "PARD", "PROP", "2DSC", "3DSC"] + ["3DBN"] * 8 + ["CTXT"]
PARAMETERS = [("threeD", 13), ("DDDmesh", 13), ("DDDcont", 13), ("DDDbox", 13), ("scal", 13),
              ("bound", 13), ("contr", 13), ("labels", 13), ("work", 13), ("hot", 13),
              ("cmesh", 11), ("ccont", 11), ("mterr", 9), ("mplat", 9), ("mroad", 9),
              ("mpath", 9), ("mhole", 9), ("mside", 9)]


class Fault(Exception):
    pass


def need(cond, msg):
    if not cond:
        raise Fault(msg)


def name_of(c):
    return struct.pack(">i", c).decode("latin-1")


def check_header(data):
    need(len(data) >= 384, "file shorter than header and directory")
    mark, version = struct.unpack_from("<hh", data, 0)
    count, gsym, creator, head, dir_off, dir_len = struct.unpack_from("<iiiiii", data, 36)
    need(mark == 0x5757 and version == 14, "header mark or version")
    need(count == 20 and gsym == code("GSYM") and creator == code("QTLB"), "header codes")
    need(head == code("HEAD") and dir_off == 64 and dir_len == 320, "header directory entry")
    need(data[60:64] == b"\0\0\0\0", "header tail not zero")
    title = data[4:36]
    # A title shorter than 32 bytes is followed by zeros only.
    end = title.find(b"\0")
    need(end < 0 or title[end:] == b"\0" * (32 - end), "title tail not zero")
    print("HEAD title=%s" % title[:end if end >= 0 else 32].decode("latin-1"))


def check_directory(data):
    sections = []
    for slot in range(20):
        c, off, length, flags = struct.unpack_from("<iiiB", data, 64 + 16 * slot)
        tail = data[64 + 16 * slot + 13:64 + 16 * slot + 16]
        need(tail == b"\0\0\0", "slot %d tail" % slot)
        if c == 0:
            need(off == 0 and length == 0 and flags == 0, "empty slot %d not zero" % slot)
            continue
        need(slot not in range(14, 19), "slot %d must be empty" % slot)
        want = "SITE" if slot == 19 else ORDER[slot]
        need(name_of(c) == want, "slot %d holds %s" % (slot, name_of(c)))
        want_flags = slot - 4 if 5 <= slot <= 12 else 0
        need(flags == want_flags, "slot %d flags %d" % (slot, flags))
        need(length >= 16 and off >= 384 and off + length <= len(data), "slot %d outside the file" % slot)
        hc, mark, version, hlen = struct.unpack_from("<ihhi", data, off)
        need(hc == c and mark == 0x5757 and version == 14 and hlen == length, "section header of slot %d" % slot)
        need(data[off + 12:off + 16] == b"\0\0\0\0", "section header tail of slot %d" % slot)
        sections.append((slot, off, length))
    # Back to back from 384 in slot order, SITE last and ending the file.
    pos = 384
    for slot, off, length in sections:
        need(off == pos, "slot %d at %d, expected %d" % (slot, off, pos))
        pos += length
        print("SECTION %d %s %d %d" % (slot, name_of(struct.unpack_from("<i", data, off)[0]), off, length))
    need(sections and sections[-1][0] == 19, "no SITE section")
    need(pos == len(data), "sections end at %d, file at %d" % (pos, len(data)))
    return {slot: (off, length) for slot, off, length in sections}


def check_drawing(data, off, length):
    """Checks the plan drawing: its header, every element's length, type and
    fields, the counts by type, the closing element."""
    h = off + 16
    size, one, version, mark = struct.unpack_from("<iBBh", data, h)
    need((size, one, version, mark) == (88, 1, 14, 0x5757), "drawing header")
    extent = struct.unpack_from("<4d", data, h + 8)
    need(data[h + 40:h + 48] == b"\0" * 8 and data[h + 76:h + 88] == b"\0" * 12, "drawing header gaps")
    data_length = struct.unpack_from("<i", data, h + 48)[0]
    counts = struct.unpack_from("<6i", data, h + 52)
    need(data_length == length - 16 - 8, "drawing data length %d of %d" % (data_length, length))
    need(data[off + length - 8:off + length] == b"\x08" + b"\0" * 7, "closing element")
    print("DRAWING extent=%s" % " ".join("%.6g" % v for v in extent))
    seen = walk_elements(data, h + 88, off + length - 8)
    need(seen == counts, "element counts %s, header %s" % (seen, counts))
    print("DRAWING counts=%s" % ",".join(str(c) for c in counts))


def walk_elements(data, at, end):
    """Checks and prints the drawing elements from at to end; their counts by
    type 2 to 7."""
    seen = [0] * 6
    while at < end:
        n, kind, pen = struct.unpack_from("<iBB", data, at)
        need(n >= 8 and n % 8 == 0 and at + n <= end, "element at %d of length %d" % (at, n))
        need(2 <= kind <= 7 and kind != 6, "element type %d at %d" % (kind, at))
        seen[kind - 2] += 1
        e = data[at:at + n]
        if kind == 2:
            need(n == 24, "hotspot length")
            frag, x, y = struct.unpack_from("<hdd", e, 6)
            need(frag == 5, "hotspot fragment")
            print("DDR HOT %d %.6g %.6g" % (pen, x, y))
        elif kind == 3:
            need(n == 48 and e[42:48] == b"\0" * 6, "line element")
            style, x1, y1, x2, y2, frag = struct.unpack_from("<h4dh", e, 6)
            need(1 <= style <= 6, "line style")
            print("DDR LINE %d %d %d %.6g %.6g %.6g %.6g" % (pen, style, frag, x1, y1, x2, y2))
        elif kind == 4:
            need(n == 112 and e[97:100] == b"\0" * 3 and e[102:112] == b"\0" * 10, "arc element")
            style = struct.unpack_from("<h", e, 6)[0]
            cx, cy, r, zero, one_d, a0, a1, sx, sy, ex, ey = struct.unpack_from("<11d", e, 8)
            full, frag = e[96], struct.unpack_from("<h", e, 100)[0]
            need(zero == 0.0 and one_d == 1.0 and 1 <= style <= 6, "arc fields")
            near = lambda u, v: abs(u - v) <= 1e-9 * max(1.0, abs(u))
            need(near(sx, cx + r * math.cos(a0)) and near(sy, cy + r * math.sin(a0)) and
                 near(ex, cx + r * math.cos(a1)) and near(ey, cy + r * math.sin(a1)), "arc end points")
            need(full == (1 if a0 == a1 else 0), "arc full flag")
            print("DDR ARC %d %d %d %.6g %.6g %.6g %.6g %.6g" % (pen, style, frag, cx, cy, r,
                                                              math.degrees(a0), math.degrees(a1)))
        elif kind == 5:
            frag, one_b = struct.unpack_from("<hB", e, 6)
            anchor = e[11]
            ones = struct.unpack_from("<hh", e, 12)
            x, y, angle = struct.unpack_from("<3d", e, 16)
            width, f2a, f2b, zero, quarter, one_i, count, chars, four, tail = struct.unpack_from("<3fif5i", e, 40)
            padded = (count + 7) // 8 * 8
            need(one_b == 1 and e[9:11] == b"\0\0" and 1 <= anchor <= 9 and ones == (1, 1), "text head")
            need(width == (count + 1) * 2 and (f2a, f2b, zero, one_i, four) == (2.0, 2.0, 0, 1, 4) and
                 abs(quarter - 1.5707964) < 1e-6, "text head values")
            need(chars == 80 and tail == 80 + padded and n == tail + 8, "text offsets")
            text = e[80:80 + count]
            need(b"\0" not in text and e[80 + count:tail] == b"\0" * (padded - count), "text characters")
            need(struct.unpack_from("<hh", e, tail) == (0, count) and e[tail + 4:tail + 8] == b"\0" * 4, "text tail")
            print("DDR TEXT %d %d %d %.6g %.6g %.6g %s" % (pen, frag, anchor, x, y, math.degrees(angle),
                                                          text.decode("latin-1")))
        else:
            style, frag, one_b = struct.unpack_from("<hhB", e, 6)
            k, k2, pbytes, poff, dbytes, doff = struct.unpack_from("<6i", e, 16)
            need(one_b == 1 and e[11:16] == b"\0" * 5 and 1 <= style <= 6, "spline head")
            need(k >= 1 and k2 == k and pbytes == 16 * k and poff == 40 and dbytes == 24 * k and
                 doff == 40 + 16 * k and n == 40 + 40 * k, "spline counts")
            points = [struct.unpack_from("<2d", e, 40 + 16 * j) for j in range(k)]
            dirs = [struct.unpack_from("<3d", e, doff + 24 * j) for j in range(k)]
            need(dirs[0][0] == 0.0 and dirs[-1][1] == 0.0, "spline run ends")
            need(all(0.0 <= d[2] < 2 * math.pi and d[0] >= 0 and d[1] >= 0 for d in dirs), "spline directions")
            print("DDR SPLINE %d %d %d %d %s" % (pen, style, frag, k,
                                                " ".join("%.6g,%.6g" % p for p in points)))
            print("DDR DIRECTIONS " + " ".join("%.6g,%.6g,%.6g" % d for d in dirs))
        at += n
    need(at == end, "elements overrun their space")
    return tuple(seen)


def check_parameters(data, off, length):
    h = off + 16
    mark, version = struct.unpack_from("<hh", data, h)
    need(mark == 0x5757 and version == 14, "parameter header mark")
    need(data[h + 4:h + 24] == b"\0" * 20 and struct.unpack_from("<i", data, h + 24)[0] == 1, "parameter head")
    need(data[h + 28:h + 34] == b"\0" * 6, "parameter head gap")
    n, rec_bytes, desc_len, desc_off = struct.unpack_from("<hiii", data, h + 34)
    need(n == 20 and rec_bytes == 480 and desc_off == 576 and desc_len % 8 == 0, "parameter counts")
    need(data[h + 48:h + 96] == b"\0" * 48, "parameter head tail")
    need(length == 16 + 144 + 18 * 24 + desc_len, "PARD length %d" % length)
    expected = [("A", 2), ("B", 2)] + PARAMETERS
    at = [h + 96, h + 120] + [h + 144 + 24 * k for k in range(18)]
    for (name, ptype), pos in zip(expected, at):
        size, t, zero, value = struct.unpack_from("<ihhd", data, pos)
        raw = data[pos + 16:pos + 24]
        need(size == 24 and zero == 0 and t == ptype, "parameter %s" % name)
        need(raw.rstrip(b"\0") == name.encode() and raw[7] == 0, "parameter name %s" % name)
        print("PARD %s %d %.10g" % (name, t, value))
    block = data[h + 576:h + 576 + desc_len]
    need(block[:2] == b"\0\0", "empty descriptions of A and B")
    texts = block[2:].split(b"\0")
    used = [t for t in texts[:18]]
    need(all(used), "18 descriptions")
    unpadded = 2 + sum(len(t) + 1 for t in used)
    need(block[unpadded:] == b"\0" * (desc_len - unpadded) and desc_len - unpadded < 8, "description padding")
    print("PARD descriptions %d %d" % (unpadded, desc_len))


def check_text(data, slot, off, length):
    text = data[off + 16:off + length]
    need(b"\0" not in text, "zero byte in the text of slot %d" % slot)
    need(text.endswith(b"\r\n"), "text of slot %d does not end a line" % slot)
    lines = text[:-2].split(b"\r\n")
    need(all(b"\r" not in l and b"\n" not in l for l in lines), "bare line end in slot %d" % slot)
    print("TEXT %d %d lines %s" % (slot, len(lines), lines[0].decode("latin-1")))


def check_binary(data, slot, off, length, detail=False):
    """Checks one 3DBN section: both headers, the counts against the length,
    every number a record refers to, the zero tail."""
    h = off + 16
    need(struct.unpack_from("<iii", data, h) == (4012, 0, 1), "3DBN head of slot %d" % slot)
    counts = struct.unpack_from("<5i", data, h + 12)
    need(data[h + 32:h + 48] == b"\0" * 16 and struct.unpack_from("<i", data, h + 48)[0] == 1 and
         data[h + 52:h + 60] == b"\0" * 8, "3DBN head fields of slot %d" % slot)
    m = h + 60
    flag, magic, zero, one_a, one_b = struct.unpack_from("<hhihh", data, m)
    need(magic == 30900 and zero == 0 and (one_a, one_b) == (1, 1), "model head of slot %d" % slot)
    extent = struct.unpack_from("<6f", data, m + 12)
    pairs = struct.unpack_from("<10i", data, m + 36)
    need(pairs[0::2] == (1,) * 5 and pairs[1::2] == counts, "model counts of slot %d" % slot)
    faces, refs, edges, vertices, normals = counts
    need(min(counts) >= 0, "negative count in slot %d" % slot)
    need(length == 16 + 60 + 76 + 28 * faces + 4 * refs + 20 * edges + 24 * (vertices + normals) + 100,
         "3DBN length %d of slot %d" % (length, slot))
    if slot >= 11:
        need(faces == refs == normals == 0, "line model of slot %d has faces" % slot)
    at = m + 76
    face_records = [struct.unpack_from("<hhiiii", data, at + 28 * k) for k in range(faces)]
    for k in range(faces):
        need(data[at + 28 * k + 20:at + 28 * k + 28] == b"\0" * 8, "face %d tail" % k)
    at += 28 * faces
    ref_values = list(struct.unpack_from("<%di" % refs, data, at))
    at += 4 * refs
    edge_records = [struct.unpack_from("<hhiiii", data, at + 20 * k) for k in range(edges)]
    at += 20 * edges
    points = [struct.unpack_from("<3d", data, at + 24 * k) for k in range(vertices + normals)]
    at += 24 * (vertices + normals)
    need(data[at:at + 100] == b"\0" * 100 and at + 100 == off + length, "3DBN tail of slot %d" % slot)
    hidden = False
    nxt = 0
    for k, (status, one, zero, normal, first, last) in enumerate(face_records):
        need(one == 1 and zero == 0, "face %d fields" % k)
        need(1 <= abs(normal) <= normals, "face %d normal %d" % (k, normal))
        need(first == nxt and last >= first + 2 and last < refs, "face %d references %d..%d" % (k, first, last))
        nxt = last + 1
        hidden = hidden or bool(status & 2)
    need(nxt == refs, "references not all used")
    need(flag == (2 if hidden else 0), "model flag %d of slot %d" % (flag, slot))
    need(all(1 <= abs(r) <= edges for r in ref_values), "edge reference out of range in slot %d" % slot)
    for k, (status, pen, start, end, fa, fb) in enumerate(edge_records):
        need(0 <= start < vertices and 0 <= end < vertices, "edge %d vertices" % k)
        need(-1 <= fa < faces and -1 <= fb < faces and (fa >= 0 or fb == -1), "edge %d faces" % k)
    print("BIN %d flag=%d faces=%d refs=%d edges=%d vertices=%d normals=%d" % ((slot, flag) + counts))
    if detail:
        print("EXTENT " + " ".join("%.6g" % v for v in extent))
        for r in face_records:
            print("FACE %d %d %d %d %d %d" % r)
        print("REFS " + " ".join(str(r) for r in ref_values))
        for e in edge_records:
            print("EDGE %d %d %d %d %d %d" % e)
        for p in points[:vertices]:
            print("VERTEX %.6g %.6g %.6g" % p)
        for p in points[vertices:]:
            print("NORMAL %.6g %.6g %.6g" % p)
    return face_records, ref_values, edge_records, points[:vertices]


def drawing(path):
    data = open(path, "rb").read()
    need(len(data) >= 112, "too short for a 2DDR section")
    c, mark, version, length = struct.unpack_from("<ihhi", data, 0)
    need(c == code("2DDR") and mark == 0x5757 and version == 14 and length == len(data), "section header")
    check_drawing(data, 0, length)
    print("OK")


def elements(path):
    data = open(path, "rb").read()
    walk_elements(data, 0, len(data))
    print("OK")


def binary(path, slot=5):
    data = open(path, "rb").read()
    need(len(data) >= 16 + 60 + 76 + 100, "too short for a 3DBN section")
    c, mark, version, length = struct.unpack_from("<ihhi", data, 0)
    need(c == code("3DBN") and mark == 0x5757 and version == 14 and length == len(data), "section header")
    check_binary(data, slot, 0, length, detail=True)
    print("OK")


def closed(path):
    data = open(path, "rb").read()
    runs = {}
    off = 0
    faces = 0
    volume = 0.0
    while off < len(data):
        c, mark, version, length = struct.unpack_from("<ihhi", data, off)
        need(c == code("3DBN") and length > 0 and off + length <= len(data), "section at %d" % off)
        face_records, refs, edges, vertices = check_binary(data, 5, off, length)
        key = lambda v: tuple(round(x, 6) for x in vertices[v])
        for status, one, zero, normal, first, last in face_records:
            faces += 1
            loop = []
            for r in refs[first:last + 1]:
                s, t = edges[abs(r) - 1][2:4]
                run = (key(s), key(t)) if r > 0 else (key(t), key(s))
                need(run[0] != run[1], "edge of no length")
                runs[run] = runs.get(run, 0) + 1
                loop.append(vertices[s if r > 0 else t])
            # The face's share of the enclosed volume (divergence theorem):
            # the tetrahedra of its fan with the origin.
            p = loop[0]
            for q, w in zip(loop[1:-1], loop[2:]):
                volume += (p[0] * (q[1] * w[2] - q[2] * w[1]) - p[1] * (q[0] * w[2] - q[2] * w[0]) +
                           p[2] * (q[0] * w[1] - q[1] * w[0])) / 6.0
        off += length
    for (a, b), n in runs.items():
        need(n == 1 and runs.get((b, a)) == 1, "edge %s-%s run %d times, back %s" % (a, b, n, runs.get((b, a))))
    print("CLOSED faces=%d runs=%d volume=%.6f" % (faces, len(runs), volume))


def check(path):
    data = open(path, "rb").read()
    check_header(data)
    slots = check_directory(data)
    if 0 in slots:
        check_drawing(data, *slots[0])
    if 1 in slots:
        check_parameters(data, *slots[1])
    for slot in (2, 3, 4, 13):
        if slot in slots:
            check_text(data, slot, *slots[slot])
    for slot in range(5, 13):
        if slot in slots:
            check_binary(data, slot, *slots[slot])
    off, length = slots[19]
    site = path + ".site"
    with open(site, "wb") as out:
        out.write(data[off + 16:off + length])
    try:
        walk = subprocess.run([sys.executable, WALKER, site], capture_output=True, text=True)
    finally:
        os.remove(site)
    if walk.returncode:
        raise Fault("SITE stream: " + walk.stdout.strip())
    print("SITE " + walk.stdout.splitlines()[0])
    print("OK")


def flip(data, at, runs):
    for off, width in runs:
        data[at + off:at + off + width] = data[at + off:at + off + width][::-1]


def twin(src, dst):
    data = bytearray(open(src, "rb").read())
    flip(data, 0, [(2, 2), (36, 4), (40, 4), (44, 4), (48, 4), (52, 4), (56, 4)])
    data[0:2] = b"MM"
    slots = []
    for slot in range(20):
        c, off, length = struct.unpack_from("<iii", data, 64 + 16 * slot)
        if c:
            slots.append((slot, off))
        flip(data, 64 + 16 * slot, [(0, 4), (4, 4), (8, 4)])
    for slot, off in slots:
        if slot == 1:
            h = off + 16
            n = struct.unpack_from("<h", data, h + 34)[0]
            flip(data, h, [(4, 2), (6, 2), (8, 4), (12, 4), (16, 4), (20, 4), (24, 4), (28, 4), (34, 2),
                           (36, 4), (40, 4), (44, 4), (48, 4), (52, 4), (96, 4), (100, 2), (104, 8),
                           (120, 4), (124, 2), (128, 8)])
            data[h:h + 2] = b"MM"
            for k in range(n - 2):
                flip(data, h + 144 + 24 * k, [(0, 4), (4, 2), (8, 8)])
        flip(data, off, [(0, 4), (6, 2), (8, 4)])
        data[off + 4:off + 6] = b"MM"
    open(dst, "wb").write(bytes(data))


if __name__ == "__main__":
    try:
        if sys.argv[1] == "check":
            check(sys.argv[2])
        elif sys.argv[1] == "drawing":
            drawing(sys.argv[2])
        elif sys.argv[1] == "elements":
            elements(sys.argv[2])
        elif sys.argv[1] == "binary":
            binary(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 5)
        elif sys.argv[1] == "closed":
            closed(sys.argv[2])
        elif sys.argv[1] == "twin":
            twin(sys.argv[2], sys.argv[3])
        else:
            raise Fault("unknown command")
    except Fault as f:
        print("FAULT", f)
        sys.exit(1)
