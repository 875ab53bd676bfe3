// The document's calculated contour set moves with the drawing: a site at
// survey coordinates, saved and opened again (the open moves it towards the
// origin), keeps its contours on its terrain and where they were among its
// points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "contour_test_support.h"
#include "contours/contour_finder.h"
#include "docfile/document_save.h"
#include "docfile/library_part.h"
#include "database/large_coordinates.h"
#include "terrain/terrain_model.h"

using namespace contour_test;

namespace {

constexpr double kEast = 2600000.0;
constexpr double kNorth = 1200000.0;

// Every piece end of every line of the set, with the level of its line.
struct SetVertex {
    Point2D at;
    double level;
};

std::vector<SetVertex> setVertices(const ContourSet& set) {
    std::vector<SetVertex> out;
    for (int i = 0; i < set.levelCount; ++i) {
        const ContourLevel* level = set.level(i);
        for (int k = 0; level && k < level->lineCount; ++k) {
            const ContourLine* line = level->line(k);
            for (int p = 0; line && p < line->pieceCount; ++p) {
                ContourPiece piece;
                getContourPiece(line, p, piece);
                out.push_back({piece.start, level->z});
                out.push_back({piece.end, level->z});
            }
        }
    }
    return out;
}

using ContourSetMoveTest = FinderDocumentTest;

TEST_F(ContourSetMoveTest, ASurveySiteReopenedKeepsItsContoursOnItsTerrain) {
    // A plane rising 0.08 per metre east and 0.03 north, 400 x 300 m.
    TestGrid grid(
        41, 31, [](int a, int b) { return 0.8 * a + 0.3 * b + 0.013; }, 400.0, 300.0);
    grid.xMin = kEast, grid.xMax += kEast;
    grid.yMin = kNorth, grid.yMax += kNorth;
    installSurface(grid);
    doc_->settings.contourStep = 4.0;
    int status = -1;
    ASSERT_EQ(findContoursOrPonds(status, 1), 1);
    ASSERT_EQ(status, FinderStatus::Done);
    const std::vector<SetVertex> before = setVertices(doc_->contourSet);
    ASSERT_GE(before.size(), 20u);  // ten straight levels at least
    // The finder's smoothed lines lie within millimetres of their level;
    // the move must not add to that.
    std::vector<double> heights;
    for (const SetVertex& v : before) {
        heights.push_back(doc_->terrain->heightAt(v.at.x, v.at.y));
        ASSERT_NEAR(heights.back(), v.level, 0.01);
    }

    const std::string path = testing::TempDir() + "survey_site_contours.rxq";
    ASSERT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
    releaseDocumentDatabase();
    initDocumentDatabase();
    ASSERT_EQ(doc_->contourSet.levelCount, 0);
    ASSERT_TRUE(readDocumentFile(path.c_str(), false));
    std::remove(path.c_str());
    ASSERT_TRUE(shiftLargeCoordinates());
    ASSERT_EQ(doc_->originX, kEast);
    ASSERT_EQ(doc_->originY, kNorth);

    const std::vector<SetVertex> after = setVertices(doc_->contourSet);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        const SetVertex& v = after[i];
        EXPECT_NEAR(v.at.x, before[i].at.x - kEast, 1e-6);
        EXPECT_NEAR(v.at.y, before[i].at.y - kNorth, 1e-6);
        EXPECT_EQ(v.level, before[i].level);
        EXPECT_NEAR(doc_->terrain->heightAt(v.at.x, v.at.y), heights[i], 1e-6);
    }
}

}  // namespace
