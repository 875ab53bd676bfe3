// The steps of the tools that make a rectangle from two corners of one side
// and the distance of the opposite side: the rectangle (702) and the
// rectangle fill (601). Step 1 shows the first side as a rubber band, the
// second corner makes it stand and offers the perpendicular for the third
// point, step 2 shows the rectangle (or the side alone while the third point
// lies within a pixel of the second corner) and inserts it at the point.
#pragma once

#include "platform/value_records.h"
#include "database/tool_input_state.h"

// What each tool does with its own working records at the steps.
struct RectangleSteps {
    void (*start)(ToolInputState& s, Point2D p);       // the first corner (step 0)
    void (*showSide)(Point2D p);                       // a move at step 1
    void (*takeSecond)(ToolInputState& s, Point2D p);  // the second corner
    void (*showRectangle)(Point2D p);                  // a move or redraw at step 2
    void (*finish)(ToolInputState& s, Point2D p);      // the third point
};

// Runs the event through the steps. Gives 0 for the finish event at step 2,
// else 1.
int runRectangleSteps(ToolEvent event, const RectangleSteps& steps);

// The second corner b after the first corner a: a point on a beeps once and
// gives false. Otherwise the third point's prompt, step 2, and the angle
// field offers the perpendicular of a b.
bool takeRectangleSecondCorner(ToolInputState& s, Point2D a, Point2D b);

// The way v from the second corner b to the cursor point p; false when it is
// shorter than a pixel (the rectangle would have no width).
bool rectangleOffset(Point2D b, Point2D p, Point2D& v);
