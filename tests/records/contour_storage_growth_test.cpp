#include <gtest/gtest.h>

#include <cstring>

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

// Pieces stored at once are the pieces stored one by one from the last to
// the first (scalars and break vertices), counted alike; a piece whose
// vertices cannot be copied is left as it was and reported, and storage that
// cannot take the pieces stores none.
TEST(ContourPieces, PiecesStoredAtOnceAreThePiecesStoredOneByOne) {
    ContourPiece model;
    model.word1 = 7;
    model.tail = 9;
    ContourVertex v;
    v.kind = -1;
    v.t = 1.0;
    ASSERT_TRUE(setContourPieceVertex(&model, 1, v));
    auto place = [](int i, ContourPiece& p) {
        p.start = {i * 2.0, -1.0};
        p.end = {i * 2.0 + 1.0, 3.0};
    };
    for (const int count : {1, 6, 40}) {
        ContourLine one, all;
        initContourLine(&one);
        initContourLine(&all);
        for (int i = count - 1; i >= 0; --i) {
            ContourPiece p;
            copyContourPieceFields(&p, model);
            p.vertexCount = 0;
            for (int k = 0; k < model.vertexCount; ++k) {
                ContourVertex w;
                ASSERT_TRUE(getContourPieceVertex(&model, k, w));
                ASSERT_TRUE(setContourPieceVertex(&p, k, w));
            }
            place(i, p);
            ASSERT_TRUE(setContourPiece(&one, i, p));
        }
        ASSERT_TRUE(setContourPieces(&all, count, model, place));
        EXPECT_EQ(all.pieceCount, count);
        EXPECT_EQ(all.pieces._count, count);
        EXPECT_EQ(all.pieces._limit, count);
        for (int i = 0; i < count; ++i) {
            const ContourPiece& a = *all.pieces.elementAt(i);
            const ContourPiece& b = *one.pieces.elementAt(i);
            EXPECT_EQ(std::memcmp(&a.start, &b.start, 4 * sizeof(Point2D)), 0) << count << " " << i;
            EXPECT_EQ(a.word1, 7);
            EXPECT_EQ(a.tail, 9u);
            ASSERT_EQ(a.vertexCount, b.vertexCount);
            for (int k = 0; k < a.vertexCount; ++k)
                EXPECT_EQ(std::memcmp(a.vertices.elementAt(k), b.vertices.elementAt(k), sizeof(ContourVertex)),
                          0);
        }
        // Stored again with a piece's vertices locked: that piece stays.
        ContourPiece* held = all.pieces.elementAt(count / 2);
        held->vertices.lock();
        const double heldX = held->start.x;
        EXPECT_FALSE(setContourPieces(&all, count, model, [](int, ContourPiece& p) {
            p.start = {-5.0, -5.0};
        }));
        held->vertices.unlock();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(all.pieces.elementAt(i)->start.x, i == count / 2 ? heldX : -5.0) << count << " " << i;
        freeContourLine(&one);
        freeContourLine(&all);
    }
    // Locked storage that must grow, and no pieces, store nothing.
    ContourLine line;
    initContourLine(&line);
    line.pieces.lock();
    EXPECT_FALSE(setContourPieces(&line, 3, model, [](int, ContourPiece&) {}));
    line.pieces.unlock();
    EXPECT_FALSE(setContourPieces(&line, 0, model, [](int, ContourPiece&) {}));
    EXPECT_EQ(line.pieceCount, 0);
    freeContourLine(&line);
    freeContourPieceVertices(&model);
}

}  // namespace
