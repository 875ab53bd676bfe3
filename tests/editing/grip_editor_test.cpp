// The grip editor driven as the selection tool drives it: mouse positions
// in pixels of a headless plan view, turned into world points by the view
// transform; the hit test on the release, prepare, begin, a track per move
// and the commit on the click. The records, the undo and the pixels of the
// view are checked after.
#include "editing/grip_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "records/feature_records.h"
#include "database/block_model_records.h"
#include "database/hatch_helpers.h"
#include "database/area_labels.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/site_boundary.h"
#include "geometry/hatch_geometry.h"
#include "terrain/object_insertion.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/line_styles.h"
#include "database/operation_serials.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "desktop/beep.h"
#include "desktop/png.h"
#include "database/dimension_records.h"
#include "editing/item_passes.h"
#include "geometry/kernel/construction.h"
#include "geometry/dimension_helpers.h"
#include "database/view_mapping.h"
#include "support/beep_count.h"
#include "support/plan_view_window.h"
#include "support/png_folder.h"
#include "tools/tools_fixture.h"

namespace {

// World coordinates in the tests are chosen for this size at one metre per pixel; the circles
// about (100, 60), for instance, sit at the middle of the view.
constexpr int kViewWidth = 200;
constexpr int kViewHeight = 120;

// The fixture opens a real but headless view, since mouse points are made through its transform.
// The grip editor is a single shared object reached through gripEditor(), so it has to be reset on
// both sides of each test or a drag left open would leak into the next one.
class GripEditorTest : public ToolsDocumentTest {
protected:
    // The base fixture comes first because doc_ is used right after it. The view must be open
    // before a test calls mouse(). If opening fails, the ASSERT leaves SetUp at once and the test
    // body does not run.
    void SetUp() override {
        ToolsDocumentTest::SetUp();
        doc_.viewKind = 2;
        createDefaultLineStyles();
        ASSERT_TRUE(view_.open(&doc_, "GripEditorTest"));
        desktop::clearBeepLog();
        gripEditor().reset();
    }
    // The editor is reset while the view and the document still exist, and the base fixture goes
    // last because doc_ is used up to then. Ctrl is cleared here because drag() leaves it as it
    // was set.
    void TearDown() override {
        gripEditor().reset();
        state().ctrlDown = 0;
        view_.close();
        freeLineStyles();
        releaseDocumentViews(&doc_);
        ToolsDocumentTest::TearDown();
    }

    // The editor takes the Ctrl key from this state, so a test changes the meaning of a press or a
    // move by writing ctrlDown before the call.
    ToolInputState& state() { return doc_.toolState; }

    // The world point under the mouse at the world point's pixel.
    static Point2D mouse(double x, double y) {
        // Going through the pixel rounds the point as a real mouse would. A target such as (70,
        // 50) falls on a pixel and comes back exactly, which allows exact comparisons; a press
        // such as (22.95, 19.33) comes back as the nearest pixel's point.
        const desktop::Point d = worldToDevice(x, y);
        return deviceToWorld(d.x, d.y);
    }

    // What the tool saw of one grip edit.
    struct Outcome {
        // began stays 0 both when nothing was hit and when begin refused the drag, so a test of a
        // refusal has to check hit as well.
        bool hit = false;
        int began = 0;
        bool committed = false;
    };

    // Press and release at `press`, the moves, then the click: the calls
    // the selection tool makes, with Ctrl as given.
    Outcome drag(Point2D press, const std::vector<Point2D>& moves, Point2D click, bool ctrl = false) {
        // Ctrl keeps one value from the hit test to the commit; tests that change it in between
        // call the editor themselves. The early returns leave things as they are: after a refused
        // begin or a refused commit the editor still holds the drag, and the caller must cancel it
        // before going on.
        Outcome o;
        GripEditor& g = gripEditor();
        state().ctrlDown = ctrl ? 1 : 0;
        o.hit = g.hitTest(mouse(press.x, press.y));
        if (!o.hit) return o;
        g.prepare();
        // begin gets the same pixel as the hit test, so the drag starts without an offset from the
        // press.
        o.began = g.begin(mouse(press.x, press.y));
        if (o.began != 1) return o;
        for (Point2D m : moves) g.track(mouse(m.x, m.y));
        // The click is passed on its own and need not equal the last move. With no moves at all,
        // as in the deletion tests, commit follows begin directly.
        o.committed = g.commit(mouse(click.x, click.y));
        return o;
    }
    // The short form tracks once to the target and clicks there, so the commit sees a position
    // that was already tracked.
    Outcome drag(Point2D press, Point2D to, bool ctrl = false) { return drag(press, {to}, to, ctrl); }

    // Each line takes a fresh link id, because an attached dimension finds its owner by kind and
    // link id. Colour and pen width are set so that a test can check that the edited record kept
    // them.
    int insertSelectedLine(Point3D a, Point3D b) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.header.linkId = doc_.nextLinkId++;
        l.start = a;
        l.end = b;
        l.props.colour = 1;
        l.props.penWidth = 1.0;
        return insertRecord(l, kGeneralLayer, StateSelected);
    }

    // The points are stored as given: a ring is closed by repeating its first point at the end, or
    // by the flags and the shape word, and the tests vary these independently.
    int insertSelectedPolyline(const std::vector<Point3D>& points, std::uint32_t flags = 0,
                               std::int32_t shape = 0) {
        VertexListItem p;
        p.header.kind = Kind::Polyline;
        p.header.linkId = doc_.nextLinkId++;
        initVertexList(&p);
        for (std::size_t i = 0; i < points.size(); ++i) setCurveVertex(&p, &points[i], static_cast<int>(i));
        p.props.flags = flags;
        p.props.colour = 1;
        // The shape word lives apart from the flags. An outline can be marked by
        // kOrthogonalShapeWord here without carrying kOrthogonalOutline in its flags.
        p.word1 = shape;
        const int index = insertRecord(p, kGeneralLayer, StateSelected);
        // The local list is freed after the insertion; from here on the vertices are read through
        // the stored record at the returned index.
        freeVertexList(&p);
        return index;
    }

    // The last argument 0 of setHatchPoint selects the outline; 1 selects the points of the hatch
    // lines. Only the outline and the spacing are set here, and buildHatchLines is not called.
    int insertSelectedFill(const std::vector<Point3D>& points) {
        HatchItem f;
        f.header.kind = Kind::Hatch;
        for (std::size_t i = 0; i < points.size(); ++i) setHatchPoint(&f, points[i], static_cast<int>(i), 0);
        f.spacing = 2.0;
        const int index = insertRecord(f, kGeneralLayer, StateSelected);
        freeHatchRecord(&f);
        return index;
    }

    // A dimension attached to the item (owner kind, link id) measuring p3
    // to p4 with its line from p1 to p2.
    int insertAttachedDimension(ItemKind owner, std::int32_t linkId, std::uint32_t subKind, Point3D p1,
                                Point3D p2, Point3D p3, Point3D p4, ItemState itemState = StateNormal) {
        // An angular dimension is stored under the kind DimensionVariant and the others under
        // Dimension, yet both land in the dimensions table. Owner kind and link id together make
        // the attachment, so linkId must be that of an inserted item of kind owner.
        DimensionRecord d;
        initDimensionRecord(&d);
        d.header.kind = subKind == DimensionSubKind::Angular ? Kind::DimensionVariant : Kind::Dimension;
        d.header.ownerKind = owner;
        d.header.linkId = linkId;
        d.props.flags = subKind;
        d.p1 = p1;
        d.p2 = p2;
        d.p3 = p3;
        d.p4 = p4;
        d.markerKind = DimensionMarker::OpenArrow;
        d.markerSize = 2.0;
        d.text.font.height = 2.0;
        d.text.box.alignment = 513;
        // The update works out the text box from the font height and the points, and tests read
        // that box afterwards. A test that changes the font height of a stored dimension has to
        // call it again.
        updateDimension(&d, false, 0, 0, true);
        // insertItem takes no state or layer, unlike insertRecord, so both are written into the
        // record before it is inserted.
        d.header.state = itemState;
        d.props.layerId = kGeneralLayer;
        const int index = insertItem(d.header.kind, &d.header);
        return index;
    }

    // A site feature of the kind from the closed outline through the points
    // (inserted as the outline tools insert it), selected.
    int insertSelectedFeature(ItemKind kind, const std::vector<Point2D>& corners, int anchor = 0) {
        // corners must not be empty, since the index is taken modulo its size.
        VertexListItem outline;
        initItemFromDefaults(Kind::Polyline, &outline.header, false);
        // The loop runs one step past the last corner and wraps round, which closes the ring: four
        // corners give five vertices, the fifth equal to the first.
        for (std::size_t i = 0; i <= corners.size(); ++i) {
            const Point2D c = corners[i % corners.size()];
            const Point3D v{c.x, c.y, 0.0};
            setCurveVertex(&outline, &v, static_cast<int>(i));
        }
        const int index = insertNewObject(&outline, kind, 0.0, anchor, nullptr, -1);
        freeVertexList(&outline);
        // The insertion can be refused and then there is no record to select, hence the null
        // check. The index is returned either way, and callers test it with ASSERT_GE before using
        // it.
        if (ItemHeader* h = itemRecordPtr(kind, index)) h->state = StateSelected;
        return index;
    }

    // The indices of the live records of a site-feature kind.
    std::vector<int> liveFeatures(ItemKind kind) {
        // The loop has no count to go by: itemRecordPtr returning null marks the end of the table.
        // Deleted records keep their slot with a negative state, so they are passed over and do
        // not end the search.
        std::vector<int> out;
        for (int i = 0;; ++i) {
            const ItemHeader* h = itemRecordPtr(kind, i);
            if (!h) break;
            if (h->state > 0) out.push_back(i);
        }
        return out;
    }

    // The boundary goes in without being selected, so that it limits the edits of other features
    // without offering grips of its own to the tests.
    void insertSquareBoundary(double size) {
        BoundaryItem b = squareBoundary(size);
        insertItem(Kind::SiteBoundary, &b.header);
        freeBoundaryRecord(&b);
    }

    // These accessors dereference without a check, so the index must be that of an existing slot;
    // a deleted record is still readable. The vertex list table holds polylines, arc polylines and
    // splines alike.
    VertexListItem& polylineAt(int i) { return *tableRecord<VertexListItem>(doc_.vertexLists, i); }
    DimensionRecord& dimensionAt(int i) { return *tableRecord<DimensionRecord>(doc_.dimensions, i); }
    HatchItem& fillAt(int i) { return *tableRecord<HatchItem>(doc_.hatches, i); }

    // Only for items whose vertices are plain points: arc polylines and splines are read by their
    // tests as ArcVertex and CurveNode. The height is dropped.
    std::vector<Point2D> vertices(int i) {
        std::vector<Point2D> out;
        const VertexListItem& p = polylineAt(i);
        for (int j = 0; j < p.vertexCount; ++j) {
            Point3D v;
            getCurveVertex(&p, &v, j);
            out.push_back({v.x, v.y});
        }
        return out;
    }

    std::vector<Point2D> fillOutline(int i) {
        std::vector<Point2D> out;
        const HatchItem& f = fillAt(i);
        for (int j = 0; j < f.outlineCount; ++j) {
            Point3D v;
            getHatchPoint(&f, v, j, 0);
            out.push_back({v.x, v.y});
        }
        return out;
    }

    // The indices of the live records of a table.
    template <class T>
    std::vector<int> liveIndices(const RecordTable& t) {
        // T must be the record type that the table really holds, since the slots are read as T.
        // count includes deleted records, which stay in place with a negative state so that undo
        // can bring them back.
        std::vector<int> out;
        for (int i = 0; i < t.count; ++i)
            if (tableRecord<T>(t, i)->header.state > 0) out.push_back(i);
        return out;
    }


    // Constructed with the fixture but opened only in SetUp, once doc_ has its view kind.
    PlanViewWindow view_{kViewWidth, kViewHeight};
};

// The size check is fatal, so the loop can't read past the end of want. It leaves this function
// only; the calling test carries on with its next statement.
void expectPoints(const std::vector<Point2D>& got, const std::vector<Point2D>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " vertex " << i;
    }
}

// ------------------------------------------------------------------ lines

TEST_F(GripEditorTest, ALineEndGoesWhereReleasedAndOneUndoRestoresLineAndDimension) {
    // Set in the tests that look at pixels, so that inserted items are painted as they go in.
    drawOnInsert = true;
    const int line = insertSelectedLine({10, 20, 0}, {50, 20, 0});
    const std::int32_t link = lineAt(line).header.linkId;
    // The dimension line runs 10 above the item while p3 and p4 lie on the line's ends. p4 is thus
    // the point that has to follow the dragged end.
    const int dim = insertAttachedDimension(Kind::Line, link, DimensionSubKind::ItemLength, {10, 30, 0},
                                            {50, 30, 0}, {10, 20, 0}, {50, 20, 0});
    const Outcome o = drag({50, 20}, {{60, 30}, {70, 50}}, {70, 50});
    ASSERT_TRUE(o.committed);
    EXPECT_FALSE(gripEditor().prepared);
    // A commit doesn't change the record in place: it stores a new one and marks the old one
    // deleted. Undo relies on both being there.
    EXPECT_LT(lineAt(line).header.state, 0);
    const std::vector<int> live = liveIndices<LineItem>(doc_.lines);
    ASSERT_EQ(live.size(), 1u);
    const LineItem& moved = lineAt(live[0]);
    // The new record takes over the selection, so the user can go on editing it.
    EXPECT_EQ(moved.header.state, StateSelected);
    EXPECT_DOUBLE_EQ(moved.start.x, 10);
    EXPECT_DOUBLE_EQ(moved.end.x, 70);
    EXPECT_DOUBLE_EQ(moved.end.y, 50);
    EXPECT_EQ(moved.props.flags, lineAt(line).props.flags);
    EXPECT_DOUBLE_EQ(moved.props.penWidth, 1.0);
    // The dimension followed the end.
    EXPECT_LT(dimensionAt(dim).header.state, 0);
    const std::vector<int> dims = liveIndices<DimensionRecord>(doc_.dimensions);
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_DOUBLE_EQ(dimensionAt(dims[0]).p4.x, 70);
    EXPECT_DOUBLE_EQ(dimensionAt(dims[0]).p4.y, 50);

    // The view shows the moved line; its PNG says the same.
    drawOrCopyItems(kPassRedraw, false);
    const std::string path = pngPath("grip_line_end.png");
    ASSERT_TRUE(desktop::saveWindowPng(view_.window(), path, true));
    desktop::Pixmap shot;
    ASSERT_TRUE(desktop::readPng(path, &shot));
    // Ink within a pixel of the point.
    auto ink = [&](double x, double y) {
        // The neighbourhood of three by three pixels allows for rounding when the line is drawn.
        // The mask drops the top byte of the pixel, and a colour other than white counts as ink.
        const desktop::Point d = worldToDevice(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((shot.at(d.x + dx, d.y + dy) & 0xffffff) != 0xffffff) return true;
        return false;
    };
    // (40, 35) is halfway along the new line from (10, 20) to (70, 50). At x = 45 that line runs
    // at y = 37.5, well clear of the second point at y = 20.
    EXPECT_TRUE(ink(40, 35));   // on the new line
    EXPECT_FALSE(ink(45, 20));  // where the old one ran alone

    // A single undo has to swap both pairs of records, so the line and its dimension must have
    // been stored under one operation.
    undoRedoLastOperation();
    EXPECT_GT(lineAt(line).header.state, 0);
    EXPECT_LT(lineAt(live[0]).header.state, 0);
    EXPECT_GT(dimensionAt(dim).header.state, 0);
    EXPECT_LT(dimensionAt(dims[0]).header.state, 0);
    EXPECT_DOUBLE_EQ(dimensionAt(dim).p4.x, 50);
}

// The line is converted, not edited: its record is deleted in the lines table and the result
// appears in the vertex list table. The new middle vertex starts at (20, 0) and goes to the cursor
// at (20, 10), while the ends stay.
TEST_F(GripEditorTest, CtrlOnALinesMiddleMakesAThreeVertexPolylineWhoseMiddleFollows) {
    const int line = insertSelectedLine({0, 0, 0}, {40, 0, 0});
    const Outcome o = drag({20, 0}, {{20, 5}, {20, 10}}, {20, 10}, true);
    ASSERT_TRUE(o.committed);
    EXPECT_LT(lineAt(line).header.state, 0);
    const std::vector<int> live = liveIndices<VertexListItem>(doc_.vertexLists);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(polylineAt(live[0]).header.kind, Kind::Polyline);
    expectPoints(vertices(live[0]), {{0, 0}, {20, 10}, {40, 0}}, "split line");
    // The undo reaches across the two tables: the line is live again and the polyline is deleted.
    undoRedoLastOperation();
    EXPECT_GT(lineAt(line).header.state, 0);
    EXPECT_LT(polylineAt(live[0]).header.state, 0);
}

// The move to (0, 0) would leave a line without length, so it is not taken over and the end keeps
// the last good position, x = 30. The commit still succeeds with that position, whereas a polyline
// in the same situation has its commit refused.
TEST_F(GripEditorTest, ALineEndDraggedOntoTheOtherEndStaysWhereItWas) {
    const int line = insertSelectedLine({0, 0, 0}, {40, 0, 0});
    ASSERT_TRUE(drag({40, 0}, {{30, 0}, {0, 0}}, {0, 0}).committed);
    const std::vector<int> live = liveIndices<LineItem>(doc_.lines);
    ASSERT_EQ(live.size(), 1u);
    // The edit counts as a change, so it has a record of its own.
    EXPECT_NE(live[0], line);
    EXPECT_DOUBLE_EQ(lineAt(live[0]).end.x, 30);
}

// ------------------------------------------------------------------ polylines and outlines

struct VertexDragCase {
    const char* what;
    std::vector<Point3D> points;
    std::uint32_t flags;
    // Goes into the polyline's shape word, not into its flags.
    std::int32_t shape;
    Point2D press;
    Point2D to;
    std::vector<Point2D> expected;
};

// Each case leaves the tables without a live polyline, which is what lets the next one expect
// exactly one.
TEST_F(GripEditorTest, VertexAndEdgeDragsOfPolylines) {
    // An edge moves parallel to itself and its ends slide along the neighbouring edges. In the
    // last case the mouse goes by (6, 4), but only the 6 across the edge counts: x goes from 20 to
    // 26 and the ends stay at y = 0 and y = 20. With right angles kept, moving (30, 20) to (40,
    // 25) gives x = 40 to one neighbour and y = 25 to the other.
    const std::vector<VertexDragCase> cases = {
        {"vertex 0 of a polyline whose ends meet takes the last vertex along",
         {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 0, 0}},
         0,
         0,
         {0, 0},
         {5, -5},
         {{5, -5}, {20, 0}, {20, 20}, {5, -5}}},
        {"an edge from vertex 0 of a ring without flags takes the last vertex along",
         {{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {0, 0, 0}},
         0,
         0,
         {15, 0},
         {15, -4},
         {{0, -4}, {30, -4}, {30, 20}, {0, 20}, {0, -4}}},
        {"an orthogonal rectangle keeps its right angles",
         {{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {0, 0, 0}},
         kOrthogonalOutline,
         0,
         {30, 20},
         {40, 25},
         {{0, 0}, {40, 0}, {40, 25}, {0, 25}, {0, 0}}},
        {"vertex 0 of an orthogonal rectangle takes the closing vertex along",
         {{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {0, 0, 0}},
         kOrthogonalOutline,
         0,
         {0, 0},
         {-5, -6},
         {{-5, -6}, {30, -6}, {30, 20}, {-5, 20}, {-5, -6}}},
        {"the last edge of an open polyline slides its end parallel to the edge before",
         {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {40, 20, 0}},
         0,
         0,
         {30, 20},
         {30, 26},
         {{0, 0}, {20, 0}, {20, 26}, {40, 26}}},
        {"an inner edge moves parallel between its neighbours",
         {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {40, 20, 0}},
         0,
         0,
         {20, 10},
         {26, 14},
         {{0, 0}, {26, 0}, {26, 20}, {40, 20}}},
    };
    for (const VertexDragCase& c : cases) {
        const int index = insertSelectedPolyline(c.points, c.flags, c.shape);
        const Outcome o = drag(c.press, c.to);
        ASSERT_TRUE(o.committed) << c.what;
        const std::vector<int> live = liveIndices<VertexListItem>(doc_.vertexLists);
        ASSERT_EQ(live.size(), 1u) << c.what;
        EXPECT_NE(live[0], index) << c.what;
        expectPoints(vertices(live[0]), c.expected, c.what);
        // The flags must survive, otherwise an orthogonal outline would lose its right angles at
        // the next edit.
        EXPECT_EQ(polylineAt(live[0]).props.flags, c.flags) << c.what;
        // Without this the next case would find two live polylines, and its press could hit this
        // one.
        deleteItem(Kind::Polyline, live[0], false);
    }
}

// A ring closed by its coordinates (its ends within 1e-8) keeps closed
// whichever end is grabbed and whatever its flags: both ends go to the
// cursor.  The last vertex is grabbed where it lies nearer the press than
// the first, which sits a hair below it.
TEST_F(GripEditorTest, EitherEndOfARingClosedByItsCoordinatesTakesTheOtherAlong) {
    struct Case {
        const char* what;
        ItemKind kind;
        std::uint32_t flags;
        std::int32_t shape;
        // True puts the first vertex slightly off the press, so that the hit test picks the last
        // one.
        bool grabLast;
        std::vector<Point2D> expected;
    };
    const std::vector<Point2D> moved = {{-5, -6}, {30, 0}, {30, 20}, {0, 20}, {-5, -6}};
    // Keeping the right angles passes each coordinate of the dragged corner on to one neighbour:
    // (30, 0) takes y = -6 and (0, 20) takes x = -5.
    const std::vector<Point2D> rightAngled = {{-5, -6}, {30, -6}, {30, 20}, {-5, 20}, {-5, -6}};
    const std::vector<Case> cases = {
        {"first vertex of a polyline without flags", Kind::Polyline, 0, 0, false, moved},
        {"last vertex of a polyline without flags", Kind::Polyline, 0, 0, true, moved},
        {"last vertex of a polyline of shape word 3", Kind::Polyline, 0, kOrthogonalShapeWord, true, moved},
        {"last vertex of an orthogonal polyline", Kind::Polyline, kOrthogonalOutline, 0, true, rightAngled},
        {"last vertex of a fill", Kind::Hatch, 0, 0, true, moved},
    };
    // The ring is built on the exact world point of the pixel, so the distance from the press to
    // the last vertex is zero and not a rounding remainder.
    const Point2D corner = mouse(0, 0);
    for (const Case& c : cases) {
        // 5e-9 is below the closing tolerance of 1e-8, so the ring still counts as closed, but it
        // is enough to make the first vertex the farther one. With equal coordinates the first
        // vertex wins.
        const double firstY = c.grabLast ? corner.y - 5e-9 : corner.y;
        const std::vector<Point3D> ring = {
            {corner.x, firstY, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {corner.x, corner.y, 0}};
        const int index = c.kind == Kind::Hatch ? insertSelectedFill(ring)
                                                : insertSelectedPolyline(ring, c.flags, c.shape);
        GripEditor& g = gripEditor();
        ASSERT_TRUE(g.hitTest(corner)) << c.what;
        // Five vertices are stored, so the closing one has index 4.
        EXPECT_EQ(g.vertexIndex, c.grabLast ? 4 : 0) << c.what;
        g.prepare();
        ASSERT_EQ(g.begin(corner), 1) << c.what;
        g.track(mouse(-2, -2));
        g.track(mouse(-5, -6));
        ASSERT_TRUE(g.commit(mouse(-5, -6))) << c.what;
        const bool fill = c.kind == Kind::Hatch;
        const std::vector<int> live = fill ? liveIndices<HatchItem>(doc_.hatches)
                                           : liveIndices<VertexListItem>(doc_.vertexLists);
        ASSERT_EQ(live.size(), 1u) << c.what;
        // The comparison is to 1e-9, finer than the 5e-9 between the ends at the start. It
        // therefore also shows that both ends were put on the cursor and not just shifted by the
        // same amount.
        expectPoints(fill ? fillOutline(live[0]) : vertices(live[0]), c.expected, c.what);
        // Undo gives the ring back as it was before the drag: selected.
        undoRedoLastOperation();
        EXPECT_EQ(itemRecordPtr(c.kind, index)->state, StateSelected) << c.what;
        deleteItem(c.kind, index, false);
    }
}

// The outline stores the closing point as a fifth vertex. If only vertex 0 moved, the fill would
// be open between (-4, -3) and (0, 0).
TEST_F(GripEditorTest, VertexZeroOfAClosedFillTakesTheClosingVertexAlong) {
    const int fill = insertSelectedFill({{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {0, 0, 0}});
    ASSERT_TRUE(drag({0, 0}, {-4, -3}).committed);
    const std::vector<int> live = liveIndices<HatchItem>(doc_.hatches);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0], fill);
    const HatchItem& f = fillAt(live[0]);
    ASSERT_EQ(f.outlineCount, 5);
    Point3D first, last;
    getHatchPoint(&f, first, 0, 0);
    getHatchPoint(&f, last, 4, 0);
    EXPECT_DOUBLE_EQ(first.x, -4);
    EXPECT_DOUBLE_EQ(last.x, -4);
    EXPECT_DOUBLE_EQ(last.y, -3);
    // The helper gave the fill no hatch lines, so the check looks for those belonging to the new
    // outline.
    EXPECT_GT(f.hatchPointCount, 0);
}

// Both inserted vertices start at (20, 0). If the second goes to (25, -5), the first becomes (25,
// 0) and the next corner (40, -5). If the first goes there, the second becomes (25, 0) and the
// corner before it (0, -5), with the closing vertex taken along.
TEST_F(GripEditorTest, AVertexInsertedIntoAnOrthogonalOutlineMakesARightAngledStep) {
    // Ctrl held through the drag moves the second of the two inserted
    // vertices; Ctrl let go after the press moves the first.
    struct Case {
        bool ctrlWhileDragging;
        std::vector<Point2D> expected;
    };
    const std::vector<Case> cases = {
        {true, {{0, 0}, {25, 0}, {25, -5}, {40, -5}, {40, 20}, {0, 20}, {0, 0}}},
        {false, {{0, -5}, {25, -5}, {25, 0}, {40, 0}, {40, 20}, {0, 20}, {0, -5}}},
    };
    for (const Case& c : cases) {
        insertSelectedPolyline({{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}, {0, 0, 0}}, kOrthogonalOutline);
        GripEditor& g = gripEditor();
        // Ctrl must be down at the hit test already, because the kind of grip is decided there.
        state().ctrlDown = 1;
        ASSERT_TRUE(g.hitTest(mouse(20, 0)));
        ASSERT_EQ(g.gripCode, GripCode::Insert);
        g.prepare();
        ASSERT_EQ(g.begin(mouse(20, 0)), 1);
        // Changed after begin and before the first track: from here on Ctrl picks which of the two
        // vertices follows the cursor, and no longer what kind of grip it is.
        state().ctrlDown = c.ctrlWhileDragging ? 1 : 0;
        g.track(mouse(22, -2));
        g.track(mouse(25, -5));
        ASSERT_TRUE(g.commit(mouse(25, -5))) << c.ctrlWhileDragging;
        const std::vector<int> live = liveIndices<VertexListItem>(doc_.vertexLists);
        ASSERT_EQ(live.size(), 1u);
        expectPoints(vertices(live[0]), c.expected, c.ctrlWhileDragging ? "Ctrl held" : "Ctrl let go");
        deleteItem(Kind::Polyline, live[0], false);
    }
}


// ------------------------------------------------------------------ radius dimensions and arc polylines

TEST_F(GripEditorTest, ARadiusDimensionFollowsTheCircleItMeasures) {
    CircleItem circle;
    circle.header.kind = Kind::Circle;
    circle.header.linkId = 50;
    circle.centre = {40, 30, 0};
    circle.radius = 20;
    const int index = insertRecord(circle, kGeneralLayer, StateSelected);
    insertAttachedDimension(Kind::Circle, 50, DimensionSubKind::Radius, {50, 30, 0}, {60, 30, 0}, {40, 30, 0},
                            {60, 30, 0});
    // A point of the circle away from its quadrants: the radius grip.
    ASSERT_TRUE(drag({54, 44}, {70, 30}).committed);
    const std::vector<int> live = liveIndices<CircleItem>(doc_.circles);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0], index);
    EXPECT_DOUBLE_EQ(circleAt(live[0]).radius, 30);
    const std::vector<int> dims = liveIndices<DimensionRecord>(doc_.dimensions);
    ASSERT_EQ(dims.size(), 1u);
    const DimensionRecord& d = dimensionAt(dims[0]);
    EXPECT_DOUBLE_EQ(d.radius, 30);
    // The end of the dimension line stays on the circle as it grows, from x = 60 to x = 70, while
    // p3 stays on the centre.
    EXPECT_DOUBLE_EQ(d.p2.x, 70);
    EXPECT_DOUBLE_EQ(d.p3.x, 40);
    EXPECT_EQ(d.header.ownerKind, Kind::Circle);
}

// Vertex 2 ends the arc, so it can only go round the arc's circle; the cursor gives the direction,
// not the position. For a cursor at (29, 25) the vertex lands at about (28.74, 24.86), at an angle
// of atan2(5, 9) from the centre (20, 20).
TEST_F(GripEditorTest, AnInnerArcPolylineVertexStaysOnTheEnteringArcAndTurnsTheRest) {
    // (10,10) heading east, straight to (20,10), a quarter circle about
    // (20,20) to (30,20), straight on north to (30,30).
    std::vector<ArcVertex> v(4);
    v[0].point = {10, 10, 0};
    // The first vertex has no predecessor to take a heading from, so its direction point one metre
    // to the east supplies it.
    v[0].directionPoint = {11, 10, 0};
    const Point3D points[] = {{20, 10, 0}, {30, 20, 0}, {30, 30, 0}};
    for (std::size_t i = 1; i < 4; ++i) {
        v[i].point = points[i - 1];
        // The vertices have to be fitted in order, since each one continues from the one before. A
        // result of 1 means that the fit succeeded.
        ASSERT_EQ(fitArcVertex(v[i - 1], v[i]), 1);
    }
    VertexListItem p;
    p.header.kind = Kind::ArcPolyline;
    p.header.linkId = 60;
    initVertexList(&p);
    for (std::size_t i = 0; i < v.size(); ++i) setCurveVertex(&p, &v[i], static_cast<int>(i));
    const int index = insertRecord(p, kGeneralLayer, StateSelected);
    freeVertexList(&p);
    // A radius dimension on the arc span.
    const double h = 10 / std::sqrt(2.0);
    insertAttachedDimension(Kind::ArcPolyline, 60, DimensionSubKind::Radius, {20 + h / 2, 20 - h / 2, 0},
                            {20 + h, 20 - h, 0}, {20, 20, 0}, {20 + h, 20 - h, 0});

    ASSERT_TRUE(drag({30, 20}, {29, 25}).committed);
    const std::vector<int> live = liveIndices<VertexListItem>(doc_.vertexLists);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0], index);
    std::vector<ArcVertex> after(4);
    ASSERT_EQ(polylineAt(live[0]).vertexCount, 4);
    for (int i = 0; i < 4; ++i) getCurveVertex(&polylineAt(live[0]), &after[static_cast<std::size_t>(i)], i);
    EXPECT_DOUBLE_EQ(after[1].point.x, 20);
    EXPECT_DOUBLE_EQ(after[1].point.y, 10);
    // The vertex went round the arc's circle towards the cursor ...
    EXPECT_NEAR(std::hypot(after[2].point.x - 20, after[2].point.y - 20), 10, 1e-9);
    EXPECT_NEAR(std::atan2(after[2].point.y - 20, after[2].point.x - 20), std::atan2(5.0, 9.0), 1e-9);
    // ... and the straight span after it turned with it.
    EXPECT_NEAR(std::hypot(after[3].point.x - 20, after[3].point.y - 20), std::hypot(10.0, 10.0), 1e-9);
    EXPECT_NEAR(std::hypot(after[3].point.x - after[2].point.x, after[3].point.y - after[2].point.y), 10, 1e-9);
    // The radius dimension sits on the new arc.
    const std::vector<int> dims = liveIndices<DimensionRecord>(doc_.dimensions);
    ASSERT_EQ(dims.size(), 1u);
    const DimensionRecord& d = dimensionAt(dims[0]);
    EXPECT_NEAR(d.p3.x, 20, 1e-9);
    EXPECT_NEAR(d.p3.y, 20, 1e-9);
    // Centre and radius of the arc are unchanged by the edit, so p2 has to lie 10 from (20, 20)
    // still.
    EXPECT_NEAR(std::hypot(d.p2.x - 20, d.p2.y - 20), 10, 1e-9);
}

// ------------------------------------------------------------------ commit refusals and deletions

TEST_F(GripEditorTest, ZeroLengthSegmentsAreRefusedAndTheDragGoesOn) {
    insertSelectedPolyline({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}});
    GripEditor& g = gripEditor();
    ASSERT_TRUE(g.hitTest(mouse(20, 20)));
    g.prepare();
    ASSERT_EQ(g.begin(mouse(20, 20)), 1);
    g.track(mouse(20, 0));
    EXPECT_FALSE(g.commit(mouse(20, 0)));
    EXPECT_TRUE(g.prepared);
    g.track(mouse(30, 5));
    EXPECT_TRUE(g.commit(mouse(30, 5)));
    // The refused attempt must not have stored anything: just the polyline of the second commit is
    // live.
    EXPECT_EQ(liveIndices<VertexListItem>(doc_.vertexLists).size(), 1u);
}

struct DeleteCase {
    const char* what;
    std::vector<Point3D> points;
    std::uint32_t flags;
    std::int32_t shape;
    Point2D at;
    bool accepted;
    // Left empty for the refused cases, where the stored polyline is checked instead.
    std::vector<Point2D> expected;
};

// A Ctrl click on a vertex deletes it. A closed ring needs three corners left, so a triangle with
// its closing point refuses. Losing vertex 0 makes (20, 0) the new start, which is repeated at the
// end. In the L-shape the inner corner goes and its two neighbours merge into (40, 40), since
// joining them directly would give a slanting edge: seven stored vertices become five.
TEST_F(GripEditorTest, CtrlDeletionsOfVertices) {
    const std::vector<DeleteCase> cases = {
        {"a closed triangle of shape word 3 keeps its vertices",
         {{0, 0, 0}, {20, 0, 0}, {10, 20, 0}, {0, 0, 0}},
         0,
         kOrthogonalShapeWord,
         {20, 0},
         false,
         {}},
        {"a closed quadrilateral of shape word 3 loses one",
         {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}},
         0,
         kOrthogonalShapeWord,
         {20, 0},
         true,
         {{0, 0}, {20, 20}, {0, 20}, {0, 0}}},
        {"vertex 0 of a closed quadrilateral: the closing vertex follows",
         {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}},
         0,
         kOrthogonalShapeWord,
         {0, 0},
         true,
         {{20, 0}, {20, 20}, {0, 20}, {20, 0}}},
        {"vertex 0 of a ring without flags: the ring closes again",
         {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}},
         0,
         0,
         {0, 0},
         true,
         {{20, 0}, {20, 20}, {0, 20}, {20, 0}}},
        {"a ring of three corners without flags keeps its vertices",
         {{0, 0, 0}, {20, 0, 0}, {10, 20, 0}, {0, 0, 0}},
         0,
         0,
         {20, 0},
         false,
         {}},
        {"an orthogonal rectangle refuses to lose a corner",
         {{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {0, 0, 0}},
         kOrthogonalOutline,
         0,
         {30, 20},
         false,
         {}},
        {"the inner corner of an orthogonal L-shape gives a rectangle",
         {{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {20, 20, 0}, {20, 40, 0}, {0, 40, 0}, {0, 0, 0}},
         kOrthogonalOutline,
         0,
         {20, 20},
         true,
         {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}},
        {"an open polyline of three vertices loses its middle",
         {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}},
         0,
         0,
         {20, 0},
         true,
         {{0, 0}, {20, 20}}},
    };
    for (const DeleteCase& c : cases) {
        desktop::clearBeepLog();
        const int index = insertSelectedPolyline(c.points, c.flags, c.shape);
        const Outcome o = drag(c.at, {}, c.at, true);
        // The refusal comes from the commit and not from begin, so begin has to succeed in the
        // refused cases too.
        ASSERT_EQ(o.began, 1) << c.what;
        EXPECT_EQ(o.committed, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(polylineAt(index).header.state, StateSelected) << c.what;
            // The refused commit left the drag going. It is cancelled before the polyline is
            // deleted, so that the editor doesn't hold on to a deleted item.
            gripEditor().cancel();
            deleteItem(Kind::Polyline, index, false);
            continue;
        }
        const std::vector<int> live = liveIndices<VertexListItem>(doc_.vertexLists);
        ASSERT_EQ(live.size(), 1u) << c.what;
        expectPoints(vertices(live[0]), c.expected, c.what);
        deleteItem(Kind::Polyline, live[0], false);
    }
}

// ------------------------------------------------------------------ texts

TEST_F(GripEditorTest, ATextBoxSideWidensTheBoxAndAZeroWidthIsRefused) {
    DBText text;
    text.text.assign("Terrace");
    text.font.height = 4.0;
    text.box.setReference(10, 10, 30, 6, 513);
    text.box.validate();
    text.props.layerId = kGeneralLayer;
    text.header.state = StateSelected;
    const int index = insertItem(Kind::Text, &text.header);
    DBText& stored = *doc_.texts.storage.elementAt(index);
    // Taken as a copy, because the commit deletes this record and the old box is needed for
    // comparison afterwards.
    const DBox before = stored.box;
    // The right side of the box (ring edge 1) is a grip; dragged onto the
    // left side the box would have no width.
    const Point2D right{(before.corner[1].x + before.corner[3].x) / 2,
                        (before.corner[1].y + before.corner[3].y) / 2};
    const Point2D left{(before.corner[0].x + before.corner[2].x) / 2,
                       (before.corner[0].y + before.corner[2].y) / 2};
    GripEditor& g = gripEditor();
    ASSERT_TRUE(g.hitTest(mouse(right.x, right.y)));
    EXPECT_EQ(g.gripCode, GripCode::Edge);
    g.prepare();
    ASSERT_EQ(g.begin(mouse(right.x, right.y)), 1);
    g.track(mouse(left.x, left.y));
    EXPECT_FALSE(g.commit(mouse(left.x, left.y)));
    // Only the 10 across the side counts; the 3 along it has no effect on the width.
    g.track(mouse(right.x + 10, right.y + 3));
    ASSERT_TRUE(g.commit(mouse(right.x + 10, right.y + 3)));
    int live = -1;
    for (int i = 0; i < doc_.texts.count; ++i)
        if (doc_.texts.storage.elementAt(i)->header.state > 0) live = i;
    ASSERT_GE(live, 0);
    EXPECT_NE(live, index);
    const DBox& after = doc_.texts.storage.elementAt(live)->box;
    EXPECT_NEAR(after.width, before.width + 10, 1e-9);
    // The opposite side stays.
    EXPECT_NEAR(after.corner[0].x, before.corner[0].x, 1e-9);
    EXPECT_NEAR(after.corner[2].x, before.corner[2].x, 1e-9);
}

// ------------------------------------------------------------------ dimensions

TEST_F(GripEditorTest, ARadiusDimensionDraggedTooShortIsLengthened) {
    CircleItem c;
    c.header.kind = Kind::Circle;
    c.header.linkId = 40;
    c.centre = {100, 60, 0};
    c.radius = 30;
    insertRecord(c);
    // Only the dimension is given the selected state; the circle is there for it to be attached
    // to.
    const int dim = insertAttachedDimension(Kind::Circle, 40, DimensionSubKind::Radius, {129, 60, 0},
                                            {130, 60, 0}, {100, 60, 0}, {130, 60, 0}, StateSelected);
    // A copy of the whole record, since the expected length below is worked out from its marker
    // and text after the commit.
    const DimensionRecord stored = dimensionAt(dim);
    // The line is dragged so that p1 comes 1 from p2 (the mouse moves by
    // whole pixels, one metre each).
    ASSERT_TRUE(drag({127, 60}, {129, 60}).committed);
    const std::vector<int> live = liveIndices<DimensionRecord>(doc_.dimensions);
    ASSERT_EQ(live.size(), 1u);
    const DimensionRecord& d = dimensionAt(live[0]);
    // The line must have room for the arrow, the text and a gap of 0.6 of the text height. A
    // shorter one is stretched to exactly this length.
    const double shortest = dimensionArrowFactor(stored.markerKind, stored.markerSize) +
                            0.6 * stored.text.box.height + stored.text.box.width;
    EXPECT_NEAR(std::hypot(d.p1.x - d.p2.x, d.p1.y - d.p2.y), shortest, 1e-9);
    // p1 moved away from p2 on the side it was, towards the centre.
    EXPECT_NEAR(d.p1.y, 60, 1e-9);
    // Stretching keeps p2 on the circle and moves p1. Going the other way would push the line
    // through p2 and out of the circle.
    EXPECT_LT(d.p1.x, d.p2.x);
    EXPECT_DOUBLE_EQ(d.p3.x, 100);
    // The line was corrected and not refused, so no beep of that length is due.
    EXPECT_EQ(beepsOfLength(60), 0u);
}

// Here the commit returns true although nothing was stored: the result says that the drag is over.
// In other refusals commit returns false and the drag goes on.
TEST_F(GripEditorTest, ARefusedDimensionBeepsTwiceAndEndsTheDrag) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.header.linkId = 41;
    l.start = {0, 0, 0};
    l.end = {40, 0, 0};
    insertRecord(l);
    const int dim = insertAttachedDimension(Kind::Line, 41, DimensionSubKind::Angular, {30, 0, 0}, {0, 30, 0},
                                            {0, 0, 0}, {}, StateSelected);
    // The helper sets no radius or angles, so they are written into the stored record. The arc
    // then runs from 0 to 90 degrees at radius 30, and the press below lies on it at 0.7 radians.
    dimensionAt(dim).radius = 30;
    dimensionAt(dim).startAngle = 0;
    dimensionAt(dim).endAngle = 90;
    const Outcome o = drag({30 * std::cos(0.7), 30 * std::sin(0.7)}, {20, 20});
    EXPECT_TRUE(o.committed);
    EXPECT_FALSE(gripEditor().prepared);
    EXPECT_EQ(beepsOfLength(60), 1u);
    // The original must be untouched and still selected, with no second record beside it.
    EXPECT_EQ(dimensionAt(dim).header.state, StateSelected);
    EXPECT_EQ(liveIndices<DimensionRecord>(doc_.dimensions).size(), 1u);
}

// ------------------------------------------------------------------ circles, arcs, curves, dimension texts

namespace {

// A selected circle (kind 4) or arc (5) about (100, 60) of radius 30.
CircleItem circleAbout(ItemKind kind, double start = 0, double end = 0) {
    // The link id 50 is what the diameter dimension in a later test is attached to.
    CircleItem c;
    c.header.kind = kind;
    c.header.linkId = 50;
    c.centre = {100, 60, 0};
    c.radius = 30;
    c.startAngle = start;
    c.endAngle = end;
    c.props.colour = 1;
    return c;
}

// Angles in degrees, counter-clockwise from east, as in the stored start and end angles.
Point2D onCircleAbout(double degrees) {
    return {100 + 30 * std::cos(degrees * kDegToRad), 60 + 30 * std::sin(degrees * kDegToRad)};
}

}  // namespace

// Start stays below end by adding 360. The opened circle runs from the cursor at 180 to 90 + 360 =
// 450. The arc start dragged to (130, 50) is at about -18.43 degrees, stored as 341.57, so its end
// of 80 becomes 440. An end that meets the start turns the arc into a circle with both angles 0.
TEST_F(GripEditorTest, CircleAndArcGripsStoreTheOpenedOrClosedForm) {
    struct Case {
        const char* what;
        CircleItem item;
        Point2D press;
        Point2D to;
        ItemKind kind;
        double start, end;
    };
    const std::vector<Case> cases = {
        {"a circle's north quadrant opens counter-clockwise from the cursor to 90",
         circleAbout(Kind::Circle),
         {100, 90},
         {70, 60},
         Kind::Arc,
         180,
         450},
        {"an arc start dragged across 0 keeps start below end",
         circleAbout(Kind::Arc, 30, 80),
         onCircleAbout(30),
         {130, 50},
         Kind::Arc,
         360 + std::atan2(-10, 30) * kRadToDeg,
         440},
        {"an arc end dragged onto its start closes into a circle",
         circleAbout(Kind::Arc, 0, 80),
         onCircleAbout(80),
         {130, 60},
         Kind::Circle,
         0,
         0},
    };
    for (const Case& c : cases) {
        const int index = insertRecord(c.item, kGeneralLayer, StateSelected);
        // The first move is 3 above the target, so the shape passes through an intermediate angle
        // before it reaches the final one.
        const Outcome o = drag(c.press, {{c.to.x, c.to.y + 3}, c.to}, c.to);
        ASSERT_TRUE(o.committed) << c.what;
        // Circles and arcs share one table, so a change of kind still leaves the old and the new
        // record side by side there.
        EXPECT_LT(tableRecord<CircleItem>(doc_.circles, index)->header.state, 0) << c.what;
        const std::vector<int> live = liveIndices<CircleItem>(doc_.circles);
        ASSERT_EQ(live.size(), 1u) << c.what;
        const CircleItem& stored = *tableRecord<CircleItem>(doc_.circles, live[0]);
        EXPECT_EQ(stored.header.kind, c.kind) << c.what;
        EXPECT_NEAR(stored.startAngle, c.start, 1e-9) << c.what;
        EXPECT_NEAR(stored.endAngle, c.end, 1e-9) << c.what;
        EXPECT_EQ(stored.radius, 30) << c.what;
        EXPECT_EQ(stored.props.colour, 1) << c.what;
        // The kind is read from the stored record, because the edit may have changed it from that
        // of the case.
        deleteItem(stored.header.kind, live[0], false);
    }
}

TEST_F(GripEditorTest, AnOpenedCircleIsDrawnAsItsArc) {
    drawOnInsert = true;
    insertRecord(circleAbout(Kind::Circle), kGeneralLayer, StateSelected);
    ASSERT_TRUE(drag({100, 90}, {70, 60}).committed);
    drawOrCopyItems(kPassRedraw, false);
    const std::string path = pngPath("grip_circle_opened.png");
    ASSERT_TRUE(desktop::saveWindowPng(view_.window(), path, true));
    desktop::Pixmap shot;
    ASSERT_TRUE(desktop::readPng(path, &shot));
    auto ink = [&](Point2D p) {
        const desktop::Point d = worldToDevice(p.x, p.y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((shot.at(d.x + dx, d.y + dy) & 0xffffff) != 0xffffff) return true;
        return false;
    };
    // The arc runs from 180 round through 270 and 0 to 90.
    EXPECT_TRUE(ink(onCircleAbout(270)));
    EXPECT_TRUE(ink(onCircleAbout(0)));
    // 135 degrees lies in the quarter between 90 and 180 that was opened, so nothing may be left
    // there, neither of the new arc nor of the old circle.
    EXPECT_FALSE(ink(onCircleAbout(135)));
}

TEST_F(GripEditorTest, ASplineHandleWithCtrlChangesOnlyItsLength) {
    // Two nodes with their handles shown: (40,60) to (100,60) to (160,60).
    const std::vector<CurveNode> nodes = {
        {{40, 60, 0}, {60, 0, 0}, {100, 60, 0}, {60, 30, 0}},
        {{100, 60, 0}, {60, 30, 0}, {160, 60, 0}, {60, 0, 0}},
    };
    VertexListItem item;
    item.header.kind = Kind::Spline;
    // The handles are shown by this flag, and the press below aims at one of them.
    item.props.flags = ItemFlag::ShowHandles;
    initVertexList(&item);
    for (std::size_t i = 0; i < nodes.size(); ++i) setCurveVertex(&item, &nodes[i], static_cast<int>(i));
    insertRecord(item, kGeneralLayer, StateSelected);
    freeVertexList(&item);

    // The start handle of node 1 sits at (120, 70); Ctrl goes down after the
    // press, so the grip is the handle.
    GripEditor& g = gripEditor();
    ASSERT_TRUE(g.hitTest(mouse(120, 70)));
    EXPECT_EQ(g.gripCode, GripCode::StartHandle);
    g.prepare();
    ASSERT_EQ(g.begin(mouse(120, 70)), 1);
    state().ctrlDown = 1;
    // Seen from (100, 60) the cursor is at (35, 0). Its projection on the direction (2, 1) is (28,
    // 14), which gives the foot (128, 74) and, times three, the tangent (84, 42).
    g.track(mouse(135, 60));
    ASSERT_TRUE(g.commit(mouse(135, 60)));
    const std::vector<int> live = liveIndices<VertexListItem>(doc_.vertexLists);
    ASSERT_EQ(live.size(), 1u);
    std::vector<CurveNode> after(2);
    for (int i = 0; i < 2; ++i) getCurveVertex(&polylineAt(live[0]), &after[static_cast<std::size_t>(i)], i);
    // The cursor's foot on the old handle's line is (128, 74): three times
    // the way from the node's start.
    EXPECT_NEAR(after[1].startTangent.x, 84, 1e-9);
    EXPECT_NEAR(after[1].startTangent.y, 42, 1e-9);
    // The neighbour's end handle turned with it (here: kept its direction)
    // and kept its length; the points stay.
    EXPECT_NEAR(after[0].endTangent.x, 60, 1e-9);
    EXPECT_NEAR(after[0].endTangent.y, 30, 1e-9);
    EXPECT_EQ(after[1].start.x, 100);
    EXPECT_EQ(after[0].startTangent.x, 60);
}

TEST_F(GripEditorTest, ADiameterTextJumpsToTheClick) {
    insertRecord(circleAbout(Kind::Circle));
    const int dim = insertAttachedDimension(Kind::Circle, 50, DimensionSubKind::Diameter, {70, 60, 0},
                                            {130, 60, 0}, {100, 60, 0}, {130, 60, 0}, StateSelected);
    // Text 6 high above the line, so that its box reaches beyond the pick
    // tolerance of the line.
    dimensionAt(dim).text.font.height = 6;
    // The box has to be refitted to the larger font before its centre is taken.
    updateDimension(&dimensionAt(dim), false, 0, 0, true);
    const DBox before = dimensionAt(dim).text.box;
    const Point2D centre{(before.corner[0].x + before.corner[3].x) / 2,
                         (before.corner[0].y + before.corner[3].y) / 2};
    EXPECT_NEAR(centre.x, 100, 0.5);
    GripEditor& g = gripEditor();
    // The hit test aims 2 above the centre of the text so that it finds the box and not the
    // dimension line.
    ASSERT_TRUE(g.hitTest(mouse(centre.x, centre.y + 2)));
    ASSERT_EQ(g.gripCode, GripCode::TextBox);
    g.prepare();
    ASSERT_EQ(g.begin(mouse(centre.x, centre.y)), 1);
    // A different place from the click: the text ends up centred on x = 160, which shows that the
    // click decides and not the last move.
    g.track(mouse(150, 63));
    // Nothing moves while dragging.
    EXPECT_EQ(GripDragState::as<DimensionRecord>(g.copyA)->text.box.x, before.x);
    ASSERT_TRUE(g.commit(mouse(160, 63)));
    const std::vector<int> live = liveIndices<DimensionRecord>(doc_.dimensions);
    ASSERT_EQ(live.size(), 1u);
    const DBox& box = dimensionAt(live[0]).text.box;
    EXPECT_NEAR((box.corner[0].x + box.corner[3].x) / 2, 160, 0.5);
}

// ------------------------------------------------------------------ contours

TEST_F(GripEditorTest, AContourEditedThroughItsProxyBecomesAnEditedContour) {
    ContourLine contour;
    initContourLine(&contour);
    const Point2D corners[3] = {{0, 0}, {30, 0}, {30, 30}};
    // Three corners make two pieces. The local piece's vertices are freed on each turn, after the
    // piece has been set in the contour.
    for (int i = 0; i < 2; ++i) {
        ContourPiece piece;
        piece.start = corners[i];
        piece.end = corners[i + 1];
        setContourPiece(&contour, i, piece);
        freeContourPieceVertices(&piece);
    }
    contour.level = 12.0;
    contour.props.flags = 0x20000 | 0x1;
    contour.props.penWidth = 1.0;
    contour.props.layerId = kGeneralLayer;
    contour.header.state = StateSelected;
    const int index = insertItem(Kind::ContourLine, &contour.header);
    freeContourLine(&contour);
    const Outcome o = drag({30, 0}, {35, -5});
    ASSERT_TRUE(o.committed);
    EXPECT_LT(doc_.contours.storage.elementAt(index)->header.state, 0);
    int live = -1;
    for (int i = 0; i < doc_.contours.count; ++i)
        if (doc_.contours.storage.elementAt(i)->header.state > 0) live = i;
    ASSERT_GE(live, 0);
    const ContourLine& edited = *doc_.contours.storage.elementAt(live);
    // Of the three bits under the mask just 0x20000 may be set. The pen width changes from 1.0 to
    // kEditPenWidth, while the level is kept.
    EXPECT_EQ(edited.props.flags & 0x70000u, 0x20000u);
    EXPECT_DOUBLE_EQ(edited.props.penWidth, kEditPenWidth);
    EXPECT_DOUBLE_EQ(edited.level, 12.0);
    ASSERT_EQ(edited.pieceCount, 2);
    EXPECT_DOUBLE_EQ(edited.pieces.elementAt(0)->end.x, 35);
    EXPECT_DOUBLE_EQ(edited.pieces.elementAt(1)->start.y, -5);
}

// ------------------------------------------------------------------ outlines of site features

struct PlateauCase {
    const char* what;
    // Asks for a boundary to be present in the case; it says nothing about where the plateau lies.
    bool boundary;
    bool cut;  // the boundary cuts the new outline
    std::vector<Point2D> corners;
    Point2D press;
    Point2D to;
    bool accepted;
};

// The order of the cases matters: a boundary once inserted stays for the rest of the loop, so the
// case without one has to be first.
TEST_F(GripEditorTest, APlateauOutlineIsCheckedAgainstTheSiteBoundary) {
    const std::vector<PlateauCase> cases = {
        {"without a boundary anything goes",
         false,
         false,
         {{60, 10}, {70, 10}, {70, 20}, {60, 20}},
         {70, 20},
         {75, 30},
         true},
        {"outside the boundary",
         true,
         false,
         {{60, 10}, {70, 10}, {70, 20}, {60, 20}},
         {70, 20},
         {75, 30},
         false},
        {"inside stays inside",
         true,
         false,
         {{10, 10}, {20, 10}, {20, 20}, {10, 20}},
         {20, 20},
         {25, 30},
         true},
        {"a vertex dragged across the boundary",
         true,
         true,
         {{30, 10}, {40, 10}, {40, 20}, {30, 20}},
         {40, 20},
         {55, 25},
         true},
    };
    for (const PlateauCase& c : cases) {
        // The plateau is placed before the boundary: the insertion keeps
        // plateaus off the site outside it.
        const int index = insertSelectedFeature(Kind::Plateau, c.corners);
        ASSERT_GE(index, 0) << c.what;
        // Inserted once at the first case that needs it, and found live by the later ones.
        if (c.boundary && liveFeatures(Kind::SiteBoundary).empty()) insertSquareBoundary(50);
        const Outcome o = drag(c.press, c.to);
        ASSERT_EQ(o.began, 1) << c.what;
        EXPECT_EQ(o.committed, c.accepted) << c.what;
        const std::vector<int> live = liveFeatures(Kind::Plateau);
        ASSERT_EQ(live.size(), 1u) << c.what;
        if (c.accepted) {
            EXPECT_NE(live[0], index) << c.what;
            const PlateauItem& p = *tableRecord<PlateauItem>(doc_.plateaus, live[0]);
            // moved says that a node lies exactly on the target; outside says that one lies beyond
            // the square of 50. When the drag to (55, 25) is cut at x = 50, both are false.
            bool moved = false, outside = false;
            for (int i = 0; i < p.nodeCount; ++i) {
                Point3D v;
                getPlateauNode(&p, v, i);
                moved |= v.x == c.to.x && v.y == c.to.y;
                outside |= v.x > 50 + 1e-9 || v.y > 50 + 1e-9;
            }
            // A plateau across the boundary is cut at it.
            EXPECT_EQ(moved, !c.cut) << c.what;
            EXPECT_EQ(outside, !c.boundary) << c.what;
            // The plateau is stored as a new record but keeps its item id, so it remains the same
            // object to the user.
            EXPECT_EQ(p.header.itemId, tableRecord<PlateauItem>(doc_.plateaus, index)->header.itemId) << c.what;
        } else {
            EXPECT_EQ(live[0], index) << c.what;
            // A refused outline keeps the drag alive, so it is ended here before the plateau is
            // deleted.
            gripEditor().cancel();
        }
        // Gives the deletion an operation of its own, apart from the edit before it.
        newOperationSerial();
        deleteItem(Kind::Plateau, live[0], false);
    }
}

// The plot is built anew from the changed outline, so whatever is not part of the outline has to
// be carried over: the item id, the selection and the base level.
TEST_F(GripEditorTest, AHousePlotVertexDragRebuildsThePlotWithItsIdentity) {
    const int index = insertSelectedFeature(Kind::HousePlot, {{10, 10}, {30, 10}, {30, 25}, {10, 25}});
    ASSERT_GE(index, 0);
    const HousePlotItem stored = *tableRecord<HousePlotItem>(doc_.housePlots, index);
    ASSERT_TRUE(drag({30, 25}, {34, 28}).committed);
    const std::vector<int> live = liveFeatures(Kind::HousePlot);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0], index);
    const HousePlotItem& plot = *tableRecord<HousePlotItem>(doc_.housePlots, live[0]);
    EXPECT_EQ(plot.header.itemId, stored.header.itemId);
    EXPECT_EQ(plot.header.state, StateSelected);
    EXPECT_DOUBLE_EQ(plot.baseLevel, stored.baseLevel);
    // Four corners and the closing point.
    EXPECT_EQ(plot.nodeCount, 5);
    bool moved = false;
    for (int i = 0; i < plot.nodeCount; ++i) {
        Point3D v;
        getHousePlotNode(&plot, v, i);
        moved |= v.x == 34 && v.y == 28;
    }
    EXPECT_TRUE(moved);
}

// Taking the corner (20, 20) off the square leaves the triangle (0, 0), (20, 0), (0, 20), so the
// area goes from 400 to 200. Both things derived from the outline, the hatch lines and the label,
// must follow.
TEST_F(GripEditorTest, AFillVertexDeletionRebuildsItsHatchAndAreaLabel) {
    HatchItem f;
    f.header.kind = Kind::Hatch;
    const Point3D square[5] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setHatchPoint(&f, square[i], i, 0);
    f.spacing = 2.0;
    f.props.flags = ItemFlag::OriginPoint;  // the fill carries an area label
    f.props.layerId = kGeneralLayer;
    f.header.state = StateSelected;
    buildHatchLines(f, false);
    // The call creates the label and returns the area, 20 by 20.
    EXPECT_DOUBLE_EQ(hatchAreaLabel(&f, true, -1), 400.0);
    const int index = insertItem(Kind::Hatch, &f.header);
    // Read before the local record is freed on the next line.
    const int hatchLinesBefore = f.hatchPointCount;
    freeHatchRecord(&f);
    const Outcome o = drag({20, 20}, {}, {20, 20}, true);
    ASSERT_TRUE(o.committed);
    const std::vector<int> live = liveIndices<HatchItem>(doc_.hatches);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0], index);
    HatchItem& fill = fillAt(live[0]);
    EXPECT_EQ(fill.outlineCount, 4);
    // The hatch lines fill the triangle x + y <= 20 that is left.
    EXPECT_GT(fill.hatchPointCount, 0);
    EXPECT_LE(fill.hatchPointCount, hatchLinesBefore);
    for (int i = 0; i < fill.hatchPointCount; ++i) {
        Point3D h;
        // The last argument 1 reads the points of the hatch lines instead of the outline. On the
        // cut side the triangle ends at x + y = 20.
        getHatchPoint(&fill, h, i, 1);
        EXPECT_LE(h.x + h.y, 20 + 1e-9) << i;
    }
    // One live label, now with the triangle's area.
    int labels = 0;
    std::string label;
    for (int i = 0; i < doc_.texts.count; ++i) {
        const DBText* t = doc_.texts.storage.elementAt(i);
        // A label is a text owned by a fill; its link id ties it to the one fill, so it must match
        // the new record.
        if (t->header.state <= 0 || t->header.ownerKind != Kind::Hatch) continue;
        ++labels;
        label = t->text.text();
        EXPECT_EQ(t->header.linkId, fill.header.linkId);
    }
    EXPECT_EQ(labels, 1);
    // Checks just the beginning of the text, so whatever follows the number doesn't matter.
    EXPECT_EQ(label.rfind("200.00", 0), 0u) << label;
}

// The first click fixes the outline and returns true without storing anything: the old model stays
// live while secondStepPending is set. The next commit is then read as the choice of the anchor
// corner, and only that one replaces the record.
TEST_F(GripEditorTest, ABlockModelTakesTwoClicksAndASecondClickOffTheCornersIsRefused) {
    const int index = insertSelectedFeature(Kind::BlockModel, {{10, 10}, {30, 10}, {30, 25}, {10, 25}});
    ASSERT_GE(index, 0);
    GripEditor& g = gripEditor();
    ASSERT_TRUE(g.hitTest(mouse(30, 25)));
    g.prepare();
    ASSERT_EQ(g.begin(mouse(30, 25)), 1);
    g.track(mouse(35, 30));
    ASSERT_TRUE(g.commit(mouse(35, 30)));
    EXPECT_TRUE(g.secondStepPending);
    EXPECT_EQ(liveFeatures(Kind::BlockModel), std::vector<int>{index});
    // Off every corner: refused, still waiting for the anchor.
    EXPECT_FALSE(g.commit(mouse(20, 20)));
    EXPECT_TRUE(g.secondStepPending);
    EXPECT_TRUE(g.prepared);
    // On a corner: the block model is rebuilt with that anchor.
    ASSERT_TRUE(g.commit(mouse(35, 30)));
    EXPECT_FALSE(g.secondStepPending);
    EXPECT_FALSE(g.prepared);
    const std::vector<int> live = liveFeatures(Kind::BlockModel);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0], index);
    const BlockModelItem& m = *tableRecord<BlockModelItem>(doc_.blockModels, live[0]);
    Point3D anchor;
    // referenceNode is an index into the model's nodes, so the anchor is read through it and not
    // by a fixed position.
    getBlockModelNode(&m, anchor, m.referenceNode);
    EXPECT_DOUBLE_EQ(anchor.x, 35);
    EXPECT_DOUBLE_EQ(anchor.y, 30);
}

TEST_F(GripEditorTest, ASiteBoundaryVertexDragStoresTheNewBoundary) {
    BoundaryItem b = squareBoundary(50);
    b.header.state = StateSelected;
    b.props.layerId = kGeneralLayer;
    const int index = insertItem(Kind::SiteBoundary, &b.header);
    freeBoundaryRecord(&b);
    ASSERT_TRUE(drag({50, 50}, {60, 55}).committed);
    const std::vector<int> live = liveFeatures(Kind::SiteBoundary);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0], index);
    const Point3D* points = nullptr;
    std::int32_t count = 0;
    ASSERT_TRUE(featureOutline(itemRecordPtr(Kind::SiteBoundary, live[0]), points, count));
    bool moved = false;
    // Compared exactly, since the target falls on a pixel and the vertex goes straight to it.
    for (int i = 0; i < count; ++i) moved |= points[i].x == 60 && points[i].y == 55;
    EXPECT_TRUE(moved);
}


// ------------------------------------------------------------------ faults

TEST_F(GripEditorTest, AnItemDeletedOrReplacedDuringTheDragIsNeverOverwritten) {
    for (bool replaced : {false, true}) {
        const int line = insertSelectedLine({0, 0, 0}, {40, 0, 0});
        GripEditor& g = gripEditor();
        ASSERT_TRUE(g.hitTest(mouse(40, 0)));
        g.prepare();
        ASSERT_EQ(g.begin(mouse(40, 0)), 1);
        g.track(mouse(50, 10));
        // Delete (or Undo) under the drag; a new line may even take the slot.
        newOperationSerial();
        deleteItem(Kind::Line, line, false);
        int other = -1;
        if (replaced) {
            newOperationSerial();
            other = insertSelectedLine({0, 30, 0}, {10, 30, 0});
        }
        EXPECT_FALSE(g.commit(mouse(50, 10))) << replaced;
        EXPECT_FALSE(g.prepared) << replaced;
        const std::vector<int> live = liveIndices<LineItem>(doc_.lines);
        if (replaced) {
            ASSERT_EQ(live.size(), 1u);
            EXPECT_EQ(live[0], other);
            // The other line must still end at x = 10 and not at the cursor's 50, even if it sits
            // in the slot of the deleted one.
            EXPECT_DOUBLE_EQ(lineAt(other).end.x, 10);
            deleteItem(Kind::Line, other, false);
        } else {
            EXPECT_TRUE(live.empty());
        }
    }
}

// The item goes between the hit test and prepare. begin still returns 1, so its result alone
// doesn't tell that there is something to edit; prepared does. The later calls must then be
// harmless, and the commit returns false without bringing the line back.
TEST_F(GripEditorTest, PrepareOfAFreedSlotLeavesTheContextUnprepared) {
    const int line = insertSelectedLine({0, 0, 0}, {40, 0, 0});
    GripEditor& g = gripEditor();
    ASSERT_TRUE(g.hitTest(mouse(40, 0)));
    newOperationSerial();
    deleteItem(Kind::Line, line, false);
    g.prepare();
    EXPECT_FALSE(g.prepared);
    EXPECT_EQ(g.begin(mouse(40, 0)), 1);
    g.track(mouse(50, 0));
    EXPECT_FALSE(g.commit(mouse(50, 0)));
    EXPECT_LT(lineAt(line).header.state, 0);
    EXPECT_EQ(liveIndices<LineItem>(doc_.lines).size(), 0u);
}

TEST_F(GripEditorTest, ClosingOrSwitchingTheDocumentDropsTheDrag) {
    insertSelectedLine({0, 0, 0}, {40, 0, 0});
    GripEditor& g = gripEditor();
    // Nothing is committed in this loop, so the same line serves all three ways.
    for (int way = 0; way < 3; ++way) {
        ASSERT_TRUE(g.hitTest(mouse(40, 0)));
        g.prepare();
        ASSERT_EQ(g.begin(mouse(40, 0)), 1);
        DocumentRecord other;
        if (way == 0) g.documentClosing(&doc_);
        if (way == 1) g.documentActivated(&other);
        if (way == 2) g.documentActivated(&doc_);  // the same document keeps it
        EXPECT_EQ(g.prepared, way == 2) << way;
        // The line is the first in its table, so 0 is its index; -1 stands for no item.
        EXPECT_EQ(g.itemIndex, way == 2 ? 0 : -1) << way;
        g.reset();
    }
}

struct DegenerateCase {
    const char* what;
    std::vector<Point3D> points;
    Point2D press;
};

// The ends of a dragged edge are found where it meets the lines of its neighbours. A neighbour in
// line with it is parallel and gives no meeting point, and one of zero length has no direction.
// begin returns 0 for these, before a division could put infinite or undefined coordinates into
// the polyline.
TEST_F(GripEditorTest, EdgeDragsWithoutDirectionOrMeetingAreRefusedAtTheStart) {
    const std::vector<DegenerateCase> cases = {
        {"first edge with its next edge in line", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 10, 0}}, {5, 0}},
        {"an edge of zero length beside the dragged one",
         {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}},
         {5, 0}},
        {"neighbour edges in line with the dragged one",
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}},
         {15, 0}},
    };
    for (const DegenerateCase& c : cases) {
        const int index = insertSelectedPolyline(c.points);
        const Outcome o = drag(c.press, {{c.press.x + 3, c.press.y + 4}}, {c.press.x + 3, c.press.y + 4});
        // Checked first, because began would be 0 after a missed press as well.
        ASSERT_TRUE(o.hit) << c.what;
        EXPECT_EQ(gripEditor().gripCode, GripCode::Edge) << c.what;
        EXPECT_EQ(o.began, 0) << c.what;
        // drag() returned right after the refused begin, so the editor is still prepared.
        gripEditor().cancel();
        for (const Point2D& v : vertices(index)) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.what;
        }
        deleteItem(Kind::Polyline, index, false);
    }
}

// One dimension more than the limit is attached to the line, all with the same owner kind and link
// id, so that the list has to cut off the last.
TEST_F(GripEditorTest, TheAttachedDimensionListStopsAt9999) {
    const int line = insertSelectedLine({0, 0, 0}, {40, 0, 0});
    const std::int32_t link = lineAt(line).header.linkId;
    DimensionRecord d;
    initDimensionRecord(&d);
    d.header.kind = Kind::Dimension;
    d.header.ownerKind = Kind::Line;
    d.header.linkId = link;
    d.props.flags = DimensionSubKind::ItemLength;
    d.props.layerId = kGeneralLayer;
    d.p1 = {0, 5, 0};
    d.p2 = {40, 5, 0};
    d.p4 = {40, 0, 0};
    // The table is filled directly: 10,000 insertions would take seconds.
    constexpr int kMany = 10000;
    const int first = doc_.dimensions.count;
    // A table without records may have no storage yet.
    if (!doc_.dimensions.storage) doc_.dimensions.storage = newHandle(0);
    // The size is in bytes, for the records already there and the new ones behind them.
    setHandleSize(doc_.dimensions.storage,
                  static_cast<std::int32_t>((first + kMany) * sizeof(DimensionRecord)));
    doc_.dimensions.count = first + kMany;
    for (int i = 0; i < kMany; ++i) {
        // The memory of the enlarged table holds no constructed records, so each one is
        // constructed in place before it is copied into.
        auto* slot = new (tableRecord<DimensionRecord>(doc_.dimensions, first + i)) DimensionRecord;
        copyDimensionRecord(slot, &d);
    }
    GripEditor& g = gripEditor();
    ASSERT_TRUE(g.hitTest(mouse(40, 0)));
    g.prepare();
    // Room for all of them at once: growing five entries at a time would
    // copy the list 2,000 times.
    g.dimensions.release();
    // This must stand between prepare and begin: begin is what fills the list, and the room made
    // here has to be there by then.
    g.dimensions.setSize(kMany, 5);
    ASSERT_EQ(g.begin(mouse(40, 0)), 1);
    EXPECT_EQ(g.dimensions.count(), 9999);
    g.cancel();
}

}  // namespace
