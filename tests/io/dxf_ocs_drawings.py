#!/usr/bin/python3
"""Drawings whose entities stand in object coordinate systems (extrusion
other than +z), and ezdxf's world coordinates of what they show.

  dxf_ocs_drawings.py make VERSION PATH   the drawing, as R12 or R2000
  dxf_ocs_drawings.py facts PATH          every entity, block references
                                          exploded, in world coordinates

A fact is one line: the layer, the kind and its numbers.
  SEG    x1 y1 z1 x2 y2 z2                      a straight piece
  ARC    cx cy cz r  sx sy sz  ex ey ez  mx my mz  centre, radius, both ends
                                                and the point halfway along
  CIRCLE cx cy cz r
  TEXT   x y degrees                            insertion point, the plan
                                                direction of the base line
  POINT  x y z                                  (layer "-": the import puts
                                                points on its own layer)
  SOLID  x y z ...                              corners in outline order
"""
import math
import sys

import ezdxf
from ezdxf.disassemble import recursive_decompose
from ezdxf.math import Vec3

DOWN = (0, 0, -1)
TILTED = (1, -2, 3)


def polyline(layout, version, points, attribs, bulges=None):
    """A 2D polyline: LWPOLYLINE from R2000 on, POLYLINE in R12."""
    bulges = bulges or [0] * len(points)
    if version == "R12":
        pl = layout.add_polyline2d(points, dxfattribs=attribs)
        for v, b in zip(pl.vertices, bulges):
            v.dxf.bulge = b
        return pl
    return layout.add_lwpolyline([(x, y, 0, 0, b) for (x, y), b in zip(points, bulges)], format="xyseb",
                                 dxfattribs=attribs)


def make(version, path):
    doc = ezdxf.new(version)
    for name in ("ISSUE", "ARC", "CIRCLE", "LW", "TEXT", "SOLID", "TILT", "TILTCIRCLE", "TILTTEXT", "TILTINS"):
        doc.layers.new(name)
    # A shape inserted turned and scaled inside a block that is inserted
    # mirrored: x scale -1 with the extrusion pointing down.
    shape = doc.blocks.new("SHAPE", base_point=(1, 1, 0))
    polyline(shape, version, [(0, 0), (10, 0), (10, 5), (0, 5)], {"layer": "ISSUE"})
    nest = doc.blocks.new("NEST")
    nest.add_blockref("SHAPE", (5, 0), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 0.5})
    mark = doc.blocks.new("MARK", base_point=(0, 1, 0))
    mark.add_line((0, 0, 0), (4, 3, 1), dxfattribs={"layer": "TILTINS"})
    mark.add_point((2, 2, 0))
    msp = doc.modelspace()
    msp.add_blockref("NEST", (400, 50), dxfattribs={"xscale": -1, "extrusion": DOWN})
    msp.add_arc((10, 20, 1.5), 3, 10, 100, dxfattribs={"layer": "ARC", "extrusion": DOWN})
    msp.add_arc((-10, 20), 2, 350, 20, dxfattribs={"layer": "ARC", "extrusion": DOWN})
    msp.add_circle((30, 5, 2), 4, dxfattribs={"layer": "CIRCLE", "extrusion": DOWN})
    polyline(msp, version, [(0, 0), (5, 0), (5, 5), (-2, 6)],
             {"layer": "LW", "extrusion": DOWN, "elevation": 4 if version != "R12" else (0, 0, 4)},
             bulges=[0, 0.5, -0.3, 0])
    msp.add_text("Mirrored", dxfattribs={"layer": "TEXT", "extrusion": DOWN, "insert": (7, 8, 0), "rotation": 30,
                                         "height": 1.5})
    msp.add_solid([(0, 0), (4, 0), (0, 3), (5, 4)], dxfattribs={"layer": "SOLID", "extrusion": DOWN})
    polyline(msp, version, [(1, 1), (6, 2), (4, 7)],
             {"layer": "TILT", "extrusion": TILTED, "elevation": 2 if version != "R12" else (0, 0, 2)})
    msp.add_circle((3, -4, 1), 2.5, dxfattribs={"layer": "TILTCIRCLE", "extrusion": TILTED})
    msp.add_text("Tilted", dxfattribs={"layer": "TILTTEXT", "extrusion": TILTED, "insert": (2, 3, 0.5),
                                       "rotation": 45, "height": 1})
    msp.add_blockref("MARK", (20, -10, 3), dxfattribs={"xscale": 2, "yscale": 2, "zscale": 2, "rotation": 20,
                                                       "extrusion": TILTED})
    doc.saveas(path)


def num(*values):
    return " ".join("%.17g" % v for v in values)


def point(p):
    return num(p.x, p.y, p.z)


def facts(path):
    doc = ezdxf.readfile(path)
    out = []
    for e in recursive_decompose(doc.modelspace()):
        pieces = e.virtual_entities() if e.dxftype() in ("POLYLINE", "LWPOLYLINE") else [e]
        out.extend(fact(piece) for piece in pieces)
    print("\n".join(out))


def fact(e):
    t = e.dxftype()
    layer = e.dxf.layer
    if t == "LINE":
        return "%s SEG %s %s" % (layer, point(Vec3(e.dxf.start)), point(Vec3(e.dxf.end)))
    if t == "ARC":
        ocs = e.ocs()
        c = Vec3(e.dxf.center)
        r = e.dxf.radius
        start, end = e.dxf.start_angle, e.dxf.end_angle
        middle = start + ((end - start) % 360.0) / 2.0

        def at(degrees):
            return ocs.to_wcs(c + Vec3.from_deg_angle(degrees, r))

        return "%s ARC %s %s %s %s %s" % (layer, point(ocs.to_wcs(c)), num(r), point(at(start)), point(at(end)),
                                          point(at(middle)))
    if t == "CIRCLE":
        return "%s CIRCLE %s %s" % (layer, point(e.ocs().to_wcs(e.dxf.center)), num(e.dxf.radius))
    if t == "TEXT":
        ocs = e.ocs()
        direction = ocs.to_wcs(Vec3.from_deg_angle(e.dxf.rotation))
        degrees = math.degrees(math.atan2(direction.y, direction.x)) % 360.0
        insert = ocs.to_wcs(e.dxf.insert)
        return "%s TEXT %s" % (layer, num(insert.x, insert.y, degrees))
    if t == "POINT":
        return "- POINT %s" % point(Vec3(e.dxf.location))
    if t == "SOLID":
        corners = list(e.wcs_vertices())
        if corners[-1].isclose(corners[-2]):
            corners.pop()
        return "%s SOLID %s" % (layer, " ".join(point(p) for p in corners))
    return "%s %s unexpected" % (layer, t)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        facts(sys.argv[2])
