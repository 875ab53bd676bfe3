#!/usr/bin/python3
"""States what ezdxf reads in a 3D drawing of the site model the program
exported, one fact a line, for the export tests:

  ezdxf_site_model_facts.py PATH

  version V                       the drawing's version
  audit errors N                  errors of ezdxf's audit (then one line each)
  insert NAME                     each INSERT of the model space, in order
  block NAME meshes M faces F lines L
  mesh NAME nv NV nf NF counts C indices I hidden H triangles T
                                  one line per polyface mesh: its vertices and
                                  face records, C 1 when the counts of the
                                  POLYLINE (71, 72) are those of its records,
                                  I 1 when every face record numbers vertices
                                  of its mesh (the fourth 0 or one of them),
                                  H face records with a negative number, T
                                  face records with 0 as the fourth
  area NAME A                     the signed plan area of the block's mesh
                                  faces, their corners in record order
  corner-repeats NAME R           corners of a mesh stated twice (1e-8)
  3dface NAME FLAGS x y z x y z x y z x y z
                                  each 3DFACE of a block
  unmatched-edges N               mesh edges of all blocks, joined by their
                                  end coordinates, that no face runs the other
                                  way (0 for a closed model)
  unmatched-edge A -> B (BLOCKS)  the first 20 of them, with their blocks
"""
import os
import sys

import ezdxf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ezdxf_export_facts import is_layout, num, version_and_audit  # noqa: E402


def mesh_records(polyline):
    vertices, faces = [], []
    for v in polyline.vertices:
        flags = v.dxf.get("flags", 0)
        if flags & 128 and flags & 64:
            vertices.append(tuple(v.dxf.location))
        elif flags & 128:
            faces.append([v.dxf.get("vtx%d" % k, 0) for k in range(4)])
    return vertices, faces


def key(p):
    return tuple(round(c * 1e6) for c in p)


def facts(path):
    doc = ezdxf.readfile(path)
    out = version_and_audit(doc)
    for e in doc.modelspace():
        if e.dxftype() == "INSERT":
            out.append("insert " + e.dxf.name)
    edges = {}
    blocks_of = {}
    for blk in doc.blocks:
        if is_layout(blk.name):
            continue
        meshes = faces3d = lines = 0
        area = 0.0
        for e in blk:
            t = e.dxftype()
            if t == "LINE":
                lines += 1
            elif t == "3DFACE":
                faces3d += 1
                corners = " ".join(num(c) for k in range(4) for c in e.dxf.get("vtx%d" % k))
                out.append("3dface %s %d %s" % (blk.name, e.dxf.get("invisible", 0), corners))
            elif t == "POLYLINE" and e.dxf.get("flags", 0) & 64:
                meshes += 1
                vertices, records = mesh_records(e)
                nv, nf = len(vertices), len(records)
                counts = int(e.dxf.get("m_count", -1) == nv and e.dxf.get("n_count", -1) == nf)
                indices = hidden = triangles = 0
                ok = True
                for r in records:
                    ok = ok and all(1 <= abs(v) <= nv for v in r[:3]) and (r[3] == 0 or abs(r[3]) <= nv)
                    hidden += any(v < 0 for v in r)
                    triangles += r[3] == 0
                    if not all(1 <= abs(v) <= nv for v in r[:3]):
                        continue
                    ring = [vertices[abs(v) - 1] for v in r if v != 0]
                    for k in range(len(ring)):
                        a, b = ring[k], ring[(k + 1) % len(ring)]
                        area += 0.5 * (a[0] * b[1] - b[0] * a[1])
                        edge = (key(a), key(b))
                        edges[edge] = edges.get(edge, 0) + 1
                        blocks_of.setdefault(edge, []).append(blk.name)
                indices = int(ok)
                out.append("mesh %s nv %d nf %d counts %d indices %d hidden %d triangles %d" % (
                    blk.name, nv, nf, counts, indices, hidden, triangles))
                repeats = 0
                seen = set()
                for p in vertices:
                    kp = tuple(round(c * 1e8) for c in p)
                    repeats += kp in seen
                    seen.add(kp)
                out.append("corner-repeats %s %d" % (blk.name, repeats))
        out.append("block %s meshes %d faces %d lines %d" % (blk.name, meshes, faces3d, lines))
        if meshes:
            out.append("area %s %.17g" % (blk.name, area))
    unmatched = 0
    shown = []
    for (a, b), n in edges.items():
        if a != b:
            missing = n - edges.get((b, a), 0)
            unmatched += abs(missing)
            if missing > 0 and len(shown) < 20:
                shown.append("unmatched-edge %s -> %s (%s)" % (
                    " ".join("%.6f" % (c * 1e-6) for c in a), " ".join("%.6f" % (c * 1e-6) for c in b),
                    ",".join(blocks_of.get((a, b), []))))
    out.append("unmatched-edges %d" % (unmatched // 2 if unmatched else 0))
    out.extend(shown)
    return out


if __name__ == "__main__":
    print("\n".join(facts(sys.argv[1])))
