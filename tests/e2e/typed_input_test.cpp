// Typed coordinates and levels are exact, whatever the zoom: the running frame
// under the headless backend, the plan view at 15.5 m a pixel with a survey
// point 6.6 m beside the typed point (within the snap distance of the pixel
// the mouse is put on), points typed through the input bar's hot keys and
// taken with Enter; what the tools stored is read back from the document.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/view_mapping.h"
#include "palette_frame_fixture.h"
#include "records/feature_records.h"
#include "roads/lane_records.h"
#include "tools/input_wcontrol.h"

namespace {

constexpr int kLineFamily = 15;
constexpr int kPointFamily = 4;
constexpr int kPlateauFamily = 8;
constexpr int kRoadFamily = 10;

constexpr double kMetresPerPixel = 15.5;
// The typed point of the first case; the next cases lie 200 m further north.
constexpr double kTypedX = 1573.9;
constexpr double kTypedY = 1976.3;
constexpr double kCaseSpacing = 200.0;
// The survey point beside each typed point, as far as in the field.
constexpr double kSurveyOffset = 6.6;

// Key sequences that type the point (x, y) with the level z: x, y and then
// z by their hot keys; z first, offered or not; z typed and left by its hot
// key before x and y.
enum class Order { XYThenZ, ZThenXY, ZLeftThenXY };
constexpr Order kOrders[] = {Order::XYThenZ, Order::ZThenXY, Order::ZLeftThenXY};

std::string figure(char field, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%c%.1f", field, value);
    return text;
}

std::string keysFor(Order order, double x, double y, double z) {
    const std::string xy = figure('x', x) + figure('y', y);
    switch (order) {
    case Order::XYThenZ:
        return xy + figure('z', z);
    case Order::ZThenXY:
        return figure('z', z) + xy;
    default:
        return figure('z', z) + "z" + xy;
    }
}

const char* nameOf(Order order) {
    return order == Order::XYThenZ ? "x, y, then z" : order == Order::ZThenXY ? "z first" : "z left, then x, y";
}

class TypedInputTest : public NewDocumentPaletteTest {
protected:
    void SetUp() override {
        NewDocumentPaletteTest::SetUp();
        if (HasFatalFailure()) return;
        showCoarseView();
    }

    static ToolInputState& tools() { return currentDocument->toolState; }

    // The plan view at 15.5 m a pixel, the typed points well inside it.
    static void showCoarseView() {
        DocumentViews& views = *documentViews(currentDocument);
        views.planFitPending = false;
        ViewWindow& view = views.forMode(2);
        view.zoomX = view.zoomY = 1.0 / (kMetresPerPixel * view.scaleX);
        view.shiftX = 1000;
        view.shiftY = 1500;
        view.scrollX = view.scrollY = 0;
        ASSERT_NEAR(deviceToWorldLength(1.0), kMetresPerPixel, 1e-9);
    }

    // The point lies in the view's client area, where the mouse is put on
    // a typed point.
    static void expectInView(double x, double y) {
        const dt::Point p = worldToDevice(x, y);
        dt::Rect client;
        dt::GetClientRect(currentWindow(), &client);
        EXPECT_TRUE(p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom)
            << x << ", " << y << " lies outside the view at " << p.x << ", " << p.y << " of " << client.right
            << " x " << client.bottom;
    }

    // A surveyed 3D point, put into the document as an import would.
    static void addSurveyPoint(double x, double y) {
        PointItem point;
        initItemFromDefaults(Kind::Point, &point.header, false);
        point.position = {x, y, 3.0};
        assignItemId(&point.header);
        insertItem(&point.header);
    }

    static void typeKeys(const std::string& keys) {
        dt::injectText(keys.c_str());
        runSteps();
    }
    static void typePointAndEnter(const std::string& keys) {
        typeKeys(keys);
        pressKeys({}, dt::VK_RETURN);
    }
    static std::string xyKeys(double x, double y) { return figure('x', x) + figure('y', y); }

    // A rectangle of 40 m by 5 m typed by three corners from the first
    // typed point: its second side spans a third of a pixel. No corner is
    // refused with a beep.
    static void typeNarrowRectangle() {
        dt::clearBeepLog();
        typePointAndEnter(xyKeys(kTypedX, kTypedY));
        typePointAndEnter(xyKeys(kTypedX + 40, kTypedY));
        typePointAndEnter(xyKeys(kTypedX + 40, kTypedY + 5));
        EXPECT_TRUE(dt::beepLog().empty());
    }

    // Every typed case of a tool: its point at the case's place beside a
    // survey point, typed in the case's order.
    template <class PlaceCase>
    void forEveryOrder(PlaceCase placeCase) {
        int i = 0;
        for (Order order : kOrders) {
            SCOPED_TRACE(nameOf(order));
            const double y = kTypedY + kCaseSpacing * i;
            const double z = 95.0 + i;
            ++i;
            addSurveyPoint(kTypedX - kSurveyOffset, y);
            expectInView(kTypedX, y);
            placeCase(keysFor(order, kTypedX, y, z), y, z);
        }
    }
};

void expectExactly(const Point3D& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

// Every corner is a node of the plateau's outline (to the last bits of the
// typed figures, which the sums of the test may round differently).
void expectCorners(const PlateauItem& plateau, std::initializer_list<Point2D> corners) {
    const Point3D* nodes = handleData<Point3D>(plateau.nodes);
    ASSERT_GE(plateau.nodeCount, 4);
    for (const Point2D& c : corners) {
        bool found = false;
        for (int n = 0; n < plateau.nodeCount; ++n)
            found = found || (std::fabs(nodes[n].x - c.x) < 1e-9 && std::fabs(nodes[n].y - c.y) < 1e-9);
        EXPECT_TRUE(found) << "no node at " << c.x << ", " << c.y;
    }
}

TEST_F(TypedInputTest, TheThreeDPointToolStoresTheTypedPointAndLevel) {
    clickFamily(kPointFamily);
    ASSERT_EQ(tools().currentTool, 1100);
    forEveryOrder([&](const std::string& keys, double y, double z) {
        DocumentRecord& d = *currentDocument;
        const int before = d.points.count;
        typePointAndEnter(keys);
        ASSERT_EQ(d.points.count, before + 1);
        expectExactly(d.points.storage.elementAt(before)->position, kTypedX, y, z);
    });
}

TEST_F(TypedInputTest, ThePlateauToolStoresTheTypedCornersAndLevel) {
    chooseMember(kPlateauFamily, 1);
    ASSERT_EQ(tools().currentTool, 8121);
    forEveryOrder([&](const std::string& keys, double y, double z) {
        DocumentRecord& d = *currentDocument;
        const int before = d.plateaus.count;
        // A rectangle of 40 m by 30 m from its typed first corner, finished
        // by OK in the slants step.
        typePointAndEnter(keys);
        typePointAndEnter(xyKeys(kTypedX + 40, y));
        typePointAndEnter(xyKeys(kTypedX + 40, y + 30));
        clickOk();
        ASSERT_EQ(d.plateaus.count, before + 1);
        const PlateauItem& plateau = *tableRecord<PlateauItem>(d.plateaus, before);
        EXPECT_GT(plateau.header.state, 0);
        EXPECT_DOUBLE_EQ(plateau.level, z);
        expectCorners(plateau, {{kTypedX, y}, {kTypedX + 40, y}, {kTypedX + 40, y + 30}, {kTypedX, y + 30}});
    });
}

// The rectangle's second side, typed shorter than a pixel of the view, is
// taken as typed.
TEST_F(TypedInputTest, ThePlateauRectangleTakesATypedSideShorterThanAPixel) {
    chooseMember(kPlateauFamily, 1);
    ASSERT_EQ(tools().currentTool, 8121);
    typeNarrowRectangle();
    clickOk();
    DocumentRecord& d = *currentDocument;
    ASSERT_EQ(d.plateaus.count, 1);
    expectCorners(*tableRecord<PlateauItem>(d.plateaus, 0), {{kTypedX, kTypedY},
                                                             {kTypedX + 40, kTypedY},
                                                             {kTypedX + 40, kTypedY + 5},
                                                             {kTypedX, kTypedY + 5}});
}

// The same for the rectangle drawn as a polyline.
TEST_F(TypedInputTest, TheRectangleToolTakesATypedSideShorterThanAPixel) {
    ToolInputState& s = tools();
    s.currentTool = s.toolGroup = 702;
    s.step = kToolNotStarted;
    s.idle = 1;
    typeNarrowRectangle();
    DocumentRecord& d = *currentDocument;
    ASSERT_EQ(d.vertexLists.count, 1);
    const VertexListItem& rectangle = *tableRecord<VertexListItem>(d.vertexLists, 0);
    ASSERT_EQ(rectangle.vertexCount, 5);
    const Point3D* corners = handleData<Point3D>(rectangle.vertices);
    expectExactly(corners[0], kTypedX, kTypedY, 0);
    expectExactly(corners[2], kTypedX + 40, kTypedY + 5, 0);
}

TEST_F(TypedInputTest, TheRoadToolStoresTheTypedNodesAndLevels) {
    chooseMember(kRoadFamily, 1);
    ASSERT_EQ(tools().currentTool, 810);
    forEveryOrder([&](const std::string& keys, double y, double z) {
        DocumentRecord& d = *currentDocument;
        const int before = d.lanes.count;
        typePointAndEnter(keys);
        typePointAndEnter(xyKeys(kTypedX + 100, y) + figure('z', z + 0.5));
        clickOk();
        ASSERT_EQ(d.lanes.count, before + 1);
        const DBLane& lane = *keyedTableRecord<DBLane>(d.lanes, before);
        ASSERT_EQ(lane.segments.usedCount(), 1);
        const DBLaneSegment& s = *lane.segments.elementAt(0);
        const bool forward = (s.props.flags & LaneSegmentFlag::Forward) != 0;
        expectExactly(forward ? s.centreLine.start : s.centreLine.end, kTypedX, y, z);
        expectExactly(forward ? s.centreLine.end : s.centreLine.start, kTypedX + 100, y, z + 0.5);
    });
}

// A line typed by its two ends is made with its exact length, however few
// pixels of the view it spans.
TEST_F(TypedInputTest, TheLineToolMakesTypedLinesShorterThanAPixel) {
    chooseMember(kLineFamily, 1);
    ASSERT_EQ(tools().currentTool, 90);
    struct Offset {
        double dx, dy;
    };
    const Offset offsets[] = {{16, 0}, {0, 16}, {31, 0}, {3, 4}, {-0.5, 0}};
    int i = 0;
    for (const Offset& o : offsets) {
        SCOPED_TRACE(testing::Message() << o.dx << ", " << o.dy);
        const double y = kTypedY + 100 * i++;
        expectInView(kTypedX, y);
        DocumentRecord& d = *currentDocument;
        const int before = d.lines.count;
        dt::clearBeepLog();
        typePointAndEnter(xyKeys(kTypedX, y));
        typePointAndEnter(xyKeys(kTypedX + o.dx, y + o.dy));
        EXPECT_TRUE(dt::beepLog().empty());
        ASSERT_EQ(d.lines.count, before + 1);
        const LineItem& line = *tableRecord<LineItem>(d.lines, before);
        expectExactly(line.start, kTypedX, y, 0);
        expectExactly(line.end, kTypedX + o.dx, y + o.dy, 0);
        EXPECT_DOUBLE_EQ(std::hypot(line.end.x - line.start.x, line.end.y - line.start.y),
                         std::hypot(o.dx, o.dy));
        EXPECT_EQ(tools().idle, 1);
    }
}

}  // namespace
