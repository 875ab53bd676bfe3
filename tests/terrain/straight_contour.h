// Straight contour lines for the terrain tests.
#pragma once

#include <cstdint>
#include <vector>

#include "records/contour_line.h"

// Gives an initialised contour record the straight pieces through the points
// at the level (closed when the last point repeats the first) and its box.
inline void setStraightPieces(ContourLine& line, const std::vector<Point2D>& points, double level) {
    setContourSmoothFlag(&line, 0);
    setContourLevel(&line, level);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        ContourPiece piece;
        resetContourPiece(&piece);
        piece.start = points[i];
        piece.end = points[i + 1];
        piece.startTangent = Point2D{points[i + 1].x - points[i].x, points[i + 1].y - points[i].y};
        piece.endTangent = piece.startTangent;
        setContourPiece(&line, static_cast<int>(i), piece);
        freeContourPieceVertices(&piece);
    }
    line.pieceCount = static_cast<std::int32_t>(points.size() - 1);
    contourBoundingBox(&line);
}

// A contour record with straight pieces through the points, freed by its
// destructor.
struct StraightContour {
    ContourLine line;
    StraightContour(const std::vector<Point2D>& points, double level) {
        initContourLine(&line);
        setStraightPieces(line, points, level);
    }
    ~StraightContour() { freeContourLine(&line); }
    StraightContour(const StraightContour&) = delete;
    StraightContour& operator=(const StraightContour&) = delete;
};
