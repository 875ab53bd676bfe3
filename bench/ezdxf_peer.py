#!/usr/bin/python3
"""The peer of bench/dxf_io.cpp.

  ezdxf_peer.py make PATH    an R2000 drawing of 100,000 LINE and 10,000
                             LWPOLYLINE of 20 vertices
  ezdxf_peer.py read PATH    the seconds ezdxf.readfile takes on it
  ezdxf_peer.py write PATH   the seconds ezdxf takes to build that drawing and
                             save it at PATH
"""
import sys
import time

import ezdxf


def make(path):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(100000):
        x, y = (i % 1000) * 0.5, (i // 1000) * 0.5
        msp.add_line((x, y, 10.0 + 0.001 * i), (x + 0.37, y + 0.21, 10.5), dxfattribs={"layer": "L%d" % (i % 8)})
    for i in range(10000):
        x0, y0 = (i % 100) * 7.0, (i // 100) * 7.0
        pts = [(x0 + k * 0.3, y0 + (k % 3) * 0.25, 0, 0, 0.1 if k % 5 == 0 else 0) for k in range(20)]
        msp.add_lwpolyline(pts, format="xyseb", dxfattribs={"layer": "P"})
    doc.saveas(path)


def read(path):
    start = time.perf_counter()
    ezdxf.readfile(path)
    print("%.6f" % (time.perf_counter() - start))


def write(path):
    start = time.perf_counter()
    make(path)
    print("%.6f" % (time.perf_counter() - start))


if __name__ == "__main__":
    {"make": make, "read": read, "write": write}[sys.argv[1]](sys.argv[2])
