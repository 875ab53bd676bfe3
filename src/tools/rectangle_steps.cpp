/*
 * Runs a rectangle tool's events through callbacks chosen by the step in the shared tool state.
 * The switch itself never advances the step, so the callbacks must; the second-corner helper sets
 * it to 2.
 */
#include "tools/rectangle_steps.h"

#include <cmath>

#include "platform/alerts.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_steps.h"

namespace {

constexpr int kPromptRectangleFirst = 10003;
constexpr int kPromptRectangleComplete = 10005;

}  // namespace

int runRectangleSteps(ToolEvent event, const RectangleSteps& steps) {
    ToolInputState* s = openToolEvent(event, kPromptRectangleFirst);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    const bool moved = event == ToolEvent::Move || event == ToolEvent::Redraw;
    switch (s->step) {
    case 0:
        if (event == ToolEvent::Point) steps.start(*s, p);
        break;
    case 1:
        if (moved)
            steps.showSide(p);
        else if (event == ToolEvent::Point)
            steps.takeSecond(*s, p);
        break;
    default:
        if (moved) steps.showRectangle(p);
        if (event == ToolEvent::Point) steps.finish(*s, p);
        if (event == ToolEvent::Finish) return 0;
        break;
    }
    return 1;
}

bool takeRectangleSecondCorner(ToolInputState& s, Point2D a, Point2D b) {
    if (b.x == a.x && b.y == a.y) {
        beepTimes(1);
        return false;
    }
    PromptOut(kPromptRectangleComplete, 0, 0);
    s.step = 2;
    const Point2D side{b.x - a.x, b.y - a.y};
    const double l = std::hypot(side.x, side.y);
    // The side turned by 90 degrees at unit length: a (0,0) and b (3,4) give l = 5 and (-0.8,
    // 0.6). The equality test above keeps l from being zero.
    s.toolDirection = {-side.y / l, side.x / l};
    s.angleContinuation = 1;
    return true;
}

bool rectangleOffset(Point2D b, Point2D p, Point2D& v) {
    // Written before the length test, so v changes even when the answer is false.
    v = {p.x - b.x, p.y - b.y};
    return std::hypot(v.x, v.y) >= leastSegmentLength();
}
