// An erased item leaves what lay under it: Undo, Redo, Edit > Clear, the
// other menu commands and the property bar's changes draw the erased boxes
// again from the paper up, so the view shows exactly what a full redraw of
// the remaining drawing shows.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/frame_fixture.h"
#include "database/contour_breaks.h"
#include "database/item_drawing.h"
#include "records/feature_records.h"
#include "database/item_insertion.h"
#include "database/line_styles.h"
#include "database/point_restyles.h"
#include "database/selection.h"
#include "database/window_selection.h"
#include "editing/selection_apply.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "planview/erase_repair.h"
#include "tools/input_routing.h"
#include "planview/drawing_grid.h"

namespace {

constexpr int kUndo = 301;
constexpr int kBuildSurface = 314;

// Where two pictures of the view differ: the count and the box of the pixels.
std::string differences(const std::vector<dt::Color>& a, const std::vector<dt::Color>& b, int width) {
    if (a.size() != b.size()) return "sizes differ";
    int n = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
            ++n, left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                 bottom = std::max(bottom, y);
        }
    if (n == 0) return "";
    return std::to_string(n) + " pixels in (" + std::to_string(left) + ", " + std::to_string(top) + ")-(" +
           std::to_string(right) + ", " + std::to_string(bottom) + ")";
}

class EraseRepairTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        // The grid shown; without snapping no cursor dot stands on the view.
        setGridFlags(true, false, false);
        redrawActiveView(1);
    }
    // A line in its own operation, drawn as the line tool's insertion draws it.
    static int addLine(double x0, double y0, double x1, double y1) {
        newOperationSerial();
        LineItem line;
        line.header.kind = Kind::Line;
        line.header.state = StateNormal;
        line.props.layerId = currentDocument->defaultLine.props.layerId;
        line.props.colour = 1;
        line.props.penWidth = 2;
        line.start = {x0, y0, 0};
        line.end = {x1, y1, 0};
        return static_cast<int>(insertItem(Kind::Line, &line.header));
    }
    // A 3D point of three pixels' pen, inserted as the point tool inserts it.
    static int addPoint(const Point3D& at, int layerId, std::uint32_t flags, int colour) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.header.state = StateNormal;
        p.props.layerId = layerId;
        p.props.flags = flags;
        p.props.colour = colour;
        p.props.penWidth = 3;
        p.position = at;
        return static_cast<int>(insertItem(&p.header));
    }
    std::vector<dt::Color> pixels() const { return clientPixels(doc_->window); }
    int width() const {
        dt::Rect client;
        dt::GetClientRect(doc_->window, &client);
        return client.right;
    }
    // The pixels a full redraw of the document gives; the view is left so.
    std::vector<dt::Color> fullRedraw() const {
        redrawActiveView(1);
        return pixels();
    }
};

TEST_F(EraseRepairTest, UndoOfALineAcrossTheGridLeavesTheViewAsNeverDrawnOnAndRedoBringsItBack) {
    const std::vector<dt::Color> blank = pixels();
    ASSERT_GE(addLine(-3, 7, 96, 58), 0);
    const std::vector<dt::Color> drawn = pixels();
    ASSERT_NE(drawn, blank) << "the line shows";
    DispatchMenuCommand(kUndo, 0);
    EXPECT_EQ(differences(pixels(), blank, width()), "");
    DispatchMenuCommand(kUndo, 0);  // Redo
    EXPECT_EQ(differences(pixels(), drawn, width()), "");
}

TEST_F(EraseRepairTest, ClearingOneOfTwoCrossingLinesLeavesTheOtherWhole) {
    ASSERT_GE(addLine(0, 0, 80, 60), 0);
    const int second = addLine(0, 60, 80, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(selectItem(Kind::Line, second), 1);
    ASSERT_EQ(tableRecord<LineItem>(currentDocument->lines, second)->header.state, StateSelected) << second;
    // Edit > Clear's own work: a new operation deletes the selection.
    newOperationSerial();
    ASSERT_EQ(deleteSelectedItems(1), 1);
    ASSERT_LT(tableRecord<LineItem>(currentDocument->lines, second)->header.state, 0);
    const std::vector<dt::Color> cleared = pixels();
    EXPECT_EQ(differences(cleared, fullRedraw(), width()), "");
}

// The XOR highlight of a selected item under the erased one is drawn once:
// drawn twice it would vanish, left alone it would be cut.
TEST_F(EraseRepairTest, ASelectedItemUnderTheErasedOneKeepsItsHighlightOnce) {
    const int first = addLine(0, 0, 80, 60);
    ASSERT_GE(first, 0);
    const int second = addLine(0, 60, 80, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(selectItem(Kind::Line, first), 1);
    undoRedoLastOperation();
    ASSERT_EQ(tableRecord<LineItem>(currentDocument->lines, first)->header.state, StateSelected);
    ASSERT_LT(tableRecord<LineItem>(currentDocument->lines, second)->header.state, 0);
    const std::vector<dt::Color> undone = pixels();
    EXPECT_EQ(differences(undone, fullRedraw(), width()), "");
}

// The deletions a tool makes inside its own event: a fillet deletes the two
// lines it trims (and inserts their shortened copies), a new site boundary
// deletes the one it replaces. Once the tool has done, the view shows what a
// full redraw shows: no gaps cut into the grid or into the other items.
TEST_F(EraseRepairTest, DeletionsInsideAToolLeaveTheViewAsAFullRedrawDrawsIt) {
    const auto choose = [&](int tool, int group) {
        tools().currentTool = tool;
        tools().toolGroup = group;
        tools().step = kToolNotStarted;
        tools().idle = 1;
    };
    struct Case {
        const char* what;
        int tool, group;
        std::vector<Point2D> clicks;
    };
    // Lines that the erases of the cases cut into: the boundaries cross them,
    // and the fillet trims the second and the third.
    ASSERT_GE(addLine(-5, 35, 95, 3), 0);
    ASSERT_GE(addLine(2, 10, 60, 10), 0);
    ASSERT_GE(addLine(70, 20, 70, 55), 0);
    const Case cases[] = {
        {"the first site boundary", 8021, 700, {{12, 6}, {58, 6}, {58, 44}, {12, 44}, {12, 6}}},
        {"a boundary replacing it", 8021, 700, {{22, 14}, {80, 14}, {80, 50}, {22, 50}, {22, 14}}},
        {"a fillet of two lines", 207, 200, {{30, 10}, {70, 40}}},
    };
    currentDocument->defaultArc.radius = 6;
    for (const Case& c : cases) {
        choose(c.tool, c.group);
        // As the main loop hands the view's input on: a move to the point,
        // then the press there.
        for (const Point2D& p : c.clicks) {
            tools().rawPoint = p;
            routeEvent(kRouteMove, p);
            routeEvent(kRoutePoint, p);
        }
        tools().rawPoint = {90, 60};
        routeEvent(kRouteMove, tools().rawPoint);
        EXPECT_TRUE(tools().idle == 1 && tools().step <= 0) << c.what;
        const std::vector<dt::Color> after = pixels();
        EXPECT_EQ(differences(after, fullRedraw(), width()), "") << c.what;
    }
    // The cases did what they say: one boundary stands, and the fillet left
    // its arc.
    int boundaries = 0;
    for (int i = 0; i < currentDocument->boundaries.count; ++i)
        boundaries += tableRecord<BoundaryItem>(currentDocument->boundaries, i)->header.state > 0;
    EXPECT_EQ(boundaries, 1);
    int arcs = 0;
    for (int i = 0; i < currentDocument->circles.count; ++i)
        arcs += tableRecord<CircleItem>(currentDocument->circles, i)->header.state > 0;
    EXPECT_EQ(arcs, 1);
}

// The property bar's line style on a selected line that crosses another:
// the line is retired (erased in the paper colour) and its dashed copy drawn
// in its place. The gaps between the dashes show the other line and the
// grid whole, and the copy's highlight once.
TEST_F(EraseRepairTest, ANewLineStyleFromThePropertyBarLeavesTheLinesUnderTheGapsWhole) {
    ASSERT_GE(addLine(0, 0, 80, 60), 0);
    const int second = addLine(0, 60, 80, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(selectItem(Kind::Line, second), 1);
    const std::vector<dt::Color> solid = pixels();
    CommonSettings change;
    change.lineStyleEqual = true;
    change.lineStyle = LineStyleCode::Dashed;
    applyCommonSettingsToSelection(change);
    const std::vector<dt::Color> dashed = pixels();
    ASSERT_NE(dashed, solid) << "the dashes show";
    EXPECT_EQ(differences(dashed, fullRedraw(), width()), "");
}

// Build Surface from the menu restyles the 3D points it builds from (each
// erased and drawn in its new colour); the points stand on grid lines and
// on a line, which keep every pixel the points' old markers covered.
TEST_F(EraseRepairTest, BuildSurfaceFromTheMenuLeavesTheGridAndLinesUnderItsRestyledPointsWhole) {
    ASSERT_GE(addLine(-5, 20, 95, 20), 0);
    newOperationSerial();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            ASSERT_GE(addPoint({i * 20.0, j * 20.0, 2.0 + i - 0.5 * j}, 113, 0x40000, 1), 0);
    const std::vector<dt::Color> before = pixels();
    DispatchMenuCommand(kBuildSurface, 0);
    ASSERT_NE(currentDocument->terrain, nullptr);
    ASSERT_GE(currentDocument->boundaryIndex, 0) << "the surface was built";
    const std::vector<dt::Color> built = pixels();
    ASSERT_NE(built, before);
    EXPECT_EQ(differences(built, fullRedraw(), width()), "");
}

// Points restyled inside an operation: one wholly in the view is neither
// erased nor drawn at once, its box waits for the repair; one that reaches
// past the paper's edge is erased and drawn at once. Either way the view
// ends as a full redraw draws it, the points in their new colours.
TEST_F(EraseRepairTest, PointsRestyledInsideAnOperationWaitForTheRepairWhenWhollyInView) {
    ASSERT_GE(addLine(-5, 20, 95, 20), 0);
    const dt::Rect paper = viewPaperRect(doc_->window);
    ASSERT_FALSE(paper.empty());
    const Point2D inside = deviceToWorld((paper.left + paper.right) / 2, (paper.top + paper.bottom) / 2);
    const Point2D edge = deviceToWorld(paper.right - 1, (paper.top + paper.bottom) / 2);
    newOperationSerial();
    int indices[2] = {-1, -1};
    const Point2D places[2] = {inside, {edge.x, inside.y}};
    for (int k = 0; k < 2; ++k) {
        indices[k] = addPoint({places[k].x, places[k].y, 2.0}, currentDocument->defaultLine.props.layerId, 0,
                              1);
        ASSERT_GE(indices[k], 0);
    }
    const std::vector<dt::Color> before = pixels();
    const std::uint32_t flags = currentDocument->points.storage.elementAt(indices[0])->props.flags;
    {
        const EraseRepairScope scope;
        ASSERT_TRUE(restylePoint(indices[0], flags, 4));
        dt::Rect waiting{};
        ASSERT_TRUE(pendingErasedBox(&waiting)) << "the point wholly in view waits for the repair";
        const dt::Point at = worldToDevice(inside.x, inside.y);
        EXPECT_TRUE(at.x >= waiting.left && at.x < waiting.right && at.y >= waiting.top &&
                    at.y < waiting.bottom);
        EXPECT_EQ(pixels(), before) << "nothing is drawn before the repair";
        ASSERT_TRUE(restylePoint(indices[1], flags, 4));
        EXPECT_NE(pixels(), before) << "the point at the edge is erased and drawn at once";
    }
    const std::vector<dt::Color> restyled = pixels();
    EXPECT_NE(restyled, before);
    EXPECT_EQ(differences(restyled, fullRedraw(), width()), "");
    EXPECT_EQ(currentDocument->points.storage.elementAt(indices[0])->props.colour, 4);
    EXPECT_EQ(currentDocument->points.storage.elementAt(indices[1])->props.colour, 4);
}

// A rebuild replaces the computed contours of the build before: inside the
// operation's repair scope those wholly in view are deleted without being
// painted over first, their boxes wait for the repair, and once it is done
// the view shows what a full redraw shows. Build Surface again after an
// edit, from the menu, ends the same way.
TEST_F(EraseRepairTest, ContoursReplacedInsideAnOperationWaitForTheRepair) {
    newOperationSerial();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            ASSERT_GE(addPoint({15.0 + i * 20.0, 15.0 + j * 20.0, 1.3 + 0.8 * i - 0.2 * j}, 113, 0x40000, 1),
                      0);
    // The site boundary around the points, and every contour in it, lies
    // wholly in the view; no level between 0.7 and 3.7 m carries labels.
    DispatchMenuCommand(kBuildSurface, 0);
    int live = 0, labels = 0;
    for (int i = 0; i < currentDocument->contours.count; ++i)
        live += currentDocument->contours.storage.elementAt(i)->header.state > 0 ? 1 : 0;
    for (int i = 0; i < currentDocument->texts.count; ++i)
        labels += currentDocument->texts.storage.elementAt(i)->header.state > 0 ? 1 : 0;
    ASSERT_GT(live, 0) << "the build drew contours";
    ASSERT_EQ(labels, 0);
    const std::vector<dt::Color> built = pixels();
    ASSERT_EQ(differences(built, fullRedraw(), width()), "");
    {
        const EraseRepairScope scope;
        newOperationSerial();
        deleteAllContours(true, false);
        EXPECT_EQ(differences(pixels(), built, width()), "") << "no contour is painted over before the repair";
        EXPECT_TRUE(pendingErasedBox(nullptr)) << "their boxes wait for it";
    }
    const std::vector<dt::Color> deleted = pixels();
    EXPECT_NE(deleted, built) << "the contours are gone";
    EXPECT_EQ(differences(deleted, fullRedraw(), width()), "");

    DispatchMenuCommand(kUndo, 0);
    newOperationSerial();
    ASSERT_GE(addPoint({45.0, 45.0, 9.0}, 113, 0x40000, 1), 0);
    DispatchMenuCommand(kBuildSurface, 0);
    EXPECT_EQ(differences(pixels(), fullRedraw(), width()), "");
}

// Boxes that are not finite or lie wholly outside the view note nothing and
// the view stays as it was; neither does a view smaller than its scroll bars.
TEST_F(EraseRepairTest, ABoxNotFiniteOrOutsideTheViewOrAViewWithoutPaperRedrawsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Point3D start, end;
    };
    const Case cases[] = {
        {{nan, 0, 0}, {10, 10, 0}},
        {{0, 0, 0}, {inf, 10, 0}},
        {{1e7, 1e7, 0}, {1e7 + 5, 1e7 + 5, 0}},
        {{-1e7, 5, 0}, {-1e7 + 1, 6, 0}},
    };
    const std::vector<dt::Color> before = pixels();
    for (const Case& c : cases) {
        LineItem line;
        line.header.kind = Kind::Line;
        line.props.penWidth = 1;
        line.start = c.start;
        line.end = c.end;
        {
            const EraseRepairScope scope;
            noteErasedItem(&line.header);
            EXPECT_FALSE(pendingErasedBox(nullptr)) << c.start.x << " " << c.end.x;
        }
        EXPECT_EQ(pixels(), before);
    }

    // The smallest view: its client area lies under the scroll bars.
    dt::SetWindowPos(doc_->window, nullptr, 0, 0, 24, 24, dt::SWP_NOZORDER | dt::SWP_NOMOVE);
    dt::Rect client;
    dt::GetClientRect(doc_->window, &client);
    ASSERT_LT(client.right, 19);
    EXPECT_TRUE(viewPaperRect(doc_->window).empty());
    const std::vector<dt::Color> small = pixels();
    LineItem line;
    line.header.kind = Kind::Line;
    line.props.penWidth = 1;
    line.start = {0, 0, 0};
    line.end = {50, 50, 0};
    {
        const EraseRepairScope scope;
        noteErasedItem(&line.header);
        EXPECT_FALSE(pendingErasedBox(nullptr));
        redrawViewBox(dt::Rect{-100, -100, 500, 500});
    }
    EXPECT_EQ(pixels(), small);
}

}  // namespace
