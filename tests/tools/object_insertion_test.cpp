// The insertion of block models, plateaus, house plots and the site boundary
// from closed outlines, on the insertion document of the tools tests: what
// the stored records hold after the outline was normalised, what a template
// carries over, how a new boundary replaces the old one, and the outlines and
// arguments that must insert nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "database/block_model_records.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "terrain/boundary_insertion.h"
#include "terrain/region_grids.h"
#include "terrain/object_insertion.h"
#include "plateaus/outline_tests.h"
#include "tools_fixture.h"

namespace {

// A polyline outline through the points, closed by repeating the first.
class Outline {
public:
    explicit Outline(std::initializer_list<Point2D> points, bool close = true) {
        initItemFromDefaults(Kind::Polyline, &item.header, false);
        for (Point2D p : points) add(p);
        if (close && points.size() > 0) add(*points.begin());
    }
    ~Outline() { freeVertexList(&item); }
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;

    void add(Point2D p) {
        const Point3D v{p.x, p.y, 0.0};
        setCurveVertex(&item, &v, item.vertexCount);
    }
    VertexListItem* get() { return &item; }

    VertexListItem item;
};

struct Edge {
    Point2D a;
    Point2D b;
};

bool samePlace(const Point3D& p, Point2D q) {
    return std::fabs(p.x - q.x) < 1e-9 && std::fabs(p.y - q.y) < 1e-9;
}

// Twice the signed area of a closed point list: positive counterclockwise.
double signedArea(const std::vector<Point3D>& ring) {
    double a = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return a;
}

class ObjectInsertionTest : public ToolsDocumentTest {
protected:
    void TearDown() override {
        for (int side : {0, 1}) outlineSlopeProfiles(side).clear();
        ToolsDocumentTest::TearDown();
    }

    static void setProfiles(std::vector<double> down, std::vector<double> up) {
        outlineSlopeProfiles(0) = std::move(down);
        outlineSlopeProfiles(1) = std::move(up);
    }

    const PlateauItem* plateau(int index) const { return tableRecord<PlateauItem>(doc_.plateaus, index); }

    std::vector<Point3D> plateauNodes(int index) const {
        std::vector<Point3D> out;
        const PlateauItem* p = plateau(index);
        for (int i = 0; p && i < p->nodeCount; ++i) {
            Point3D v;
            getPlateauNode(p, v, i);
            out.push_back(v);
        }
        return out;
    }

    // The signed angle of face i of the side of plateau `index`.
    double faceAngle(int index, int i, int side) const {
        SlopeFace face;
        initSlopeFace(&face);
        const bool found = getPlateauSlopeFace(plateau(index), face, i, side);
        const double angle = face.angle;
        freeSlopeFace(&face);
        EXPECT_TRUE(found) << "face " << i << " side " << side;
        return angle;
    }

    // Live records of every feature table, to see that nothing was inserted.
    int liveFeatures() const {
        int n = 0;
        for (int i = 0; i < doc_.blockModels.count; ++i)
            n += tableRecord<BlockModelItem>(doc_.blockModels, i)->header.state > 0;
        for (int i = 0; i < doc_.plateaus.count; ++i) n += plateau(i)->header.state > 0;
        for (int i = 0; i < doc_.housePlots.count; ++i)
            n += tableRecord<HousePlotItem>(doc_.housePlots, i)->header.state > 0;
        for (int i = 0; i < doc_.boundaries.count; ++i)
            n += tableRecord<BoundaryItem>(doc_.boundaries, i)->header.state > 0;
        return n;
    }

    int insert(Outline& outline, ItemKind code, double level = 0.0, int anchor = 0,
               const ItemHeader* templ = nullptr, int dbIndex = -1) {
        int status = 0;
        const int index = InsertObjectToDBase(status, outline.get(), code, level, anchor, templ, dbIndex);
        EXPECT_EQ(status, kInsertionDone);
        return index;
    }
};

// n points (the last closing) give n nodes, n - 1 faces on each side, and
// the ring starts at its lowest vertex and runs counterclockwise.
TEST_F(ObjectInsertionTest, APlateauOfNPointsHasNNodesAndNMinusOneFacesPerSide) {
    const std::vector<std::vector<Point2D>> cases = {
        {{10, 10}, {40, 10}, {20, 30}},
        {{40, 10}, {40, 30}, {10, 30}, {10, 10}},
        {{30, 5}, {50, 10}, {55, 30}, {35, 45}, {15, 35}, {12, 15}},
    };
    for (const auto& points : cases) {
        Outline outline({});
        for (Point2D p : points) outline.add(p);
        outline.add(points.front());
        const int n = static_cast<int>(points.size()) + 1;
        setProfiles({}, {});
        const int index = insert(outline, Kind::Plateau, 3.5);
        ASSERT_GE(index, 0) << n;
        const PlateauItem* p = plateau(index);
        EXPECT_EQ(p->nodeCount, n);
        EXPECT_EQ(p->facesPerSide, n - 1);
        EXPECT_DOUBLE_EQ(p->level, 3.5);
        const std::vector<Point3D> nodes = plateauNodes(index);
        EXPECT_TRUE(samePlace(nodes.back(), {nodes.front().x, nodes.front().y}));
        EXPECT_GT(signedArea(nodes), 0.0) << n;
        for (const Point3D& v : nodes) EXPECT_GE(v.x, nodes.front().x) << n;
        // Every given point is a node.
        for (Point2D q : points) {
            bool found = false;
            for (const Point3D& v : nodes) found = found || samePlace(v, q);
            EXPECT_TRUE(found) << q.x << " " << q.y;
        }
        for (int i = 0; i < n - 1; ++i) {
            EXPECT_NEAR(faceAngle(index, i, 1), 45.0, 1e-12);
            EXPECT_NEAR(faceAngle(index, i, 0), -45.0, 1e-12);
        }
        // The cases overlap: ordinary plateaus may not, so each goes again.
        deleteItem(Kind::Plateau, index, true);
    }
}

// The slants of each edge stay with that edge through the normalisation,
// whether the outline only starts elsewhere or also runs clockwise.
TEST_F(ObjectInsertionTest, EachEdgeKeepsItsSlantsThroughTheNormalisation) {
    const std::vector<std::vector<Point2D>> cases = {
        {{40, 10}, {40, 30}, {10, 30}, {10, 10}},  // counterclockwise, starting at the right
        {{40, 10}, {10, 10}, {10, 30}, {40, 30}},  // clockwise
    };
    for (const auto& points : cases) {
        Outline outline({});
        std::vector<Edge> edges;
        for (std::size_t i = 0; i < points.size(); ++i) {
            outline.add(points[i]);
            edges.push_back({points[i], points[(i + 1) % points.size()]});
        }
        outline.add(points.front());
        setProfiles({11, 12, 13, 14, 0}, {21, 22, 23, 24, 0});
        const int index = insert(outline, Kind::Plateau, 1.0);
        ASSERT_GE(index, 0);
        const std::vector<Point3D> nodes = plateauNodes(index);
        for (int i = 0; i + 1 < static_cast<int>(nodes.size()); ++i) {
            int edge = -1;
            for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
                const bool forward = samePlace(nodes[i], edges[e].a) && samePlace(nodes[i + 1], edges[e].b);
                const bool backward = samePlace(nodes[i], edges[e].b) && samePlace(nodes[i + 1], edges[e].a);
                if (forward || backward) edge = e;
            }
            ASSERT_GE(edge, 0);
            EXPECT_NEAR(faceAngle(index, i, 0), -(11.0 + edge), 1e-12) << "stored edge " << i;
            EXPECT_NEAR(faceAngle(index, i, 1), 21.0 + edge, 1e-12) << "stored edge " << i;
        }
        // The two cases cover the same ground: the first goes again.
        deleteItem(Kind::Plateau, index, true);
    }
}

// Profiles shorter than the outline leave the remaining edges the document's
// default slants; an empty profile gives every edge the defaults.
TEST_F(ObjectInsertionTest, EdgesMissingFromTheSlantListsTakeTheDefaultSlants) {
    doc_.plateauSlantDown = 30.0;
    doc_.plateauSlantUp = 60.0;
    // Already normalised: starts at its lowest vertex, counterclockwise.
    Outline outline({{10, 10}, {40, 10}, {40, 30}, {10, 30}});
    setProfiles({5.0, 6.0}, {7.0});
    const int index = insert(outline, Kind::Plateau, 2.0);
    ASSERT_GE(index, 0);
    const double down[4] = {-5.0, -6.0, -30.0, -30.0};
    const double up[4] = {7.0, 60.0, 60.0, 60.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(faceAngle(index, i, 0), down[i], 1e-12) << i;
        EXPECT_NEAR(faceAngle(index, i, 1), up[i], 1e-12) << i;
    }
}

TEST_F(ObjectInsertionTest, APlateauKeepsItsIdWhenReinsertedWithItsRecordAsTemplate) {
    Outline first({{10, 10}, {40, 10}, {40, 30}, {10, 30}});
    const int original = insert(first, Kind::Plateau, 1.0);
    ASSERT_GE(original, 0);
    PlateauItem* stored = tableRecord<PlateauItem>(doc_.plateaus, original);
    stored->header.linkId = 17;
    stored->props.colour = 9;
    const std::int32_t id = stored->header.itemId;
    const PlateauItem templ = *stored;  // the header and settings; its buffers are not used

    newOperationSerial();
    Outline edited({{10, 10}, {50, 10}, {50, 30}, {10, 30}});
    const int replaced = insert(edited, Kind::Plateau, 1.0, 0, &templ.header, original);
    ASSERT_GE(replaced, 0);
    EXPECT_NE(replaced, original);
    EXPECT_LT(plateau(original)->header.state, 0);
    EXPECT_EQ(plateau(replaced)->header.itemId, id);
    EXPECT_EQ(plateau(replaced)->header.linkId, 17);
    EXPECT_EQ(plateau(replaced)->props.colour, 9);

    Outline fresh({{60, 10}, {70, 10}, {70, 20}});
    const int other = insert(fresh, Kind::Plateau, 1.0);
    ASSERT_GE(other, 0);
    EXPECT_NE(plateau(other)->header.itemId, id);
    // A template of another kind counts as none.
    Outline more({{60, 40}, {70, 40}, {70, 50}});
    HousePlotItem plot;
    plot.header.kind = Kind::HousePlot;
    plot.header.itemId = id;
    plot.header.linkId = 17;
    const int fromWrongTemplate = insert(more, Kind::Plateau, 1.0, 0, &plot.header);
    ASSERT_GE(fromWrongTemplate, 0);
    EXPECT_NE(plateau(fromWrongTemplate)->header.itemId, id);
    EXPECT_EQ(plateau(fromWrongTemplate)->header.linkId, 0);
}

TEST_F(ObjectInsertionTest, CodesWithoutAnOutlineFeatureInsertNothing) {
    for (ItemKind code : {Kind::BoundaryAlias, Kind::Road, Kind::Freehand, Kind::ContourLine, Kind::Unused29,
                          Kind::LaneSegment, ItemKind{0}, ItemKind{99}}) {
        Outline outline({{10, 10}, {40, 10}, {40, 30}, {10, 30}});
        int status = 0;
        EXPECT_EQ(InsertObjectToDBase(status, outline.get(), code, 1.0, 0, nullptr, -1), -1) << code;
        EXPECT_EQ(status, kInsertionDone) << code;
    }
    EXPECT_EQ(liveFeatures(), 0);
    EXPECT_EQ(doc_.vertexLists.count, 0);
    EXPECT_EQ(doc_.contours.count, 0);
}

// The anchor is clicked at the third corner; the outline then starts at its
// lowest vertex, and the anchor index follows the corner there.
TEST_F(ObjectInsertionTest, ABlockModelKeepsTheClickedCornerAsAnchor) {
    doc_.settings.blockModelWallHeight = 6.0;
    doc_.settings.blockModelPitch = 30.0;
    const std::vector<Point2D> corners = {{40, 10}, {40, 30}, {10, 30}, {10, 10}};
    Outline outline({corners[0], corners[1], corners[2], corners[3]});
    outline.item.props.flags = 0x10000;
    const int index = insert(outline, Kind::BlockModel, 0.0, 2);
    ASSERT_GE(index, 0);
    const BlockModelItem* m = tableRecord<BlockModelItem>(doc_.blockModels, index);
    ASSERT_EQ(m->nodeCount, 5);
    Point3D anchor;
    getBlockModelNode(m, anchor, m->referenceNode);
    EXPECT_TRUE(samePlace(anchor, corners[2])) << anchor.x << " " << anchor.y;
    EXPECT_NE(m->referenceNode, 2);  // the outline did move
    EXPECT_DOUBLE_EQ(m->wallHeight, 6.0);
    EXPECT_DOUBLE_EQ(m->pitchAngle, 30.0);
    EXPECT_EQ(m->facesPerSide, 4);
    EXPECT_TRUE(m->props.flags & 0x10000);
}

TEST_F(ObjectInsertionTest, AHousePlotStandsOnItsBaseLevel) {
    Outline outline({{10, 10}, {40, 10}, {40, 30}, {10, 30}});
    const int index = insert(outline, Kind::HousePlot, 7.25);
    ASSERT_GE(index, 0);
    const HousePlotItem* h = tableRecord<HousePlotItem>(doc_.housePlots, index);
    EXPECT_DOUBLE_EQ(h->baseLevel, 7.25);
    EXPECT_EQ(h->nodeCount, 5);
}

// The new boundary takes the old one's place as the document's boundary, and
// what was linked to the old one goes with it.
TEST_F(ObjectInsertionTest, ANewBoundaryReplacesTheOldOneAndItsLinkedItems) {
    Outline first({{0, 0}, {60, 0}, {60, 50}, {0, 50}});
    int status = 0;
    const int old = insertBoundaryObject(status, first.get(), nullptr, -1);
    ASSERT_GE(old, 0);
    EXPECT_EQ(status, kInsertionDone);
    EXPECT_EQ(doc_.boundaryIndex, old);
    tableRecord<BoundaryItem>(doc_.boundaries, old)->header.linkId = 5;
    LineItem linked = line(10);
    linked.header.ownerKind = Kind::SiteBoundary;
    linked.header.linkId = 5;
    const int linkedIndex = insertRecord(linked);
    const int unrelated = insertLine(20, 20, 30, 30);

    newOperationSerial();
    Outline second({{5, 5}, {70, 5}, {70, 55}, {5, 55}});
    const int replacement = insertBoundaryObject(status, second.get(), nullptr, -1);
    ASSERT_GE(replacement, 0);
    EXPECT_EQ(status, kInsertionDone);
    EXPECT_EQ(doc_.boundaryIndex, replacement);
    EXPECT_EQ(getBoundaryItemIndex(), replacement);
    EXPECT_LT(tableRecord<BoundaryItem>(doc_.boundaries, old)->header.state, 0);
    int live = 0;
    for (int i = 0; i < doc_.boundaries.count; ++i)
        live += tableRecord<BoundaryItem>(doc_.boundaries, i)->header.state > 0;
    EXPECT_EQ(live, 1);
    EXPECT_LT(tableRecord<LineItem>(doc_.lines, linkedIndex)->header.state, 0);
    EXPECT_GT(tableRecord<LineItem>(doc_.lines, unrelated)->header.state, 0);
    // Its extent follows its nodes.
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(siteExtent(minX, minY, maxX, maxY));
    EXPECT_LT(minX, 5.0);
    EXPECT_GT(maxX, 70.0);
}

// A boundary whose region grid cannot be filled (a grid far beyond what a
// block can hold) changes nothing and reports the failure.
TEST_F(ObjectInsertionTest, ABoundaryThatCannotBeSetUpChangesNothing) {
    Outline first({{0, 0}, {60, 0}, {60, 50}, {0, 50}});
    int status = 0;
    const int old = insertBoundaryObject(status, first.get(), nullptr, -1);
    ASSERT_GE(old, 0);
    const int boundaries = doc_.boundaries.count;
    doc_.defaultBoundary.gridAColumns = 200000;
    doc_.defaultBoundary.gridARows = 200000;
    Outline second({{5, 5}, {70, 5}, {70, 55}, {5, 55}});
    EXPECT_EQ(insertBoundaryObject(status, second.get(), nullptr, -1), -1);
    EXPECT_EQ(status, kInsertionFailed);
    EXPECT_EQ(doc_.boundaryIndex, old);
    EXPECT_EQ(doc_.boundaries.count, boundaries);
    EXPECT_GT(tableRecord<BoundaryItem>(doc_.boundaries, old)->header.state, 0);
}

// Outlines and arguments that cannot make a feature insert nothing, and the
// outline stays as it was given.
TEST_F(ObjectInsertionTest, DamagedOutlinesAndArgumentsInsertNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<Point2D> points;  // closed by the first point
        ItemKind code;
        double level;
        int anchor;
    };
    const std::vector<Case> cases = {
        {"two distinct points", {{10, 10}, {40, 10}, {10, 10}}, Kind::Plateau, 1.0, 0},
        {"one point repeated", {{10, 10}, {10, 10}, {10, 10}}, Kind::HousePlot, 1.0, 0},
        {"a NaN coordinate", {{10, 10}, {nan, 10}, {40, 30}, {10, 30}}, Kind::Plateau, 1.0, 0},
        {"an infinite coordinate", {{10, 10}, {40, 10}, {40, inf}, {10, 30}}, Kind::SiteBoundary, 0.0, 0},
        {"a NaN level", {{10, 10}, {40, 10}, {40, 30}, {10, 30}}, Kind::Plateau, nan, 0},
        {"an infinite base level", {{10, 10}, {40, 10}, {40, 30}, {10, 30}}, Kind::HousePlot, inf, 0},
        {"an anchor before the outline", {{10, 10}, {40, 10}, {40, 30}, {10, 30}}, Kind::BlockModel, 0.0, -1},
        {"an anchor beyond the outline", {{10, 10}, {40, 10}, {40, 30}, {10, 30}}, Kind::BlockModel, 0.0, 5},
    };
    for (const Case& c : cases) {
        Outline outline({});
        for (Point2D p : c.points) outline.add(p);
        outline.add(c.points.front());
        const std::vector<Point3D> before(handleData<Point3D>(outline.item.vertices),
                                          handleData<Point3D>(outline.item.vertices) +
                                              outline.item.vertexCount);
        int status = 0;
        EXPECT_EQ(InsertObjectToDBase(status, outline.get(), c.code, c.level, c.anchor, nullptr, -1), -1)
            << c.what;
        EXPECT_EQ(liveFeatures(), 0) << c.what;
        const Point3D* after = handleData<Point3D>(outline.item.vertices);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(std::memcmp(&before[i], &after[i], sizeof(Point3D)), 0) << c.what << " point " << i;
    }
    // A vertex list of another kind holds no outline points (its elements
    // are larger than a point).
    Outline spline({{10, 10}, {40, 10}, {40, 30}});
    spline.item.header.kind = Kind::Spline;
    int status = 0;
    EXPECT_EQ(InsertObjectToDBase(status, spline.get(), Kind::Plateau, 1.0, 0, nullptr, -1), -1);
    EXPECT_EQ(liveFeatures(), 0);
    EXPECT_EQ(doc_.boundaryIndex, -1);
}

TEST_F(ObjectInsertionTest, FindVertexIndexFindsTheFirstMatchAndNeverTheClosingPoint) {
    Outline outline({{10, 10}, {40, 10}, {40, 30}, {10, 30}});
    int index = -1;
    EXPECT_TRUE(findVertexIndex(outline.get(), 40, 30, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(findVertexIndex(outline.get(), 10 + 5e-9, 10, index));
    EXPECT_EQ(index, 0);
    index = -1;
    EXPECT_FALSE(findVertexIndex(outline.get(), 40, 30 + 2e-8, index));
    EXPECT_EQ(index, -1);
    // A list whose closing point is the only match does not report it.
    Outline open({{10, 10}, {40, 10}, {40, 30}, {5, 5}}, false);
    EXPECT_FALSE(findVertexIndex(open.get(), 5, 5, index));
}

}  // namespace
