#!/usr/bin/python3
"""States what ezdxf reads in the drawings the program exported, one fact a
line, for the export tests:

  ezdxf_export_facts.py PATH...

For every path: "== PATH", the version, the errors of ezdxf's audit, the
header variables the export sets, the tables, every block with its
entities and the model space's entities.
"""
import sys

import ezdxf

HEADER = ("$EXTMIN", "$EXTMAX", "$LIMMIN", "$LIMMAX", "$VIEWCTR", "$VIEWSIZE", "$DIMASZ", "$DIMGAP", "$DIMTXT",
          "$DIMCLRD", "$DIMCLRE", "$DIMCLRT")


def num(v):
    return "%.10g" % v


def nums(values):
    return " ".join(num(v) for v in values)


def entity(e):
    t = e.dxftype()
    d = e.dxf
    head = "%s c=%d lt=%s ly=%s" % (t, d.get("color", 256), d.get("linetype", "BYLAYER"), d.get("layer", "0"))
    if t == "LINE":
        return "%s %s %s" % (head, nums(d.start), nums(d.end))
    if t == "POINT":
        return "%s %s" % (head, nums(d.location))
    if t == "CIRCLE":
        return "%s %s r %s" % (head, nums(d.center), num(d.radius))
    if t == "ARC":
        return "%s %s r %s a %s %s" % (head, nums(d.center), num(d.radius), num(d.start_angle), num(d.end_angle))
    if t == "TEXT":
        return "%s at %s h %s rot %s wf %s j %d al %s '%s'" % (
            head, nums(d.insert), num(d.height), num(d.get("rotation", 0)), num(d.get("width", 1)),
            d.get("halign", 0), nums(d.get("align_point", (0, 0, 0))), d.text)
    if t == "POLYLINE":
        vs = " ; ".join("%s f%d" % (nums(v.dxf.location), v.dxf.get("flags", 0)) for v in e.vertices)
        return "%s flags %d elev %s n %d : %s" % (head, d.get("flags", 0), num(d.elevation[2]), len(e.vertices), vs)
    if t == "INSERT":
        return "%s %s at %s s %s rot %s" % (head, d.name, nums(d.insert),
                                            nums((d.get("xscale", 1), d.get("yscale", 1), d.get("zscale", 1))),
                                            num(d.get("rotation", 0)))
    if t == "DIMENSION":
        return "%s %s type %d style %s def %s mid %s p13 %s p14 %s p15 %s rot %s '%s'" % (
            head, d.get("geometry", ""), d.get("dimtype", 0) & 7, d.get("dimstyle", ""), nums(d.defpoint),
            nums(d.get("text_midpoint", (0, 0, 0))), nums(d.get("defpoint2", (0, 0, 0))),
            nums(d.get("defpoint3", (0, 0, 0))), nums(d.get("defpoint4", (0, 0, 0))),
            num(d.get("angle", 0)), d.get("text", ""))
    return head


def is_layout(name):
    n = name.upper()
    return n.startswith("*MODEL_SPACE") or n.startswith("*PAPER_SPACE") or n in ("$MODEL_SPACE", "$PAPER_SPACE")


def version_and_audit(doc):
    """The version line, then the number of ezdxf's audit errors and a line
    for each."""
    out = ["version " + doc.dxfversion]
    auditor = doc.audit()
    out.append("audit errors %d" % len(auditor.errors))
    for err in auditor.errors:
        out.append("audit error %s" % (err.message,))
    return out


def facts(path):
    out = ["== " + path]
    doc = ezdxf.readfile(path)
    out.extend(version_and_audit(doc))
    for name in HEADER:
        if name in doc.header:
            v = doc.header[name]
            out.append("header %s %s" % (name, nums(v) if isinstance(v, (tuple, list)) or hasattr(v, "x")
                                          else num(v)))
    for vp in doc.viewports:
        out.append("vport %s centre %s target %s height %s aspect %s" % (
            vp.dxf.name, nums(vp.dxf.center), nums(vp.dxf.get("target", (0, 0, 0))), num(vp.dxf.height),
            num(vp.dxf.aspect_ratio)))
    for layer in doc.layers:
        out.append("layer %s colour %d flags %d ltype %s" % (layer.dxf.name, layer.dxf.color, layer.dxf.flags,
                                                               layer.dxf.linetype))
    for lt in doc.linetypes:
        dashes = [num(t.value) for t in lt.pattern_tags.tags if t.code == 49] if lt.pattern_tags else []
        out.append("ltype %s dashes %s" % (lt.dxf.name, " ".join(dashes)))
    for ds in doc.dimstyles:
        out.append("dimstyle %s asz %s gap %s txt %s clr %d %d %d" % (
            ds.dxf.name, num(ds.dxf.get("dimasz", 0)), num(ds.dxf.get("dimgap", 0)), num(ds.dxf.get("dimtxt", 0)),
            ds.dxf.get("dimclrd", 0), ds.dxf.get("dimclre", 0), ds.dxf.get("dimclrt", 0)))
    for blk in doc.blocks:
        if is_layout(blk.name):
            continue
        out.append("block %s flags %d" % (blk.name, blk.block.dxf.flags))
        for e in blk:
            out.append("  " + entity(e))
    for e in doc.modelspace():
        out.append("model " + entity(e))
    return out


if __name__ == "__main__":
    for p in sys.argv[1:]:
        print("\n".join(facts(p)))
