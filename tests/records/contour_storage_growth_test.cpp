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

// Room made at once for a known count: storage that must grow holds exactly
// the count (rounded up to the growth step), storage that is large enough
// stays where it is, and locked storage is left alone.
TEST(ContourPieces, RoomForAKnownCountIsMadeOnceAndExactly) {
    struct Case {
        const char* name;
        int before;  // pieces stored first
        int step;    // growth step of the piece list
        int count;
        bool locked;
        bool ok;
        int limit;  // storage after
        bool moved;
    };
    const Case cases[] = {
        {"grows to the count", 8, 0, 10, false, true, 10, true},
        {"grows from nothing", 0, 0, 5, false, true, 5, true},
        {"large enough", 12, 0, 5, false, true, 12, false},
        {"just large enough", 7, 0, 7, false, true, 7, false},
        {"rounded to the step", 3, 4, 10, false, true, 12, true},
        {"negative count", 3, 0, -1, false, false, 3, false},
        {"locked", 3, 0, 10, true, false, 3, false},
    };
    for (const Case& c : cases) {
        ContourLine line;
        initContourLine(&line);
        line.pieces.setDelta(c.step);
        ContourPiece piece;
        for (int i = c.before - 1; i >= 0; --i) {
            piece.start = {static_cast<double>(i), 1.0};
            ASSERT_TRUE(setContourPiece(&line, i, piece)) << c.name;
        }
        if (c.before > 0) {
            ASSERT_TRUE(line.pieces.resize(c.before)) << c.name;
        }
        const void* data = line.pieces._data.data;
        const int limit = line.pieces._limit;
        if (c.locked) line.pieces.lock();
        EXPECT_EQ(reserveContourPieces(&line, c.count), c.ok) << c.name;
        if (c.locked) line.pieces.unlock();
        EXPECT_EQ(line.pieces._limit, c.limit) << c.name;
        EXPECT_EQ(line.pieces._data.data != data || line.pieces._limit != limit, c.moved) << c.name;
        EXPECT_EQ(line.pieceCount, c.before) << c.name;
        // The pieces stored before are kept, and filling up to the count
        // grows nothing more.
        for (int i = 0; i < c.before; ++i) EXPECT_EQ(line.pieces.elementAt(i)->start.x, i) << c.name;
        if (c.ok && !c.locked) {
            for (int i = c.count - 1; i >= 0; --i) ASSERT_TRUE(setContourPiece(&line, i, piece)) << c.name;
            EXPECT_EQ(line.pieces._limit, c.limit) << c.name;
        }
        freeContourLine(&line);
    }
}

}  // namespace
