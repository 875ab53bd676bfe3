#include <gtest/gtest.h>

#include "database/pending_construct.h"
#include "database/rect_tests.h"

namespace {

TEST(RectTests, PointInRectToleranceAndEitherCornerOrder) {
    const struct { double x, y, x1, y1, x2, y2; bool in; } cases[] = {
        {5, 5, 0, 0, 10, 10, true},
        {5, 5, 10, 10, 0, 0, true},
        {10 + 5e-9, 5, 0, 0, 10, 10, true},
        {10 + 2e-8, 5, 0, 0, 10, 10, false},
        {5, -2e-8, 0, 0, 10, 10, false},
        {0, 10, 0, 0, 10, 10, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointInRect(c.x, c.y, c.x1, c.y1, c.x2, c.y2), c.in) << c.x << "," << c.y;
    EXPECT_TRUE(pointInCircle(3, 4, 0, 0, 5));
    EXPECT_FALSE(pointInCircle(3, 4.01, 0, 0, 5));
}

LineItem line(double ax, double ay, double bx, double by) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = {ax, ay, 0};
    l.end = {bx, by, 0};
    return l;
}

TEST(RectTests, LineInRect) {
    const struct { double ax, ay, bx, by; bool in; } cases[] = {
        {1, 1, 20, 20, true},     // one end inside
        {-5, 5, 15, 5, true},     // crosses through, no end inside
        {-5, -5, 15, 15, true},   // diagonal through the corners
        {-5, 5, -1, 50, false},   // both left
        {-5, 12, 2, 30, false},   // box overlaps but the segment passes beside
        {-1, 11, 11, 11, false},  // just above
        {-1, 10, 11, 10, true},   // along the top edge
    };
    for (const auto& c : cases) {
        LineItem l = line(c.ax, c.ay, c.bx, c.by);
        EXPECT_EQ(lineInRect(l, 0, 0, 10, 10), c.in) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
    }
}

CircleItem circle(ItemKind kind, double cx, double cy, double r, double a0 = 0, double a1 = 0) {
    CircleItem c;
    c.header.kind = kind;
    c.centre = {cx, cy, 0};
    c.radius = r;
    c.startAngle = a0;
    c.endAngle = a1;
    return c;
}

TEST(RectTests, CircleInRect) {
    const struct { double cx, cy, r; bool centreCounts, in; } cases[] = {
        {5, 5, 1, true, true},      // wholly inside, centre counts
        {5, 5, 1, false, true},     // extreme points inside
        {5, 5, 100, false, false},  // rectangle wholly inside the circle
        {5, 5, 100, true, true},    // ... but the centre counts
        {30, 30, 5, true, false},   // far away
        {12, 12, 3, false, true},   // one corner inside the circle
        // Crosses the right edge between two corners, no extreme point or
        // corner inside the rectangle: must still touch.
        {10, 5, 6, false, true},
        {11, 5, 1.5, false, true},  // bulges 0.5 into the rectangle
        {11.2, 11.2, 1.5, false, false},  // near the corner but not reaching it
    };
    for (const auto& c : cases) {
        CircleItem ci = circle(Kind::Circle, c.cx, c.cy, c.r);
        EXPECT_EQ(arcInRect(ci, 0, 0, 10, 10, c.centreCounts), c.in)
            << c.cx << "," << c.cy << " r " << c.r;
    }
}

TEST(RectTests, ArcInRectRespectsItsAngularRange) {
    // Circle of radius 6 centred at (10, 5): the arc part on the left of
    // the centre enters the rectangle through its right edge.
    const struct { double a0, a1; bool in; } cases[] = {
        {90, 270, true},    // left half: crosses the right edge
        {-60, 60, false},   // right side: stays outside
        {100, 120, false},  // above the top edge; the circle meets it only at 56 and 124 degrees
        {170, 190, true},   // end points inside
    };
    for (const auto& c : cases) {
        CircleItem a = circle(Kind::Arc, 10, 5, 6, c.a0, c.a1);
        EXPECT_EQ(arcInRect(a, 0, 0, 10, 10, 0), c.in) << c.a0 << "-" << c.a1;
    }
}

}  // namespace
