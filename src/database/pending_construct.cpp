/*
 * Answers whether a line or an arc touches an ordered rectangle by passing its geometry on to the
 * shared rectangle tests.
 */
#include "database/pending_construct.h"

#include "database/rect_tests.h"

bool lineInRect(const LineItem& line, double left, double bottom, double right, double top) {
    return segmentInRect(line.start, line.end, left, bottom, right, top);
}

bool arcInRect(const CircleItem& arc, double left, double bottom, double right, double top,
               int flag) {
    return circleItemInRect(arc, left, bottom, right, top, flag != 0);
}
