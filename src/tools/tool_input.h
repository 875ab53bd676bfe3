// What the tools share around the tool input state: the end of a tool and
// the coordinate constraints that turn the snapped cursor point into the
// point a tool receives. The active tool code, the reset of the state and the
// layer question before placing come with the engine's part of it
// (database/tool_state.h).
//
// Every function works on the active document's ToolInputState and does
// nothing (or gives the neutral result) while no document is open.
#pragma once

#include <cstdint>

#include "database/tool_state.h"
#include "platform/value_records.h"
#include "database/tool_input_state.h"

// Degrees to radians, with the program's own value of pi / 2.
inline constexpr double kToolDegreesToRadians = 1.570796326795 / 90.0;

// Ends the current tool. With post nonzero the tool first gets a cancel event
// at the cursor point so it can clean up. The edited field is taken over, z
// and its lock are remembered, the keyboard returns to the view, the locks go,
// and the tool and group codes become the remembered ones.
void cancelTool(int post);

// Applies the locks of x, y, a or r (in that precedence) to the raw point and
// stores the result as the constrained and the cursor point, updating the
// input values. Returns 0 when the road or path centreline refused the point
// (nothing changes), else 1.
int applyInputConstraints();

// Sets value r and value a from the point (measured from the reference point
// in polar relative mode, else from the origin); a zero vector reads angle 0.
void updatePolarReadout(Point2D point);

// Sets value x and value y from the point (relative to the reference point in
// relative mode).
void storeCartesianValues(Point2D point);

// Moves the reference point, redrawing its XOR marker.
void setReferencePoint(Point2D point);

// The feet of the perpendiculars from point onto the lines through a and b
// along the direction of angle (radians). Returns whether the second foot
// could be constructed.
bool projectOntoAngledLines(Point2D& footA, Point2D& footB, Point2D point, Point2D a, Point2D b, double angle);
