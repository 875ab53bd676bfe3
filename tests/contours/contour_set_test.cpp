/*
 * Checks the contour levels and the document's contour set, together with the level range of a
 * grid and the label settings taken from a document. Lines are built from points or from a table
 * of odd shapes, gathered in a local level, and copied into the set of the fixture's document; the
 * checks then read the set's copies back. Storage size and line count are checked separately,
 * because a count can differ from what is stored. Refused appends are provoked by locking the
 * storage, and every lock is released again before the counts are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "contour_test_support.h"
#include "contours/contour_set.h"
#include "database/contour_line_ops.h"
#include "database/document_settings.h"
#include "database/record_copies.h"
#include "database/view_mapping.h"

using namespace contour_test;

namespace {

// In the third case the first multiple of 1 not below -3.2 is -3, and four more steps end exactly
// on the maximum 1, which still counts. Between 0.1 and 0.2 there is no multiple of 1, so the
// count is 0 and the comparison loop does not run.
TEST(ContourLevelsTest, LevelRangesIncludeBothEnds) {
    struct Case {
        double min, max, step;
        std::vector<double> levels;
    };
    const Case cases[] = {
        {0.0, 10.0, 2.5, {0.0, 2.5, 5.0, 7.5, 10.0}},
        {0.1, 0.2, 1.0, {}},
        {-3.2, 1.0, 1.0, {-3.0, -2.0, -1.0, 0.0, 1.0}},
    };
    for (const Case& c : cases) {
        double first = 0.0;
        // The return value is the number of levels, and the lowest one comes back through first.
        // Level i is i * step + first, so the last level of the first case is 4 * 2.5 + 0 = 10.
        const int n = gridStepRange(c.min, c.max, c.step, first);
        // This must stop the test on a mismatch, since the loop below indexes c.levels with n.
        ASSERT_EQ(n, static_cast<int>(c.levels.size())) << c.min << ".." << c.max;
        for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(i * c.step + first, c.levels[i]);
    }
}

class ContourSetTest : public ContourDocumentTest {};

// The first line fits in the single slot a reset level has, so the size stays 1. The second needs
// one more slot and gets just that, with no spare room, which ties the storage size to the line
// count.
TEST_F(ContourSetTest, AppendingGrowsTheStorageToExactlyTheLineCount) {
    ContourLevel level;
    level.resetToOneLine();
    ContourLine a, b;
    makeContour(a, {{0, 0}, {1, 0}}, false, 3.0);
    makeContour(b, {{0, 1}, {1, 1}, {2, 1}}, false, 3.0);
    ASSERT_TRUE(level.appendLine(a));
    EXPECT_EQ(level.lines.size(), 1);
    ASSERT_TRUE(level.appendLine(b));
    EXPECT_EQ(level.lineCount, 2);
    EXPECT_EQ(level.lines.size(), 2);
    // The copies are deep: the second line's pieces are its own.
    EXPECT_EQ(level.line(1)->pieceCount, 2);
    EXPECT_NE(level.line(1)->pieces._data.data, b.pieces._data.data);
}

TEST_F(ContourSetTest, AnAppendedLevelOutlivesItsSource) {
    ContourSet& set = doc_->contourSet;
    set.clear();
    {
        // The source level and its lines are destroyed at the end of this block. If the set had
        // kept pointers into them, the reads further down would touch freed storage.
        ContourLevel source;
        source.resetToOneLine();
        source.setZ(12.5);
        for (int i = 0; i < 3; ++i) {
            ContourLine l;
            makeContour(l, {{0, double(i)}, {5, double(i)}, {5, i + 1.0}}, true, 12.5);
            ASSERT_TRUE(source.appendLine(l));
        }
        ASSERT_TRUE(set.appendLevel(source));
    }
    ASSERT_EQ(set.levelCount, 1);
    const ContourLevel* kept = set.level(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->z, 12.5);
    ASSERT_EQ(kept->lineCount, 3);
    EXPECT_EQ(kept->line(2)->pieceCount, 2);
    ContourPiece p;
    getContourPiece(kept->line(2), 1, p);
    EXPECT_EQ(p.end.y, 3.0);
}

// The shapes of a line that a level's copy must carry over as the general
// record copy does: which pieces go (the counted ones that have storage),
// which vertices go (all allocated ones, the count capped by them), and the
// fields of a piece the contour code owns, which a copy starts afresh.
struct LineShape {
    const char* name;
    int pieceCount;   // the line's count
    int pieceLimit;   // its storage (0: none)
    int vertexLimit;  // vertex storage of each piece (0: none)
    // Goes straight into the list's own count, so it may exceed vertexLimit or be negative.
    int vertexCount;  // each piece's vertex list count
    // Kept apart from vertexCount so that a copy which takes one count for the other shows up.
    int listedCount;  // each piece's vertexCount field
};

// A line of the shape: pieces with distinct geometry, break vertices with
// distinct bytes, and every field the contour code owns set.
void shapeLine(ContourLine& line, const LineShape& shape, double z) {
    initContourLine(&line);
    line.level = z;
    line.smooth = 1;
    setContourBox(&line, -1.0, -2.0, 3.0, 4.0);
    clearContourPieces(&line);
    if (shape.pieceLimit > 0) {
        ASSERT_TRUE(line.pieces.setLimit(shape.pieceLimit));
    }
    line.pieceCount = shape.pieceCount;
    // The line's count may promise more pieces than there are, but the array's count stays within
    // its storage: a shape with 5 counted and 3 stored pieces gets pieceCount 5 and _count 3.
    line.pieces._count = std::min(shape.pieceCount, shape.pieceLimit);
    // Runs over the storage and not the count, so that spare pieces hold real data as well and a
    // copy that wrongly took them would be noticed.
    for (int i = 0; i < shape.pieceLimit; ++i) {
        ContourPiece* p = line.pieces.elementAt(i);
        p->start = Point2D{z + i, 0.5 * i};
        // The tangents use fractions such as 1/3 and 1/7 that have no exact binary form, so a
        // value that was recomputed instead of copied is likely to fail the byte comparison.
        p->startTangent = Point2D{1.0 / (i + 3), -0.25};
        p->end = Point2D{z + i + 1.0, 0.5 * i + 0.125};
        p->endTangent = Point2D{0.75, 1.0 / (i + 7)};
        // Recognisable non-zero values go here and into the fields below, so that a field carried
        // over can be told from one that was started afresh.
        std::memset(p->reserved, 0x5A, sizeof p->reserved);
        p->word1 = 11 + i;
        p->word2 = 22 + i;
        p->tail = 0xC0FFEEu;
        p->vertexCount = shape.listedCount;
        if (shape.vertexLimit > 0) {
            ASSERT_TRUE(p->vertices.setLimit(shape.vertexLimit));
        }
        for (int k = 0; k < shape.vertexLimit; ++k) {
            ContourVertex* v = p->vertices.elementAt(k);
            v->t = 0.1 * (k + 1);
            v->flags = static_cast<std::uint8_t>(0x80 | k);
            v->bytes9[3] = static_cast<std::uint8_t>(i);
            // Piece and vertex index are both in the number: vertex 1 of piece 2 gets 201.
            // Vertices that ended up in the wrong piece's list would therefore differ.
            v->kind = 100 * i + k;
            v->bytes20[11] = 0xEE;
        }
        // Written directly to reach states that contradict the storage, such as 5 vertices with
        // room for 2, or -1 with no room at all.
        p->vertices._count = shape.vertexCount;
    }
}

// The copy of `kept` against `expected` (the record copy of the same
// source): every scalar, every piece's bytes up to its vertex list, and the
// vertex lists' storage, counts and bytes; the storage is the copy's own.
void expectSameCopy(const ContourLine& kept, const ContourLine& expected, const ContourLine& source) {
    EXPECT_EQ(kept.header.kind, expected.header.kind);
    EXPECT_EQ(kept.level, expected.level);
    EXPECT_EQ(kept.smooth, expected.smooth);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(kept.box[b], expected.box[b]) << b;
    EXPECT_EQ(kept.pieceCount, expected.pieceCount);
    // The loop below walks both arrays up to the expected limit, so a difference here has to end
    // the comparison.
    ASSERT_EQ(kept.pieces._limit, expected.pieces._limit);
    EXPECT_EQ(kept.pieces._count, expected.pieces._count);
    EXPECT_EQ(kept.pieces._delta, expected.pieces._delta);
    // A locked array refuses to grow, so a copy must start out unlocked whatever the state of its
    // source.
    EXPECT_EQ(kept.pieces._data.lockCount, 0);
    // The two addresses can't be equal, as each copy has its own block; only whether there is a
    // block at all is compared.
    EXPECT_EQ(kept.pieces._data.data == nullptr, expected.pieces._data.data == nullptr);
    if (kept.pieces._limit > 0) {
        EXPECT_NE(kept.pieces._data.data, source.pieces._data.data);
    }
    for (int i = 0; i < expected.pieces._limit; ++i) {
        SCOPED_TRACE(i);
        const ContourPiece* k = kept.pieces.elementAt(i);
        const ContourPiece* e = expected.pieces.elementAt(i);
        ASSERT_TRUE(k && e);
        // The piece is compared in two parts around its vertex list. That list holds a pointer to
        // its own storage, which differs between two correct copies, so a comparison of the whole
        // record would always fail for pieces with vertices.
        const auto fields = static_cast<std::size_t>(reinterpret_cast<const char*>(&e->vertices) -
                                                     reinterpret_cast<const char*>(e));
        EXPECT_EQ(std::memcmp(k, e, fields), 0);
        // The padding too: the copy's bytes are the record copy's.
        const auto tail = static_cast<std::size_t>(reinterpret_cast<const char*>(&e->tail) -
                                                   reinterpret_cast<const char*>(e));
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(k) + tail, reinterpret_cast<const char*>(e) + tail,
                              sizeof(ContourPiece) - tail),
                  0);
        ASSERT_EQ(k->vertices._limit, e->vertices._limit);
        EXPECT_EQ(k->vertices._count, e->vertices._count);
        EXPECT_EQ(k->vertices._delta, e->vertices._delta);
        EXPECT_EQ(k->vertices._data.lockCount, 0);
        EXPECT_EQ(k->vertices._data.data == nullptr, e->vertices._data.data == nullptr);
        // Without storage there is no block whose address or bytes could be compared.
        if (k->vertices._limit == 0) continue;
        EXPECT_NE(k->vertices._data.data, source.pieces.elementAt(i)->vertices._data.data);
        // The length follows the storage limit and not the count, so vertices stored beyond the
        // count are compared too.
        EXPECT_EQ(std::memcmp(k->vertices._data.data, e->vertices._data.data,
                              sizeof(ContourVertex) * static_cast<std::size_t>(k->vertices._limit)),
                  0);
    }
}

TEST_F(ContourSetTest, AnAppendedLevelHoldsTheRecordCopiesOfItsLines) {
    // The shapes set counts against storage in both directions: 2 counted of 4 stored pieces, 5
    // counted of 3 stored, 1 listed vertex with room for 4, and 5 listed with room for 2.
    const LineShape shapes[] = {
        {"pieces with their end vertices", 3, 3, 2, 2, 2},
        {"spare pieces stay behind", 2, 4, 2, 2, 2},
        {"a count beyond the storage", 5, 3, 1, 1, 1},
        {"vertex storage beyond the count", 2, 2, 4, 1, 3},
        {"a vertex count beyond the storage", 1, 1, 2, 5, 2},
        {"pieces without vertex storage", 2, 2, 0, 0, 0},
        {"a negative vertex count", 1, 1, 0, -1, 0},
        {"no piece storage", 2, 0, 0, 0, 0},
        {"no pieces", 0, 1, 2, 2, 2},
    };
    ContourLevel source;
    source.resetToOneLine();
    source.setZ(7.0);
    for (const LineShape& shape : shapes) {
        ContourLine line;
        shapeLine(line, shape, 7.0);
        // The local line is not read again after this call. The reference copies below are made
        // from the level's own lines.
        ASSERT_TRUE(source.appendLineMoved(line)) << shape.name;
    }
    ContourSet& set = doc_->contourSet;
    set.clear();
    ASSERT_TRUE(set.appendLevel(source));
    ASSERT_EQ(set.levelCount, 1);
    const ContourLevel* kept = set.level(0);
    EXPECT_EQ(kept->z, 7.0);
    const int n = static_cast<int>(std::size(shapes));
    ASSERT_EQ(kept->lineCount, n);
    EXPECT_EQ(kept->lines.size(), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(shapes[i].name);
        ContourLine expected;
        // The expected line comes from the general record copy of the same source line. The test
        // thus ties two ways of copying to each other, and a change to one of them has to be made
        // in the other as well.
        copyItemRecord(&expected.header, &source.line(i)->header);
        expectSameCopy(*kept->line(i), expected, *source.line(i));
    }
}

TEST_F(ContourSetTest, AnAppendedLevelSkipsTheLinesItHasNoStorageFor) {
    ContourLevel source;
    source.resetToOneLine();
    ContourLine line;
    for (double y : {0.0, 1.0}) {
        makeContour(line, {{0, y}, {2, y}, {4, y + 1}}, true, 2.0);
        ASSERT_TRUE(source.appendLine(line));
    }
    // A count past the storage: only the stored lines are copied.
    source.lineCount = 3;
    ContourSet& set = doc_->contourSet;
    set.clear();
    // Three lines are counted and two are stored, so the append succeeds with a level of two
    // lines, and its count is corrected to 2 and not carried over as 3.
    ASSERT_TRUE(set.appendLevel(source));
    const ContourLevel* kept = set.level(0);
    ASSERT_EQ(kept->lineCount, 2);
    EXPECT_EQ(kept->lines.size(), 2);
    EXPECT_EQ(kept->line(1)->pieces.elementAt(0)->start.y, 1.0);

    // An empty level keeps storage for one line.
    ContourLevel empty;
    empty.resetToOneLine();
    ASSERT_TRUE(set.appendLevel(empty));
    EXPECT_EQ(set.level(1)->lineCount, 0);
    EXPECT_EQ(set.level(1)->lines.size(), 1);
}

TEST_F(ContourSetTest, GetLevelCopiesInRangeAndEmptiesOutOfRange) {
    ContourSet& set = doc_->contourSet;
    ContourLevel source;
    source.resetToOneLine();
    source.setZ(4.0);
    ContourLine l;
    makeContour(l, {{0, 0}, {2, 0}}, false, 4.0);
    source.appendLine(l);
    set.appendLevel(source);

    ContourLevel out;
    // A marker for the caller's own height: the read out of range must leave it alone and empty
    // only the lines, while the read in range replaces it with 4.
    out.setZ(-7.0);
    set.getLevel(1, out);  // index == levelCount
    EXPECT_EQ(out.lineCount, 0);
    EXPECT_EQ(out.z, -7.0);
    set.getLevel(0, out);
    EXPECT_EQ(out.lineCount, 1);
    EXPECT_EQ(out.z, 4.0);
}

TEST_F(ContourSetTest, ShiftMovesPointsAndBoxesButNotTangents) {
    ContourSet& set = doc_->contourSet;
    ContourLevel source;
    source.resetToOneLine();
    ContourLine l;
    makeContour(l, {{0, 0}, {2, 0}, {2, 2}}, true, 1.0);
    source.appendLine(l);
    set.appendLevel(source);
    const ContourLine* before = set.level(0)->line(0);
    // The box value and the piece are saved by value before the shift, because the line pointer
    // leads into the set's own storage, whose contents the shift changes.
    const double box0 = before->box[0];
    ContourPiece p0;
    getContourPiece(before, 0, p0);

    set.shift(10.0, -5.0);
    const ContourLine* after = set.level(0)->line(0);
    EXPECT_DOUBLE_EQ(after->box[0], box0 + 10.0);
    ContourPiece p1;
    getContourPiece(after, 0, p1);
    EXPECT_DOUBLE_EQ(p1.start.x, p0.start.x + 10.0);
    // The first piece runs from (0, 0) to (2, 0), so its end moves to y = -5, while its tangents
    // are directions and must stay bit for bit the same.
    EXPECT_DOUBLE_EQ(p1.end.y, p0.end.y - 5.0);
    EXPECT_EQ(p1.startTangent.x, p0.startTangent.x);
    EXPECT_EQ(p1.endTangent.y, p0.endTangent.y);

    set.release();
    // A released set counts -1 and not 0, which sets it apart from a set that is merely empty.
    EXPECT_EQ(set.levelCount, -1);
    set.shift(1.0, 1.0);  // no storage: nothing to move, nothing touched
    EXPECT_EQ(set.levels._limit, 0);
}

TEST_F(ContourSetTest, AnAppendThatCannotGrowWritesNothing) {
    ContourLevel level;
    level.resetToOneLine();
    ContourLine l;
    makeContour(l, {{0, 0}, {1, 1}}, false, 0.0);
    ASSERT_TRUE(level.appendLine(l));
    // The level's only slot is taken, so another line needs growth, and growth is refused while
    // the storage is locked.
    level.lines.lock();
    EXPECT_FALSE(level.appendLine(l));
    level.lines.unlock();
    EXPECT_EQ(level.lineCount, 1);
    EXPECT_EQ(level.lines.size(), 1);

    ContourSet& set = doc_->contourSet;
    set.levels.lock();
    EXPECT_FALSE(set.appendLevel(level));
    // The second attempt shows that the first refusal left nothing behind, neither a raised count
    // nor a half-made level.
    EXPECT_FALSE(set.appendLevel(level));
    set.levels.unlock();
    EXPECT_EQ(set.levelCount, 0);
}

TEST_F(ContourSetTest, InvalidatedLevelTakesNoLines) {
    ContourLevel level;
    level.resetToOneLine();
    level.invalidate();
    EXPECT_EQ(level.lineCount, -1);
    ContourLine l;
    makeContour(l, {{0, 0}, {1, 1}}, false, 0.0);
    // The count of -1 marks the level as unusable. An append must not raise it to 0, which would
    // make the level look empty and valid.
    EXPECT_FALSE(level.appendLine(l));
    EXPECT_EQ(level.lineCount, -1);
}

// What the labels take of a document's contour label settings: the height
// when positive, the colour when it names a pen, the face cut to what the
// labels hold; anything else leaves the labels' own value.
TEST(ContourLabelSettingsTest, TheLabelsTakeTheUsableSettings) {
    struct Case {
        double height;
        std::int32_t colour;
        const char* face;
        double heightTaken;
        std::int32_t colourTaken;
        const char* faceTaken;
    };
    // Colours 0 and 100 are turned down while 99 is taken. A NaN height fails the test for a
    // positive number and so leaves 1.5 in place. The face is replaced even by an empty one, and a
    // long name is cut to 31 characters, which leaves room for the terminator in 32.
    const Case cases[] = {
        {2.5, 3, "Arial", 2.5, 3, "Arial"},
        {0.0, 0, "", 1.5, 4, ""},
        {-1.0, 100, "Liberation Serif", 1.5, 4, "Liberation Serif"},
        {std::nan(""), 99, "A face name longer than thirty-two characters", 1.5, 99,
         "A face name longer than thirty-"},
    };
    for (const Case& c : cases) {
        // The labels start with values that differ from the settings, so a value that was kept can
        // be told from one that was taken.
        ContourLabelDefaults labels;
        labels.colour = 4;
        labels.fontHeight = 1.5;
        std::strcpy(labels.face, "Old");
        DocumentSettings settings;
        settings.contourLabelHeight = c.height;
        settings.contourLabelColour = c.colour;
        std::strcpy(settings.contourLabelFace, c.face);
        takeContourLabelSettings(labels, settings);
        EXPECT_EQ(labels.fontHeight, c.heightTaken) << c.face;
        EXPECT_EQ(labels.colour, c.colourTaken) << c.face;
        EXPECT_STREQ(labels.face, c.faceTaken);
    }
}

}  // namespace
