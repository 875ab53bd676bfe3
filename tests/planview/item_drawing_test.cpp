// Item drawing into a real headless window: every drawn kind puts pixels
// inside its extents, erasing restores the paper, the highlight is its own
// inverse, a tile mask of 0 keeps an item off the screen but not off the
// plotter, and block references that refer to themselves stop.
#include <gtest/gtest.h>

#include "support/plan_view_window.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "database/blocks.h"
#include "database/contour_drawing.h"
#include "records/contour_line.h"
#include "database/document_tables.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/text_records.h"
#include "database/document_record.h"
#include "database/item_drawing.h"
#include "database/line_styles.h"
#include "records/vertex_lists.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "geometry/segment_pair_intersection.h"
#include "database/item_builders.h"
#include "planview/drawing_primitives.h"
#include "database/plotter_output.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

using namespace desktop;

namespace {

// The view's size in pixels. ItemDrawingTestAt needs the height as well, because device rows run
// downward and world y upward: device (50, 50) is world (40, 260).
constexpr int kWidth = 300, kHeight = 300;

using Image = PlanViewWindow::Image;

// World point whose device point is (x, y): one pixel per metre.
Point3D ItemDrawingTestAt(int x, int y) { return {x - 10.0, kHeight + 10.0 - y, 0.0}; }

// One record of the drawing table: its device extents with the marker and
// pen margins, whether it has an erase pen (a block reference draws in its
// members' own pens in every mode) and selection markers (roads and paths
// have none).
struct DrawCase {
    const char* name;
    // Borrowed: the record has to outlive the table of cases, which is why the tests free their
    // records after checkDrawCases.
    const ItemHeader* record;
    // Both ends count as inside. A line from (20, 100) to (120, 140) gets the box 18, 98 to 122,
    // 142, two pixels wider than its points on each side.
    int x0, y0, x1, y1;
    // When false, the erasing pass still runs but its result is not compared with the paper.
    bool erases;
    // When false, the first highlight need not change the picture; that two highlights cancel out
    // is checked all the same.
    bool hasMarkers = true;
};

// Holds one document, made current through the global currentDocument, and one view open on it.
// The tests judge drawings by comparing snapshots, either with paper_ or with one another.
class ItemDrawingTest : public ::testing::Test {
protected:
    // View kind 2 is the plan view, in which items are drawn whatever tool is running. The last
    // test switches to kind 3 to leave it.
    void SetUp() override {
        doc_ = new DocumentRecord;
        doc_->viewKind = 2;
        currentDocument = doc_;
        createDefaultLineStyles();
        ASSERT_TRUE(view_.open(doc_, "ItemDrawingTest"));
        // Taken before anything is drawn. inkIn compares with this image, so ink left over from an
        // earlier step of a test counts as ink again unless the view is cleared.
        paper_ = snapshot();
    }
    void TearDown() override {
        view_.close();
        // Each block is freed while the table's storage still exists, since tableRecord hands out
        // pointers into that storage.
        for (int i = 0; i < doc_->blocks.count; ++i) freeBlockRecord(tableRecord<BlockItem>(doc_->blocks, i));
        disposeHandle(doc_->blocks.storage);
        freeLineStyles();
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        // Cleared before the delete so that the global does not keep pointing at a freed document.
        currentDocument = nullptr;
        delete doc_;
    }
    // World point whose device point is (x, y): one pixel per metre.
    static Point3D at(int x, int y) { return ItemDrawingTestAt(x, y); }

    Image snapshot() { return view_.snapshot(); }
    // Pixels that differ from the empty view inside the device box; outside
    // receives those beyond it.
    int inkIn(const Image& img, int x0, int y0, int x1, int y1, int* outside) {
        // Both counts start afresh on each call, so a caller that reuses one variable for outside
        // sees the figure of the latest call.
        int in = 0;
        *outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Rows lie one after another in the image, so pixel (x, y) is at y * kWidth + x.
                // Any colour other than the paper's counts as ink.
                if (img[y * kWidth + x] == paper_[y * kWidth + x]) continue;
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                    ++in;
                else
                    ++*outside;
            }
        return in;
    }
    // Every case draws inside its extents, highlights reversibly, draws in
    // feedback reversibly and erases back to the paper.
    template <std::size_t N>
    void checkDrawCases(const DrawCase (&cases)[N]) {
        // The picture to come back to after erasing, taken on entry. The view must be empty at
        // this point, because inkIn measures against the fixture's paper and would count older ink
        // as the first case's.
        const Image paper = snapshot();
        for (const DrawCase& c : cases) {
            SCOPED_TRACE(c.name);
            redrawItem(c.record, kDrawNormal, 0.05);
            const Image drawn = snapshot();
            int outside = 0;
            // The two checks belong together: the first fails for an item that draws nothing, the
            // second for one that strays out of its box.
            EXPECT_GT(inkIn(drawn, c.x0, c.y0, c.x1, c.y1, &outside), 0);
            EXPECT_EQ(outside, 0);
            drawItemHighlight(c.record);
            if (c.hasMarkers) {
                EXPECT_NE(snapshot(), drawn) << "the highlight shows";
            }
            // The highlight works as a toggle, so this call has to take away what the first one
            // put on without harming the item's own pixels beneath.
            drawItemHighlight(c.record);
            EXPECT_EQ(snapshot(), drawn) << "twice is none";
            // Feedback is drawn on top of the finished item rather than on empty paper, so this
            // also shows that the pair leaves existing ink as it was.
            redrawItem(c.record, kDrawXor, 0.05);
            redrawItem(c.record, kDrawXor, 0.05);
            EXPECT_EQ(snapshot(), drawn) << "feedback twice is none";
            redrawItem(c.record, kDrawErase, 0.05);
            if (c.erases) {
                EXPECT_EQ(snapshot(), paper) << "erasing restores the paper";
            }
            // A case that does not erase leaves its ink behind. Without clearing, the next case
            // would find that ink outside its own box and fail.
            fillViewBackground();
        }
    }
    // Appends a block to the document's table and returns a pointer into the table's storage.
    // Adding another block resizes that storage and may move it, so an older pointer must be
    // fetched again with tableRecord before further use.
    BlockItem* addBlock(const char* name) {
        BlockItem b;
        b.header.kind = Kind::Block;
        // Copies at most one byte less than the name field holds, which leaves the last byte for
        // the terminator.
        std::strncpy(b.name, name, BlockNameBytes - 1);
        initBlockRecord(&b);
        const int i = doc_->blocks.count;
        // The first block finds no storage yet; an empty handle is made so that the resize below
        // has something to grow.
        if (!doc_->blocks.storage) doc_->blocks.storage = newHandle(0);
        setHandleSize(doc_->blocks.storage, static_cast<std::int32_t>((i + 1) * sizeof(BlockItem)));
        // The local record is not freed here. TearDown frees the copy in the table, so its buffers
        // are released once.
        handleData<BlockItem>(doc_->blocks.storage)[i] = b;
        doc_->blocks.count = i + 1;
        return tableRecord<BlockItem>(doc_->blocks, i);
    }
    DocumentRecord* doc_ = nullptr;
    Image paper_;
    PlanViewWindow view_{kWidth, kHeight};
};

// Refers to the block by name, so the block need not exist when the reference is made. Scales of 1
// keep the block at its own size; the spacing between copies is left to the caller.
BlockReferenceItem referenceTo(const char* name, Point3D at, int copiesX = 1, int copiesY = 1) {
    BlockReferenceItem r;
    r.header.kind = Kind::BlockReference;
    r.insertion = at;
    r.scaleX = r.scaleY = r.scaleZ = 1.0;
    r.copiesX = copiesX;
    r.copiesY = copiesY;
    std::strncpy(r.blockName, name, BlockReferenceNameBytes - 1);
    return r;
}

LineItem lineOf(Point3D a, Point3D b) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = a;
    l.end = b;
    return l;
}

// Owns a vertex list for the length of a test. A closed outline is given by repeating its first
// point at the end, and a hatch may borrow the vertices as long as the holder lives.
struct PolylineHolder {
    VertexListItem item;
    explicit PolylineHolder(std::vector<Point3D> pts, ItemKind kind = Kind::Polyline) {
        item.header.kind = kind;
        initVertexList(&item);
        for (int i = 0; i < static_cast<int>(pts.size()); ++i) setCurveVertex(&item, &pts[i], i);
    }
    ~PolylineHolder() { freeVertexList(&item); }
};

// A closed outline of the four device corners, counterclockwise from the
// lower left, into the feature's node buffer.
template <class Feature>
void setBoxOutline(Feature& f, int x0, int y0, int x1, int y1) {
    // The larger device y is the lower edge. For the box 20, 20 to 100, 60 node 0 is device (20,
    // 60), followed by (100, 60), (100, 20), (20, 20) and node 0 again.
    const Point3D ring[5] = {ItemDrawingTestAt(x0, y1), ItemDrawingTestAt(x1, y1), ItemDrawingTestAt(x1, y0),
                             ItemDrawingTestAt(x0, y0), ItemDrawingTestAt(x0, y1)};
    // Resizes a handle the feature already has, so its init function must have run first. The
    // buffer goes with the feature's own free function.
    setHandleSize(f.nodes, static_cast<std::int32_t>(sizeof ring));
    for (int i = 0; i < 5; ++i) handleData<Point3D>(f.nodes)[i] = ring[i];
    // The closing repeat of node 0 is counted too.
    f.nodeCount = 5;
    // Ends: the left edge (nodes 3 to 0) and the right edge (nodes 1 to 2).
    f.end1NodeA = 3;
    f.end1NodeB = 0;
    f.end2NodeA = 1;
    f.end2NodeB = 2;
}

CurveSegment lineSegment(Point3D a, Point3D b) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = a;
    s.end = b;
    return s;
}

// A straight lane segment along device y from x0 to x1, its edges 10 pixels
// to either side, capped at both ends.
DBLaneSegment laneSegmentAt(int x0, int x1, int y) {
    // The left edge has the smaller device y, which is the left hand when going from x0 to x1. For
    // y 120 the edges lie on rows 110 and 130, so a box from row 108 to 132 holds them with a
    // margin of two.
    DBLaneSegment s;
    s.segmentKind = LaneSegmentShape::Straight;
    s.centreLine = lineSegment(ItemDrawingTestAt(x0, y), ItemDrawingTestAt(x1, y));
    s.leftSide = lineSegment(ItemDrawingTestAt(x0, y - 10), ItemDrawingTestAt(x1, y - 10));
    s.rightSide = lineSegment(ItemDrawingTestAt(x0, y + 10), ItemDrawingTestAt(x1, y + 10));
    s.props.flags = LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd;
    return s;
}

// A straight contour from device (x0, y) to (x1, y) with break vertices at
// the given parameters and flags.
struct ContourHolder {
    // The holder's line has a single piece. Break parameters run from 0 at its start to 1 at its
    // end, so on a line from device x 20 to 220 the parameter 0.5 lies at x 120. An empty list
    // makes a piece without breaks.
    ContourLine line;
    ContourHolder(Point3D a, Point3D b, std::initializer_list<std::pair<double, std::uint8_t>> breaks) {
        initContourLine(&line);
        ContourPiece piece;
        piece.start = {a.x, a.y};
        piece.end = {b.x, b.y};
        int i = 0;
        for (auto [t, flags] : breaks) {
            ContourVertex v;
            v.t = t;
            v.flags = flags;
            setContourPieceVertex(&piece, i++, v);
        }
        setContourPiece(&line, 0, piece);
        // The temporary piece is built outside the line, so its vertices are released here; those
        // of the line go with the destructor.
        freeContourPieceVertices(&piece);
        line.pieceCount = 1;
    }
    ~ContourHolder() { freeContourLine(&line); }
};

// Stands in for a plotter by counting the calls it gets, so a test can tell that an item was sent
// to the plotter, and how often, without looking at pixels.
class CountingPlotter : public PlotterOutput {
public:
    void line(double, double, double, double) override { ++calls; }
    void point(double, double) override { ++calls; }
    void arc(double, double, double, double, double) override { ++calls; }
    void item(const ItemHeader*) override { ++calls; }
    int calls = 0;
};

}  // namespace

TEST_F(ItemDrawingTest, EveryKindDrawsInsideItsExtentsErasesAndHighlightsReversibly) {
    PointItem point;
    point.header.kind = Kind::Point;
    point.position = at(50, 50);
    LineItem line = lineOf(at(20, 100), at(120, 140));
    CircleItem circle = circleOf(Kind::Circle, at(150, 150).x, at(150, 150).y, 30);
    // Angles run counterclockwise in the world, which is upward on the screen. The quarter from 0
    // to 90 covers x 150 to 180 and rows 120 to 150, hence the box 148, 118 to 182, 152.
    CircleItem arc = circleOf(Kind::Arc, at(150, 150).x, at(150, 150).y, 30, 0, 90);
    PolylineHolder poly({at(200, 20), at(280, 20), at(280, 90), at(200, 90), at(200, 20)});
    HatchItem fill;
    fill.header.kind = Kind::Hatch;
    fill.fillMode = 1;
    fill.outlineProps.colour = 1;
    fill.hatchProps.colour = 127;
    PolylineHolder outline({at(30, 200), at(90, 200), at(90, 260), at(30, 260), at(30, 200)});
    // The hatch borrows the holder's vertices instead of having its own.
    fill.outline = outline.item.vertices;
    fill.outlineCount = outline.item.vertexCount;
    BlockItem* block = addBlock("TREE");
    LineItem member = lineOf({0, 0, 0}, {20, 10, 0});
    addItemToBlock(block, &member.header);
    BlockReferenceItem ref = referenceTo("TREE", at(180, 250), 2, 1);
    ref.spacingX = 30;

    const DrawCase cases[] = {
        {"point", &point.header, 45, 45, 55, 55, true},
        {"line", &line.header, 18, 98, 122, 142, true},
        {"circle", &circle.header, 118, 118, 182, 182, true},
        {"arc", &arc.header, 148, 118, 182, 152, true},
        {"polyline", &poly.item.header, 198, 18, 282, 92, true},
        {"hatch", &fill.header, 28, 198, 92, 262, true},
        {"block reference", &ref.header, 178, 238, 232, 252, false, false},
    };
    checkDrawCases(cases);
    // Drops the borrowed pointer, leaving the holder as the owner that frees the vertices.
    fill.outline = nullptr;
}

TEST_F(ItemDrawingTest, CompositeKindsDrawInsideTheirExtentsEraseAndHighlightReversibly) {
    RoadItem road;
    road.header.kind = Kind::Road;
    // Has to come before setBoxOutline, which resizes the node buffer of the record.
    initRoadRecord(&road);
    setBoxOutline(road, 20, 20, 100, 60);
    PathItem path;
    path.header.kind = Kind::Path;
    initPathRecord(&path);
    setBoxOutline(path, 120, 20, 200, 60);
    SectionDrawingItem section;
    section.header.kind = Kind::SectionDrawing;
    LineItem left = lineOf(at(30, 100), at(30, 160));
    LineItem right = lineOf(at(90, 100), at(90, 160));
    LineItem ground = lineOf(at(30, 130), at(90, 120));
    for (LineItem* l : {&left, &right, &ground}) addToSectionDrawing(&section, &l->header);
    DBLaneSegment segment = laneSegmentAt(130, 200, 120);
    DBLane lane;
    ASSERT_TRUE(lane.segments.reset(2, 1));
    // The two segments meet at x 250 and together run from 220 to 290, so the lane's box is the
    // union of both.
    lane.segments.append(laneSegmentAt(220, 250, 120));
    lane.segments.append(laneSegmentAt(250, 290, 120));
    DBCrossing crossing;
    ASSERT_TRUE(crossing.segmentList.setSize(2, 1));
    CrossingSide side;
    side.flags = CrossingSideFlag::Settled;
    side.cutPoints[1] = at(220, 200);
    side.cutPoints[2] = at(280, 200);
    crossing.segmentList.append(side);
    // This side would run along row 5, far outside the crossing's box of rows 198 to 252. If it
    // were drawn, its pixels would turn up in the outside count.
    side.flags = CrossingSideFlag::Settled | CrossingSideFlag::Blocked;  // not drawn
    side.cutPoints[1] = at(5, 5);
    side.cutPoints[2] = at(295, 5);
    crossing.segmentList.append(side);
    ASSERT_TRUE(crossing.corners.setSize(1, 1));
    NumberedChain corner;
    corner.value = 1;
    corner.chain = CurveSegmentList(2, 2);
    // The end points must agree with centre, radius and angles: 0 degrees is 20 pixels right of
    // (250, 250), at (270, 250), and 90 degrees is 20 pixels above it, at (250, 230).
    CurveSegment arc;
    arc.kind = kSegmentArc;
    arc.centre = at(250, 250);
    arc.radius = 20;
    arc.startAngle = 0;
    arc.endAngle = 90;
    arc.start = at(270, 250);
    arc.end = at(250, 230);
    corner.chain.append(arc);
    crossing.corners.append(corner);

    const DrawCase cases[] = {
        {"road", &road.header, 18, 18, 102, 62, true, false},
        {"path", &path.header, 118, 18, 202, 62, true, false},
        {"section drawing", &section.header, 28, 98, 92, 162, true},
        {"lane segment", &segment.header, 128, 108, 202, 132, true},
        {"lane", &lane.header, 218, 108, 292, 132, true},
        {"crossing", &crossing.header, 218, 198, 282, 252, true},
    };
    checkDrawCases(cases);
    ContourHolder contour(at(20, 200), at(200, 200), {{0.0, 1}, {1.0, 1}});
    // The margin here is six pixels instead of two: the line from (20, 200) to (200, 200) gets the
    // box 14, 194 to 206, 206.
    const DrawCase contourCase[] = {{"contour", &contour.line.header, 14, 194, 206, 206, true}};
    checkDrawCases(contourCase);
    // The road, the path and the section drawing have no holder, so their buffers are released by
    // hand once the last drawing is done.
    freeRoadRecord(&road);
    freePathRecord(&path);
    releaseItemBuffers(&section.header);
}

TEST_F(ItemDrawingTest, JoinedRoadEndIsNotDrawn) {
    RoadItem road;
    road.header.kind = Kind::Road;
    initRoadRecord(&road);
    setBoxOutline(road, 20, 20, 100, 60);
    road.endLink1.kind = Kind::Road;
    // The test stores no road 7: the link in the record is enough to leave the end undrawn.
    road.endLink1.itemId = 7;  // the left end joins another road
    redrawItem(&road.header, kDrawNormal, 0.05);
    const Image drawn = snapshot();
    int outside = 0;
    // The sampled strip runs from row 25 to 55, five pixels clear of the sides on rows 20 and 60,
    // so their ink cannot be mistaken for the end's.
    EXPECT_EQ(inkIn(drawn, 19, 25, 21, 55, &outside), 0) << "the joined end";
    EXPECT_GT(inkIn(drawn, 99, 25, 101, 55, &outside), 0) << "the free end";
    EXPECT_GT(inkIn(drawn, 30, 19, 90, 21, &outside), 0) << "a side";
    freeRoadRecord(&road);
}

TEST_F(ItemDrawingTest, DimensionHighlightMarksItsPointsAndTextAndIsItsOwnInverse) {
    DimensionRecord dim;
    dim.header.kind = Kind::Dimension;
    dim.p1 = at(40, 150);
    dim.p2 = at(200, 150);
    // Upper left, upper right, lower left, lower right on the screen: row by row, not around the
    // box.
    const Point2D corners[4] = {{at(100, 130).x, at(100, 130).y},
                                {at(140, 130).x, at(140, 130).y},
                                {at(100, 145).x, at(100, 145).y},
                                {at(140, 145).x, at(140, 145).y}};
    std::copy(std::begin(corners), std::end(corners), dim.text.box.corner);
    const Image paper = snapshot();
    drawItemHighlight(&dim.header);
    const Image marked = snapshot();
    int outside = 0;
    EXPECT_GT(inkIn(marked, 35, 145, 45, 155, &outside), 0) << "first point";
    EXPECT_GT(inkIn(marked, 195, 145, 205, 155, &outside), 0) << "second point";
    // This area lies wholly inside the text box, away from its border and from the two points on
    // row 150, so ink here comes from lines across the text. The diagonals meet near (120, 137).
    EXPECT_GT(inkIn(marked, 110, 132, 130, 143, &outside), 0) << "text diagonals";
    drawItemHighlight(&dim.header);
    EXPECT_EQ(snapshot(), paper);
    // Changed only after the second highlight has cleared the first. Had the flag changed in
    // between, the two drawings would differ and not cancel out.
    dim.props.flags |= 0x800000;  // a spot elevation: one definition point
    drawItemHighlight(&dim.header);
    EXPECT_EQ(inkIn(snapshot(), 195, 145, 205, 155, &outside), 0);
    drawItemHighlight(&dim.header);
}

// Redrawing a contour against its copy from before its breaks changed
// leaves the view as if the new contour had been drawn on clean paper.
TEST_F(ItemDrawingTest, ContourRedrawnAgainstItsPreviousCopyShowsOnlyTheNewSpans) {
    ContourHolder before(at(20, 100), at(220, 100), {{0.0, 1}, {1.0, 1}});
    // The same line with an added break at device x 120 and no flag at the end.
    ContourHolder after(at(20, 100), at(220, 100), {{0.0, 1}, {0.5, 1}, {1.0, 0}});
    drawContourLine(&after.line, 1, 1, kContourToPlan, nullptr, false);
    // The reference picture: the new contour by itself on clean paper, to be compared with the
    // result of the redraw.
    const Image expected = snapshot();
    fillViewBackground();
    drawContourLine(&before.line, 1, 1, kContourToPlan, nullptr, false);
    const Image whole = snapshot();
    EXPECT_NE(whole, expected);
    drawContourLine(&after.line, 1, 0, kContourToPlan, &before.line, true);
    EXPECT_EQ(snapshot(), whole) << "an own-pen redraw against a copy draws nothing";
    // Starts from the old contour's picture and has to reach the reference picture, so spans the
    // new contour no longer has must go while those it keeps must stay.
    drawContourLine(&after.line, 0, 0, kContourToPlan, &before.line, true);
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(ItemDrawingTest, ContourHighlightPointsSkipAClosedStart) {
    ContourHolder open(at(20, 100), at(220, 100), {});
    std::vector<Point2D> points;
    contourHighlightPoints(open.line, points);
    ASSERT_EQ(points.size(), 2u);
    ContourHolder closed(at(20, 100), at(20, 100), {});
    // The vector still holds the two points of the first call. One point afterwards means the
    // function replaces the contents rather than adding to them.
    contourHighlightPoints(closed.line, points);
    EXPECT_EQ(points.size(), 1u);
}

TEST_F(ItemDrawingTest, NodeMarkersAreTheirOwnInverseAndTheOriginMarkerFollowsTheShift) {
    PlateauItem plateau;
    plateau.header.kind = Kind::Plateau;
    initPlateauRecord(&plateau);
    const Point3D ring[5] = {at(40, 40), at(120, 40), at(120, 120), at(40, 120), at(40, 40)};
    for (int i = 0; i < 5; ++i) setPlateauNode(&plateau, ring[i], i);
    // drawNodeMarkers takes a kind and an index, not a record, so the plateau has to stand in the
    // current document's table.
    doc_->plateaus.storage = newHandle(static_cast<std::int32_t>(sizeof(PlateauItem)));
    *handleData<PlateauItem>(doc_->plateaus.storage) = plateau;
    doc_->plateaus.count = 1;
    const Image paper = snapshot();
    drawNodeMarkers(Kind::Plateau, 0);
    int outside = 0;
    // The box surrounds the corner at (120, 40). Markers at the other corners fall into the
    // outside count, which is why that count is expected to be above zero here.
    EXPECT_GT(inkIn(snapshot(), 114, 34, 126, 46, &outside), 0);
    EXPECT_EQ(outside > 0, true) << "every corner is marked";
    drawNodeMarkers(Kind::Plateau, 0);
    EXPECT_EQ(snapshot(), paper);
    // The flag is set on the table's copy, as that is the one drawn; the local plateau no longer
    // matters.
    tableRecord<PlateauItem>(doc_->plateaus, 0)->props.flags |= ItemFlag::PointSubKind2;
    drawNodeMarkers(Kind::Plateau, 0);
    EXPECT_EQ(snapshot(), paper) << "a hidden plateau gets none";
    // Frees the record through the table and not through the local as well, since both were given
    // the same node buffer.
    freePlateauRecord(tableRecord<PlateauItem>(doc_->plateaus, 0));
    disposeHandle(doc_->plateaus.storage);
    doc_->plateaus = RecordTable{};

    // Without a stored origin the marker sits at minus the shift offsets.
    const Point3D origin = at(200, 200);
    // Device (200, 200) is world (190, 110), so the shift becomes -190 and -110, and negating it
    // brings the marker back to that point.
    doc_->shift[0] = -origin.x;
    doc_->shift[1] = -origin.y;
    drawOriginMarkerInColour(1);
    EXPECT_GT(inkIn(snapshot(), 194, 194, 206, 206, &outside), 0);
    EXPECT_EQ(outside, 0);
    fillViewBackground();
    drawOriginMarker();
    EXPECT_EQ(snapshot(), paper) << "no marker while the stored origin is off";
}

// Markers made of single pixels go through the XOR mode like lines do: a
// point of each marker shape drawn as feedback twice, and the XOR point
// marker drawn twice, leave the paper as it was. The user origin's mark is
// plain ink and stays.
TEST_F(ItemDrawingTest, PixelMarkersDrawnTwiceInXorLeaveThePaper) {
    const Image paper = snapshot();
    const struct {
        const char* name;
        std::uint32_t flags;
    } shapes[] = {
        {"hotspot cross", ItemFlag::HotspotFlag},
        {"origin mark", ItemFlag::OriginPoint},
        {"large marker", ItemFlag::LargeMarker},
    };
    int outside = 0;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        PointItem point;
        point.header.kind = Kind::Point;
        point.position = at(100, 100);
        point.props.flags |= shape.flags;
        redrawItem(&point.header, kDrawXor, 0.05);
        EXPECT_GT(inkIn(snapshot(), 94, 94, 106, 106, &outside), 0);
        EXPECT_EQ(outside, 0);
        redrawItem(&point.header, kDrawXor, 0.05);
        EXPECT_EQ(snapshot(), paper);
    }

    const Point3D p = at(150, 60);
    drawXorPointMarker(p.x, p.y);
    // A pixel touched twice within one XOR drawing would cancel itself and be missing from the
    // count. The exact number in this box of 7 by 7 pixels therefore also guards against
    // overlapping strokes.
    EXPECT_EQ(inkIn(snapshot(), 147, 57, 153, 63, &outside), 32);
    drawXorPointMarker(p.x, p.y);
    EXPECT_EQ(snapshot(), paper);

    drawUserOriginMarker(p.x, p.y);
    drawUserOriginMarker(p.x, p.y);
    // The same 32 pixels after two drawings: plain ink put down again changes nothing, where XOR
    // would have left none.
    EXPECT_EQ(inkIn(snapshot(), 147, 57, 153, 63, &outside), 32);
    EXPECT_EQ(outside, 0);
}

TEST_F(ItemDrawingTest, TileMaskZeroIsPlottedButNotDrawn) {
    LineItem line = lineOf(at(20, 20), at(100, 20));
    // The mask comes in two halves, and both must be zero for the item to lie in no tile.
    line.header.tileMaskLow = line.header.tileMaskHigh = 0;
    const Image paper = snapshot();
    redrawItem(&line.header, kDrawNormal, 0.05);
    EXPECT_EQ(snapshot(), paper);
    CountingPlotter plotter;
    // The earlier output is kept and put back below, along with the screen target. Both settings
    // outlive the test, and the plotter is a local that must not stay registered after it ends.
    PlotterOutput* old = setPlotterOutput(&plotter);
    setOutputTarget(4);
    redrawItem(&line.header, kDrawNormal, 0.05);
    setOutputTarget(1);
    setPlotterOutput(old);
    EXPECT_GT(plotter.calls, 0);
}

// A record made from the empty header and property block, not yet stored,
// lies in every tile and on a visible layer: it is drawn, and only inside
// its box.
TEST_F(ItemDrawingTest, FreshRecordIsDrawnBeforeItIsStored) {
    LineItem line = lineOf(at(20, 40), at(120, 40));
    // Replacing the header wipes the kind, so it is saved and set again; without it the record
    // would not be known as a line.
    const ItemKind kind = line.header.kind;
    line.header = emptyItemHeader();
    line.header.kind = kind;
    line.props = emptyPropertyBlock();
    redrawItem(&line.header, kDrawNormal, 0.05);
    int outside = 0;
    // The line is 100 pixels long. Asking for more than 50 rules out a stray dot or marker passing
    // as the line.
    EXPECT_GT(inkIn(snapshot(), 18, 37, 122, 43, &outside), 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(ItemDrawingTest, InvisibleItemIsSkippedExceptInFeedback) {
    PointItem point;
    point.header.kind = Kind::Point;
    point.position = at(50, 50);
    point.props.flags |= ItemFlag::Hidden;
    const Image paper = snapshot();
    redrawItem(&point.header, kDrawNormal, 0.05);
    redrawItem(&point.header, kDrawErase, 0.05);
    EXPECT_EQ(snapshot(), paper);
    redrawItem(&point.header, kDrawXor, 0.05);
    EXPECT_NE(snapshot(), paper);
}

TEST_F(ItemDrawingTest, BlockReferenceCyclesAndMissingBlocksStop) {
    // A refers to B, B refers to A and to itself: drawing must finish, and
    // the lines of both blocks still show.
    BlockItem* a = addBlock("A");
    BlockItem* b = addBlock("B");
    // Adding B may have moved the table, so the pointer returned for A is fetched again before
    // use.
    a = tableRecord<BlockItem>(doc_->blocks, 0);
    LineItem la = lineOf({0, 0, 0}, {10, 0, 0});
    LineItem lb = lineOf({0, 5, 0}, {10, 5, 0});
    addItemToBlock(a, &la.header);
    addItemToBlock(b, &lb.header);
    BlockReferenceItem toB = referenceTo("B", {0, 0, 0});
    BlockReferenceItem toA = referenceTo("A", {0, 0, 0});
    addItemToBlock(a, &toB.header);
    addItemToBlock(b, &toA.header);
    addItemToBlock(b, &toB.header);
    const Image paper = snapshot();
    BlockReferenceItem ref = referenceTo("A", at(100, 100));
    redrawItem(&ref.header, kDrawNormal, 0.05);
    int outside = 0;
    // The references are all inserted at the origin of their block, so repeats fall on the same
    // pixels: A's line on row 100 and B's five metres higher on row 95, both from x 100 to 110.
    EXPECT_GT(inkIn(snapshot(), 98, 93, 112, 102, &outside), 0);
    EXPECT_EQ(outside, 0);

    fillViewBackground();
    BlockReferenceItem missing = referenceTo("NONE", at(100, 100));
    redrawItem(&missing.header, kDrawNormal, 0.05);
    // A count of zero in one direction gives no copies, even with three in the other.
    BlockReferenceItem none = referenceTo("A", at(100, 100), 0, 3);
    redrawItem(&none.header, kDrawNormal, 0.05);
    EXPECT_EQ(snapshot(), paper);
}

TEST_F(ItemDrawingTest, CopyCountsFromAFileAreBounded) {
    BlockItem* a = addBlock("A");
    LineItem la = lineOf({0, 0, 0}, {1, 0, 0});
    addItemToBlock(a, &la.header);
    // Taken literally, these counts would ask for 4e18 copies and the drawing would never finish.
    BlockReferenceItem ref = referenceTo("A", at(10, 10), 2000000000, 2000000000);
    ref.spacingX = ref.spacingY = 1e6;  // every copy but the first lies off screen
    CountingPlotter plotter;
    PlotterOutput* old = setPlotterOutput(&plotter);
    setOutputTarget(4);
    redrawItem(&ref.header, kDrawNormal, 0.05);
    setOutputTarget(1);
    setPlotterOutput(old);
    // The block holds one line, so calls stand for copies, and the limit applies to each direction
    // separately.
    EXPECT_LE(plotter.calls, kMaxBlockReferenceCopies * kMaxBlockReferenceCopies);
}

TEST_F(ItemDrawingTest, SectionLineIsLabelledAtBothEnds) {
    LineItem line = lineOf(at(60, 150), at(240, 150));
    line.sectionLabelLetter = 'B';
    line.sectionLabelRepeat = 1;
    std::string start, end;
    sectionLineLabels(line, start, end);
    // A repeat of 1 means one letter beyond the first, hence two letters; the far end has the same
    // text with a prime added.
    EXPECT_EQ(start, "BB");
    EXPECT_EQ(end, "BB'");
    line.sectionLabelRepeat = 2000000000;  // from a damaged file
    sectionLineLabels(line, start, end);
    // The repeat is cut to the limit, and the one added is the first letter.
    EXPECT_EQ(start.size(), static_cast<std::size_t>(kMaxSectionLabelRepeat) + 1);

    // The labels draw next to the line's ends, beyond its own pixels.
    line.sectionLabelRepeat = 1;
    redrawItem(&line.header, kDrawNormal, 0.05);
    const Image plain = snapshot();
    redrawItem(&line.header, kDrawErase, 0.05);
    // On a line this flag switches the labels on. It is set after the plain line has been erased,
    // so the two pictures differ by the labels alone.
    line.props.flags |= ItemFlag::PointSubKind1;
    redrawItem(&line.header, kDrawNormal, 0.05);
    const Image labelled = snapshot();
    int differ = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) differ += plain[i] != labelled[i];
    EXPECT_GT(differ, 0);
    // The flag is still set, so the erasing pass draws the labels too and can remove them.
    redrawItem(&line.header, kDrawErase, 0.05);
    EXPECT_EQ(snapshot(), paper_) << "erasing takes the labels away too";
}

TEST_F(ItemDrawingTest, ALaneEdgeIsDrawnCutAtItsLinkPoints) {
    // Edges at device rows 140 (left) and 160 (right) from x 100 to 200;
    // the left edge enters a crossing at x 120 and leaves it at x 150.
    DBLaneSegment segment = laneSegmentAt(100, 200, 150);
    ASSERT_TRUE(segment.leftLinks.reset(5, 5));
    const Point3D enter = at(120, 140), leave = at(150, 140);
    // The third value is the position along the edge: x 120 on an edge from 100 to 200 is 0.2, and
    // x 150 is 0.5. The last value is 1 where the edge enters and 0 where it leaves.
    segment.leftLinks.append(LinkPoint(enter.x, enter.y, 0.2, 1));
    segment.leftLinks.append(LinkPoint(leave.x, leave.y, 0.5, 0));
    int outside = 0;
    auto inkAlong = [&](const Image& img, int x0, int x1, int row) {
        // Two rows to either side keep the edges on rows 140 and 160 apart from each other and
        // from the centre line on row 150.
        return inkIn(img, x0, row - 2, x1, row + 2, &outside);
    };

    redrawItem(&segment.header, kDrawNormal, 0.05);
    Image drawn = snapshot();
    EXPECT_GT(inkAlong(drawn, 125, 145, 140), 0) << "the piece between the link points";
    // The sampled stretch stops ten pixels short of the cap at x 200, and the one before the
    // entering point starts four pixels past the cap at x 100, so cap ink does not disturb the
    // counts.
    EXPECT_EQ(inkAlong(drawn, 160, 190, 140), 0) << "beyond the leaving point";
    EXPECT_EQ(inkAlong(drawn, 104, 116, 140), 0) << "before the entering point";
    EXPECT_GT(inkAlong(drawn, 160, 190, 160), 0) << "the right edge has no link points: whole";

    // With the start at a crossing both edges are taken whole.
    fillViewBackground();
    // The link points stay in the record; the flag alone makes the drawing pass over them.
    segment.props.flags |= 0x200000;
    redrawItem(&segment.header, kDrawNormal, 0.05);
    drawn = snapshot();
    EXPECT_GT(inkAlong(drawn, 160, 190, 140), 0);
    EXPECT_GT(inkAlong(drawn, 104, 116, 140), 0);
    EXPECT_GT(inkAlong(drawn, 160, 190, 160), 0);
}

// Outside the plan view items are drawn only while a navigation tool runs:
// the zoom rectangle and the pan vector show over a 3D view too.
TEST_F(ItemDrawingTest, OutsideThePlanViewOnlyANavigationToolDrawsItsFeedback) {
    DocumentViews* views = documentViews(doc_);
    ASSERT_NE(views, nullptr);
    // Gives the 3D view the plan view's mapping, so that the same device box holds for the line
    // under view kind 3.
    views->forMode(3) = views->forMode(2);  // the 3D view frames the same world
    doc_->viewKind = 3;
    LineItem line = lineOf(at(20, 60), at(200, 60));
    const struct {
        int tool;
        bool draws;
    } cases[] = {{0, false}, {900, false}, {700, true}, {704, true}, {805, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        doc_->toolState.currentTool = c.tool;
        redrawItem(&line.header, kDrawXor, 0.05);
        int outside = 0;
        const int ink = inkIn(snapshot(), 15, 55, 205, 65, &outside);
        // The expectation works both ways: tools 700, 704 and 805 must leave ink, while 0 and 900
        // must leave none.
        EXPECT_EQ(ink > 0, c.draws);
        EXPECT_EQ(outside, 0);
        redrawItem(&line.header, kDrawXor, 0.05);
        EXPECT_EQ(snapshot(), paper_) << "the feedback is its own inverse";
    }
}
