#include "contours/contour_line_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/contour_line_ops.h"
#include "database/item_defaults.h"
#include "records/vertex_lists.h"

ContourLineBuilder::ContourLineBuilder() {
    resetContourPiece(&piece_);
    ContourVertex end;
    end.flags = 0xFF;
    end.kind = -1;
    const std::int32_t endWords[3] = {-1, 0, 0};
    std::memcpy(end.bytes20, endWords, sizeof endWords);
    end.t = 1.0;
    setContourPieceVertex(&piece_, 1, end);
    end.t = 0.0;
    setContourPieceVertex(&piece_, 0, end);
}

ContourLineBuilder::~ContourLineBuilder() { freeContourPieceVertices(&piece_); }

namespace {

// Fills `out` from `count` curve nodes, node j being nodeAt(j) (a node or a
// reference to one); each piece is `model` with the geometry of its node.
template <class NodeAt>
bool buildLine(const ContourPiece& model, int count, NodeAt nodeAt, double z, double minExtent,
               ContourLine& out) {
    if (count < 1) return false;
    // The box of the nodes' end points, x and y side by side: each lane
    // takes the point's coordinate where it is below the low edge (above the
    // high one), as std::min and std::max would.
    using Lanes = double __attribute__((vector_size(16)));
    Lanes low{1e101, 1e101}, high{-1e101, -1e101};
    auto widen = [&low, &high](const Point3D& p) {
        const Lanes q{p.x, p.y};
        low = q < low ? q : low;
        high = q > high ? q : high;
    };
    for (int j = 0; j < count; ++j) {
        const CurveNode& node = nodeAt(j);
        widen(node.start);
        widen(node.end);
    }
    if (std::hypot(high[0] - low[0], high[1] - low[1]) < minExtent) return false;

    initItemFromDefaults(Kind::ContourLine, &out.header, false);
    setContourLevel(&out, z);
    setContourSmoothFlag(&out, 1);
    // The storage is made room for once, for just the line's pieces.  A
    // line whose pieces could not all be stored is not built: its box would
    // be that of whatever pieces it held before.
    const bool stored = setContourPieces(&out, count, model, [&nodeAt](int j, ContourPiece& p) {
        const CurveNode& node = nodeAt(j);
        p.start = Point2D{node.start.x, node.start.y};
        p.startTangent = Point2D{node.startTangent.x, node.startTangent.y};
        p.end = Point2D{node.end.x, node.end.y};
        p.endTangent = Point2D{node.endTangent.x, node.endTangent.y};
    });
    return stored && contourBoundingBox(&out);
}

}  // namespace

bool ContourLineBuilder::build(const VertexListItem& nodes, double z, double minExtent, ContourLine& out) {
    auto nodeAt = [&nodes](int j) {
        CurveNode node;
        getCurveVertex(&nodes, &node, j);
        return node;
    };
    return buildLine(piece_, nodes.vertexCount, nodeAt, z, minExtent, out);
}

bool ContourLineBuilder::build(const CurveNode* nodes, int count, double z, double minExtent,
                               ContourLine& out) {
    return buildLine(
        piece_, count, [nodes](int j) -> const CurveNode& { return nodes[j]; }, z, minExtent, out);
}
