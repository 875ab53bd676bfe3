// The last step of every contour tracer: a chain of cubic curve nodes (the
// node list of a kind-11 record) becomes a smooth contour line item at its
// level, with both ends of each piece marked as break vertices.
#pragma once

#include "records/contour_line.h"
#include "records/item_records.h"

class ContourLineBuilder {
public:
    ContourLineBuilder();
    ~ContourLineBuilder();
    ContourLineBuilder(const ContourLineBuilder&) = delete;
    ContourLineBuilder& operator=(const ContourLineBuilder&) = delete;

    // Fills `out` (kind-28 defaults, level z, smooth) with one piece per
    // node and its box; false when there is no node or the box of the nodes'
    // end points has a diagonal below minExtent (too small a contour to
    // keep; `out` is then untouched), when the pieces cannot all be stored
    // (storage locked or full), or when the line's box has no size.
    bool build(const VertexListItem& nodes, double z, double minExtent, ContourLine& out);
    // The same from an array of `count` nodes.
    bool build(const CurveNode* nodes, int count, double z, double minExtent, ContourLine& out);

private:
    ContourPiece piece_;
};
