// The shaded 3D view shows plateaus and roads in the colours of their
// settings, lit by the view's light: a pad above the ground, a pad in a cut
// (the ground around it higher than its top) and a road on the ground, each
// over a flat surveyed surface, built with Build Surface and rendered as the
// view renders. Every sampled point of a top must show the entry of its own
// colour's ramp that the light gives there: the light stands 45 degrees
// above the scene box's centre, 2.5 box diagonals away, turned 75 degrees
// from the view, and a level top is lit by (0, 0, 1) . (light - p) / |light - p|.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/road_records.h"
#include "plateau_fixture.h"
#include "roads/lane_records.h"
#include "support/straight_lanes.h"
#include "survey_points.h"
#include "view3d/render_fixture.h"
#include "view3d/scene_features.h"
#include "view3d/shaded_renderer.h"
#include "view3d/view_projection.h"

namespace {

constexpr int kBuildSurface = 314;
constexpr int kShadedView = 6;
constexpr double kDegree = 3.14159265359 / 180.0;
constexpr int kOlive = 11;   // (128, 128, 0): every ramp entry differs from the green terrain's
constexpr int kPurple = 13;  // (128, 0, 128)
constexpr double kTilt = 30.0, kAzimuth = 20.0;

class ShadedFeatureColoursTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
    }

    // A new document whose surface is the 9 x 9 survey over -80 .. 80 at
    // the ground height.
    void surveyedSite(double ground) {
        ASSERT_NE(newDocument(), nullptr);
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) addSurveyPoint(-80 + 20.0 * i, -80 + 20.0 * j, ground);
        DispatchMenuCommand(kBuildSurface, 0);
    }

    // Renders the shaded view at tilt 30 and azimuth 20, 3 pixels a metre.
    void render() {
        DocumentRecord* doc = currentDocument;
        doc->projectionCode = 5;
        doc->tilt = kTilt;
        doc->azimuth = kAzimuth;
        ASSERT_TRUE(composeViewMatrix(5, 0.0, kTilt, kAzimuth, doc->viewMatrix));
        doc->viewKind = kShadedView;
        ASSERT_TRUE(sceneExtent(box_));
        sink_ = std::make_unique<AssemblingSink>(900, 700, -150, 150, 3.0);
        ASSERT_EQ(render3d(sink_.get()), 1);
    }

    // The ramp entry the light gives a level top at p.
    int litEntry(const Point3D& p) const {
        const double reach = 2.5 * std::hypot(box_[3] - box_[0], box_[4] - box_[1], box_[5] - box_[2]);
        const double turn = (kAzimuth + 81.0 - 165.0) * kDegree, up = 0.7853981633975;
        const Point3D light{(box_[0] + box_[3]) / 2 - reach * std::cos(up) * std::sin(turn),
                            (box_[1] + box_[4]) / 2 - reach * std::cos(up) * std::cos(turn),
                            (box_[2] + box_[5]) / 2 + reach * std::sin(up)};
        const double dx = light.x - p.x, dy = light.y - p.y, dz = light.z - p.z;
        const double d = dz / std::sqrt(dx * dx + dy * dy + dz * dz);
        return d < 0 ? 0 : std::min(static_cast<int>(300 * d), 299);
    }

    // The picture's pixel at a world point (the view's matrix applied to the
    // point relative to the scene's lower-left corner).
    Rgb pixelAt(const Point3D& p) const {
        const auto& m = currentDocument->viewMatrix;
        const double x = p.x - box_[0], y = p.y - box_[1];
        return sink_->at(m[0][0] * x + m[0][1] * y + m[0][2] * p.z, m[1][0] * x + m[1][1] * y + m[1][2] * p.z);
    }

    // The points that show a wrong colour: each must be within two entries
    // of the lit entry of the colour's ramp.
    std::vector<std::string> wronglyShaded(const std::vector<Point3D>& points, int colour) const {
        std::uint8_t ramp[kShadeRampBytes];
        buildShadeRamp(colour, ramp);
        std::vector<std::string> wrong;
        for (const Point3D& p : points) {
            const Rgb got = pixelAt(p);
            const int want = litEntry(p);
            bool found = false;
            for (int e = std::max(0, want - 2); e <= std::min(299, want + 2) && !found; ++e)
                found = got[0] == ramp[3 * e] && got[1] == ramp[3 * e + 1] && got[2] == ramp[3 * e + 2];
            if (!found)
                wrong.push_back("(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") shows (" +
                                std::to_string(got[0]) + ", " + std::to_string(got[1]) + ", " +
                                std::to_string(got[2]) + "), lit entry " + std::to_string(want) + " is (" +
                                std::to_string(ramp[3 * want]) + ", " + std::to_string(ramp[3 * want + 1]) +
                                ", " + std::to_string(ramp[3 * want + 2]) + ")");
        }
        return wrong;
    }

    double box_[6] = {};
    std::unique_ptr<AssemblingSink> sink_;
};

// Points on a grid inside the rectangle, 3 m from its sides, at the level.
std::vector<Point3D> insideRectangle(double x0, double y0, double x1, double y1, double z) {
    std::vector<Point3D> out;
    for (double x = x0 + 3; x <= x1 - 3; x += 4)
        for (double y = y0 + 3; y <= y1 - 3; y += 4) out.push_back({x, y, z});
    return out;
}

TEST_F(ShadedFeatureColoursTest, PadsShowTheirColourLitByTheLightAboveAndInACut) {
    struct Case {
        const char* name;
        double ground;
        double level;
    } cases[] = {
        {"pad above the ground", 2.0, 5.0},
        {"pad in a cut", 8.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surveyedSite(c.ground);
        plateau_test::addPlateau({-60, -60, -20, -20, c.level, kOlive, 30, 30}, false);
        DispatchMenuCommand(kBuildSurface, 0);
        render();
        const std::vector<std::string> wrong = wronglyShaded(insideRectangle(-60, -60, -20, -20, c.level),
                                                             kOlive);
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " points, first " << (wrong.empty() ? "" : wrong[0]);
    }
}

TEST_F(ShadedFeatureColoursTest, ARoadOnTheGroundShowsItsColourLitByTheLight) {
    surveyedSite(2.0);
    insertStraightLane(1, {0, -50, 2}, {40, 50, 2}, 6.0, LaneSegmentFlag::Road);
    DispatchMenuCommand(kBuildSurface, 0);
    ASSERT_EQ(roadCount(), 1);
    RoadItem* road = roadRecordAt(0);
    ASSERT_NE(road, nullptr);
    road->props.colour = kPurple;
    render();
    // Points of the centre line away from the road's ends.
    std::vector<Point3D> centre;
    for (double t = 0.1; t <= 0.9; t += 0.05) centre.push_back({40 * t, -50 + 100 * t, 2.0});
    const std::vector<std::string> wrong = wronglyShaded(centre, kPurple);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << centre.size() << " points, first "
                               << (wrong.empty() ? "" : wrong[0]);
}

}  // namespace
