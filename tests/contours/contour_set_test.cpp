#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "contour_test_support.h"
#include "contours/contour_set.h"
#include "database/document_settings.h"
#include "database/view_mapping.h"

using namespace contour_test;

namespace {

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
        const int n = gridStepRange(c.min, c.max, c.step, first);
        ASSERT_EQ(n, static_cast<int>(c.levels.size())) << c.min << ".." << c.max;
        for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(i * c.step + first, c.levels[i]);
    }
}

class ContourSetTest : public ContourDocumentTest {};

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
    const double box0 = before->box[0];
    ContourPiece p0;
    getContourPiece(before, 0, p0);

    set.shift(10.0, -5.0);
    const ContourLine* after = set.level(0)->line(0);
    EXPECT_DOUBLE_EQ(after->box[0], box0 + 10.0);
    ContourPiece p1;
    getContourPiece(after, 0, p1);
    EXPECT_DOUBLE_EQ(p1.start.x, p0.start.x + 10.0);
    EXPECT_DOUBLE_EQ(p1.end.y, p0.end.y - 5.0);
    EXPECT_EQ(p1.startTangent.x, p0.startTangent.x);
    EXPECT_EQ(p1.endTangent.y, p0.endTangent.y);

    set.release();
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
    level.lines.lock();
    EXPECT_FALSE(level.appendLine(l));
    level.lines.unlock();
    EXPECT_EQ(level.lineCount, 1);
    EXPECT_EQ(level.lines.size(), 1);

    ContourSet& set = doc_->contourSet;
    set.levels.lock();
    EXPECT_FALSE(set.appendLevel(level));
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
    const Case cases[] = {
        {2.5, 3, "Arial", 2.5, 3, "Arial"},
        {0.0, 0, "", 1.5, 4, ""},
        {-1.0, 100, "Liberation Serif", 1.5, 4, "Liberation Serif"},
        {std::nan(""), 99, "A face name longer than thirty-two characters", 1.5, 99,
         "A face name longer than thirty-"},
    };
    for (const Case& c : cases) {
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
