/*
 * Checks how contour records are filled, assigned, reset and freed, together with the storage of
 * their pieces and of the vertices inside each piece. Two helpers carry most of it: one fills a
 * contour with values worked out from the indexes, the other recomputes those values on a copy.
 * Some tests also compare the allocated byte count before and after, so records are freed
 * explicitly before the last comparison. The last test works on document tables instead and
 * spreads a selection from one label to its contour and the other labels.
 */
#include "database/contour_line_ops.h"

#include <gtest/gtest.h>

#include <cstring>

#include "document_tables_fixture.h"
#include "platform/memory.h"

namespace {

// Values encode their position, so a misplaced element shows up: piece i runs from (i, 0) to (i +
// 1, 1), and vertex k has kind 100 * i + k, which makes vertex 1 of piece 2 a 201.
void fillContour(ContourLine& c, int pieces, int verticesEach) {
    c.level = 12.5;
    c.smooth = 1;
    for (int i = 0; i < pieces; ++i) {
        ContourPiece p;
        p.start = Point2D{double(i), 0.0};
        p.end = Point2D{double(i) + 1.0, 1.0};
        for (int k = 0; k < verticesEach; ++k) {
            ContourVertex v;
            v.t = 0.1 * (k + 1);
            v.kind = 100 * i + k;
            setContourPieceVertex(&p, k, v);
        }
        setContourPiece(&c, i, p);
    }
    setContourBox(&c, 0.0, 0.0, double(pieces), 1.0);
}

// A failed ASSERT here returns from this helper only; the calling test carries on with its next
// line.
void expectSamePieces(const ContourLine& copy, int pieces, int verticesEach) {
    ASSERT_EQ(copy.pieceCount, pieces);
    for (int i = 0; i < pieces; ++i) {
        const ContourPiece* p = copy.pieces.elementAt(i);
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(p->start.x, double(i));
        EXPECT_DOUBLE_EQ(p->end.y, 1.0);
        ASSERT_EQ(p->vertexCount, verticesEach);
        for (int k = 0; k < verticesEach; ++k) {
            ContourVertex v;
            ASSERT_TRUE(getContourPieceVertex(p, k, v));
            EXPECT_EQ(v.kind, 100 * i + k);
        }
    }
}

}  // namespace

// A new record has no pieces and nothing to bound, and holds no
// storage until a piece is stored.
TEST(ContourLineOps, NewRecordHasNoPiecesNoExtentAndNoStorage) {
    // Taken before any record exists. The inner block makes the records' destructors run before
    // the count is compared again.
    const std::int64_t before = handleByteCount();
    {
        ContourLine c;
        std::int32_t n = -1;
        contourPieceCount(&c, n);
        EXPECT_EQ(n, 0);
        EXPECT_FALSE(contourBoundingBox(&c)) << "nothing to bound";
        EXPECT_EQ(handleByteCount(), before);
        // Assigned onto a contour with pieces, it empties it.
        ContourLine filled;
        fillContour(filled, 2, 3);
        assignContourLine(&filled, c);
        contourPieceCount(&filled, n);
        EXPECT_EQ(n, 0);
        freeContourLine(&filled);
        freeContourLine(&c);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(ContourLineOps, CopyAndAssignKeepIndependentPieces) {
    const std::int64_t before = handleByteCount();
    {
        // On the heap so that it can be freed and deleted before the copies are read; a copy
        // sharing its storage could not pass the checks that follow.
        ContourLine* source = new ContourLine;
        fillContour(*source, 3, 2);
        ContourLine copy;  // constructed, then copied into
        assignContourLine(&copy, *source);
        ContourLine assigned;  // holding pieces of its own
        fillContour(assigned, 1, 5);
        assignContourLine(&assigned, *source);

        EXPECT_NE(copy.pieces.elementAt(0), source->pieces.elementAt(0));
        freeContourLine(source);
        delete source;

        for (const ContourLine* c : {&copy, &assigned}) {
            EXPECT_DOUBLE_EQ(c->level, 12.5);
            EXPECT_EQ(c->smooth, 1);
            // The third box value is the largest x, which the fill helper sets to the number of
            // pieces.
            EXPECT_DOUBLE_EQ(c->box[2], 3.0);
            expectSamePieces(*c, 3, 2);
        }
        freeContourLine(&copy);
        freeContourLine(&assigned);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(ContourLineOps, AssignToItselfChangesNothing) {
    ContourLine c;
    fillContour(c, 2, 3);
    // The address is remembered because self-assignment must neither release nor reallocate the
    // pieces it is about to read.
    ContourPiece* storage = c.pieces.elementAt(0);
    assignContourLine(&c, c);
    EXPECT_EQ(c.pieces.elementAt(0), storage);
    expectSamePieces(c, 2, 3);
    freeContourLine(&c);
}

TEST(ContourLineOps, EqualPieceLimitKeepsTheTargetsStorage) {
    ContourLine source;
    fillContour(source, 3, 2);
    ContourLine target;
    // Same number of pieces but one vertex each instead of two: the piece storage can be reused,
    // while the vertices inside each piece still have to be replaced.
    fillContour(target, 3, 1);
    ASSERT_EQ(target.pieces._limit, source.pieces._limit);
    ContourPiece* storage = target.pieces.elementAt(0);
    assignContourLine(&target, source);
    EXPECT_EQ(target.pieces.elementAt(0), storage);
    expectSamePieces(target, 3, 2);
    freeContourLine(&source);
    freeContourLine(&target);
}

TEST(ContourLineOps, LockedTargetGetsTheScalarsOnly) {
    ContourLine source;
    fillContour(source, 3, 2);
    ContourLine target;
    fillContour(target, 1, 1);
    target.pieces.lock();
    assignContourLine(&target, source);
    target.pieces.unlock();
    EXPECT_DOUBLE_EQ(target.level, 12.5);
    EXPECT_EQ(target.pieceCount, 3);
    ContourVertex v;
    ASSERT_TRUE(getContourPieceVertex(target.pieces.elementAt(0), 0, v));
    EXPECT_EQ(v.kind, 0);
    EXPECT_DOUBLE_EQ(target.pieces.elementAt(0)->start.x, 0.0);
    EXPECT_EQ(target.pieces.elementAt(1) == nullptr || target.pieces._limit >= 1, true);
    // The assignment raised the count to 3 although the locked storage kept its single piece.
    // Count and storage are made to agree again before the record is freed.
    target.pieceCount = 1;
    freeContourLine(&source);
    freeContourLine(&target);
}

TEST(ContourLineOps, PieceHelpers) {
    ContourPiece p;
    p.start = Point2D{1.0, 2.0};
    ContourVertex v;
    v.kind = 7;
    // Writing at index 2 of an empty piece makes the list three vertices long, so there is storage
    // for the next two calls to treat differently.
    setContourPieceVertex(&p, 2, v);
    zeroContourPieceScalars(&p);
    EXPECT_EQ(p.word1, -1);
    EXPECT_EQ(p.word2, -1);
    EXPECT_EQ(p.vertexCount, 0);
    EXPECT_DOUBLE_EQ(p.start.x, 0.0);
    EXPECT_GT(p.vertices._limit, 0);  // the storage stays
    releaseContourPiecePoints(&p);
    EXPECT_EQ(p.vertices._limit, 0);
}

TEST(ContourLineOps, ResetAfterARawCopyOwnsNothing) {
    ContourLine source;
    fillContour(source, 2, 1);
    alignas(ContourLine) unsigned char raw[sizeof(ContourLine)];
    // The byte copy leaves two records pointing at the same storage. The reset must therefore
    // forget the pointers without freeing them, or the source would lose its pieces.
    std::memcpy(raw, static_cast<const void*>(&source), sizeof(ContourLine));
    auto* copy = reinterpret_cast<ContourLine*>(raw);
    resetContourLine(copy);
    EXPECT_EQ(copy->pieces._limit, 0);
    EXPECT_EQ(copy->pieceCount, 0);
    EXPECT_EQ(copy->box[0], 1e101);
    // The source still owns its pieces.
    expectSamePieces(source, 2, 1);
    // No constructor or scope manages the raw buffer, so the destructor is called by hand, after
    // the reset has left nothing to release.
    copy->~ContourLine();
    freeContourLine(&source);
}

TEST(ContourLineOps, DestroyRangeEmptiesTheRecords) {
    DDynArray<ContourLine> lines;
    ASSERT_TRUE(lines.setLimit(3));
    ContourLine c;
    fillContour(c, 2, 2);
    assignContourLine(lines.elementAt(1), c);
    destroyContourRange(lines, 0, 3);
    EXPECT_EQ(lines.elementAt(1)->pieceCount, 0);
    EXPECT_EQ(lines.elementAt(1)->pieces._limit, 0);
    freeContourLine(&c);
}

TEST_F(NewDocumentTest, SelectingOneLabelSelectsAllLabelsOfItsContour) {
    // Fills table slots directly instead of inserting records, which is why the table counts are
    // set by hand afterwards.
    auto label = [&](int i, std::int32_t link, ItemState state) {
        DBText* t = doc_->texts.storage.elementAt(i);
        t->header.kind = Kind::Text;
        t->header.ownerKind = Kind::ContourLine;
        t->header.linkId = link;
        t->header.state = state;
    };
    label(0, 5, StateSelected);
    label(1, 5, StateNormal);
    label(2, 5, StateNormal);
    label(3, 6, StateNormal);  // another contour's label
    doc_->texts.count = 4;
    ContourLine* c = doc_->contours.storage.elementAt(0);
    c->header.linkId = 5;
    c->header.state = StateNormal;
    ContourLine* other = doc_->contours.storage.elementAt(1);
    other->header.linkId = 6;
    other->header.state = StateNormal;
    doc_->contours.count = 2;

    // The result matches the labels that change, rows 1 and 2; row 0 was selected already.
    EXPECT_EQ(collectSelectedContourLabels(true), 2);
    EXPECT_EQ(doc_->texts.storage.elementAt(1)->header.state, StateSelected);
    EXPECT_EQ(doc_->texts.storage.elementAt(2)->header.state, StateSelected);
    EXPECT_EQ(doc_->texts.storage.elementAt(3)->header.state, StateNormal);
    // The contour was not selected to begin with; its label's selection reaches it as well.
    EXPECT_EQ(c->header.state, StateSelected);
    EXPECT_EQ(other->header.state, StateNormal);
}
