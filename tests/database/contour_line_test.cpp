/*
 * Exercises the contour record from the inside out: the vertex list of a piece, the point of a
 * piece at a parameter, then the pieces and bounding box of a whole line. Vertices are written
 * into a piece by index, and pieces are stored into a line as deep copies, so later changes to the
 * source do not show. The box of a line depends on its smooth flag: straight pieces count by their
 * end points, smooth ones by sampled points. Several tests also fix what a refused call leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "records/contour_line.h"
#include "geometry/item_extents.h"

namespace {

ContourVertex vertexAt(double t, std::int32_t kind = 6) {
    ContourVertex v;
    v.t = t;
    v.kind = kind;
    return v;
}

TEST(ContourPieceVertices, InsertAtFrontMovesTheOthersUp) {
    ContourPiece piece;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(setContourPieceVertex(&piece, i, vertexAt(0.1 * (i + 1))));
    // Kind 22 differs from the helper's default of 6, so the inserted vertex can be told from the
    // ones it pushed up.
    ASSERT_TRUE(insertContourPieceVertex(&piece, vertexAt(0.05, 22), 0));
    std::int32_t n = 0;
    contourPieceVertexCount(&piece, n);
    EXPECT_EQ(n, 4);
    // The last value is 0.1 * 3 as a double gives it, not 0.3.
    const double expected[4] = {0.05, 0.1, 0.2, 0.30000000000000004};
    for (int i = 0; i < 4; ++i) {
        ContourVertex v;
        ASSERT_TRUE(getContourPieceVertex(&piece, i, v));
        EXPECT_DOUBLE_EQ(v.t, expected[i]);
    }
    ContourVertex first;
    getContourPieceVertex(&piece, 0, first);
    EXPECT_EQ(first.kind, 22);
    // Inserting at or past the end appends.
    ASSERT_TRUE(insertContourPieceVertex(&piece, vertexAt(0.9), 10));
    contourPieceVertexCount(&piece, n);
    EXPECT_EQ(n, 11);
    EXPECT_FALSE(insertContourPieceVertex(&piece, vertexAt(0.9), -1));
}

TEST(ContourPieceVertices, RemoveOutsideTheListIsRefused) {
    ContourPiece piece;
    // Each t equals its index, so after the first is removed the values 1 and 2 show that the rest
    // moved down in order.
    for (int i = 0; i < 3; ++i) setContourPieceVertex(&piece, i, vertexAt(i));
    EXPECT_FALSE(removeContourPieceVertex(&piece, 3));
    EXPECT_FALSE(removeContourPieceVertex(&piece, -1));
    EXPECT_EQ(piece.vertexCount, 3);
    ASSERT_TRUE(removeContourPieceVertex(&piece, 0));
    EXPECT_EQ(piece.vertexCount, 2);
    ContourVertex v;
    getContourPieceVertex(&piece, 0, v);
    EXPECT_EQ(v.t, 1.0);
    getContourPieceVertex(&piece, 1, v);
    EXPECT_EQ(v.t, 2.0);
}

// Bit 1 is derived: it is on exactly while 2, 4, 8 and 16 are all on. Each of the four takes a
// turn as the last one set, so the order of setting cannot matter.
TEST(ContourPieceVertices, BitOneFollowsTheFourFlagBits) {
    for (int last : {2, 4, 8, 16}) {
        ContourPiece piece;
        ContourVertex v = vertexAt(0.5);
        v.flags = 0x40;  // carried bit
        setContourPieceVertex(&piece, 0, v);
        for (int bit : {2, 4, 8, 16}) {
            if (bit == last) continue;
            setContourVertexFlag(&piece, 0, 1, bit);
            getContourPieceVertex(&piece, 0, v);
            EXPECT_EQ(v.flags & 1, 0) << "bit 1 set before all four";
        }
        setContourVertexFlag(&piece, 0, 1, last);
        getContourPieceVertex(&piece, 0, v);
        // 0x40 with 30 and 1 makes 95. Clearing the last bit must take bit 1 with it and keep the
        // rest: for 16 that leaves 78.
        EXPECT_EQ(v.flags, 0x40 | 30 | 1) << "last bit " << last;
        setContourVertexFlag(&piece, 0, 0, last);
        getContourPieceVertex(&piece, 0, v);
        EXPECT_EQ(v.flags, (0x40 | 30) & ~last);
    }
}

TEST(ContourPieceVertices, FlagWritesOutsideTheListAndOtherBitsRecomputeOnly) {
    ContourPiece piece;
    ContourVertex v = vertexAt(0.5);
    v.flags = 1;  // inconsistent: bit 1 without the four bits
    setContourPieceVertex(&piece, 0, v);
    setContourVertexFlag(&piece, 0, 1, 32);
    getContourPieceVertex(&piece, 0, v);
    EXPECT_EQ(v.flags, 0);  // 32 is not set by this call, bit 1 recomputed
    // Unlike a vertex write, a flag write outside the list is ignored and does not extend it.
    setContourVertexFlag(&piece, 5, 1, 2);
    setContourVertexFlag(&piece, -1, 1, 2);
    EXPECT_EQ(piece.vertexCount, 1);
}

TEST(ContourPieceVertices, StorageGrowsToAMultipleOfTheStep) {
    ContourPiece piece;
    piece.vertices.setDelta(10);
    // Index 10 needs 11 slots, rounded up to the next multiple of the step, 20. Index 19 needs
    // exactly 20, so nothing grows.
    ASSERT_TRUE(setContourPieceVertex(&piece, 10, vertexAt(1.0)));
    EXPECT_EQ(piece.vertexCount, 11);
    EXPECT_EQ(piece.vertices._limit, 20);
    ASSERT_TRUE(setContourPieceVertex(&piece, 19, vertexAt(1.0)));
    EXPECT_EQ(piece.vertices._limit, 20);  // a multiple stays
    EXPECT_FALSE(setContourPieceVertex(&piece, 1000000, vertexAt(1.0)));
    // Clearing keeps one slot and the step for further use; freeing, further down, gives up the
    // storage altogether.
    clearContourPieceVertices(&piece);
    EXPECT_EQ(piece.vertexCount, 0);
    EXPECT_EQ(piece.vertices._limit, 1);
    EXPECT_EQ(piece.vertices.delta(), 10);
    freeContourPieceVertices(&piece);
    EXPECT_EQ(piece.vertices._limit, 0);
    EXPECT_EQ(piece.vertices._data.data, nullptr);
}

TEST(ContourPieceVertices, LockedStorageDoesNotMove) {
    ContourPiece piece;
    setContourPieceVertex(&piece, 0, vertexAt(0.0));
    piece.vertices.lock();
    // Index 4 needs more storage, and growing may move the block, so it is refused under a lock
    // and the count stays as it was. The same call succeeds after the unlock.
    EXPECT_FALSE(setContourPieceVertex(&piece, 4, vertexAt(0.0)));
    EXPECT_EQ(piece.vertexCount, 1);
    piece.vertices.unlock();
    EXPECT_TRUE(setContourPieceVertex(&piece, 4, vertexAt(0.0)));
}

TEST(ContourPieces, PointAtAParameter) {
    ContourPiece piece;
    piece.start = Point2D{0, 0};
    piece.end = Point2D{2, 4};
    // The -7 values are there to show that a parameter outside 0 to 1 leaves the output untouched.
    Point2D out{-7, -7};
    contourPiecePointAt(0, piece, 1.5, out);
    EXPECT_EQ(out.x, -7.0);
    contourPiecePointAt(0, piece, -0.1, out);
    EXPECT_EQ(out.y, -7.0);
    contourPiecePointAt(0, piece, 0.5, out);
    EXPECT_EQ(out.x, 1.0);
    EXPECT_EQ(out.y, 2.0);
    // A smooth span with both derivatives equal to the chord is the straight line.
    piece.startTangent = Point2D{2, 4};
    piece.endTangent = Point2D{2, 4};
    // With both tangents equal to the chord, the cubic terms cancel and the point is start + t *
    // chord: a quarter of (2, 4) is (0.5, 1).
    contourPiecePointAt(1, piece, 0.25, out);
    EXPECT_NEAR(out.x, 0.5, 1e-12);
    EXPECT_NEAR(out.y, 1.0, 1e-12);
    // A curved span meets its end points.
    piece.startTangent = Point2D{0, 6};
    piece.endTangent = Point2D{6, 0};
    contourPiecePointAt(1, piece, 0.0, out);
    EXPECT_EQ(out.x, 0.0);
    contourPiecePointAt(1, piece, 1.0, out);
    EXPECT_NEAR(out.x, 2.0, 1e-12);
    EXPECT_NEAR(out.y, 4.0, 1e-12);
}

TEST(ContourLines, PiecesAreCopiedWithTheirVertices) {
    ContourLine line;
    initContourLine(&line);
    EXPECT_EQ(line.pieceCount, 0);
    EXPECT_EQ(line.pieces._limit, 1);
    {
        ContourPiece source;
        source.start = Point2D{1, 1};
        source.end = Point2D{3, 2};
        source.word1 = -1;
        for (int i = 0; i < 3; ++i) setContourPieceVertex(&source, i, vertexAt(0.25 * (i + 1)));
        // Storing at index 2 of an empty line makes the count 3; slots 0 and 1 exist without
        // having been written here.
        ASSERT_TRUE(setContourPiece(&line, 2, source));
        setContourPieceVertex(&source, 0, vertexAt(0.99));  // must not reach the copy
    }
    std::int32_t n = 0;
    contourPieceCount(&line, n);
    EXPECT_EQ(n, 3);
    ContourPiece out;
    // The output already holds seven vertices. Reading a piece must replace them, so exactly three
    // remain, and none after the read past the end.
    setContourPieceVertex(&out, 6, vertexAt(0.0));
    getContourPiece(&line, 2, out);
    EXPECT_EQ(out.start.x, 1.0);
    EXPECT_EQ(out.word1, -1);
    EXPECT_EQ(out.vertexCount, 3);
    ContourVertex v;
    getContourPieceVertex(&out, 0, v);
    EXPECT_EQ(v.t, 0.25);
    // Past the end: zero geometry, no vertices.
    getContourPiece(&line, 3, out);
    EXPECT_EQ(out.vertexCount, 0);
    EXPECT_EQ(out.start.x, 0.0);
    EXPECT_EQ(out.end.y, 0.0);
    clearContourPieces(&line);
    EXPECT_EQ(line.pieceCount, 0);
    EXPECT_EQ(line.pieces._limit, 0);
    freeContourLine(&line);
}

TEST(ContourLines, BoundingBoxOfStraightAndSmoothPieces) {
    ContourLine line;
    initContourLine(&line);
    ContourPiece a;
    a.start = Point2D{0, 0};
    a.end = Point2D{4, 1};
    ContourPiece b;
    b.start = Point2D{4, 1};
    b.end = Point2D{2, 5};
    setContourPiece(&line, 0, a);
    setContourPiece(&line, 1, b);
    // The box is ordered lowest x, lowest y, highest x, highest y. The shared point (4, 1) gives
    // the highest x, the end of the second piece the highest y.
    EXPECT_TRUE(contourBoundingBox(&line));
    EXPECT_EQ(line.box[0], 0.0);
    EXPECT_EQ(line.box[1], 0.0);
    EXPECT_EQ(line.box[2], 4.0);
    EXPECT_EQ(line.box[3], 5.0);
    // A smooth span bulging beyond its end points widens the box.
    ContourPiece bulge;
    bulge.start = Point2D{0, 0};
    bulge.end = Point2D{4, 0};
    bulge.startTangent = Point2D{0, 8};
    bulge.endTangent = Point2D{0, -8};
    ContourLine smooth;
    initContourLine(&smooth);
    setContourSmoothFlag(&smooth, 1);
    setContourPiece(&smooth, 0, bulge);
    // The end points alone would give a flat box at y = 0. The peak at t = 0.5 is one of the
    // sampled parameters, so the height is met without a sampling gap.
    EXPECT_TRUE(contourBoundingBox(&smooth));
    EXPECT_EQ(smooth.box[1], 0.0);
    EXPECT_NEAR(smooth.box[3], 2.0, 1e-12);  // y(t) = 8t - 8t^2 peaks at t = 0.5
}

// The box of a smooth line is the box of its start points and of the points
// at t = 0.05, 0.10, ... 1.0 of every span, to the bit, as the point of a
// piece at t is worked out one at a time.
TEST(ContourLines, SmoothBoxIsTheBoxOfTheSampledPoints) {
    ContourLine line;
    initContourLine(&line);
    setContourSmoothFlag(&line, 1);
    std::uint32_t seed = 7;
    auto next = [&seed] {
        // A small generator of its own repeats the same sequence on each run. The upper 24 bits
        // divided by 2^24 lie in 0 to 1, which is then stretched to -10 to 10.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0 * 20.0 - 10.0;
    };
    for (int i = 0; i < 9; ++i) {
        ContourPiece p;
        // Braced initialisers are evaluated left to right, so x takes its number before y and the
        // sequence stays fixed.
        p.start = Point2D{next(), next()};
        p.startTangent = Point2D{next() * 3.0, next() * 3.0};
        p.end = Point2D{next(), next()};
        p.endTangent = Point2D{next() * 3.0, next() * 3.0};
        ASSERT_TRUE(setContourPiece(&line, i, p));
    }
    // Starts inside out, so the first point replaces all four values.
    double box[4] = {1e101, 1e101, -1e101, -1e101};
    for (int i = 0; i < line.pieceCount; ++i) {
        const ContourPiece& p = *line.pieces.elementAt(i);
        std::vector<Point2D> points{p.start};
        for (int k = 1; k <= 20; ++k) {
            Point2D q;
            // The parameter is k * 0.05 and not a running sum, whose rounding would drift and
            // spoil the exact comparison below.
            contourPiecePointAt(1, p, k * 0.05, q);
            points.push_back(q);
        }
        for (const Point2D& q : points) {
            box[0] = std::min(box[0], q.x);
            box[1] = std::min(box[1], q.y);
            box[2] = std::max(box[2], q.x);
            box[3] = std::max(box[3], q.y);
        }
    }
    EXPECT_TRUE(contourBoundingBox(&line));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(line.box[k], box[k]) << k;
}

TEST(ContourLines, DegenerateBoxIsReported) {
    ContourLine line;
    initContourLine(&line);
    ContourPiece dot;
    dot.start = Point2D{3, 3};
    dot.end = Point2D{3, 3};
    setContourPiece(&line, 0, dot);
    setContourPiece(&line, 1, dot);
    // False means the box has no extent, yet the box is still written: all corners lie on (3, 3).
    EXPECT_FALSE(contourBoundingBox(&line));
    EXPECT_EQ(line.box[0], 3.0);
    EXPECT_EQ(line.box[2], 3.0);
}

// A new record is a contour with nothing to bound; the box it is given is
// the box the item extents use, and the level is what was set.
TEST(ContourLines, NewRecordHasNothingToBoundUntilItsBoxIsSet) {
    ContourLine line;
    EXPECT_EQ(line.header.kind, Kind::ContourLine);
    EXPECT_FALSE(contourBoundingBox(&line));
    Point3D lo{}, hi{};
    setContourLevel(&line, 12.5);
    setContourBox(&line, 1, 2, 3, 4);
    EXPECT_EQ(line.level, 12.5);
    // Only the header is passed, so the extents code has to get from it to the contour's own box.
    GetItemBox(&line.header, lo, hi);
    EXPECT_EQ(lo.x, 1.0);
    EXPECT_EQ(lo.y, 2.0);
    EXPECT_EQ(hi.x, 3.0);
    EXPECT_EQ(hi.y, 4.0);
}

}  // namespace
