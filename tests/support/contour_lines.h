// Contour lines for tests, built from points as the contour finder would
// hand them over.
#pragma once

#include <vector>

#include "records/contour_line.h"

// A contour line of straight or smooth pieces through the points; smooth
// pieces get Catmull-Rom tangents.  Each piece has end vertices at 0 and 1.
inline void makeContour(ContourLine& line, const std::vector<Point2D>& pts, bool smooth, double level) {
    initContourLine(&line);
    line.header.state = 1;
    setContourSmoothFlag(&line, smooth ? 1 : 0);
    setContourLevel(&line, level);
    const int n = static_cast<int>(pts.size());
    const bool closed = n > 2 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
    auto tangentAt = [&](int i) {
        int prev = i - 1, next = i + 1;
        if (prev < 0) prev = closed ? n - 2 : 0;
        if (next > n - 1) next = closed ? 1 : n - 1;
        const double f = (prev == i || next == i) ? 1.0 : 0.5;
        return Point2D{(pts[next].x - pts[prev].x) * f, (pts[next].y - pts[prev].y) * f};
    };
    for (int i = 0; i + 1 < n; ++i) {
        ContourPiece piece;
        resetContourPiece(&piece);
        piece.start = pts[i];
        piece.end = pts[i + 1];
        piece.startTangent = tangentAt(i);
        piece.endTangent = tangentAt(i + 1);
        ContourVertex v;
        v.flags = 0xFF;
        v.kind = -1;
        v.t = 0.0;
        setContourPieceVertex(&piece, 0, v);
        v.t = 1.0;
        setContourPieceVertex(&piece, 1, v);
        setContourPiece(&line, i, piece);
        freeContourPieceVertices(&piece);
    }
    contourBoundingBox(&line);
}
