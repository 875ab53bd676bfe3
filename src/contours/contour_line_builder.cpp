#include "contours/contour_line_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/contour_line_ops.h"
#include "database/item_defaults.h"
#include "database/vertex_lists.h"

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

bool ContourLineBuilder::build(const VertexListItem& nodes, double z, double minExtent, ContourLine& out) {
    const int count = nodes.vertexCount;
    if (count < 1) return false;
    double box[4] = {1e101, 1e101, -1e101, -1e101};
    for (int j = 0; j < count; ++j) {
        CurveNode node;
        getCurveVertex(&nodes, &node, j);
        for (const Point3D& p : {node.start, node.end}) {
            box[0] = std::min(box[0], p.x);
            box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x);
            box[3] = std::max(box[3], p.y);
        }
    }
    if (std::hypot(box[2] - box[0], box[3] - box[1]) < minExtent) return false;

    initItemFromDefaults(Kind::ContourLine, &out.header, false);
    setContourLevel(&out, z);
    setContourSmoothFlag(&out, 1);
    for (int j = count - 1; j >= 0; --j) {
        CurveNode node;
        getCurveVertex(&nodes, &node, j);
        piece_.start = Point2D{node.start.x, node.start.y};
        piece_.startTangent = Point2D{node.startTangent.x, node.startTangent.y};
        piece_.end = Point2D{node.end.x, node.end.y};
        piece_.endTangent = Point2D{node.endTangent.x, node.endTangent.y};
        setContourPiece(&out, j, piece_);
    }
    return contourBoundingBox(&out);
}
