#!/usr/bin/python3
"""The DXF peer of the tests: writes drawings with ezdxf and states what
ezdxf reads in a drawing, one fact a line, in the form the tests compare.

  ezdxf_peer.py make VERSION PATH    a drawing with tables, blocks and entities
  ezdxf_peer.py dump PATH            what ezdxf reads in it
  ezdxf_peer.py versions FOLDER      the drawing in every version R12 to R2018
                                     (FOLDER/R12.dxf ...), each followed by its dump
  ezdxf_peer.py audit PATH           "clean" when ezdxf audits it without errors, then the dump
"""
import sys

import ezdxf


def num(v):
    return "%.10g" % v


def make(version, path):
    doc = ezdxf.new(version)
    doc.linetypes.new("DASHED2", dxfattribs={"description": "dashes", "pattern": [0.75, 0.5, -0.25]})
    doc.layers.new("WALLS", dxfattribs={"color": 3})
    off = doc.layers.new("OFF", dxfattribs={"color": 5})
    off.off()
    doc.layers.new("FROZEN", dxfattribs={"color": 1}).freeze()
    doc.layers.new("LOCKED", dxfattribs={"color": 2, "linetype": "DASHED2"}).lock()
    blk = doc.blocks.new("DOOR", base_point=(1, 2, 0))
    blk.add_line((0, 0), (1, 0), dxfattribs={"layer": "WALLS"})
    blk.add_arc((0, 0), 1, 0, 90)
    blk.add_text("D", dxfattribs={"height": 0.5})
    anon = doc.blocks.new_anonymous_block("U")
    anon.add_circle((0, 0), 2)
    msp = doc.modelspace()
    msp.add_line((0, 0, 5), (10, 0, 5), dxfattribs={"layer": "WALLS", "color": 1})
    msp.add_point((1, 2, 12.5))
    msp.add_circle((3, 4), 2, dxfattribs={"linetype": "DASHED2"})
    msp.add_arc((0, 0), 3, 350, 10)
    msp.add_text("Site", dxfattribs={"height": 2.5, "rotation": 30, "insert": (5, 6)})
    msp.add_solid([(0, 0), (1, 0), (0, 1), (0, 1)])
    msp.add_3dface([(0, 0, 1), (1, 0, 2), (1, 1, 3), (0, 1, 4)])
    msp.add_blockref("DOOR", (20, 20), dxfattribs={"xscale": 2, "rotation": 90})
    msp.add_blockref(anon.name, (30, 30))
    pl = msp.add_polyline2d([(0, 0), (2, 0), (4, 0), (4, 2)])
    pl.vertices[1].dxf.bulge = 1
    if version != "R12":
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (3, 0, 0.1, 0.2, 0), (3, 3, 0, 0, -1)], format="xyseb",
                           dxfattribs={"closed": True, "elevation": 25})
        msp.add_spline(fit_points=[(0, 0, 2), (3, 1, 2), (6, 0, 2), (9, 2, 2)])
        msp.add_mtext("{\\fArial|b0;Site}\\P" + "Plan " * 80, dxfattribs={"insert": (1, 1), "char_height": 1.5,
                                                                          "attachment_point": 5})
        msp.add_mline([(0, 0), (10, 0), (10, 5)])
        msp.add_linear_dim(base=(10, 5), p1=(0, 0), p2=(10, 0)).render()
    doc.saveas(path)


def entity_types(layout):
    counts = {}
    for e in layout:
        t = e.dxftype()
        counts[t] = counts.get(t, 0) + 1
        if t == "POLYLINE":
            counts["VERTEX"] = counts.get("VERTEX", 0) + len(e.vertices)
            counts["SEQEND"] = counts.get("SEQEND", 0) + 1
        if t == "INSERT" and len(e.attribs):
            counts["ATTRIB"] = counts.get("ATTRIB", 0) + len(e.attribs)
            counts["SEQEND"] = counts.get("SEQEND", 0) + 1
    return " ".join("%s=%d" % kv for kv in sorted(counts.items()))


def is_layout(name):
    n = name.upper()
    return n.startswith("*MODEL_SPACE") or n.startswith("*PAPER_SPACE") or n in ("$MODEL_SPACE", "$PAPER_SPACE")


VERSIONS = ("R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018")


def versions(folder):
    for v in VERSIONS:
        path = "%s/%s.dxf" % (folder, v)
        make(v, path)
        print("== %s" % v)
        dump(path)


def dump(path):
    doc = ezdxf.readfile(path)
    out = []
    for layer in doc.layers:
        out.append("layer %s colour %d flags %d" % (layer.dxf.name, layer.dxf.color, layer.dxf.flags & 5))
    for lt in doc.linetypes:
        if lt.dxf.name.upper() in ("BYLAYER", "BYBLOCK"):
            continue
        dashes = [num(t.value) for t in lt.pattern_tags.tags if t.code == 49] if lt.pattern_tags else []
        out.append("ltype %s dashes %s" % (lt.dxf.name, " ".join(dashes)))
    for blk in doc.blocks:
        if is_layout(blk.name):
            continue
        out.append("block %s flags %d : %s" % (blk.name, blk.block.dxf.flags & 1, entity_types(blk)))
    msp = doc.modelspace()
    out.append("model : " + entity_types(msp))
    for e in msp:
        t = e.dxftype()
        if t == "LWPOLYLINE":
            pts = " ".join(" ".join(num(v) for v in p) for p in e.get_points("xyseb"))
            out.append("lwpolyline closed %d elevation %s : %s" % (e.closed, num(e.dxf.elevation), pts))
        elif t == "SPLINE":
            out.append("spline knots %s" % " ".join(num(v) for v in e.knots))
            out.append("spline controls %s" % " ".join(num(c) for p in e.control_points for c in p))
            out.append("spline fits %s" % " ".join(num(c) for p in e.fit_points for c in p))
        elif t == "MTEXT":
            out.append("mtext %s" % e.text)
        elif t == "MLINE":
            for v in e.vertices:
                out.append("mline %s" % " ".join(num(c) for p in (v.location, v.line_direction, v.miter_direction)
                                                 for c in p))
    print("\n".join(out))


def audit(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        for e in auditor.errors:
            print(e.message)
    else:
        print("clean")
    dump(path)


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2], sys.argv[3])
    elif cmd == "dump":
        dump(sys.argv[2])
    elif cmd == "versions":
        versions(sys.argv[2])
    elif cmd == "audit":
        audit(sys.argv[2])
