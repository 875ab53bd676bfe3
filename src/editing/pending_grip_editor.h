#pragma once
// Placeholder for the grip editor, the one program-wide context in which the
// grips of a single selected item are edited, before the editing code
// provides it. The selection tool asks it whether a press lies on a grip and
// drives the edit through it; until it exists no grip is ever found, so a
// press on a grip acts as a selection press and no grip edit starts.

#include "geometry/records.h"

struct GripEditor {
    // The kind of grip the last hit test found: 7 Ctrl on the body of a line,
    // polyline, spline or contour; 8 Ctrl on an existing vertex; other
    // values ordinary grips.
    int gripKind = 0;
    // Set by commit when the edit waits for a further click.
    bool waitingForClick = false;

    // Placeholder: finds no grip (false).
    bool hitTest(Point2D point);
    // Placeholder: copies nothing.
    void prepare();
    // Placeholder: the edit cannot begin (0).
    int begin(Point2D point);
    // Placeholder: shows nothing.
    void track(Point2D point);
    // Placeholder: refuses every commit (false).
    bool commit(Point2D point);
    // Placeholder: nothing to erase or free.
    void cancel();
    void reset();
};

// The program-wide grip-edit context.
GripEditor& gripEditor();
