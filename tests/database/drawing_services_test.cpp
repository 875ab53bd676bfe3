// The engine's drawing operations reach whatever fills the drawing services,
// each with its arguments, and do nothing while a service is unset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/drawing_services.h"

namespace {

// The log shared by the recording services. SetUp empties it, so each test starts with no entries.
std::vector<std::string> heard;

void hear(const std::string& what) { heard.push_back(what); }

// Every service records its name and its arguments as whole numbers.
DrawingServices recordingServices() {
    DrawingServices s;
    s.selectPen = [](int c, int style, double w) {
        // The width is cut to a whole number, so 2.5 is logged as 2.
        hear("pen " + std::to_string(c) + " " + std::to_string(style) + " " + std::to_string(int(w)));
    };
    s.restorePen = [] { hear("restore"); };
    // 7 and 9 differ from the answers of unset services, 0 and 1, so a test can tell whether the
    // service or the fallback replied.
    s.currentPenStyle = [] { return 7; };
    s.currentPenColor = [] { return 9; };
    s.setRasterOp = [](int code) { hear("rop " + std::to_string(code)); };
    s.drawDeviceLine = [](int x1, int y1, int x2, int y2) {
        hear("line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
             std::to_string(y2));
    };
    s.setPixelClipped = [](int x, int y, int c) {
        hear("pixel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c));
    };
    s.invertGrip = [](double x, double y) {
        hear("grip " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    };
    s.drawPointMarker = [](double x, double y, int size, int type, int c) {
        hear("marker " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + std::to_string(size) +
             " " + std::to_string(type) + " " + std::to_string(c));
    };
    s.drawArc = [](double cx, double cy, double r, double a0, double a1) {
        hear("arc " + std::to_string(int(cx)) + " " + std::to_string(int(cy)) + " " + std::to_string(int(r)) +
             " " + std::to_string(int(a0)) + " " + std::to_string(int(a1)));
    };
    // Only the x of the first point and the y of the fourth are logged, along with the colour. The
    // two middle points are not checked.
    s.drawFilledTriangle = [](Point2D p1, Point2D, Point2D, Point2D p4, int c) {
        hear("triangle " + std::to_string(int(p1.x)) + " " + std::to_string(int(p4.y)) + " " +
             std::to_string(c));
    };
    // The centre's x, the last angle, the fill and the pen are logged. The centre's y, the radius
    // and the first angle are passed but not checked.
    s.drawFilledPie = [](double cx, double, double, double, double a1, int fill, int pen) {
        hear("pie " + std::to_string(int(cx)) + " " + std::to_string(int(a1)) + " " + std::to_string(fill) +
             " " + std::to_string(pen));
    };
    // This reads the last point, so count must be at least 1. For the square below, the last x is
    // 4 and the count is 4, which gives "polygon 4 4 28 29 copy".
    s.drawFilledPolygon = [](const Point2D* points, int count, int fill, int pen, bool copy) {
        hear("polygon " + std::to_string(int(points[count - 1].x)) + " " + std::to_string(count) + " " +
             std::to_string(fill) + " " + std::to_string(pen) + (copy ? " copy" : " mix"));
    };
    return s;
}

// Calls every drawing operation once.
void drawEverything() {
    // The fourth point is (4, 1) and not the square's corner (0, 1), so its x cannot be confused
    // with that of another point.
    const Point2D square[4] = {{0, 0}, {1, 0}, {1, 1}, {4, 1}};
    // The numbers in these calls are mostly different from each other, so arguments passed on in
    // the wrong order change the logged text.
    selectPen(3, -1, 2.5);
    restorePen();
    setRasterOp(10);
    drawDeviceLine(1, 2, 3, 4);
    setPixelClipped(5, 6, 7);
    invertGrip(8, 9);
    drawPointMarker(10, 11, 12, 13, 14);
    drawArc(15, 16, 17, 18, 19);
    // The points go in with the ends exchanged: the first is (4, 1) and the fourth is (0, 0),
    // which is logged as "triangle 4 0 20".
    drawFilledTriangle(square[3], square[1], square[2], square[0], 20);
    drawFilledPie(21, 22, 23, 24, 25, 26, 27);
    drawFilledPolygon(square, 4, 28, 29, true);
}

class DrawingServicesTest : public ::testing::Test {
protected:
    void SetUp() override { heard.clear(); }
    // The program's own services come back after each test.
    void TearDown() override { drawingServices = saved; }
    // The copy is taken when the fixture object is constructed, before the test body can replace
    // the services. GoogleTest builds a new fixture for each test.
    DrawingServices saved = drawingServices;
};

TEST_F(DrawingServicesTest, EveryOperationReachesItsServiceWithItsArguments) {
    drawingServices = recordingServices();
    drawEverything();
    const std::vector<std::string> expected = {"pen 3 -1 2",
                                               "restore",
                                               "rop 10",
                                               "line 1 2 3 4",
                                               "pixel 5 6 7",
                                               "grip 8 9",
                                               "marker 10 11 12 13 14",
                                               "arc 15 16 17 18 19",
                                               "triangle 4 0 20",
                                               "pie 21 25 26 27",
                                               "polygon 4 4 28 29 copy"};
    // Comparing the whole vectors checks the order of the calls and their number as well as the
    // texts, so a doubled or missing call fails too.
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(currentPenStyle(), 7);
    EXPECT_EQ(currentPenColor(), 9);
}

TEST_F(DrawingServicesTest, UnsetServicesDrawNothingAndThePenQueriesAnswerSolidBlack) {
    drawingServices = DrawingServices{};
    // Every operation is called with no service behind it. Each must return without a call, and
    // the two queries fall back to 0 and 1.
    drawEverything();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(currentPenStyle(), 0);
    EXPECT_EQ(currentPenColor(), 1);
}

TEST_F(DrawingServicesTest, OneUnsetServiceLeavesTheOthersWorking) {
    drawingServices = recordingServices();
    drawingServices.setRasterOp = nullptr;
    drawingServices.currentPenColor = nullptr;
    // This operation has lost its service and must leave no entry, so the line drawn next is the
    // whole log.
    setRasterOp(1);
    drawDeviceLine(0, 0, 5, 5);
    EXPECT_EQ(heard, (std::vector<std::string>{"line 0 0 5 5"}));
    // The colour falls back to 1 instead of the recorded 9, while the style query next to it still
    // reaches its service.
    EXPECT_EQ(currentPenColor(), 1);
    EXPECT_EQ(currentPenStyle(), 7);
}

}  // namespace
