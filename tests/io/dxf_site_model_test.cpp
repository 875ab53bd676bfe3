// The 3D export of the site: the geometry of the houses' walls and roofs,
// and whole exports of a site built the way a user builds it, read back by
// ezdxf (tests/support/ezdxf_site_model_facts.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/file_commands.h"
#include "app/file_paths.h"
#include "database/block_model_records.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/site_boundary.h"
#include "docfile/library_part.h"
#include "io/dxf_export_fixture.h"
#include "io/dwg_export_internal.h"
#include "io/dwg_import.h"
#include "io/dxf_site_model.h"
#include "io/export_dispatcher.h"
#include "io/polyface_mesh.h"
#include "records/vertex_lists.h"
#include "support/straight_lanes.h"
#include "terrain/object_insertion.h"
#include "terrain/terrain_elevation.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model_open.h"

namespace io_test {
namespace {

// ---- house geometry ---------------------------------------------------------------------------

double plane(double x, double y) { return 5.0 + 0.2 * x + 0.1 * y; }
// Lifts a plan position onto z = 5 + 0.2x + 0.1y, so the height expected at a point inside the
// test triangle can be worked out again from x and y: (10, 0) stands at 7 and (0, 10) at 6.
Point3D onPlane(double x, double y) { return {x, y, plane(x, y)}; }

// Checks the plan containment test together with the edge-basis solution, which writes a vector as
// s times the first edge plus t times the second.
TEST(HouseGeometryTest, PointInTriangleCountsItsEdgesAndRefusesOneWithoutArea) {
    const Point3D v0{0, 0, 0}, v1{10, 0, 0}, v2{0, 10, 0};
    struct Case {
        Point3D p;
        bool inside;
    };
    // The long edge is x + y = 10, so (5, 5) lies on it and counts as inside, while (6, 6) with a
    // sum of 12 lies beyond it.
    const Case cases[] = {{{2, 2, 0}, true}, {{5, 0, 0}, true},  {{10, 0, 0}, true},
                          {{5, 5, 0}, true}, {{6, 6, 0}, false}, {{-0.1, 3, 0}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(pointInTriangle2D(c.p, v0, v1, v2), c.inside) << c.p.x << " " << c.p.y;
    // The three corners lie on the line y = x. The point (1, 1) is on that line too, yet a
    // triangle without area must contain nothing.
    EXPECT_FALSE(pointInTriangle2D({1, 1, 0}, v0, {5, 5, 0}, {10, 10, 0}));
    // Starting from 1 shows that a refused solution really writes s back to 0 and does not merely
    // leave it alone.
    double s = 1, t = 1;
    // The edges (1, 0) and (-2, 0) are parallel, so their determinant is 1 x 0 - 0 x (-2) = 0 and
    // there is no unique solution.
    EXPECT_FALSE(solveInEdgeBasis({1, 1, 0}, {1, 0, 0}, {-2, 0, 0}, s, t));
    EXPECT_EQ(s, 0.0);
    // 3 x (1, 0) + 2 x (0, 2) gives (3, 4).
    EXPECT_TRUE(solveInEdgeBasis({3, 4, 0}, {1, 0, 0}, {0, 2, 0}, s, t));
    EXPECT_DOUBLE_EQ(s, 3.0);
    EXPECT_DOUBLE_EQ(t, 2.0);
}

// The profile takes its plan position from the wall segment but its height from the triangle's
// plane, so the z values of the segment's ends matter only through the length that sets the lift.
TEST(HouseGeometryTest, ProfilePointsStandTwoThousandthsOfTheWallLengthAboveTheTriangle) {
    const Point3D t0 = onPlane(0, 0), t1 = onPlane(10, 0), t2 = onPlane(0, 10);
    struct Case {
        const char* name;
        Point3D a, b;
        std::vector<Point2D> expected;  // in the order they are found
    };
    // The first segment runs along y = 2. It leaves the triangle at x = 8 on the edge x + y = 10
    // and meets x = 0 at (0, 2); the hit on t1-t2 comes before the one on t2-t0. An end lying
    // inside is listed as a point itself, the start before any crossing.
    const Case cases[] = {
        {"crossing two edges", {-5, 2, 3}, {15, 2, 3}, {{8, 2}, {0, 2}}},
        {"starting inside", {2, 2, 0}, {20, 2, 10}, {{2, 2}, {8, 2}}},
        {"both ends inside, through no edge", {1, 1, 0}, {3, 4, 0}, {{1, 1}, {3, 4}}},
        {"passing beside it", {-5, 12, 0}, {15, 12, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point3D> out;
        intersectSegmentWithTriangle(t0, t1, t2, c.a, c.b, out);
        // The length is taken in space, z included. The first segment is 20 long, so the lift is
        // 0.04 and the point (8, 2), where the plane is at 6.8, is expected at 6.84.
        const double lift = 0.002 *
                            std::sqrt((c.b.x - c.a.x) * (c.b.x - c.a.x) + (c.b.y - c.a.y) * (c.b.y - c.a.y) +
                                      (c.b.z - c.a.z) * (c.b.z - c.a.z));
        // The loop below indexes both lists, so a differing count has to end the test here.
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].x, c.expected[i].x, 1e-12);
            EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-12);
            EXPECT_NEAR(out[i].z, plane(out[i].x, out[i].y) + lift, 1e-12);
        }
    }
}

TEST(HouseGeometryTest, EdgesOffTheOutlineAndAtTheHeightBecomeInvisible) {
    const Point3D p0{0, 0, 3}, p1{4, 0, 3}, p2{4, 3, 3}, p3{0, 3, 3};
    const std::vector<Point3D> outline = {p0, p1, p2, p3, p0};
    std::vector<HouseFace> faces(3);
    // The rectangle is split along the diagonal p0-p2. A triangle repeats its third corner as the
    // fourth, which makes edge 3-4 a point and edge 4-1 the real third side. The diagonal is
    // therefore edge 4-1 in the first face and edge 1-2 in the second.
    faces[0].corner[0] = p0, faces[0].corner[1] = p1, faces[0].corner[2] = faces[0].corner[3] = p2;
    faces[1].corner[0] = p0, faces[1].corner[1] = p2, faces[1].corner[2] = faces[1].corner[3] = p3;
    faces[2] = faces[1];
    faces[2].invisible = kEdge34Invisible;  // bits already set stay set
    // The face range includes its last index, so 0 to 2 covers three faces. The 4 counts outline
    // segments, not points: five points make four segments. The zero-length edge 3-4 is not marked
    // by this call.
    markOffOutlineEdgesInvisible(faces, 0, 2, outline, 4);
    EXPECT_EQ(faces[0].invisible, kEdge41Invisible);  // the diagonal back to p0
    EXPECT_EQ(faces[1].invisible, kEdge12Invisible);
    EXPECT_EQ(faces[2].invisible, kEdge12Invisible | kEdge34Invisible);

    // Only three outline segments: the last edge of the ring counts as off.
    std::vector<HouseFace> cut(1, faces[1]);
    cut[0].invisible = 0;
    // With three segments the outline ends at p3, so the side p3-p0, which is edge 4-1 of this
    // face, is no longer found on it and joins the diagonal as invisible.
    markOffOutlineEdgesInvisible(cut, 0, 0, outline, 3);
    EXPECT_EQ(cut[0].invisible, kEdge12Invisible | kEdge41Invisible);

    std::vector<HouseFace> roof(1);
    roof[0].corner[0] = {0, 0, 3}, roof[0].corner[1] = {4, 0, 3};
    roof[0].corner[2] = roof[0].corner[3] = {2, 1.5, 5};
    // Both ends of an edge must lie at the given height. At 3.0 that holds for the eaves edge 1-2,
    // while the sloping edges touch the height with one end and stay visible.
    markEdgesAtHeightInvisible(roof, 0, 0, 3.0);
    EXPECT_EQ(roof[0].invisible, kEdge12Invisible);
    // At 5.0 the repeated apex makes the zero-length edge 3-4 match. The bit from the previous
    // call stays set, since marks are added and not replaced.
    markEdgesAtHeightInvisible(roof, 0, 0, 5.0);
    EXPECT_EQ(roof[0].invisible, kEdge12Invisible | kEdge34Invisible);
}

// ---- whole exports ----------------------------------------------------------------------------

constexpr int kFileMenu = 200;
constexpr int kSaveAsItem = 7;
// The list is counted from zero.
constexpr int kDxf3DLine = 3;  // the fourth line of the type list
constexpr int kBuildSurface = 314;

// A polyline outline through the points, closed by repeating the first.
class Outline {
public:
    // The list must not be empty, because its first point is read again to close the ring. Four
    // corners give five vertices.
    explicit Outline(std::initializer_list<Point2D> points) {
        initItemFromDefaults(Kind::Polyline, &item.header, false);
        for (Point2D p : points) add(p);
        add(*points.begin());
    }
    // The item owns its vertex list and gives it up here. Copying is ruled out below because two
    // outlines would then free the same list.
    ~Outline() { freeVertexList(&item); }
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;
    VertexListItem* get() { return &item; }

private:
    // Writing at index vertexCount puts the point behind the last one, so the order of calls is
    // the order of the outline.
    void add(Point2D p) {
        const Point3D v{p.x, p.y, 0.0};
        setCurveVertex(&item, &v, item.vertexCount);
    }
    VertexListItem item;
};

// What the face records of the model's faces of a kind must be: records,
// triangles among them and records with a hidden edge (a face of more
// than four edges is a fan of triangles with hidden inner edges).
struct RecordCounts {
    int records = 0, triangles = 0, hidden = 0;
    bool operator==(const RecordCounts& o) const {
        return records == o.records && triangles == o.triangles && hidden == o.hidden;
    }
};

// Rebuilds the model from the current document and closes it again before returning, so the caller
// must not be in the middle of using an open model. The result is compared with what
// readRecordCounts finds in the exported file.
RecordCounts modelRecordCounts(FaceKind kind) {
    RecordCounts c;
    EXPECT_TRUE(open3DModel(2));
    EXPECT_EQ(computeEarthBalance(2, nullptr), 1);
    for (int i = 0; i < get3DFaceCount(); ++i) {
        const Handle f = get3DFace(i);
        if (get3DFaceKind(f) != static_cast<int>(kind)) continue;
        const int n = get3DFaceEdgeCount(f);
        const std::int32_t* refs = handleData<std::int32_t>(get3DFaceEdgeRefs(f));
        bool hidden = false;
        // A reference carries the edge's direction in its sign, which has to be removed before the
        // edge is looked up.
        for (int k = 0; k < n; ++k) hidden = hidden || is3DEdgeHidden(get3DEdgeOfRef(std::abs(refs[k]))) != 0;
        // Up to four edges fit in one record. A face of six edges becomes a fan of 6 - 2 = 4
        // triangles.
        const int records = n <= 4 ? 1 : n - 2;
        c.records += records;
        c.triangles += n == 3 ? 1 : n > 4 ? records : 0;
        // Each triangle of a fan has at least one inner edge, so all its records count as hidden.
        // A smaller face counts once, however many of its edges are hidden.
        c.hidden += n > 4 ? records : hidden ? 1 : 0;
    }
    close3DModel(2);
    return c;
}

// Edges of the model's faces (every kind), joined by their end points in
// micrometres, that no face runs the other way: the model's own count, which
// the export must keep.
int modelUnmatchedEdges() {
    using Key = std::array<long long, 3>;
    // The key is a directed edge, so a side shared by two properly joined faces appears once as
    // (a, b) and once as (b, a).
    std::map<std::pair<Key, Key>, int> edges;
    // Rounding joins corners that differ by arithmetic noise: x = 10.0000001 and x = 10 both
    // become 10000000.
    auto key = [](const Point3D& p) {
        return Key{std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6)};
    };
    EXPECT_TRUE(open3DModel(2));
    EXPECT_EQ(computeEarthBalance(2, nullptr), 1);
    for (int i = 0; i < get3DFaceCount(); ++i) {
        const Handle f = get3DFace(i);
        const int n = get3DFaceEdgeCount(f);
        const std::int32_t* refs = handleData<std::int32_t>(get3DFaceEdgeRefs(f));
        for (int k = 0; k < n; ++k) {
            const Site3DHandle e = get3DEdgeOfRef(std::abs(refs[k]));
            Key a = key(get3DVertexPoint(get3DEdgeStart(e))), b = key(get3DVertexPoint(get3DEdgeEnd(e)));
            // A negative reference and a reversed face each turn the edge round. Together they
            // cancel, so the ends are swapped when exactly one of them applies.
            if ((refs[k] < 0) != (is3DFaceReversed(f) != 0)) std::swap(a, b);
            // An edge whose ends round to the same point has no direction to match and is left
            // out.
            if (a != b) ++edges[{a, b}];
        }
    }
    close3DModel(2);
    int unmatched = 0;
    for (const auto& [edge, n] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        // A direction run twice against one run back leaves a difference of 1; a missing opposite
        // counts as zero runs.
        unmatched += std::abs(n - (back == edges.end() ? 0 : back->second));
    }
    return unmatched / 2;
}

// The same as ezdxf reads them in the block's meshes.
RecordCounts readRecordCounts(const std::vector<std::string>& facts, const std::string& block) {
    // A block can hold several meshes once the record limit splits it, so the counts are summed
    // over its lines. The space after the block name keeps ROAD_1 from also matching ROAD_10.
    RecordCounts c;
    for (const std::string& m : linesWith(facts, "mesh " + block + " ")) {
        // The offset skips the label, here the four characters of " nf ", and stoi stops at the
        // first character that is not a digit.
        c.records += std::stoi(m.substr(m.find(" nf ") + 4));
        c.triangles += std::stoi(m.substr(m.find(" triangles ") + 11));
        c.hidden += std::stoi(m.substr(m.find(" hidden ") + 8));
    }
    return c;
}

// Sites are built through the same menu commands and insertion calls as in the program, then
// exported. An ASSERT inside a helper leaves just that helper, which is why tests ask
// HasFatalFailure after building.
class DxfSiteModelTest : public DxfExportTest {
protected:
    void TearDown() override {
        // The limit outlives a test. Restoring it here also works when an ASSERT has ended the
        // test early, so a lowered limit cannot reach the next one.
        setMeshRecordLimit(kMaxMeshRecords);
        DxfExportTest::TearDown();
    }

    // Surveyed ground rising gently to the north-east, built into a surface
    // with a site boundary around the points.
    static void buildGround() {
        // A grid of 81 points, 10 apart. The height is 2 + 0.05x + 0.03y, from 2.0 at the origin
        // to 8.4 at (80, 80).
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                addPoint(10.0 * i, 10.0 * j, 2.0 + 0.05 * i * 10 + 0.03 * j * 10, 0x40000);
        DispatchMenuCommand(kBuildSurface, 0);
        // The features inserted later need a built surface, and the area check compares the export
        // with this boundary.
        ASSERT_GE(currentDocument->boundaryIndex, 0);
    }
    // Each insertion gets its own operation serial. The result is the index of the new record in
    // the table of its kind, negative on failure; the outline frees its vertices on return.
    static int insertOutline(std::initializer_list<Point2D> points, ItemKind kind, double level) {
        Outline outline(points);
        newOperationSerial();
        return insertNewObject(outline.get(), kind, level, 0, nullptr, -1);
    }
    // The site of a user: the ground, a plateau, a house plot, a road, a
    // path and a block model, then Build Surface.
    void buildSite() {
        buildGround();
        if (HasFatalFailure()) return;
        // The half-unit offsets keep the corners off the grid lines, which lie at multiples of 10,
        // so the outlines cut through terrain triangles.
        ASSERT_GE(insertOutline({{10.5, 10.5}, {30.5, 10.5}, {30.5, 25.5}, {10.5, 25.5}}, Kind::Plateau, 4.0),
                  0);
        ASSERT_GE(insertOutline({{45.5, 10.5}, {55.5, 10.5}, {55.5, 20.5}, {45.5, 20.5}}, Kind::HousePlot, 3.5),
                  0);
        // The index is kept so that a test can compute this house's wall faces again and compare
        // them with the file.
        blockModel_ = insertOutline({{60.5, 50.5}, {70.5, 50.5}, {70.5, 58.5}, {60.5, 58.5}}, Kind::BlockModel,
                                    0.0);
        ASSERT_GE(blockModel_, 0);
        insertStraightLane(1, {5.5, 40.5, 4}, {75.5, 40.5, 6}, 4.0, LaneSegmentFlag::Road);
        insertStraightLane(2, {10.5, 70.5, 5}, {40.5, 70.5, 6}, 2.0, LaneSegmentFlag::Path);
        // The first build covered bare ground. This second one takes in the features; the road and
        // path tables are filled by it and not by inserting the lanes.
        DispatchMenuCommand(kBuildSurface, 0);
    }
    std::string saveAs3D(const std::string& name) {
        const std::string file = path(name);
        // The dialog is modal, so the answer has to be scripted before the command is sent. The
        // path is returned whether or not a file was written, and callers check that it exists.
        dialog_test::ModalScript script({[file] { chooseInFileDialog(file, kDxf3DLine); }});
        DispatchMenuCommand(kFileMenu, kSaveAsItem);
        return file;
    }

    int blockModel_ = -1;
};

TEST_F(DxfSiteModelTest, SaveAsDxf3DWritesTheSiteAsMeshesAndTheHouseAsFaces) {
    buildSite();
    if (HasFatalFailure()) return;
    ASSERT_GT(currentDocument->roads.count, 0);
    ASSERT_GT(currentDocument->paths.count, 0);
    setLengthUnit(3);  // metres: the drawing's units are the site's
    // Walls and roofs draw on one counter, so from 0 the single house gets HOUSE_WALLS_ID1 and
    // then ROOF_ID2.
    dwgExport.houseBlockCounter = 0;
    const std::string file = saveAs3D("site.dxf");
    ASSERT_TRUE(fs::exists(file)) << ::testing::PrintToString(messageTexts());
    EXPECT_TRUE(messageTexts().empty()) << ::testing::PrintToString(messageTexts());
    EXPECT_EQ(skippedModelFaceCount(), 0);

    const std::vector<std::string> f = siteModelFacts(file);
    const std::string all = allLines(f);
    EXPECT_EQ(linesWith(f, "version"), std::vector<std::string>{"version AC1009"});
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"}) << all;
    const std::vector<std::string> inserts = linesWith(f, "insert ");
    for (const char* name :
         {"insert WALL_1", "insert WALL_2", "insert SURFACE", "insert PLATEAU_0", "insert HOLE_0",
          "insert ROAD_0", "insert PATH_0", "insert HOUSE_WALLS_ID1", "insert ROOF_ID2"})
        EXPECT_NE(std::find(inserts.begin(), inserts.end(), name), inserts.end()) << name << "\n" << all;

    // Every mesh states its own counts and numbers only its own vertices,
    // each once.
    const std::vector<std::string> meshes = linesWith(f, "mesh ");
    // Seven of the blocks named above hold meshes; the house walls and the roof are written as
    // 3DFACEs and add none.
    ASSERT_GE(meshes.size(), 7u) << all;
    for (const std::string& m : meshes) {
        EXPECT_NE(m.find(" counts 1 indices 1 "), std::string::npos) << m;
        EXPECT_EQ(m.find(" nf 0 "), std::string::npos) << m;
    }
    for (const std::string& r : linesWith(f, "corner-repeats ")) EXPECT_EQ(r.back(), '0') << r;
    EXPECT_GT(valueAfter(f, "mesh SURFACE nv "), 0.0);

    // The tops of the terrain and the features cover the site once.
    const double top = topFacesArea(f);
    const double site = siteBoundaryArea();
    // A gap would make the sum of the top faces too small and an overlap too large. The tolerance
    // grows with the size of the site.
    EXPECT_NEAR(top, site, 1e-9 * site) << all;
    EXPECT_EQ(valueAfter(f, "unmatched-edges "), modelUnmatchedEdges()) << all;

    // The face records are the model's faces, hidden edges and triangles.
    const RecordCounts surface = modelRecordCounts(FaceKind::Surface);
    EXPECT_GT(surface.records, 0);
    EXPECT_EQ(readRecordCounts(f, "SURFACE"), surface);
    EXPECT_GT(readRecordCounts(f, "WALL_1").records, 0);

    // The house: walls and top as 3DFACEs, read back with the corners and
    // invisible edges the house's faces have, the roof in its own block.
    std::vector<HouseFace> expected;
    // The expected walls are computed from the terrain faces near the house, so the model must
    // stay open until they are built.
    ASSERT_TRUE(open3DModel(2));
    ASSERT_EQ(computeEarthBalance(2, nullptr), 1);
    buildBlockModelWallFaces(blockModel_, collectFacesNearBlockModels(), expected);
    close3DModel(2);
    const std::vector<std::string> walls = linesWith(f, "3dface HOUSE_WALLS_ID1 ");
    ASSERT_EQ(walls.size(), expected.size()) << all;
    int withInvisible = 0;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        // After the block name the line holds the invisible-edge flags and then x, y and z of four
        // corners, a triangle's last one repeated.
        std::istringstream in(walls[i].substr(std::strlen("3dface HOUSE_WALLS_ID1 ")));
        int invisible = -1;
        in >> invisible;
        EXPECT_EQ(invisible, expected[i].invisible) << walls[i];
        withInvisible += invisible != 0;
        for (const Point3D& c : expected[i].corner) {
            double x = 0, y = 0, z = 0;
            in >> x >> y >> z;
            EXPECT_NEAR(x, c.x, 1e-7) << walls[i];
            EXPECT_NEAR(y, c.y, 1e-7) << walls[i];
            EXPECT_NEAR(z, c.z, 1e-7) << walls[i];
        }
    }
    // Guards the comparison above from passing on a house where no edge is hidden at all.
    EXPECT_GT(withInvisible, 0) << all;
    EXPECT_FALSE(linesWith(f, "3dface ROOF_ID2 ").empty()) << all;
}

TEST_F(DxfSiteModelTest, BlockNamesAndProgressFollowTheTables) {
    buildGround();
    if (HasFatalFailure()) return;
    for (double x : {10.5, 30.5, 50.5})
        ASSERT_GE(insertOutline({{x, 10.5}, {x + 12, 10.5}, {x + 12, 22.5}, {x, 22.5}}, Kind::Plateau, 5.0), 0);
    const int flat = insertOutline({{10.5, 50.5}, {18.5, 50.5}, {18.5, 58.5}, {10.5, 58.5}}, Kind::BlockModel,
                                   0.0);
    const int pitched = insertOutline({{40.5, 50.5}, {50.5, 50.5}, {50.5, 58.5}, {40.5, 58.5}},
                                      Kind::BlockModel, 0.0);
    ASSERT_GE(flat, 0);
    ASSERT_GE(pitched, 0);
    // With this roof type the house gets no roof block, so two houses yield two wall blocks but
    // one roof. It is set before the build.
    tableRecord<BlockModelItem>(currentDocument->blockModels, flat)->roofType = 3;
    // The middle plateau is deleted: it keeps its record.
    newOperationSerial();
    // The record stays in the table, but the export numbers its blocks over the plateaus still
    // there: records 0 and 2 become PLATEAU_0 and PLATEAU_1.
    ASSERT_GE(deleteItem(Kind::Plateau, 1, false), 0);
    ASSERT_EQ(currentDocument->plateaus.count, 3);
    DispatchMenuCommand(kBuildSurface, 0);

    // The tenth house block of the program run is numbered A; the numbers go
    // on from one export to the next.
    dwgExport.houseBlockCounter = 7;
    const std::string first = path("first.dxf"), second = path("second.dxf");
    ASSERT_TRUE(DwgExport(first.c_str(), kFileTypeDxf3D));
    // Every record of the feature tables took one step, the deleted too.
    std::int32_t total = 0, done = 0;
    getLibraryPartProgress(total, done);
    const int steps = currentDocument->plateaus.count + currentDocument->housePlots.count +
                      currentDocument->roads.count + currentDocument->paths.count + 2;
    // Fewer units than steps would make the whole-number step size 0, and the check below would
    // prove nothing.
    ASSERT_GE(total - done, steps);
    // Integer division drops the remainder. With 5 steps and 52 units left, each step moves by 10
    // and the bar stops at done + 50.
    EXPECT_EQ(dwgExport.progressDone, done + steps * ((total - done) / steps));
    ASSERT_TRUE(DwgExport(second.c_str(), kFileTypeDxf3D));

    const std::vector<std::string> a = siteModelFacts(first), b = siteModelFacts(second);
    const std::vector<std::string> expectFirst = {"insert PLATEAU_0", "insert PLATEAU_1",
                                                  "insert HOUSE_WALLS_ID8", "insert HOUSE_WALLS_ID9",
                                                  "insert ROOF_IDA"};
    std::vector<std::string> got;
    for (const std::string& l : linesWith(a, "insert "))
        if (l.find("PLATEAU") != std::string::npos || l.find("_ID") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, expectFirst) << allLines(a);
    const std::vector<std::string> secondHouses = {"insert HOUSE_WALLS_IDB", "insert HOUSE_WALLS_IDC",
                                                   "insert ROOF_IDD"};
    got.clear();
    for (const std::string& l : linesWith(b, "insert "))
        if (l.find("_ID") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, secondHouses) << allLines(b);
}

TEST_F(DxfSiteModelTest, LargeMeshesGoOnInNewMeshesThatTogetherCoverTheSite) {
    buildSite();
    if (HasFatalFailure()) return;
    // Low enough that this small site needs several meshes for its surface.
    setMeshRecordLimit(40);
    const std::string file = path("split.dxf");
    ASSERT_TRUE(DwgExport(file.c_str(), kFileTypeDxf3D));
    const std::vector<std::string> f = siteModelFacts(file);
    const std::string all = allLines(f);
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"}) << all;
    const std::vector<std::string> surface = linesWith(f, "mesh SURFACE ");
    ASSERT_GT(surface.size(), 2u) << all;
    for (const std::string& m : surface) {
        EXPECT_NE(m.find(" counts 1 indices 1 "), std::string::npos) << m;
        const int nv = std::stoi(m.substr(m.find(" nv ") + 4));
        const int nf = std::stoi(m.substr(m.find(" nf ") + 4));
        // The limit applies to vertices and to faces separately, so both are checked in each part.
        EXPECT_LE(nv, 40) << m;
        EXPECT_LE(nf, 40) << m;
    }
    const double top = topFacesArea(f);
    // Splitting must neither lose a face nor write one twice. The edge count below shows that
    // corners on the seams between meshes still coincide.
    EXPECT_NEAR(top, siteBoundaryArea(), 1e-9 * siteBoundaryArea()) << all;
    EXPECT_EQ(valueAfter(f, "unmatched-edges "), modelUnmatchedEdges()) << all;
}

TEST_F(DxfSiteModelTest, AWallWhoseBaseMeetsNoTerrainIsItsTopCornersClosed) {
    buildGround();
    if (HasFatalFailure()) return;
    const int house = insertOutline({{20.5, 20.5}, {30.5, 20.5}, {30.5, 28.5}, {20.5, 28.5}}, Kind::BlockModel,
                                    0.0);
    ASSERT_GE(house, 0);
    const BlockModelItem* m = tableRecord<BlockModelItem>(currentDocument->blockModels, house);
    Point3D a, b;
    getBlockModelNode(m, a, 0);
    getBlockModelNode(m, b, 1);
    std::vector<Point3D> ring;
    // Without ground there is no foot line. Side 0 runs from node 0 to node 1, and the ring is the
    // top at b, the top at a and the top at b again to close it.
    blockModelWallRing(house, HouseGround{}, 0, ring);
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring[0].x, b.x);
    EXPECT_EQ(ring[0].y, b.y);
    EXPECT_EQ(ring[0].z, m->elevation);
    EXPECT_EQ(ring[1].x, a.x);
    EXPECT_EQ(ring[1].y, a.y);
    EXPECT_EQ(ring[1].z, m->elevation);
    EXPECT_EQ(ring[2].x, ring[0].x);
    EXPECT_EQ(ring[2].z, ring[0].z);

    // On the built model, the wall's foot follows the terrain: its first
    // point stands on a surface triangle, lifted by 0.002 x the wall length.
    ASSERT_TRUE(open3DModel(2));
    ASSERT_EQ(computeEarthBalance(2, nullptr), 1);
    const HouseGround ground = collectFacesNearBlockModels();
    ASSERT_FALSE(ground.nearbyFaces[static_cast<std::size_t>(house)].empty());
    // The ring still holds the three points of the first call. The checks below expect the foot at
    // index 0, so the call has to start the list afresh.
    blockModelWallRing(house, ground, 0, ring);
    // The height of the surface triangle under the wall's first node.
    double terrain = std::nan("");
    for (int face : ground.nearbyFaces[static_cast<std::size_t>(house)]) {
        int n = 0;
        Point3D c[4];
        getDatabasePolygon(face, n, c);
        const double det = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
        if (n < 3 || det == 0.0) continue;
        // u and v are the weights of the second and third corner. For (0, 0), (10, 0), (0, 10) and
        // the point (2, 3), det is 100, u is 0.2 and v is 0.3, inside because neither is negative
        // and their sum is at most 1.
        const double u = ((a.x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (a.y - c[0].y)) / det;
        const double v = ((c[1].x - c[0].x) * (a.y - c[0].y) - (a.x - c[0].x) * (c[1].y - c[0].y)) / det;
        if (u < -1e-12 || v < -1e-12 || u + v > 1 + 1e-12) continue;
        terrain = c[0].z + u * (c[1].z - c[0].z) + v * (c[2].z - c[0].z);
        break;
    }
    close3DModel(2);
    // The height starts as not-a-number and stays so when no nearby triangle contains the node.
    ASSERT_FALSE(std::isnan(terrain));
    ASSERT_GT(ring.size(), 4u);
    Point3D foot = a, head = b;
    // The lift depends on the wall's length along the ground, so both ends take their height from
    // the terrain and not from the house's elevation.
    surfaceElevationAt(foot, 1, 0, nullptr);
    surfaceElevationAt(head, 1, 0, nullptr);
    const double length = std::sqrt((head.x - foot.x) * (head.x - foot.x) +
                                    (head.y - foot.y) * (head.y - foot.y) +
                                    (head.z - foot.z) * (head.z - foot.z));
    EXPECT_EQ(ring[0].x, a.x);
    EXPECT_EQ(ring[0].y, a.y);
    EXPECT_NEAR(ring[0].z, terrain + 0.002 * length, 1e-9);
    EXPECT_EQ(ring.back().x, ring.front().x);
}

// A face of the model whose corners collapse is left out of the mesh and
// counted; the other faces are all written.
TEST_F(DxfSiteModelTest, AFaceOfFewerThanThreeDistinctCornersIsSkippedAndCounted) {
    buildGround();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(open3DModel(2));
    ASSERT_EQ(computeEarthBalance(2, nullptr), 1);
    // Counted before the collapsed face is added, so this is the number of faces the mesh must
    // hold.
    int surfaceFaces = 0;
    for (int i = 0; i < get3DFaceCount(); ++i)
        surfaceFaces += get3DFaceKind(get3DFace(i)) == static_cast<int>(FaceKind::Surface);
    // Three edges whose corners are two points: one of them twice, within
    // 1e-8.
    const Site3DHandle v[3] = {add3DVertex(1, 1, 1), add3DVertex(2, 1, 1), add3DVertex(1 + 0.5e-8, 1, 1)};
    // The slot is filled first and countFace comes last, which brings the finished face into the
    // count that the writer goes through.
    const Handle face = nextFaceSlot();
    set3DFaceKind(face, static_cast<int>(FaceKind::Surface));
    std::int32_t* refs = handleData<std::int32_t>(new3DFaceEdgeRefs(face, 3));
    for (int k = 0; k < 3; ++k) {
        const Site3DHandle e = add3DEdge(v[k], v[(k + 1) % 3]);
        // The edge is numbered before its tag is read for the reference list below.
        number3DEdge(e);
        add3DFaceEdge(face, e);
        refs[k] = get3DEdgeTag(e);
    }
    countFace();

    ASSERT_TRUE(startDwgKit());
    dwgExport.drawing = cad::newDrawing();
    beginDrawingEntities();
    // The result is the number of faces skipped, here the collapsed one.
    EXPECT_EQ(writeFaceMesh(dwgExport.model, static_cast<int>(FaceKind::Surface), -1, PropertyBlock{}), 1);
    cad::EntityHeader header;
    cad::EntityData data;
    dwgExport.model.rewind();
    ASSERT_TRUE(dwgExport.model.next(header, data));
    EXPECT_EQ(header.type, cad::EntityType::Polyline);
    // The polyline's header must state the faces really written, without the skipped one.
    EXPECT_EQ(data.flag[2], surfaceFaces);
    int records = 0;
    while (dwgExport.model.next(header, data))
        records += header.type == cad::EntityType::Vertex && data.flag[0] == 128;
    EXPECT_EQ(records, surfaceFaces);
    cad::freeDrawing(dwgExport.drawing);
    // The export state is shared with later exports and must not keep pointing at the freed
    // drawing.
    dwgExport.drawing = nullptr;
    cad::shutdownKit();
    close3DModel(2);
}

TEST_F(DxfSiteModelTest, ADocumentWithoutASiteGivesItsBlocksEmptyMeshes) {
    const std::string file = path("empty.dxf");
    ASSERT_TRUE(DwgExport(file.c_str(), kFileTypeDxf3D));
    const std::vector<std::string> f = siteModelFacts(file);
    const std::string all = allLines(f);
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"}) << all;
    // The wall and surface blocks are written even without data, whereas feature blocks need a
    // record in their table.
    EXPECT_EQ(linesWith(f, "insert "),
              (std::vector<std::string>{"insert WALL_1", "insert WALL_2", "insert SURFACE"}))
        << all;
    for (const std::string& m : linesWith(f, "mesh "))
        EXPECT_NE(m.find(" nv 0 nf 0 counts 1 "), std::string::npos) << m;
}

TEST_F(DxfSiteModelTest, EscWhileTheModelIsBuiltKeepsTheOldFile) {
    buildSite();
    if (HasFatalFailure()) return;
    const std::string target = path("model.DXF");
    writeText(target, "kept");
    dt::clearMessageBoxLog();
    // The keys are queued before the export starts, so it finds them when it looks for Esc while
    // building the model.
    for (int i = 0; i < 4; ++i) desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_FALSE(ExportDispatcher(filePath(target), kFileTypeDxf3D, false));
    EXPECT_TRUE(messageTexts().empty()) << ::testing::PrintToString(messageTexts());
    EXPECT_EQ(readAll(target), "kept");
    // The old file is alone in its folder, so the cancelled export has left no partial file beside
    // it.
    EXPECT_EQ(folderNames(), std::set<std::string>{"model.DXF"});
}

// Roads and paths drawn after the last Build Surface have no faces in the
// model yet, in the document as drawn and as saved and opened again. Save
// As "DXF 3D" asks, as the 3D views do, to build the surface first: No
// writes nothing, Yes builds it and the drawing holds the road's and the
// path's faces.
TEST_F(DxfSiteModelTest, RoadsNotYetBuiltAreBuiltBeforeTheModelIsWritten) {
    buildGround();
    if (HasFatalFailure()) return;
    insertStraightLane(1, {5.5, 40.5, 4}, {75.5, 40.5, 6}, 4.0, LaneSegmentFlag::Road);
    insertStraightLane(2, {10.5, 70.5, 5}, {40.5, 70.5, 6}, 2.0, LaneSegmentFlag::Path);
    const std::string saved = path("site.RXQ");
    dialogPath.set(saved, kPathWhole);
    ASSERT_TRUE(saveDocumentToDialogPath(*activeDocument(), 1, true));
    CloseDocumentWindow();
    ASSERT_TRUE(OpenDocumentFile(saved));
    ASSERT_NE(activeDocument(), nullptr);
    // The reopened document holds the lanes, but road records appear only with Build Surface.
    ASSERT_EQ(currentDocument->roads.count, 0);

    dt::clearMessageBoxLog();
    // Like the file dialog, the question is modal, so its answer is queued before the command.
    dt::pushMessageBoxAnswer(dt::IDNO);
    const std::string declined = saveAs3D("declined.dxf");
    EXPECT_FALSE(fs::exists(declined));
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_NE(messageTexts()[0].find("You need to build surface"), std::string::npos) << messageTexts()[0];

    dt::pushMessageBoxAnswer(dt::IDYES);
    const std::string file = saveAs3D("site.dxf");
    ASSERT_TRUE(fs::exists(file)) << ::testing::PrintToString(messageTexts());
    // The log was not cleared after the refusal, so it holds that question and this one.
    EXPECT_EQ(messageTexts().size(), 2u) << ::testing::PrintToString(messageTexts());
    ASSERT_GT(currentDocument->roads.count, 0);
    ASSERT_GT(currentDocument->paths.count, 0);
    const std::vector<std::string> f = siteModelFacts(file);
    EXPECT_GT(readRecordCounts(f, "ROAD_0").records, 0) << allLines(f);
    EXPECT_GT(readRecordCounts(f, "PATH_0").records, 0) << allLines(f);
    // The site has one road, so its block must hold all road faces of the model; the same goes for
    // the path.
    EXPECT_EQ(readRecordCounts(f, "ROAD_0"), modelRecordCounts(FaceKind::Road));
    EXPECT_EQ(readRecordCounts(f, "PATH_0"), modelRecordCounts(FaceKind::Path));

    // Up to date now: written without a question.
    const std::string again = saveAs3D("again.dxf");
    EXPECT_TRUE(fs::exists(again));
    // Still the two earlier questions, so this export asked none.
    EXPECT_EQ(messageTexts().size(), 2u) << ::testing::PrintToString(messageTexts());
}

}  // namespace
}  // namespace io_test
