// The shaded 3D view shows every feature kind in the colours of its
// settings, lit by the view's light: pads above the ground, level with it and
// in a cut (the ground around higher than the top), roads, paths, house
// plots, block model walls and roofs and the terrain, each over a flat
// surveyed surface, built with Build Surface and rendered as the view
// renders. Every sampled point of a face must show the entry of its own
// colour's ramp that the light gives there: the light stands 45 degrees
// above the scene box's centre, 2.5 box diagonals away, turned 75 degrees
// from the view, and a face of normal n is lit by n . (light - p) / |light - p|.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "plateau_fixture.h"
#include "planview/drawing_primitives.h"
#include "roads/crossing_plateaus.h"
#include "roads/lane_records.h"
#include "roads/lane_tool.h"
#include "support/straight_lanes.h"
#include "survey_points.h"
#include "view3d/render_fixture.h"
#include "view3d/render_state.h"
#include "view3d/scene_features.h"
#include "view3d/shaded_renderer.h"
#include "database/view_projection.h"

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

    // The ramp entry the light gives a face of unit normal n at p.
    int litEntry(const Point3D& p, const Point3D& n = {0, 0, 1}) const {
        const double reach = 2.5 * std::hypot(box_[3] - box_[0], box_[4] - box_[1], box_[5] - box_[2]);
        const double turn = (currentDocument->azimuth + 81.0 - 165.0) * kDegree, up = 0.7853981633975;
        const Point3D light{(box_[0] + box_[3]) / 2 - reach * std::cos(up) * std::sin(turn),
                            (box_[1] + box_[4]) / 2 - reach * std::cos(up) * std::cos(turn),
                            (box_[2] + box_[5]) / 2 + reach * std::sin(up)};
        const double dx = light.x - p.x, dy = light.y - p.y, dz = light.z - p.z;
        const double d = (n.x * dx + n.y * dy + n.z * dz) / std::sqrt(dx * dx + dy * dy + dz * dz);
        // Half light and more follows the ramp; below it the shade rises
        // evenly from the darkest lit entry (90) to entry 150.
        const double lit = std::max(d, 0.0);
        return lit < 0.5 ? 90 + static_cast<int>(120 * lit) : std::min(static_cast<int>(300 * lit), 299);
    }

    // The picture's pixel at a world point (the view's matrix applied to the
    // point relative to the scene's lower-left corner).
    Rgb pixelAt(const Point3D& p) const {
        const auto& m = currentDocument->viewMatrix;
        const double x = p.x - box_[0], y = p.y - box_[1];
        return sink_->at(m[0][0] * x + m[0][1] * y + m[0][2] * p.z, m[1][0] * x + m[1][1] * y + m[1][2] * p.z);
    }

    // The points that show a wrong colour: each must be within two entries
    // of the entry of the colour's ramp that lights a face of normal n. The
    // light is taken at a face's corners and carried across it linearly, so
    // on a face with the given corners the entry may lie anywhere between
    // theirs and the point's own.
    std::vector<std::string> wronglyShaded(const std::vector<Point3D>& points, int colour,
                                           const Point3D& n = {0, 0, 1},
                                           const std::vector<Point3D>& corners = {}) const {
        std::uint8_t ramp[kShadeRampBytes];
        buildShadeRamp(colour, ramp);
        std::vector<std::string> wrong;
        for (const Point3D& p : points) {
            const Rgb got = pixelAt(p);
            const int want = litEntry(p, n);
            int low = want, high = want;
            for (const Point3D& c : corners) {
                low = std::min(low, litEntry(c, n));
                high = std::max(high, litEntry(c, n));
            }
            bool found = false;
            for (int e = std::max(0, low - 2); e <= std::min(299, high + 2) && !found; ++e)
                found = got[0] == ramp[3 * e] && got[1] == ramp[3 * e + 1] && got[2] == ramp[3 * e + 2];
            int shownEntry = -1;
            for (int e = 0; e < 300 && shownEntry < 0; ++e)
                if (got[0] == ramp[3 * e] && got[1] == ramp[3 * e + 1] && got[2] == ramp[3 * e + 2])
                    shownEntry = e;
            if (!found)
                wrong.push_back("(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                                std::to_string(p.z) + ") entry " + std::to_string(shownEntry) + " shows (" +
                                std::to_string(got[0]) + ", " + std::to_string(got[1]) + ", " +
                                std::to_string(got[2]) + "), lit entry " + std::to_string(want) + " is (" +
                                std::to_string(ramp[3 * want]) + ", " + std::to_string(ramp[3 * want + 1]) +
                                ", " + std::to_string(ramp[3 * want + 2]) + ")");
        }
        return wrong;
    }

    // Renders the shaded view of the document's azimuth at the tilt, the
    // scene box fitted into a picture of 900 x 700, and gives the points
    // that do not show the purple ramp as the light gives it.
    std::vector<std::string> renderFittedFrom(double tilt, const std::vector<Point3D>& points,
                                              const Point3D& normal = {0, 0, 1},
                                              const std::vector<Point3D>& corners = {}) {
        DocumentRecord* doc = currentDocument;
        doc->projectionCode = 5;
        doc->viewKind = kShadedView;
        doc->tilt = tilt;
        EXPECT_TRUE(composeViewMatrix(5, 0.0, doc->tilt, doc->azimuth, doc->viewMatrix));
        EXPECT_TRUE(sceneExtent(box_));
        const auto& m = doc->viewMatrix;
        double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
        for (int k = 0; k < 8; ++k) {
            const double x = (k & 1 ? box_[3] : box_[0]) - box_[0], y = (k & 2 ? box_[4] : box_[1]) - box_[1];
            const double z = k & 4 ? box_[5] : box_[2];
            const double u = m[0][0] * x + m[0][1] * y + m[0][2] * z,
                         v = m[1][0] * x + m[1][1] * y + m[1][2] * z;
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
        const double scale = std::min(880 / (u1 - u0), 680 / (v1 - v0));
        sink_ = std::make_unique<AssemblingSink>(900, 700, u0 - 10 / scale, v1 + 10 / scale, scale);
        EXPECT_EQ(render3d(sink_.get()), 1);
        return wronglyShaded(points, kPurple, normal, corners);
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

// A rectangle inserted as the outline tools insert a feature of the kind at
// the level; its table index.
int addRectangle(ItemKind kind, double x0, double y0, double x1, double y1, double level) {
    VertexListItem outline;
    initItemFromDefaults(Kind::Polyline, &outline.header, false);
    const Point3D corners[] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
    for (int i = 0; i < 5; ++i) setCurveVertex(&outline, &corners[i], i);
    int status = kInsertionDone;
    const int index = InsertObjectToDBase(status, &outline, kind, level, 0, nullptr, -1);
    freeVertexList(&outline);
    EXPECT_GE(index, 0) << kind;
    return index;
}

// Points on a line from a to b at the fractions 0.2, 0.25 .. 0.8.
std::vector<Point3D> alongLine(Point3D a, Point3D b) {
    std::vector<Point3D> out;
    for (double t = 0.2; t <= 0.8 + 1e-9; t += 0.05)
        out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
    return out;
}

// What one feature kind shows: the points sampled on one of its faces, the
// face's outward unit normal and the colour its settings give that face.
struct ShownFace {
    std::string face;
    std::vector<Point3D> points;
    Point3D normal{0, 0, 1};
    int colour = 0;
    std::vector<Point3D> corners;
};

// A road or path lane 8 wide across the site on the ground.
void insertLaneAcross(std::uint32_t kind) { insertStraightLane(1, {-60, 0, 2.0}, {60, 0, 2.0}, 8.0, kind); }

// The one strip the lane across the site became, given the colour: its
// surface along the centre line.
template <class Record>
std::vector<ShownFace> stripSurface(int count, Record* (*recordAt)(int), int colour) {
    EXPECT_EQ(count, 1);
    for (int i = 0; i < count; ++i) recordAt(i)->props.colour = colour;
    return {{"surface", alongLine({-60, 0, 2.0}, {60, 0, 2.0}), {0, 0, 1}, colour, {}}};
}

// The kinds the shaded view colours from their settings, each in a document
// of its own on the flat survey at 2 m: the face samples stay 3 m or more
// away from the face's edges and from every other feature.
TEST_F(ShadedFeatureColoursTest, EveryFeatureKindShowsTheColourOfItsSettingLitByTheLight) {
    constexpr double kGround = 2.0;
    struct Case {
        const char* name;
        // Places the feature (before Build Surface).
        void (*place)();
        // After Build Surface: gives the colours and names the sampled faces.
        std::vector<ShownFace> (*faces)();
    } cases[] = {
        {"plateau above the ground",
         [] {
             plateau_test::addPlateau({-30, -30, 30, 30, 5.0, kOlive, 30, 30}, false);
         },
         [] {
             return std::vector<ShownFace>{
                 {"top", insideRectangle(-30, -30, 30, 30, 5.0), {0, 0, 1}, kOlive, {}}};
         }},
        {"plateau level with the ground",
         [] {
             const int p = plateau_test::addPlateau({-30, -30, 30, 30, kGround, kPurple, 30, 30}, false);
             plateauRecordAt(p)->makeSlopes = 0;
         },
         [] {
             return std::vector<ShownFace>{
                 {"top", insideRectangle(-30, -30, 30, 30, kGround), {0, 0, 1}, kPurple, {}}};
         }},
        {"road", [] { insertLaneAcross(LaneSegmentFlag::Road); },
         [] { return stripSurface(roadCount(), roadRecordAt, kPurple); }},
        {"crossing of two roads on the ground",
         [] {
             insertLaneAcross(LaneSegmentFlag::Road);
             insertStraightLane(2, {0, -60, 2.0}, {0, 60, 2.0}, 8.0, LaneSegmentFlag::Road);
         },
         [] {
             // The plateau the crossing became, in its own colour, sampled
             // inside the square where the two roads overlap.
             int crossing = -1;
             for (int i = 0; i < plateauCount(); ++i)
                 if (plateauRecordAt(i)->props.flags & CrossingPlateauFlag::FromCrossing) crossing = i;
             EXPECT_GE(crossing, 0) << "no crossing plateau";
             if (crossing >= 0) plateauRecordAt(crossing)->props.colour = kPurple;
             return std::vector<ShownFace>{
                 {"plateau",
                  {{-1, -1, 2.0}, {1, -1, 2.0}, {0, 0, 2.0}, {-1, 1, 2.0}, {1, 1, 2.0}},
                  {0, 0, 1},
                  kPurple,
                  {}}};
         }},
        {"path", [] { insertLaneAcross(LaneSegmentFlag::Path); },
         [] { return stripSurface(pathCount(), pathRecordAt, kOlive); }},
        {"house plot",
         [] {
             housePlotRecordAt(addRectangle(Kind::HousePlot, -30, -30, 30, 30, 4.0))->props.colour = kPurple;
         },
         [] {
             const int plot = housePlotCount() - 1;
             std::vector<Point3D> top = insideRectangle(-30, -30, 30, 30, 0.0);
             for (Point3D& p : top) p.z = sceneFeatureElevation(Kind::HousePlot, plot, p.x, p.y);
             return std::vector<ShownFace>{{"top", top, {0, 0, 1}, kPurple, {}}};
         }},
        {"block model",
         [] {
             BlockModelItem* m = blockModelRecordAt(addRectangle(Kind::BlockModel, -20, -20, 20, 20, kGround));
             m->props.colour = kOlive;
             m->props2.colour = kPurple;
             m->roofType = 3;  // flat
             m->wallHeight = 9.0;
             m->elevation = kGround + m->wallHeight;
         },
         [] {
             const BlockModelItem& m = *blockModelRecordAt(blockModelCount() - 1);
             const double top = m.elevation;
             EXPECT_NEAR(top, kGround + 9.0, 1e-9);
             std::vector<ShownFace> faces{{"roof",
                                           insideRectangle(-20, -20, 20, 20, top),
                                           {0, 0, 1},
                                           kPurple,
                                           {{-20, -20, top}, {20, -20, top}, {20, 20, top}, {-20, 20, top}}}};
             // The walls that face the viewer, sampled at a third and at two
             // thirds of their height above the ground.
             const Point3D& v = renderState.view.viewerDirection;
             const Point3D normals[] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
             const Point3D middles[] = {{0, -20, 0}, {20, 0, 0}, {0, 20, 0}, {-20, 0, 0}};
             for (int k = 0; k < 4; ++k) {
                 const Point3D& n = normals[k];
                 if (n.x * v.x + n.y * v.y < 0.2) continue;
                 const Point3D along{-n.y * 20.0, n.x * 20.0, 0};
                 const Point3D a{middles[k].x - along.x, middles[k].y - along.y, 0};
                 const Point3D b{middles[k].x + along.x, middles[k].y + along.y, 0};
                 ShownFace wall{"wall " + std::to_string(k),
                                {},
                                n,
                                kOlive,
                                {{a.x, a.y, kGround}, {b.x, b.y, kGround}, {a.x, a.y, top}, {b.x, b.y, top}}};
                 for (double h : {1.0 / 3.0, 2.0 / 3.0}) {
                     const double z = kGround + h * (top - kGround);
                     const std::vector<Point3D> line = alongLine({a.x, a.y, z}, {b.x, b.y, z});
                     wall.points.insert(wall.points.end(), line.begin(), line.end());
                 }
                 faces.push_back(wall);
             }
             EXPECT_GE(faces.size(), 2u) << "no wall faces the viewer";
             return faces;
         }},
        {"terrain", [] { setSiteModelMode(kOlive); },
         [] {
             return std::vector<ShownFace>{
                 {"ground", insideRectangle(-70, -70, 70, 70, kGround), {0, 0, 1}, kOlive, {}}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surveyedSite(kGround);
        DocumentRecord* doc = currentDocument;
        doc->settings.view3DHousePlots = 1;
        doc->settings.view3DPaths = 1;
        doc->roadsIn3DModel = 1;
        doc->plateausIn3DModel = 1;
        doc->show3DBlockModels = 1;
        c.place();
        if (HasFatalFailure()) return;
        DispatchMenuCommand(kBuildSurface, 0);
        // The faces are read first: a colour changed on a built record is the
        // one the render must show.
        render();
        const std::vector<ShownFace> faces = c.faces();
        render();
        for (const ShownFace& f : faces) {
            ASSERT_FALSE(f.points.empty()) << f.face;
            const std::vector<std::string> wrong = wronglyShaded(f.points, f.colour, f.normal, f.corners);
            EXPECT_TRUE(wrong.empty()) << f.face << ": " << wrong.size() << " of " << f.points.size()
                                       << " points, first " << (wrong.empty() ? "" : wrong[0]);
        }
    }
}

}  // namespace

namespace {

// Survey-like ground as an import leaves it (moved by whole thousands): a
// 600 m site over x 0 .. 600, y 1000 .. 1600, sloping and gently curved.
double surveyGround(double x, double y) {
    const double u = x - 300, v = y - 1300;
    return 420.0 + 0.04 * u + 0.03 * v + (u * u + v * v) / 6000.0;
}

// The same site as a plane rising 4 % in x and 3 % in y.
double tiltedGround(double x, double y) { return 420.0 + 0.04 * (x - 300) + 0.03 * (y - 1300); }

// A road lane of straight segments through the nodes, joined at their
// sides as the road tool joins them, inserted as one operation.
void insertRoadThrough(const std::vector<Point3D>& nodes, double width) {
    std::vector<DBLaneSegment> pieces(nodes.size() - 1);
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        pieces[i].header.itemId = static_cast<std::int32_t>(i + 1);
        ASSERT_TRUE(pieces[i].buildStraight(nodes[i], nodes[i + 1], width, true));
        pieces[i].props.flags |= LaneSegmentFlag::Road;
        if (i > 0) {
            ASSERT_TRUE(joinSegmentSides(pieces[i - 1], pieces[i]));
        }
    }
    pieces.front().props.flags |= LaneSegmentFlag::CapAtStart;
    pieces.back().props.flags |= LaneSegmentFlag::CapAtEnd;
    DBLane lane;
    ASSERT_TRUE(makeTemporaryLane(lane) && lane.segments.reset(5, 5));
    for (const DBLaneSegment& s : pieces) ASSERT_TRUE(lane.appendSegment(s));
    ASSERT_TRUE(lane.calcBounds());
    newOperationSerial();
    ASSERT_GE(insertItemChecked(&lane.header, -1), 0);
}

// The road strip whose centre line passes nearest (x, y); -1 when none.
int roadNear(double x, double y) {
    int best = -1;
    double bestDistance = 1e300;
    for (int i = 0; i < roadCount(); ++i) {
        const RoadItem* r = roadRecordAt(i);
        if (r->header.state <= 0 || r->centreCount < 2) continue;
        const Point3D* c = handleData<Point3D>(r->centreLine);
        for (int k = 0; k + 1 < r->centreCount; ++k) {
            const double ax = c[k + 1].x - c[k].x, ay = c[k + 1].y - c[k].y;
            const double len2 = ax * ax + ay * ay;
            double t = len2 > 0 ? ((x - c[k].x) * ax + (y - c[k].y) * ay) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double d = std::hypot(c[k].x + t * ax - x, c[k].y + t * ay - y);
            if (d < bestDistance) bestDistance = d, best = i;
        }
    }
    return bestDistance < 1.0 ? best : -1;
}

}  // namespace

// A road of several segments drawn over survey-like ground at the
// coordinates an import leaves, its nodes on the ground (as the road tool
// takes them) or raised and lowered from it, built with Build Surface: the
// first segment's strip is in the model at the height of its nodes. On the
// ground and above it (the ground is a bowl, so every straight run between
// nodes on it lies above it) the shaded view shows the road's colour over
// the segment, from the document's own camera and from higher up.
TEST_F(ShadedFeatureColoursTest, ARoadsFirstSegmentOverSurveyGroundShowsInTheModelAndThePicture) {
    struct Case {
        const char* name;
        double (*ground)(double, double);
        double lift;  // added to every node's ground height
    } cases[] = {{"nodes on the ground", surveyGround, 0.0},
                 {"road above the ground", surveyGround, 3.0},
                 {"road below the ground", surveyGround, -3.0},
                 {"nodes on a plane tilted 4 and 3 percent", tiltedGround, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(newDocument(), nullptr);
        for (int i = 0; i <= 30; ++i)
            for (int j = 0; j <= 30; ++j)
                addSurveyPoint(20.0 * i, 1000 + 20.0 * j, c.ground(20.0 * i, 1000 + 20.0 * j));
        DispatchMenuCommand(kBuildSurface, 0);
        DocumentRecord* doc = currentDocument;
        doc->roadsIn3DModel = 1;
        std::vector<Point3D> nodes{{100, 1150, 0}, {250, 1250, 0}, {400, 1200, 0}, {500, 1400, 0}};
        for (Point3D& p : nodes) p.z = c.ground(p.x, p.y) + c.lift;
        insertRoadThrough(nodes, 10.0);
        if (HasFatalFailure()) return;
        DispatchMenuCommand(kBuildSurface, 0);
        ASSERT_GE(roadCount(), 3);

        // The model: the strip of the first segment, at its nodes' heights.
        const Point3D a = nodes[0], b = nodes[1];
        const int first = roadNear((a.x + b.x) / 2, (a.y + b.y) / 2);
        ASSERT_GE(first, 0) << "no strip along the first segment";
        RoadItem* road = roadRecordAt(first);
        road->props.colour = kPurple;
        std::vector<Point3D> centre;
        for (double t = 0.1; t <= 0.9 + 1e-9; t += 0.05) {
            const Point3D p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
            EXPECT_NEAR(sceneFeatureElevation(Kind::Road, first, p.x, p.y), p.z, 0.05) << t;
            centre.push_back(p);
        }

        // The strip's upward unit normal, from three of its corners.
        const Point3D* n = handleData<Point3D>(road->nodes);
        ASSERT_GE(road->nodeCount, 3);
        const Point3D u{n[1].x - n[0].x, n[1].y - n[0].y, n[1].z - n[0].z};
        const Point3D w{n[2].x - n[0].x, n[2].y - n[0].y, n[2].z - n[0].z};
        Point3D up{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        const double length = std::hypot(up.x, up.y, up.z) * (up.z < 0 ? -1 : 1);
        up = {up.x / length, up.y / length, up.z / length};
        const std::vector<Point3D> corners(n, n + road->nodeCount);

        // The pictures from the document's own camera (tilt 0, the view 9
        // degrees above the horizon) and from higher up, each fitted to the
        // scene. Seen that low the strip is two or three pixels tall and
        // its outline takes a sample or two. A new document's road asks for
        // slopes it cannot build; below the ground it still shows, cut into
        // the ground like a road without slopes. Seen that low, the near wall
        // of a 3 m cut hides the floor of a 10 m road across the view, so
        // the lowered road is looked at from higher up only.
        for (double tilt : {doc->tilt, 40.0}) {
            if (c.lift < 0 && tilt < 20) continue;
            SCOPED_TRACE("tilt " + std::to_string(tilt));
            const std::vector<std::string> wrong = renderFittedFrom(tilt, centre, up, corners);
            EXPECT_LE(wrong.size(), tilt == 0.0 ? 2u : 0u)
                << wrong.size() << " of " << centre.size() << " points, first "
                << (wrong.empty() ? "" : wrong[0]);
        }
    }
}
