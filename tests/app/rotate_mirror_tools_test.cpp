// Rotate (901, 902), mirror (903, 904) and drag (905) in the running frame
// under the headless backend: started from the Edit menu with a selection, driven by
// injected mouse moves, clicks and keys in the plan view; the items, their
// states and ids, the feedback shown and the beeps are read back.
#include "app/frame_fixture.h"

#include <cmath>
#include <tuple>
#include <vector>

#include "database/blocks.h"
#include "database/text_item.h"
#include "records/contour_line.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "support/contour_lines.h"

namespace {

// The edit commands are named by item number and sent through DispatchMenuCommand, as a choice in
// the menu would be.
constexpr int kEditMenu = 300;
constexpr int kDrag = 16, kRotate = 17, kMirror = 18, kRotateCopy = 20, kMirrorCopy = 21;
// The tool a finished, refused or cancelled operation is expected to fall back to.
constexpr int kSelectionTool = 900;

// The order of the ends matters: a is compared with a line's start and b with its end, so a
// reversed line fails.
struct Segment {
    Point2D a, b;
};

class RotateMirrorToolsTest : public DrawingFrameTest {
protected:
    // The log is cleared after the base set-up, so beep counts start from zero in each test;
    // within a test they add up.
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
    }

    // The Edit menu's command, then the mouse into the view.
    void start(int item, Point2D at) {
        // The command is worked off before the mouse moves, so the move already reaches the new
        // tool. The point is not clicked here; callers click their first point themselves.
        DispatchMenuCommand(kEditMenu, item);
        runSteps();
        moveInView(at.x, at.y);
    }

    // Lines go in selected by default, because the commands under test act on the selection. The
    // result is an index into the line table, not an item id; callers that follow a line through
    // an operation read its itemId from the record first.
    static int addLine(Segment s, ItemState state = StateSelected, std::int32_t linkId = 0) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.header.state = state;
        l.header.linkId = linkId;
        l.start = {s.a.x, s.a.y, 0};
        l.end = {s.b.x, s.b.y, 0};
        return insertItem(Kind::Line, &l.header);
    }
    static int addCircle(Point2D centre, double radius) {
        CircleItem c;
        c.header.kind = Kind::Circle;
        c.header.state = StateSelected;
        c.centre = {centre.x, centre.y, 0};
        c.radius = radius;
        return insertItem(Kind::Circle, &c.header);
    }
    // Gives the record whatever its state; liveLines filters out those with a state of zero or
    // below.
    static const LineItem* lineAt(int i) { return tableRecord<LineItem>(currentDocument->lines, i); }
    // Keeps the order of the table, which the copy test relies on to find new lines behind the
    // older ones.
    static std::vector<const LineItem*> liveLines() {
        std::vector<const LineItem*> out;
        for (int i = 0; i < currentDocument->lines.count; ++i)
            if (lineAt(i)->header.state > 0) out.push_back(lineAt(i));
        return out;
    }
    // The live line with the item id; null when there is none or more.
    static const LineItem* liveLine(std::int32_t itemId) {
        // A second match gives null on purpose: if an operation left both the old and the new
        // record live under one id, the caller's check fails instead of passing on whichever came
        // first.
        const LineItem* found = nullptr;
        for (const LineItem* l : liveLines()) {
            if (l->header.itemId != itemId) continue;
            if (found) return nullptr;
            found = l;
        }
        return found;
    }

    // The members of a list of the feedback block, as records of the type.
    template <class T>
    static std::vector<T> feedback(ItemKind kind) {
        // T has to be the record type stored for the kind, since nothing here checks it: arcs are
        // read as CircleItem and polylines as VertexListItem.
        const BlockItem& block = currentDocument->feedbackBlock;
        const BlockMemberList& list = block.lists[blockListOfKind(kind)];
        std::vector<T> out;
        for (int i = 0; i < list.count; ++i) out.push_back(handleData<T>(list.members)[i]);
        return out;
    }
};

// The ASSERT leaves just this function, so a null line is reported without being dereferenced and
// the calling test carries on. Heights are not compared.
void expectSegment(const LineItem* line, Segment s) {
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->start.x, s.a.x, 1e-9);
    EXPECT_NEAR(line->start.y, s.a.y, 1e-9);
    EXPECT_NEAR(line->end.x, s.b.x, 1e-9);
    EXPECT_NEAR(line->end.y, s.b.y, 1e-9);
}

// ---- rotate ---------------------------------------------------------------------

TEST_F(RotateMirrorToolsTest, ARotationTurnsByTheAngleBetweenTheDirectionsWhateverTheDistances) {
    // The clicks are centre, second and third: the second sets the direction to turn from, the
    // third the direction to turn to.
    struct Case {
        const char* name;
        Segment line;
        Point2D centre, second, third;
        Segment turned;
    };
    // In the second case the directions are (10, 0) and (-30, 0), half a turn. The end (50, 30)
    // lies (10, -10) from the centre, becomes (-10, 10) and lands on (30, 50). The third goes from
    // (30, 0) to (0, -10), a quarter turn clockwise, so (0, 20) becomes (20, 0) and (40, 60) lands
    // on (60, 40). The unequal distances must not scale anything.
    const Case cases[] = {
        {"a quarter turn", {{10, 10}, {30, 10}}, {10, 10}, {30, 10}, {10, 30}, {{10, 10}, {10, 30}}},
        {"the third point opposite the second, farther out",
         {{50, 30}, {60, 30}},
         {40, 40},
         {50, 40},
         {10, 40},
         {{30, 50}, {20, 50}}},
        {"a quarter turn clockwise, nearer in",
         {{40, 60}, {40, 80}},
         {40, 40},
         {70, 40},
         {40, 30},
         {{60, 40}, {80, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines from earlier cases stay in the document; deselecting them leaves the new line as
        // the whole selection, which the single-line preview depends on.
        deselectAll();
        const std::int32_t id = lineAt(addLine(c.line))->header.itemId;
        // Counted with the new line included, so an equal count afterwards shows that the turned
        // line replaced the old one.
        const int linesBefore = static_cast<int>(liveLines().size());
        start(kRotate, c.centre);
        ASSERT_EQ(tools().currentTool, 901);
        clickInView(c.centre.x, c.centre.y);
        clickInView(c.second.x, c.second.y);
        // The single line previews itself, turned, beside the two radii.
        moveInView(c.third.x, c.third.y);
        const std::vector<LineItem> shown = feedback<LineItem>(Kind::Line);
        // The two radii come first in the list, so the previewed line is the element at index 2.
        ASSERT_EQ(shown.size(), 3u);
        expectSegment(&shown[2], c.turned);
        clickInView(c.third.x, c.third.y);
        expectSegment(liveLine(id), c.turned);
        EXPECT_EQ(static_cast<int>(liveLines().size()), linesBefore);
        EXPECT_EQ(tools().currentTool, kSelectionTool);
        // Nothing of the preview may stay in the feedback block once the last click has been
        // taken.
        EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 0);
    }
    EXPECT_EQ(refusalBeeps(30), 0);
}

TEST_F(RotateMirrorToolsTest, TheSweepFollowsTheCursorRoundAndStaysWithinOneTurn) {
    addLine({{50, 40}, {60, 40}});
    start(kRotate, {40, 40});
    clickInView(40, 40);
    // The base direction points along +x, so the sweep starts at zero.
    clickInView(60, 40);
    // Three turns anticlockwise, eight moves a turn, then back round once.
    const Point2D ring[8] = {{60, 60}, {40, 60}, {20, 60}, {20, 40}, {20, 20}, {40, 20}, {60, 20}, {60, 40}};
    double expected = 0.0;
    auto follow = [&](int k, int direction) {
        // The double remainder keeps the index in 0 to 7 for negative k as well: -10 % 8 is -2,
        // plus 8 is 6, the point (60, 20).
        const Point2D p = ring[((k % 8) + 8) % 8];
        moveInView(p.x, p.y);
        // Neighbouring ring points are 45 degrees apart as seen from (40, 40), though their
        // distances differ.
        expected += direction * 45.0;
        // A full turn either way counts as zero: the eighth move forward would reach 360 and is
        // expected at 0. Going back from zero gives -45, not 315, so the sign tells the direction
        // of travel.
        if (expected >= 360.0) expected -= 360.0;
        if (expected <= -360.0) expected += 360.0;
        const std::vector<CircleItem> arcs = feedback<CircleItem>(Kind::Arc);
        // Exactly one arc shows the angle. Its end minus its start is the signed sweep in degrees,
        // which may be negative.
        ASSERT_EQ(arcs.size(), 1u);
        const double sweep = arcs[0].endAngle - arcs[0].startAngle;
        EXPECT_GT(sweep, -360.0);
        EXPECT_LT(sweep, 360.0);
        EXPECT_NEAR(sweep, expected, 1e-6);
    };
    // The 24 moves end on ring[7] with the expected sweep back at 0.
    for (int k = 0; k < 24; ++k) follow(k, 1);
    // Starts at 22 because the cursor already stands on the point of k = 23; each call must move
    // to a neighbour, or the 45 degree step would be wrong. The 33 moves end at k = -10 with an
    // expected sweep of -45.
    for (int k = 22; k >= -10; --k) follow(k, -1);
    pressEscape();
    // Escape drops the preview and leaves the line where it was added.
    expectSegment(liveLines()[0], {{50, 40}, {60, 40}});
    EXPECT_EQ(tools().currentTool, kSelectionTool);
    EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 0);
}

TEST_F(RotateMirrorToolsTest, ALastPointOnTheCentreOrTheFirstAxisPointBeepsAndChangesNothing) {
    addLine({{50, 30}, {60, 30}});
    start(kRotate, {40, 40});
    clickInView(40, 40);
    clickInView(60, 40);
    // A third point on the centre has no direction and so no angle. The tool is expected to beep
    // and end, not to wait for another point.
    clickInView(40, 40);
    EXPECT_EQ(refusalBeeps(30), 1);
    EXPECT_EQ(tools().currentTool, kSelectionTool);
    ASSERT_EQ(liveLines().size(), 1u);
    expectSegment(liveLines()[0], {{50, 30}, {60, 30}});

    // No line is added or selected again: the refused rotation must have left the selection usable
    // for the mirror command.
    start(kMirror, {40, 10});
    ASSERT_EQ(tools().currentTool, 903);
    clickInView(40, 10);
    // Two equal axis points define no line to reflect about.
    clickInView(40, 10);
    // The total of both refusals, one from the rotation and one from the mirror.
    EXPECT_EQ(refusalBeeps(30), 2);
    EXPECT_EQ(tools().currentTool, kSelectionTool);
    ASSERT_EQ(liveLines().size(), 1u);
    expectSegment(liveLines()[0], {{50, 30}, {60, 30}});
    EXPECT_EQ(liveLines()[0]->header.state, StateSelected);
}

// A labelled contour turned with its label becomes an input contour rebuilt
// from its pieces; it is broken at the turned label again, and Undo and Redo
// give back exactly the turned contour.
TEST_F(RotateMirrorToolsTest, ATurnedContourIsBrokenAtItsLabelAndRedoGivesItBackTheSame) {
    // The label belongs to the contour through the same link id together with its ownerKind.
    constexpr std::int32_t kLink = 41;
    ContourLine line;
    makeContour(line, {{10, 10}, {50, 10}}, false, 0.0);
    line.header.state = StateSelected;
    line.header.linkId = kLink;
    line.props.flags = 0x10000;
    ASSERT_GE(insertItem(&line.header), 0);
    // The local record is released after the insertion; from here on the test reads the contours
    // of the document.
    freeContourLine(&line);
    DBText label;
    label.header.kind = Kind::Text;
    label.header.state = StateSelected;
    label.header.ownerKind = Kind::ContourLine;
    label.header.linkId = kLink;
    label.text.assign("100");
    // Laid out from its reference point: the box stands across the contour.
    label.box.x = 30;
    label.box.y = 9.5;
    ASSERT_GE(insertItem(&label.header), 0);

    // The breaks (t, flags, kind) of the live contour.
    const auto breaks = [] {
        // Flattens the vertices of all pieces into one list, in piece order, so two states of the
        // contour can be compared with a single ==.
        std::vector<std::tuple<double, int, int>> out;
        for (int i = 0; i < currentDocument->contours.count; ++i) {
            const ContourLine* c = currentDocument->contours.storage.elementAt(i);
            // Records that are no longer live may still be in the table and would otherwise add
            // their vertices.
            if (c->header.state <= 0) continue;
            for (int p = 0; p < c->pieceCount; ++p) {
                const ContourPiece* cp = c->pieces.elementAt(p);
                for (int k = 0; k < cp->vertexCount; ++k) {
                    const ContourVertex* v = cp->vertices.elementAt(k);
                    out.emplace_back(v->t, v->flags, v->kind);
                }
            }
        }
        return out;
    };
    start(kRotate, {10, 10});
    clickInView(10, 10);
    clickInView(50, 10);
    clickInView(10, 50);
    const auto turned = breaks();
    // Two points of the contour and two vertices for the gap at the label. The size is asserted
    // first because the next lines index into the list.
    ASSERT_EQ(turned.size(), 4u);
    EXPECT_EQ(std::get<2>(turned[1]), Kind::Text);
    EXPECT_EQ(std::get<2>(turned[2]), Kind::Text);

    // The same menu command is sent twice: the first takes the rotation back, the second restores
    // it.
    for (int undo = 0; undo < 2; ++undo) {
        DispatchMenuCommand(kEditMenu, 1);
        runSteps();
    }
    // An exact comparison, parameters included: the restored contour has to be identical, not
    // merely close.
    EXPECT_EQ(breaks(), turned);
}

// ---- mirror ---------------------------------------------------------------------

TEST_F(RotateMirrorToolsTest, AMirrorReflectsAboutTheAxisAndPreviewsALineAndACircleByTheirRectangle) {
    // The axis is x = 40, so x becomes 80 - x and y stays: (10, 10) goes to (70, 10) and (30, 20)
    // to (50, 20).
    const std::int32_t id = lineAt(addLine({{10, 10}, {30, 20}}))->header.itemId;
    start(kMirror, {40, 0});
    clickInView(40, 0);
    moveInView(40, 50);
    // The axis and the line itself, reflected.
    std::vector<LineItem> shown = feedback<LineItem>(Kind::Line);
    ASSERT_EQ(shown.size(), 2u);
    expectSegment(&shown[1], {{70, 10}, {50, 20}});
    // A lone line is previewed as itself, without the rectangle used for several items.
    EXPECT_TRUE(feedback<VertexListItem>(Kind::Polyline).empty());
    clickInView(40, 50);
    expectSegment(liveLine(id), {{70, 10}, {50, 20}});
    EXPECT_EQ(tools().currentTool, kSelectionTool);

    // A line and a circle: their common rectangle, reflected.
    deselectAll();
    // The circle covers x 10 to 30 and y 30 to 50, the line x 10 to 30 and y 10 to 20. Together
    // they span 10 to 30 by 10 to 50, which reflects to x 50 to 70 with y unchanged.
    addCircle({20, 40}, 10);
    addLine({{10, 10}, {30, 20}});
    start(kMirror, {40, 0});
    clickInView(40, 0);
    moveInView(40, 50);
    shown = feedback<LineItem>(Kind::Line);
    // Just the axis is left in the line list; the selected line is not drawn on its own here.
    EXPECT_EQ(shown.size(), 1u);
    const std::vector<VertexListItem> rectangles = feedback<VertexListItem>(Kind::Polyline);
    ASSERT_EQ(rectangles.size(), 1u);
    ASSERT_EQ(rectangles[0].vertexCount, 5);
    // Comparing extents keeps the check independent of the corner the outline starts at and of its
    // direction.
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 5; ++i) {
        const Point3D v = handleData<Point3D>(rectangles[0].vertices)[i];
        lo = std::min(lo, v.x);
        hi = std::max(hi, v.x);
        EXPECT_GE(v.y, 10 - 1e-9);
        EXPECT_LE(v.y, 50 + 1e-9);
    }
    EXPECT_NEAR(lo, 50, 1e-9);
    EXPECT_NEAR(hi, 70, 1e-9);
    pressEscape();
}

// ---- copies ---------------------------------------------------------------------

TEST_F(RotateMirrorToolsTest, CopiesLeaveTheOriginalsAndAreNewUnselectedItemsSharingANewLinkId) {
    // The clicks differ in number, three for a rotation and two for a mirror. The segments first
    // and second are where the copies of lines a and b must lie.
    struct Case {
        const char* name;
        int command;
        std::vector<Point2D> clicks;
        Segment first, second;
    };
    // For the rotated copy, (10, 20) lies (0, 10) from the centre, becomes (-10, 0) and lands on
    // (0, 10).
    const Case cases[] = {
        {"rotate copy", kRotateCopy, {{10, 10}, {30, 10}, {10, 30}}, {{10, 10}, {10, 30}}, {{0, 10}, {0, 30}}},
        {"mirror copy", kMirrorCopy, {{40, 0}, {40, 50}}, {{70, 10}, {50, 10}}, {{70, 20}, {50, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deselectAll();
        // A link id of its own for each case, 1020 and 1021, shared by the two originals.
        const std::int32_t link = 1000 + c.command;
        const int a = addLine({{10, 10}, {30, 10}}, StateSelected, link);
        const int b = addLine({{10, 20}, {30, 20}}, StateSelected, link);
        const std::int32_t ids[] = {lineAt(a)->header.itemId, lineAt(b)->header.itemId};
        const std::size_t before = liveLines().size();
        start(c.command, c.clicks[0]);
        for (const Point2D& p : c.clicks) clickInView(p.x, p.y);
        EXPECT_EQ(tools().currentTool, kSelectionTool);

        // The originals where they were, selected as before.
        ASSERT_NE(liveLine(ids[0]), nullptr);
        expectSegment(liveLine(ids[0]), {{10, 10}, {30, 10}});
        expectSegment(liveLine(ids[1]), {{10, 20}, {30, 20}});
        EXPECT_EQ(liveLine(ids[0])->header.state, StateSelected);
        // New records are expected behind the older live ones and in the order of their originals,
        // hence the indexes before and before + 1.
        const std::vector<const LineItem*> lines = liveLines();
        ASSERT_EQ(lines.size(), before + 2);
        const LineItem* copies[] = {lines[before], lines[before + 1]};
        expectSegment(copies[0], c.first);
        expectSegment(copies[1], c.second);
        for (const LineItem* copy : copies) {
            EXPECT_EQ(copy->header.state, StateNormal);
            EXPECT_NE(copy->header.itemId, ids[0]);
            EXPECT_NE(copy->header.itemId, ids[1]);
            // The copies are linked to each other but no longer to the originals, so the new id
            // must be neither zero nor the old one.
            EXPECT_NE(copy->header.linkId, 0);
            EXPECT_NE(copy->header.linkId, link);
        }
        EXPECT_NE(copies[0]->header.itemId, copies[1]->header.itemId);
        EXPECT_EQ(copies[0]->header.linkId, copies[1]->header.linkId);
    }
}

// ---- a failed insertion ---------------------------------------------------------

TEST_F(RotateMirrorToolsTest, AFailedInsertionTakesTheWholeOperationBack) {
    // A line and a point are selected together: the line table has room, the point table will not.
    // A half-done operation would show as a turned line.
    const int turned = addLine({{10, 10}, {30, 10}});
    const std::int32_t lineId = lineAt(turned)->header.itemId;
    PointItem point;
    point.header.kind = Kind::Point;
    point.header.state = StateSelected;
    point.position = {30, 20, 5};
    const int pointIndex = insertItem(Kind::Point, &point.header);
    const std::int32_t pointId = currentDocument->points.storage.elementAt(pointIndex)->header.itemId;
    // The point table at its capacity and held: the moved point finds no slot.
    auto& points = currentDocument->points;
    // Fillers go in with StateNormal, so they use up slots without joining the selection to be
    // moved.
    while (points.count < points.storage._limit) {
        PointItem filler;
        filler.header.kind = Kind::Point;
        filler.header.state = StateNormal;
        filler.position = {0, 70, 0};
        insertItem(Kind::Point, &filler.header);
    }
    const std::size_t linesBefore = liveLines().size();
    const int pointsBefore = points.count;
    // Both commands run on the same items, so the second pass also depends on the first having
    // restored them, selection included.
    for (int command : {kRotate, kMirror}) {
        SCOPED_TRACE(command);
        start(command, {10, 10});
        // The lock covers the clicks alone and is released before undo is tried.
        points.storage.lock();
        if (command == kRotate) {
            clickInView(10, 10);
            clickInView(30, 10);
            clickInView(10, 30);
        } else {
            clickInView(40, 0);
            clickInView(40, 50);
        }
        points.storage.unlock();
        EXPECT_EQ(tools().currentTool, kSelectionTool);
        EXPECT_EQ(liveLines().size(), linesBefore);
        const LineItem* line = liveLine(lineId);
        ASSERT_NE(line, nullptr);
        expectSegment(line, {{10, 10}, {30, 10}});
        EXPECT_EQ(line->header.state, StateSelected);
        // Undo now finds nothing of the failed operation to take back.
        undoRedoLastOperation();
        ASSERT_NE(liveLine(lineId), nullptr);
        EXPECT_EQ(liveLines().size(), linesBefore);
        // The two calls form a pair; between them just the line is checked, and the points are
        // compared after the second.
        undoRedoLastOperation();
        ASSERT_NE(liveLine(lineId), nullptr);
        EXPECT_EQ(points.count, pointsBefore);
        int live = 0;
        for (int i = 0; i < points.count; ++i) {
            const PointItem* p = points.storage.elementAt(i);
            // Counts the live records carrying the point's id. A result of 2 would mean a moved
            // copy beside the original, 0 a lost point.
            if (p->header.state <= 0 || p->header.itemId != pointId) continue;
            ++live;
            EXPECT_EQ(p->header.state, StateSelected);
            // Exact equality is intended: the position must be the stored one, not one computed
            // back.
            EXPECT_EQ(p->position.x, 30);
            EXPECT_EQ(p->position.y, 20);
        }
        EXPECT_EQ(live, 1);
    }
}

}  // namespace

namespace {

// Edit > Drag with the selection tool waiting: the selection stays, the drag
// tool takes over and moves it by the two clicks.
TEST_F(RotateMirrorToolsTest, DragFromTheMenuMovesTheSelectionOfTheWaitingSelectionTool) {
    // The index is used before the move; afterwards the line is looked up among the live ones.
    const int i = addLine({{10, 10}, {30, 10}});
    start(kDrag, {12, 12});
    EXPECT_EQ(lineAt(i)->header.state, StateSelected);
    EXPECT_EQ(currentToolCode(), 905);
    // The shift runs from the first click to the last, (22, 32) - (12, 12) = (10, 20), so (10, 10)
    // goes to (20, 30). The move to (20, 20) in between must not add to it.
    clickInView(12, 12);
    moveInView(20, 20);
    clickInView(22, 32);
    const std::vector<const LineItem*> lines = liveLines();
    // One live line means the drag moved the line and left no copy.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0]->start.x, 20, 1e-6);
    EXPECT_NEAR(lines[0]->start.y, 30, 1e-6);
    EXPECT_NEAR(lines[0]->end.x, 40, 1e-6);
}

}  // namespace
