#pragma once
// The fill by click's boundary graph of the whole drawing.
#include "geometry/boundary_graph.h"

// Adds the segments of every live, visible item of the current document
// that bounds a fill: lines; circles (36 chords of 10 degrees from angle 0)
// and arcs (10-degree chords from the start angle, an arc shorter than half
// a degree taken as a circle); polylines; arc polylines (10-degree chords
// of their arc spans); splines and freehand lines (20 chords per node);
// section drawings (their lines, one chord per spline node); the outlines of
// roads, paths, block models, plateaus and house plots.  Shows progress and
// polls for Esc before each item, vertex or node.  True when the graph is
// complete; false when the user cancelled (the graph stays as far as it
// got) or when the drawing needs more than kMaxBoundaryGraphSize nodes or
// edges (both lists are then emptied: no outline may be traced in a graph
// that lacks segments).
bool fillAreaByClick(VertexListItem& nodes, VertexListItem& edges);
