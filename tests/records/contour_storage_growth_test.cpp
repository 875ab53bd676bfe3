#include <gtest/gtest.h>

#include "records/contour_line.h"

namespace {

// A contour filled piece by piece (as a polyline of many vertices is) grows
// its storage by a share of its size, not by one piece: the storage is
// moved a few dozen times instead of once per piece. Every piece, with its
// break vertices, reads back as it was stored.
TEST(ContourPieces, AppendingGrowsTheStorageGeometrically) {
    constexpr int kPieces = 20000;
    ContourLine line;
    initContourLine(&line);
    int growths = 0;
    for (int i = 0; i < kPieces; ++i) {
        ContourPiece piece;
        resetContourPiece(&piece);
        piece.start = {static_cast<double>(i), 0.0};
        piece.end = {i + 1.0, 0.0};
        ContourVertex v;
        v.t = 0.5;
        v.kind = i;
        ASSERT_TRUE(setContourPieceVertex(&piece, 0, v));
        const int limit = line.pieces._limit;
        ASSERT_TRUE(setContourPiece(&line, i, piece));
        freeContourPieceVertices(&piece);
        if (line.pieces._limit != limit) ++growths;
    }
    EXPECT_EQ(line.pieceCount, kPieces);
    EXPECT_GE(line.pieces._limit, kPieces);
    EXPECT_LT(growths, 40);
    for (int i = 0; i < kPieces; i += 997) {
        ContourPiece out;
        getContourPiece(&line, i, out);
        EXPECT_EQ(out.start.x, i);
        EXPECT_EQ(out.end.x, i + 1.0);
        ContourVertex v;
        ASSERT_TRUE(getContourPieceVertex(&out, 0, v));
        EXPECT_EQ(v.kind, i);
        freeContourPieceVertices(&out);
    }
    freeContourLine(&line);
}

}  // namespace
