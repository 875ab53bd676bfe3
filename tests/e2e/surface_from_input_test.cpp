// From an empty workspace to a surface, as a new user makes it: the running
// frame under the headless backend gets only injected mouse and key input
// (File > New by its key, the tools chosen on the tool palette, elevations
// typed into the input bar, clicks in the plan view, Build Surface and Undo
// by their keys); the document, the terrain and the plateau table are read
// back afterwards.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "records/contour_line.h"
#include "palette_frame_fixture.h"
#include "plateaus/plateau_table.h"
#include "terrain/terrain_model.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "plateaus/outline_level.h"

namespace {

constexpr std::uint32_t kUserContour = 0x20000;
constexpr std::uint32_t kHotspot = 0x400000;
constexpr int kPointFamily = 4;
constexpr int kContourFamily = 5;
constexpr int kPlateauFamily = 8;
constexpr int kHotspotFamily = 12;
constexpr double kTypedContourLevel = 5.0;

struct Placed {
    double x, y, z;
};

// The elevation typed for the grid point (i, j): a slope from 1 to 13 whose
// level 5 runs along y = 55 - 2x, with its far corner raised to 13.5 so that
// one typed elevation carries a decimal point.
double gridElevation(int i, int j) { return i == 4 && j == 4 ? 13.5 : 1.0 + 2 * i + j; }

class SurfaceFromInputTest : public PaletteFrameTest {
protected:
    void TearDown() override {
        releaseLineToolRecords();
        PaletteFrameTest::TearDown();
    }

    ToolInputState& tools() { return currentDocument->toolState; }

    // The elevation is typed into the z field, which the tool made the
    // typing field, then the mouse goes to the point and clicks there: the
    // moves on the way leave the typed text alone and the click takes it.
    void typeThenClick(double x, double y, const std::string& z) {
        ASSERT_EQ(tools().typingField, kTypingFieldZ);
        dt::injectText(z.c_str());
        runSteps();
        clickAt(x, y);
    }

    static std::vector<Placed> placedPoints() {
        std::vector<Placed> out;
        DocumentRecord& d = *currentDocument;
        for (int i = 0; i < d.points.count; ++i) {
            const PointItem* p = d.points.storage.elementAt(i);
            if (p->header.state > 0 && (p->props.flags & 0x70000u) != 0 && (p->props.flags & kHotspot) == 0)
                out.push_back({p->position.x, p->position.y, p->position.z});
        }
        return out;
    }

    // The live contour lines: user contours (sub-kind 0x20000) or computed ones.
    static std::vector<const ContourLine*> contours(bool user) {
        std::vector<const ContourLine*> out;
        DocumentRecord& d = *currentDocument;
        for (int i = 0; i < d.contours.count; ++i) {
            const ContourLine* c = d.contours.storage.elementAt(i);
            if (c->header.state > 0 && ((c->props.flags & kUserContour) != 0) == user) out.push_back(c);
        }
        return out;
    }

    static std::vector<Point2D> contourNodes(const ContourLine& c) {
        std::vector<Point2D> out;
        std::int32_t count = 0;
        contourPieceCount(&c, count);
        for (int i = 0; i < count; ++i) {
            ContourPiece piece;
            getContourPiece(&c, i, piece);
            if (i == 0) out.push_back(piece.start);
            out.push_back(piece.end);
            freeContourPieceVertices(&piece);
        }
        return out;
    }
};

TEST_F(SurfaceFromInputTest, FromAnEmptyDocumentToASurfaceAndAPlateauByInjectedInput) {
    // File > New by its key.
    pressKeys({dt::VK_CONTROL}, 'N');
    ASSERT_NE(activeDocument(), nullptr);
    ASSERT_NE(paletteWindow, nullptr);

    // 25 3D points on a 10 m grid, each with its elevation typed.
    clickFamily(kPointFamily);
    ASSERT_EQ(tools().currentTool, 1100);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", gridElevation(i, j));
            typeThenClick(5 + 10 * i, 5 + 10 * j, text);
        }
    const std::vector<Placed> points = placedPoints();
    ASSERT_EQ(points.size(), 25u);
    double low = 1e300, high = -1e300;
    for (int i = 0, k = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j, ++k) {
            EXPECT_NEAR(points[k].x, 5 + 10 * i, 0.6) << k;
            EXPECT_NEAR(points[k].y, 5 + 10 * j, 0.6) << k;
            EXPECT_DOUBLE_EQ(points[k].z, gridElevation(i, j)) << k;
            low = std::min(low, points[k].z);
            high = std::max(high, points[k].z);
        }

    // A user contour at a typed 5 from four nodes across the grid, finished
    // by a second click on the last node.
    chooseMember(kContourFamily, 2);
    ASSERT_EQ(tools().currentTool, 8041);
    typeThenClick(15, 25, "5");
    clickAt(17.5, 20);
    clickAt(20, 15);
    clickAt(22.5, 10);
    clickAt(22.5, 10);
    std::vector<const ContourLine*> user = contours(true);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0]->level, kTypedContourLevel);
    const std::vector<Point2D> nodes = contourNodes(*user[0]);
    ASSERT_EQ(nodes.size(), 4u);

    // Build Surface by its key: the terrain passes through every point and
    // the contour's nodes, and contour items stand at the contour step's
    // levels within the points' range.
    pressKeys({dt::VK_CONTROL, dt::VK_SHIFT}, 'S');
    TerrainModel* terrain = currentDocument->terrain;
    ASSERT_NE(terrain, nullptr);
    for (const Placed& p : points) EXPECT_NEAR(terrain->heightAt(p.x, p.y), p.z, 1e-9);
    for (const Point2D& n : nodes) EXPECT_NEAR(terrain->heightAt(n.x, n.y), kTypedContourLevel, 1e-6);
    // Computed contours stand at multiples of the contour step, every level
    // of the step within the points' range has one, and a level outside that
    // range occurs only where the surface reaches beyond the points (the site
    // boundary holds a margin around them).
    const double step = currentDocument->settings.contourStep;
    ASSERT_GT(step, 0.0);
    std::vector<long> levels;
    for (const ContourLine* c : contours(false)) {
        const long k = std::lround(c->level / step);
        EXPECT_NEAR(c->level, k * step, 1e-9);
        levels.push_back(k);
        const bool withinPoints = c->box[0] >= 5 && c->box[1] >= 5 && c->box[2] <= 45 && c->box[3] <= 45;
        if (withinPoints) {
            EXPECT_GE(c->level, low - 1e-9);
            EXPECT_LE(c->level, high + 1e-9);
        }
    }
    for (long k = std::lround(std::ceil(low / step)); k * step <= high; ++k)
        EXPECT_NE(std::find(levels.begin(), levels.end(), k), levels.end()) << k * step;

    // One Undo: the points and the user contour stay, the surface is flat.
    pressKeys({dt::VK_CONTROL}, 'Z');
    EXPECT_EQ(placedPoints().size(), 25u);
    user = contours(true);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0]->level, kTypedContourLevel);
    for (const Placed& p : points) EXPECT_EQ(currentDocument->terrain->heightAt(p.x, p.y), 0.0);

    // A plateau rectangle at a typed level of 4 inside the grid, finished
    // with Enter: the plateau table holds it at 4 with its slope faces.
    chooseMember(kPlateauFamily, 1);
    ASSERT_EQ(tools().currentTool, 8121);
    typeThenClick(12, 12, "4");
    clickAt(32, 12);
    clickAt(32, 28);
    pressKeys({}, dt::VK_RETURN);
    DocumentRecord& doc = *currentDocument;
    ASSERT_EQ(doc.plateaus.count, 1);
    const PlateauItem* plateau = tableRecord<PlateauItem>(doc.plateaus, 0);
    EXPECT_GT(plateau->header.state, 0);
    EXPECT_EQ(plateau->level, 4.0);
    EXPECT_EQ(plateau->facesPerSide, 4);
    ASSERT_GE(plateauRecordCount(), 1);
    Point3D inside{22, 20, 0};
    EXPECT_EQ(outlineLevelAtPoint(inside), 25);
    EXPECT_EQ(inside.z, 4.0);

    // A hotspot clicked inside it takes its level.
    clickFamily(kHotspotFamily);
    ASSERT_EQ(tools().currentTool, 1101);
    clickAt(22, 20);
    const PointItem* hotspot = nullptr;
    for (int i = 0; i < doc.points.count; ++i) {
        const PointItem* p = doc.points.storage.elementAt(i);
        if (p->header.state > 0 && (p->props.flags & kHotspot)) hotspot = p;
    }
    ASSERT_NE(hotspot, nullptr);
    EXPECT_EQ(hotspot->position.z, 4.0);
}

}  // namespace
