// Small item records built in one line for the database tests.
#pragma once

#include "database/item_records.h"

// A circle (kind 4) or arc (kind 5) with its centre, radius and angles.
inline CircleItem circleOf(ItemKind kind, double cx, double cy, double r, double a0 = 0, double a1 = 0) {
    CircleItem c;
    c.header.kind = kind;
    c.centre = {cx, cy, 0};
    c.radius = r;
    c.startAngle = a0;
    c.endAngle = a1;
    return c;
}
