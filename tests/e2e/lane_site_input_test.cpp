// Lanes drawn with the road tool as a user draws them, on a site drawn with
// the boundary tool over a surface of typed points, then Build Surface: the
// lanes that reach or leave the site, a lane that crosses itself and two
// lanes meeting at a small angle.  Every lane is either
// stored (and turned into its strips) or refused with a message; one lane
// never stops the roads of the others, and the site model stays closed.
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "app/commands.h"
#include "app/document_windows.h"
#include "database/document_record.h"
#include "database/operation_serials.h"
#include "io/dxf_export_fixture.h"
#include "database/view_mapping.h"
#include "desktop/mdi.h"
#include "palette_frame_fixture.h"
#include "planview/drawing_grid.h"
#include "records/feature_records.h"
#include "roads/crossing_records.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"
#include "roads/lane_tool.h"
#include "support/beep_count.h"
#include "terrain/terrain_model.h"
#include "tools/centerline_tool.h"
#include "tools/line_tools.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/face_corners.h"
#include "terrain/site_model.h"
#include "terrain/site_model_open.h"
#include "terrain/surface_height.h"
#include "terrain/surface_items.h"

namespace {

constexpr int kBoundaryFamily = 2;
constexpr int kPointFamily = 4;
constexpr int kRoadFamily = 10;
namespace fs = std::filesystem;

constexpr double kDeg = 3.14159265358979323846 / 180.0;

template <class T, class Table, class At>
std::vector<const T*> liveOf(const Table& table, At recordAt) {
    std::vector<const T*> out;
    for (int i = 0; i < table.count; ++i) {
        const T* record = recordAt(table, i);
        if (record->header.state > 0) out.push_back(record);
    }
    return out;
}

std::vector<const DBLane*> liveLanes() {
    return liveOf<DBLane>(currentDocument->lanes, keyedTableRecord<DBLane>);
}
std::vector<const DBCrossing*> liveCrossings() {
    return liveOf<DBCrossing>(currentDocument->crossings, keyedTableRecord<DBCrossing>);
}
std::size_t liveRoads() { return liveOf<RoadItem>(currentDocument->roads, tableRecord<RoadItem>).size(); }

// The smallest and largest x and y the centre lines of the lane reach.
struct Reach {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};
Reach reachOf(const DBLane& lane) {
    Reach r;
    for (std::int32_t i = 0; i < lane.segments.usedCount(); ++i) {
        const CurveSegment& c = lane.segments.elementAt(i)->centreLine;
        for (const Point3D& p : {c.start, c.end}) {
            r.x0 = std::min(r.x0, p.x);
            r.y0 = std::min(r.y0, p.y);
            r.x1 = std::max(r.x1, p.x);
            r.y1 = std::max(r.y1, p.y);
        }
    }
    return r;
}

// The closed model of the site, read as the exporters read it.
struct SiteModelFacts {
    int result = -1;
    int faces = 0;
    int roadFaces = 0;
    // Faces with fewer than three distinct corners.
    int slivers = 0;
    // Edges of the faces not walked exactly once each way.
    int edgesNotOnceEachWay = 0;
    // What CGAL says of the faces as one mesh: faces it refused (an edge in
    // a third face, or turned against a neighbour), closed, outward, and
    // the volume enclosed.
    int refused = 0;
    bool closed = false;
    bool outward = false;
    double volume = 0.0;
};

using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

SiteModelFacts siteModelFacts() {
    SiteModelFacts s;
    if (!open3DModel(2)) return s;
    s.result = computeEarthBalance(2, nullptr);
    if (s.result == 1) {
        s.faces = get3DFaceCount();
        // Per model edge: the walks along it and against it.
        std::map<Site3DHandle, std::pair<int, int>> walks;
        Mesh mesh;
        std::map<Site3DHandle, Mesh::Vertex_index> vertices;
        for (int i = 0; i < s.faces; ++i) {
            const Handle f = get3DFace(i);
            std::set<std::tuple<double, double, double>> distinct;
            std::vector<Mesh::Vertex_index> corners;
            for (Site3DHandle v : faceOuterCorners(f)) {
                const Point3D p = get3DVertexPoint(v);
                distinct.insert({p.x, p.y, p.z});
                auto it = vertices.find(v);
                if (it == vertices.end()) it = vertices.emplace(v, mesh.add_vertex({p.x, p.y, p.z})).first;
                corners.push_back(it->second);
            }
            if (mesh.add_face(corners) == Mesh::null_face()) ++s.refused;
            if (distinct.size() < 3) ++s.slivers;
            const int n = get3DFaceEdgeCount(f);
            const std::int32_t* refs = handleData<std::int32_t>(get3DFaceEdgeRefs(f));
            const bool reversed = is3DFaceReversed(f) != 0;
            for (int k = 0; k < n; ++k) {
                const int r = reversed ? -refs[k] : refs[k];
                std::pair<int, int>& w = walks[get3DEdgeOfRef(std::abs(r))];
                ++(r > 0 ? w.first : w.second);
            }
        }
        for (const auto& [edge, w] : walks)
            if (w.first != 1 || w.second != 1) ++s.edgesNotOnceEachWay;
        s.closed = CGAL::is_closed(mesh);
        if (s.closed && s.refused == 0) {
            CGAL::Polygon_mesh_processing::triangulate_faces(mesh);
            s.outward = CGAL::Polygon_mesh_processing::is_outward_oriented(mesh);
            s.volume = CGAL::Polygon_mesh_processing::volume(mesh);
        }
    }
    close3DModel();
    return s;
}

struct BoundaryCase {
    const char* what;
    std::vector<Point2D> nodes;
    // The lane is kept, cut to the site: its reach in x.
    bool kept;
    double x0, x1;
};

class LaneSiteInputTest : public PaletteFrameTest {
protected:
    void SetUp() override {
        PaletteFrameTest::SetUp();
        if (HasFatalFailure()) return;
    }
    // A new document holding the site (0,0)-(100,100), drawn with the
    // boundary tool, over a surface of typed points.
    void newSite() { newSite(planePoints()); }
    // Heights 2, 3, 4, 3 at the corners and 3 at the centre: a plane.
    static std::vector<Point3D> planePoints() {
        return {{0, 0, 2}, {100, 0, 3}, {100, 100, 4}, {0, 100, 3}, {50, 50, 3}};
    }
    void newSite(const std::vector<Point3D>& points) {
        pressKeys({dt::VK_CONTROL}, 'N');
        ASSERT_NE(activeDocument(), nullptr);
        GridSettings grid;
        grid.step1 = grid.step2 = 1.0;
        grid.minSpacing = 1;
        ASSERT_TRUE(setDrawingGrid(grid));
        setGridFlags(false, true, false);
        showWholeSite();
        // The site (0,0)-(100,100) with the rectangle tool.
        chooseMember(kBoundaryFamily, 1);
        ASSERT_EQ(tools().currentTool, 8022);
        clickAt(0, 0);
        clickAt(100, 0);
        clickAt(100, 100);
        ASSERT_GE(currentDocument->boundaryIndex, 0);
        // Typed points at its corners and centre, then the surface.
        clickFamily(kPointFamily);
        ASSERT_EQ(tools().currentTool, 1100);
        for (const Point3D& p : points) {
            ASSERT_EQ(tools().typingField, kTypingFieldZ);
            char text[16];
            std::snprintf(text, sizeof text, "%g", p.z);
            dt::injectText(text);
            runSteps();
            clickAt(p.x, p.y);
        }
        buildSurface();
        ASSERT_NE(currentDocument->terrain, nullptr);
        showWholeSite();
        dt::clearBeepLog();
        dt::clearMessageBoxLog();
    }
    void TearDown() override {
        releaseCenterlineTool();
        releaseLineToolRecords();
        PaletteFrameTest::TearDown();
    }

    // The plan view at 4 pixels a metre from (-32, -30): every whole metre
    // of the site and around it lies on a pixel.
    static void showWholeSite() {
        DocumentViews& views = *documentViews(currentDocument);
        views.planFitPending = false;
        ViewWindow& view = views.forMode(2);
        view.zoomX = view.zoomY = 4.0 / view.scaleX;
        view.shiftX = -32;
        view.shiftY = -30;
        view.scrollX = view.scrollY = 0;
    }

    static ToolInputState& tools() { return currentDocument->toolState; }
    static void buildSurface() { pressKeys({dt::VK_CONTROL, dt::VK_SHIFT}, 'S'); }

    // A straight road through the nodes, ended by a second click on its
    // last node; every point accepted unless `mayRefuse`.
    void drawRoad(const std::vector<Point2D>& nodes, bool mayRefuse = false) {
        chooseMember(kRoadFamily, 1);
        ASSERT_EQ(tools().currentTool, 810);
        for (const Point2D& n : nodes) clickAt(n.x, n.y);
        clickAt(nodes.back().x, nodes.back().y);
        EXPECT_EQ(tools().idle, 1);
        if (!mayRefuse) {
            EXPECT_TRUE(dt::beepLog().empty()) << "the tool refused a point";
        }
    }

    // Ctrl+W, without saving.
    static void closeDocument() {
        dt::pushMessageBoxAnswer(dt::IDNO);
        pressKeys({dt::VK_CONTROL}, 'W');
        dt::clearMessageBoxAnswers();
    }

    void drawCases(const std::vector<BoundaryCase>& cases);

    // A straight road lane through the nodes, 4 m wide, put into the
    // document as a file holds it, without the lane tool and its checks.
    static void insertLaneAsStored(const std::vector<Point2D>& nodes) {
        std::vector<DBLaneSegment> segments(nodes.size() - 1);
        for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
            DBLaneSegment& s = segments[i];
            s.header.itemId = static_cast<std::int32_t>(i + 1);
            const Point2D a = nodes[i], b = nodes[i + 1];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            // The build refuses a segment below its tolerance: a longer one
            // is built along it and its pieces' ends moved back, as a file
            // may hold them.
            const double built = std::max(length, 1.0);
            ASSERT_TRUE(
                s.buildStraight({a.x, a.y, 3},
                                {a.x + (b.x - a.x) * built / length, a.y + (b.y - a.y) * built / length, 3},
                                4.0, true));
            for (CurveSegment* piece : {&s.centreLine, &s.leftSide, &s.rightSide}) {
                piece->end.x = piece->start.x + (piece->end.x - piece->start.x) * length / built;
                piece->end.y = piece->start.y + (piece->end.y - piece->start.y) * length / built;
            }
            s.props.flags |= LaneSegmentFlag::Road;
            if (i > 0) {
                ASSERT_TRUE(joinSegmentSides(segments[i - 1], s));
            }
        }
        segments.front().props.flags |= LaneSegmentFlag::CapAtStart;
        segments.back().props.flags |= LaneSegmentFlag::CapAtEnd;
        DBLane lane;
        ASSERT_TRUE(makeTemporaryLane(lane) && lane.segments.reset(5, 5));
        for (const DBLaneSegment& s : segments) ASSERT_TRUE(lane.appendSegment(s));
        ASSERT_TRUE(lane.calcBounds());
        newOperationSerial();
        ASSERT_GE(insertItemChecked(&lane.header, -1), 0);
    }

    static void saveAs(const std::string& file) {
        dialog_test::ModalScript script({[file] { io_test::chooseInFileDialog(file, 0); }});
        DispatchMenuCommand(200, 7);
        EXPECT_TRUE(script.finished());
    }
    static void open(const std::string& file) {
        dialog_test::ModalScript script({[file] { io_test::chooseInFileDialog(file, -1); }});
        DispatchMenuCommand(200, 2);
        runSteps();
        EXPECT_TRUE(script.finished());
    }

    static std::string messages() {
        std::string all;
        for (const dt::MessageBoxRecord& m : dt::messageBoxLog()) all += m.text + "\n";
        return all;
    }

    // The model has faces, none of them a sliver; with `closed` every edge
    // is walked once each way.
    static void expectSiteModel(bool closed) {
        const SiteModelFacts s = siteModelFacts();
        EXPECT_EQ(s.result, 1);
        EXPECT_GT(s.faces, 0);
        EXPECT_EQ(s.slivers, 0);
        if (closed) {
            EXPECT_EQ(s.edgesNotOnceEachWay, 0);
        }
    }

    // The model is one closed solid, turned outward, without slivers, that
    // holds what the volume run counts above the model's base.
    static void expectClosedSolidHoldingTheRun() {
        double run = 0.0;
        ASSERT_EQ(computeEarthBalance(1, &run), 1);
        const SiteModelFacts s = siteModelFacts();
        EXPECT_EQ(s.result, 1);
        EXPECT_EQ(s.slivers, 0);
        EXPECT_EQ(s.edgesNotOnceEachWay, 0);
        EXPECT_EQ(s.refused, 0);
        EXPECT_TRUE(s.closed);
        EXPECT_TRUE(s.outward);
        // The model's base lies a metre below the lowest elevation.
        const double above = run - (currentDocument->minElevation - 1.0) * 100.0 * 100.0;
        EXPECT_NEAR(s.volume, above, 1e-4 * above);
    }
};


// Each case in a document of its own.
void LaneSiteInputTest::drawCases(const std::vector<BoundaryCase>& cases) {
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        newSite();
        if (HasFatalFailure()) return;
        const std::size_t before = 0;
        drawRoad(c.nodes);
        const std::vector<const DBLane*> lanes = liveLanes();
        if (!c.kept) {
            EXPECT_EQ(lanes.size(), before);
            EXPECT_EQ(dt::messageBoxLog().size(), 1u) << "refused without a word";
            closeDocument();
            continue;
        }
        EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
        ASSERT_EQ(lanes.size(), before + 1) << "the lane was dropped";
        // A clicked end lies within a pixel of the click (the tool may snap
        // it); an end cut at the boundary lies on it.
        const Reach r = reachOf(*lanes.back());
        EXPECT_NEAR(r.x0, c.x0, c.x0 == 0 ? 1e-9 : 0.5);
        EXPECT_NEAR(r.x1, c.x1, c.x1 == 100 ? 1e-9 : 0.5);
        EXPECT_GE(r.y0, 0.0);
        EXPECT_LE(r.y1, 100.0);
        buildSurface();
        EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
        EXPECT_GE(liveRoads(), static_cast<std::size_t>(lanes.back()->segments.usedCount()));
        // Where the site cuts the road, its faces close on the site's wall.
        expectClosedSolidHoldingTheRun();
        closeDocument();
    }
}

TEST_F(LaneSiteInputTest, ALaneInsideOrEndingOnTheBoundaryIsStoredAndLeavingItIsCutThere) {
    drawCases({
        // The lanes start at x = 50, on a line of the surface's grid: the
        // road's start line runs along it.
        {"well inside", {{20, 50}, {70, 50}}, true, 20, 70},
        {"inside, ending a metre short of the boundary", {{50, 50}, {99, 50}}, true, 50, 99},
        {"ending on the boundary", {{50, 50}, {100, 50}}, true, 50, 100},
        {"leaving the site to (115, 50)", {{50, 50}, {115, 50}}, true, 50, 100},
        {"leaving the site to (180, 50)", {{50, 50}, {180, 50}}, true, 50, 100},
        // Drawn along the grid line x = 50.
        {"along a grid line", {{50, 20}, {50, 80}}, true, 50, 50},
    });
}

// A lane drawn up to the site's top edge: the cut edge along the edge ends
// on the sides of the cells it crosses, where the cells on both sides take
// the same corners of the road's top, so the model closes there as it does
// on the right edge.
TEST_F(LaneSiteInputTest, ALaneUpToTheTopEdgeClosesOnTheSiteWall) {
    drawCases({
        {"along a grid line", {{50, 50}, {50, 100}}, true, 50, 50},
        {"beside a grid line", {{51, 50}, {51, 100}}, true, 51, 51},
    });
}

TEST_F(LaneSiteInputTest, ALaneFromOrAcrossOutsideIsCutToTheSiteAndOneWhollyOutsideIsRefusedWithAMessage) {
    drawCases({
        {"coming in from outside", {{-30, 50}, {40, 50}}, true, 0, 40},
        {"across the whole site", {{-20, 50}, {120, 50}}, true, 0, 100},
        {"leaving with a second segment", {{50, 20}, {50, 50}, {130, 50}}, true, 50, 100},
        {"wholly outside", {{120, 50}, {170, 50}}, false, 0, 0},
    });
}

// A figure eight: the lane's third segment crosses its first.  The meeting
// point becomes a crossing with both ends on the lane; the strips meet only
// inside it, so nothing is marked as overlapping and Build Surface builds
// the lane's roads on either side of the crossing, the crossing's plateau
// and the other lane's road.
TEST_F(LaneSiteInputTest, ALaneThatCrossesItselfGetsItsCrossingAndItsRoads) {
    newSite();
    if (HasFatalFailure()) return;
    drawRoad({{20, 20}, {80, 80}, {80, 20}, {20, 80}});
    drawRoad({{10, 90}, {40, 90}});
    ASSERT_EQ(liveLanes().size(), 2u);
    EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
    const std::vector<const DBCrossing*> crossings = liveCrossings();
    ASSERT_EQ(crossings.size(), 1u);
    std::size_t segments = 0;
    for (const DBLane* lane : liveLanes())
        for (std::int32_t s = 0; s < lane->segments.usedCount(); ++s) {
            ++segments;
            EXPECT_EQ(lane->segments.elementAt(s)->props.flags & LaneSegmentFlag::Overlaps, 0u)
                << "lane " << lane->header.itemId << " segment " << s;
        }
    buildSurface();
    EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
    // Every segment gives a strip, the two the crossing cuts one more each.
    EXPECT_EQ(liveRoads(), segments + 2);
    EXPECT_EQ(liveOf<PlateauItem>(currentDocument->plateaus, tableRecord<PlateauItem>).size(), 1u);
    // Faces, none of them a sliver, every edge walked once each way.
    expectSiteModel(true);
}

// Two lanes meeting at half a degree: the second drawn on a grid turned by
// that angle about the meeting point.  Either the crossing is built, or the
// second lane is refused, by the tool (the refused point's beep) or by the
// insertion (a message); the first lane's road is built in any case.
TEST_F(LaneSiteInputTest, TwoLanesMeetingAtHalfADegreeNeverStopTheRoads) {
    newSite();
    if (HasFatalFailure()) return;
    drawRoad({{10, 50}, {90, 50}});
    GridSettings turned;
    turned.originX = 50;
    turned.originY = 50;
    turned.step1 = turned.step2 = 1.0;
    turned.minSpacing = 1;
    turned.angle = 0.5 * kDeg;
    turned.axisAngle = turned.angle + 90 * kDeg;
    ASSERT_TRUE(setDrawingGrid(turned));
    setGridFlags(false, true, false);
    const double c = std::cos(turned.angle), s = std::sin(turned.angle);
    drawRoad({{50 - 40 * c, 50 - 40 * s}, {50 + 40 * c, 50 + 40 * s}}, true);
    const std::vector<const DBLane*> lanes = liveLanes();
    ASSERT_FALSE(lanes.empty());
    const bool pointRefused = beepsOfLength(60) > 0;
    if (lanes.size() == 1)
        EXPECT_TRUE(pointRefused || dt::messageBoxLog().size() == 1u) << "refused without a word";
    else
        EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
    buildSurface();
    EXPECT_GE(liveRoads(), lanes.size());
    expectSiteModel(true);
}

// A lane whose middle segment is far shorter than any drawn one, as a file
// may hold it.  A segment of 1e-7 or 1e-9 m is merged into the next: the
// lane gives the strips of the same lane without it, no sliver face, and a
// site model as closed as that lane's (its edge walks counted the same).  A
// segment of 1e-3 m keeps its strip.
// Saved and opened again, the lane still builds so.
TEST_F(LaneSiteInputTest, ALaneSegmentShorterThanTheToleranceIsMergedIntoItsNeighbour) {
    newSite();
    if (HasFatalFailure()) return;
    insertLaneAsStored({{20, 50}, {50, 50}, {80, 50}});
    if (HasFatalFailure()) return;
    buildSurface();
    const std::size_t plainRoads = liveRoads();
    ASSERT_GE(plainRoads, 2u);
    const SiteModelFacts plain = siteModelFacts();
    ASSERT_EQ(plain.result, 1);
    EXPECT_EQ(plain.slivers, 0);
    closeDocument();

    const fs::path dir = fs::path(::testing::TempDir()) / ("short_segment_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const struct {
        double length;
        bool merged;
    } cases[] = {{1e-7, true}, {1e-9, true}, {1e-3, false}};
    int saved = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        newSite();
        if (HasFatalFailure()) return;
        insertLaneAsStored({{20, 50}, {50, 50}, {50 + c.length, 50}, {80, 50}});
        if (HasFatalFailure()) return;
        ASSERT_EQ(liveLanes().size(), 1u);
        ASSERT_EQ(liveLanes().front()->segments.usedCount(), 3);
        // Build Surface: the roads, no sliver, the edge walks of the lane
        // without the short segment.
        const auto expectBuilt = [&] {
            buildSurface();
            EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
            EXPECT_EQ(liveRoads(), plainRoads + (c.merged ? 0 : 1));
            const SiteModelFacts built = siteModelFacts();
            EXPECT_EQ(built.result, 1);
            EXPECT_EQ(built.slivers, 0);
            if (c.merged) {
                EXPECT_EQ(built.edgesNotOnceEachWay, plain.edgesNotOnceEachWay);
            }
        };
        expectBuilt();

        const std::string file = (dir / ("lane-" + std::to_string(++saved) + ".RXQ")).string();
        saveAs(file);
        ASSERT_TRUE(fs::exists(file));
        closeDocument();
        open(file);
        ASSERT_NE(activeDocument(), nullptr);
        ASSERT_EQ(liveLanes().size(), 1u);
        EXPECT_EQ(liveLanes().front()->segments.usedCount(), 3);
        expectBuilt();
        closeDocument();
    }
    fs::remove_all(dir);
}

// Two plain lanes crossing at the site's centre, drawn with the lane tool,
// then Build Surface: the roads that start on the crossing plateau's sides
// share its edges there, so the model is one closed solid, turned outward,
// that holds what the volume run counts above the model's base.
TEST_F(LaneSiteInputTest, TwoLanesCrossingCloseIntoOneSolid) {
    // Rough ground: typed points on a 25 m lattice.
    std::vector<Point3D> rough;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j)
            rough.push_back(
                {25.0 * i, 25.0 * j, 3.0 + 0.7 * std::sin(1.3 * i + 0.4) * std::cos(0.9 * j + 1.1)});
    struct Case {
        const char* what;
        std::vector<Point2D> first, second;
        bool rough;
    };
    const Case cases[] = {
        {"at 90 degrees on a plane", {{20, 50}, {80, 50}}, {{50, 20}, {50, 80}}, false},
        {"at 45 degrees on a plane", {{20, 50}, {80, 50}}, {{25, 25}, {75, 75}}, false},
        {"at 20 degrees on a plane", {{20, 50}, {80, 50}}, {{20, 39}, {80, 61}}, false},
        {"at 90 degrees on rough ground", {{20, 45}, {80, 45}}, {{55, 20}, {55, 80}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newSite(c.rough ? rough : planePoints());
        if (HasFatalFailure()) return;
        drawRoad(c.first);
        drawRoad(c.second);
        ASSERT_EQ(liveLanes().size(), 2u);
        ASSERT_EQ(liveCrossings().size(), 1u);
        buildSurface();
        EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
        ASSERT_EQ(liveOf<PlateauItem>(currentDocument->plateaus, tableRecord<PlateauItem>).size(), 1u);
        EXPECT_EQ(liveRoads(), 4u);
        expectClosedSolidHoldingTheRun();
        closeDocument();
    }
}

// Two roads crossing at right angles over a ridge, drawn with the road tool
// and built in the same session: away from the roads the contours lie on
// the terrain at their levels, and the earth balance moves by about the
// roads' own cut and fill.
// A ridge along y = 50 falling gently to the east, surveyed on a 25 m
// lattice.
std::vector<Point3D> ridgeSurvey() {
    auto ridge = [](double x, double y) {
        const double across = (y - 50.0) / 20.0;
        return 100.0 + 8.0 * std::exp(-across * across) - 0.02 * x;
    };
    std::vector<Point3D> points;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) points.push_back({25.0 * i, 25.0 * j, ridge(25.0 * i, 25.0 * j)});
    return points;
}

TEST_F(LaneSiteInputTest, CrossingRoadsDrawnInTheSessionLeaveTheTerrainAwayFromThem) {
    newSite(ridgeSurvey());
    if (HasFatalFailure()) return;
    double bare = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &bare), 1);
    drawRoad({{20, 50}, {80, 50}});
    drawRoad({{50, 20}, {50, 80}});
    ASSERT_EQ(liveLanes().size(), 2u);
    ASSERT_EQ(liveCrossings().size(), 1u);
    buildSurface();
    EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
    EXPECT_EQ(liveRoads(), 4u);

    int checked = 0, off = 0;
    double worst = 0.0;
    forEachLiveContour(*currentDocument, [&](ContourLine& line, int) {
        const int n = std::min(line.pieceCount, line.pieces._limit);
        ContourPiece* pieces = line.pieces.lock();
        for (int i = 0; pieces && i < n; ++i)
            for (const Point2D& p : {pieces[i].start, pieces[i].end}) {
                if (std::fabs(p.x - 50.0) < 12.0 || std::fabs(p.y - 50.0) < 12.0) continue;
                double z = 0.0;
                if (!terrainHeightAt(p.x, p.y, z)) continue;
                ++checked;
                worst = std::max(worst, std::fabs(z - line.level));
                off += std::fabs(z - line.level) > 0.05;
            }
        line.pieces.unlock();
    });
    EXPECT_GT(checked, 20);
    EXPECT_EQ(off, 0) << "worst " << worst << " m off its level";
    double built = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &built), 1);
    // Two 4 m roads of 60 m, never more than a few metres off the ground.
    EXPECT_LT(std::fabs(built - bare), 3000.0) << "bare " << bare << ", built " << built;
    closeDocument();
}

// The same crossing roads drawn on the site once in the session that drew
// it and once after the site was saved and opened: the roads get the same
// side slopes and the earth balance comes out the same.
TEST_F(LaneSiteInputTest, CrossingRoadsOnAnOpenedSiteBuildAsInTheSessionThatDrewIt) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("crossing-reopen-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "ridge.RXQ").string();
    const auto slopeFaces = [] {
        int faces = 0;
        for (int i = 0; i < currentDocument->roads.count; ++i) {
            const RoadItem* r = tableRecord<RoadItem>(currentDocument->roads, i);
            if (r && r->header.state > 0 && r->makeSlopes && r->faces0 && r->faces1) faces += r->facesPerSide;
        }
        return faces;
    };
    const auto drawAndBuild = [&](int& faces, double& balance) {
        drawRoad({{20, 50}, {80, 50}});
        drawRoad({{50, 20}, {50, 80}});
        buildSurface();
        EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
        EXPECT_EQ(liveRoads(), 4u);
        faces = slopeFaces();
        ASSERT_EQ(computeEarthBalance(1, &balance), 1);
    };
    newSite(ridgeSurvey());
    if (HasFatalFailure()) return;
    saveAs(file);
    ASSERT_TRUE(fs::exists(file));
    int sessionFaces = 0, openedFaces = 0;
    double session = 0.0, opened = 0.0;
    drawAndBuild(sessionFaces, session);
    EXPECT_GT(sessionFaces, 0);
    closeDocument();

    open(file);
    ASSERT_NE(activeDocument(), nullptr);
    drawAndBuild(openedFaces, opened);
    EXPECT_EQ(openedFaces, sessionFaces);
    EXPECT_NEAR(opened, session, 1.0);
    closeDocument();

    // A document saved with road slants of 0, whose lanes took them: opened,
    // it and its lanes take the default slants, and its roads build as the
    // session's did rather than as flat faces out to the site's edge.
    open(file);
    ASSERT_NE(activeDocument(), nullptr);
    const double up = currentDocument->settings.roadSlantUp, down = currentDocument->settings.roadSlantDown;
    ASSERT_GT(up, 0.0);
    currentDocument->settings.roadSlantUp = currentDocument->settings.roadSlantDown = 0.0;
    drawRoad({{20, 50}, {80, 50}});
    drawRoad({{50, 20}, {50, 80}});
    ASSERT_EQ(liveLanes().size(), 2u);
    EXPECT_EQ(liveLanes().front()->segments.elementAt(0)->slantUp, 0.0);
    const std::string unset = (dir / "unset.RXQ").string();
    saveAs(unset);
    closeDocument();
    open(unset);
    ASSERT_NE(activeDocument(), nullptr);
    EXPECT_EQ(currentDocument->settings.roadSlantUp, up);
    EXPECT_EQ(currentDocument->settings.roadSlantDown, down);
    for (const DBLane* lane : liveLanes())
        for (std::int32_t k = 0; k < lane->segments.usedCount(); ++k) {
            EXPECT_EQ(lane->segments.elementAt(k)->slantUp, up);
            EXPECT_EQ(lane->segments.elementAt(k)->slantDown, down);
        }
    buildSurface();
    EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
    double repaired = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &repaired), 1);
    EXPECT_NEAR(repaired, session, 1.0);
    closeDocument();
    fs::remove_all(dir);
}

// A road built before a second road was drawn across it: the crossing cuts
// the first lane, so its strip through the crossing is out of date.  Built
// again, in the session or after the document was saved and opened, each
// lane gives a strip on either side of the crossing and none runs through
// it.  The lanes cross off the site's centre, tilted off the axes.
TEST_F(LaneSiteInputTest, ARoadBuiltBeforeALaneCrossedItIsCutAtTheCrossingWhenBuiltAgain) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("crossed-later-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "crossed.RXQ").string();
    // The strips of the lanes, and those that reach past both sides of the
    // crossing.
    const auto expectFourRoadsEndingAtTheCrossing = [](const char* when) {
        SCOPED_TRACE(when);
        buildSurface();
        EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
        EXPECT_EQ(liveRoads(), 4u);
        const std::vector<const DBCrossing*> crossings = liveCrossings();
        ASSERT_EQ(crossings.size(), 1u);
        const double* box = crossings.front()->bounds;
        const double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
        int through = 0;
        for (const RoadItem* r : liveOf<RoadItem>(currentDocument->roads, tableRecord<RoadItem>)) {
            const Point3D* c = handleData<Point3D>(r->centreLine);
            const Point3D& a = c[0];
            const Point3D& b = c[r->centreCount - 1];
            // The crossing's centre lies between the strip's ends.
            through += (a.x - cx) * (b.x - cx) + (a.y - cy) * (b.y - cy) < 0;
        }
        EXPECT_EQ(through, 0) << "a strip runs through the crossing";
    };
    const std::vector<Point2D> first{{10, 47}, {90, 51}}, second{{40, 15}, {41, 85}};

    newSite(ridgeSurvey());
    if (HasFatalFailure()) return;
    drawRoad(first);
    buildSurface();
    ASSERT_EQ(liveRoads(), 1u);
    drawRoad(second);
    ASSERT_EQ(liveLanes().size(), 2u);
    ASSERT_EQ(liveCrossings().size(), 1u);
    saveAs(file);
    ASSERT_TRUE(fs::exists(file));
    expectFourRoadsEndingAtTheCrossing("in the session");
    closeDocument();

    open(file);
    ASSERT_NE(activeDocument(), nullptr);
    ASSERT_EQ(liveRoads(), 1u);
    expectFourRoadsEndingAtTheCrossing("opened");
    closeDocument();
    fs::remove_all(dir);
}

// A lane of two or three segments drawn with the lane tool, then Build
// Surface: the strips of two segments meet on the joint line, where the
// roads' tops share their edges without a wall between them, and the model
// is one closed solid that holds what the volume run counts.
TEST_F(LaneSiteInputTest, ALaneWithJointsClosesIntoOneSolid) {
    struct Case {
        const char* what;
        std::vector<Point2D> nodes;
    };
    const Case cases[] = {
        {"one joint at 45 degrees", {{10, 50}, {40, 50}, {70, 80}}},
        {"two joints, bending both ways", {{10, 30}, {40, 30}, {60, 60}, {90, 60}}},
        {"one joint at 90 degrees", {{20, 20}, {20, 70}, {80, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newSite();
        if (HasFatalFailure()) return;
        drawRoad(c.nodes);
        ASSERT_EQ(liveLanes().size(), 1u);
        buildSurface();
        EXPECT_TRUE(dt::messageBoxLog().empty()) << messages();
        EXPECT_GE(liveRoads(), c.nodes.size() - 1);
        expectClosedSolidHoldingTheRun();
        closeDocument();
    }
}

// A road left after its second node in one document keeps its lane while a
// road is started and cancelled in another document; back in the first it
// goes on and ends as one lane of the two segments begun there.
TEST_F(LaneSiteInputTest, ARoadLeftInOneDocumentGoesOnAfterARoadCancelledInAnother) {
    newSite();
    if (HasFatalFailure()) return;
    OpenDocument* first = activeDocument();
    chooseMember(kRoadFamily, 1);
    ASSERT_EQ(tools().currentTool, 810);
    clickAt(20, 50);
    clickAt(50, 50);

    pressKeys({dt::VK_CONTROL}, 'N');
    ASSERT_NE(activeDocument(), first);
    showWholeSite();
    chooseMember(kRoadFamily, 1);
    clickAt(20, 20);
    clickAt(40, 20);
    pressKeys({}, dt::VK_ESCAPE);
    EXPECT_TRUE(liveLanes().empty());

    dt::SendMessage(mdiClientWindow, dt::WM_MDIACTIVATE, reinterpret_cast<dt::WPARAM>(first->window), 0);
    runSteps();
    ASSERT_EQ(currentDocument, first->record.get());
    clickAt(80, 50);
    clickAt(80, 50);
    const std::vector<const DBLane*> lanes = liveLanes();
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes.front()->segments.usedCount(), 2);
    // The lane runs from x 20 to x 80 along y 50, a road's half width about.
    EXPECT_NEAR(lanes.front()->bounds[0], 20, 4);
    EXPECT_NEAR(lanes.front()->bounds[2], 80, 4);
    EXPECT_NEAR((lanes.front()->bounds[1] + lanes.front()->bounds[3]) / 2, 50, 1);
}

}  // namespace
