// The mouse constraints the preferences set for the whole program: the
// horizontal-vertical switch, the custom-angle switch and its angle, and the
// rotation of the custom angle that the input constraints use.
#pragma once

#include "platform/value_records.h"

struct MouseConstraints {
    bool hvConstraint = true;
    bool customAngleOn = true;
    double customAngle = 45.0;  // degrees
};
extern MouseConstraints mouseConstraints;

// The rotation by the custom angle, by rows: (cosine, sine) and
// (-sine, cosine). Until one is set, the rows are (1, 1) and (1, -1).
struct CustomAngleMatrix {
    Point2D direction{1.0, 1.0};
    Point2D perpendicular{1.0, -1.0};
};
extern CustomAngleMatrix customAngleMatrix;

void setCustomAngleMatrix(double cosine, double sine);

// A new custom angle given by its unit direction: the active document
// keeps the direction and the rotation follows it at once.
void setCustomConstraintDirection(Point2D direction);
