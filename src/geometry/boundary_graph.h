// The planar graph from which a fill's outline is traced around a clicked
// point: straight segments merged into nodes and edges so that edges meet only
// at nodes (crossings, T-junctions and overlaps all become shared nodes).
//
// The graph lives in two working vertex lists that the caller prepares empty
// with initVertexList: the node list of kind 19 (MarkedPoint: x, y, marker 1
// when added) and the edge list of kind 18 (IndexTriple: first node, second
// node, marker 1 when added).  Both read as the FillGraph of the outline
// walk.  Node and edge indices are 16-bit: a graph never grows past
// kMaxBoundaryGraphSize nodes or edges; the part of a segment that would
// need more is dropped and the insertion reports the graph full.
#pragma once

#include <memory>

#include "records/item_records.h"
#include "platform/value_records.h"

inline constexpr int kMaxBoundaryGraphSize = 32767;

// How an insertion finds the edges that a new segment may meet.
enum class EdgeSearch {
    grid,       // the edges near the segment, found through a grid of cells
    plainScan,  // every edge
};

// Inserts many segments into the graph held by the two lists.  While it
// works the graph lives in working arrays, with its edges entered into a
// grid so that a segment is tested only against the edges near it, in edge
// order: the graph comes out node for node and edge for edge as the plain
// scan over every edge builds it.  The lists get the graph back when the
// builder ends.
class BoundaryGraphBuilder {
public:
    BoundaryGraphBuilder(VertexListItem& nodes, VertexListItem& edges, EdgeSearch search = EdgeSearch::grid);
    ~BoundaryGraphBuilder();
    BoundaryGraphBuilder(const BoundaryGraphBuilder&) = delete;
    BoundaryGraphBuilder& operator=(const BoundaryGraphBuilder&) = delete;

    // addBoundarySegment on the graph being built.
    bool add(Point2D a, Point2D b);
    // Drops every node and edge.
    void clear();
    int nodeCount() const;
    int edgeCount() const;

private:
    struct Graph;
    std::unique_ptr<Graph> graph_;
};

// Inserts the segment a-b.  Segments shorter than 1e-8 and segments that
// exist already add nothing.  False only when the graph is full (what was
// left of the segment is dropped).  Each call reads and writes the whole
// lists: many segments go in through one BoundaryGraphBuilder.
bool addBoundarySegment(VertexListItem& nodes, VertexListItem& edges, Point2D a, Point2D b);

// p lies on the segment a-b: within 1e-8 of the line, measured along the
// axis that varies less, and within both coordinate ranges widened by 1e-8.
bool isPointOnSegment(Point2D a, Point2D b, Point2D p);

// The crossing of a-b and c-d within both segments (ranges widened by 1e-8);
// none for two vertical, two horizontal or two parallel segments.  A crossing
// closer than 1e-8 to a, b, c or d (tested in this order) is that end point.
bool intersectSegments(Point2D a, Point2D b, Point2D c, Point2D d, Point2D& out);

// Adds the boundary segments of a section drawing: each of its lines that
// picking accepts, and five chords of every node of its spline members.
// Nothing for a drawing that is deleted or not visible.  False when the
// graph ran out of indices: both lists are then emptied, so no outline can be
// traced in a partial graph.
bool addSectionSegments(VertexListItem& nodes, VertexListItem& edges, const SectionDrawingItem& section);

// addSectionSegments for the document's section drawing of that index;
// nothing (true) for an index outside the table.
bool fillSectionArea(VertexListItem& nodes, VertexListItem& edges, int sectionIndex);

// Index of the first live section drawing, in table order, whose profile area
// (between its outermost vertical lines, above the base height and not above
// its profile) holds the point; -1 when none does.
int findSectionUnderPoint(double x, double y);
