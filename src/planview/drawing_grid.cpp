/*
 * Keeps the drawing grid of the current document in step with what the window shows, draws it and
 * pulls points onto it. A DrawingGrid caches its line list together with the visible world
 * rectangle it was built for, and recompute rebuilds both when that rectangle moves. The free
 * functions look up the current document's grid and pass the work on, and drawDrawingGrid runs
 * recompute before draw so that the lines cover the present window. Changed grid settings come in
 * through a hook set before main runs, which snaps the last point again and redraws the plan view.
 */
#include "planview/drawing_grid.h"

#include <cmath>

#include "database/document_record.h"
#include "planview/drawing_primitives.h"
#include "planview/active_view.h"
#include "database/view_transform.h"
#include "desktop/window.h"
#include "platform/periodic.h"
#include "app/windows_helpers.h"
#include "tools/tool_dispatcher.h"
#include "ui/property_bar.h"

namespace {

// Stored in visibleRect to mark the cached lines as out of date: a real view rectangle does not
// lie within 1e-8 of it, so the next recompute builds the lines again.
constexpr double kNoRect = 1e101;

bool inPlanView() { return currentDocument && currentDocument->viewKind == 2; }

// Brings the plan view in step with the grid's changed settings.
void gridSettingsChanged(DrawingGrid& grid, bool redraw) {
    if (!inPlanView()) return;
    // The last snapped point belongs to the old grid. It is moved onto the new one, or forgotten
    // when the grid can no longer be snapped to.
    if (grid.lastSnapValid) {
        if (grid.valid && grid.snap && !grid.tooDense)
            grid.snapPoint(grid.lastSnap);
        else
            grid.lastSnapValid = false;
    }
    // Comes before the test below because recompute may change tooDense.
    grid.recompute();
    if (!grid.tooDense && redraw) redrawActiveView(1);
}

// The grid's settings changes reach the plan view through this hook, set
// before main runs.
[[maybe_unused]] const bool gridViewHooksSet = (drawingGridViewHooks.settingsChanged = &gridSettingsChanged,
                                                true);

}  // namespace

// Turns the point into steps along the two axes, rounds both step counts and builds the world
// point back from them, taking the origin off first and adding it again at the end. The result
// tells whether the grid is valid, not whether the point moved: with gravity on, a point too far
// from its node stays put and true is still returned.
bool DrawingGrid::snapPoint(Point2D& point) const {
    if (!valid) return false;
    double x = point.x, y = point.y;
    if (!originIsZero) {
        x -= originX;
        y -= originY;
    }
    double i, j;
    gridCoordinates(x, y, i, j);
    // Example: 2.5 gives ceil(2.0) = 2, 2.51 gives 3, and -2.5 gives -3.
    i = std::ceil(i - 0.5);  // halves go down
    j = std::ceil(j - 0.5);
    Point2D snapped{i * axis1.x + j * axis2.x, i * axis1.y + j * axis2.y};
    if (!originIsZero) {
        snapped.x += originX;
        snapped.y += originY;
    }
    // Gravity is a distance in device units, so its reach in world units shrinks as the view is
    // zoomed in. With gravity 5, a node 3 across and 4 down is taken (25 is not above 25), while
    // one 4 and 4 away is not (32).
    if (useGravity) {
        desktop::Point a = worldToDeviceTrunc(point.x, point.y);
        desktop::Point b = worldToDeviceTrunc(snapped.x, snapped.y);
        double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
        if (dx * dx + dy * dy > static_cast<double>(gravity) * gravity) return true;
    }
    point = snapped;
    return true;
}

// Fills rect with left, top, right and bottom in world units: the page window while a page layout
// is active, else the corners of the client area, or zeros when the document has no views.
void DrawingGrid::visibleLinesForView(double rect[4]) const {
    if (currentPageLayout) {
        for (int k = 0; k < 4; ++k) rect[k] = currentPageLayout->pageWindow[k];
        return;
    }
    DocumentViews* views = documentViews(currentDocument);
    if (!views) {
        for (int k = 0; k < 4; ++k) rect[k] = 0.0;
        return;
    }
    // The view's own rectangle is the one its last fit framed, smaller by the
    // fit's margins and stale once the window was resized; the window drawn
    // on shows its whole client area, so that is what the lines must cover.
    const ViewWindow& v = views->forMode(currentDocument->viewKind);
    // The view's stored client rectangle serves only when there is no draw window or its size
    // cannot be read.
    desktop::Rect client{v.clientRect[0], v.clientRect[1], v.clientRect[2], v.clientRect[3]};
    if (desktop::HWND window = currentDrawWindow()) {
        desktop::Rect r;
        if (desktop::GetClientRect(window, &r)) client = r;
    }
    Point2D topLeft = deviceToWorld(client.left, client.top);
    Point2D bottomRight = deviceToWorld(client.right, client.bottom);
    rect[0] = topLeft.x;
    rect[1] = topLeft.y;
    rect[2] = bottomRight.x;
    rect[3] = bottomRight.y;
}

// Measures the axis with the larger step on the device, so the grid counts as too dense only when
// even its wider spacing falls below minSpacing. With minSpacing 4, a step of (3, 2) is too dense
// (13 < 16) and one of (4, 0) is not.
void DrawingGrid::checkDensity() {
    const Point2D& axis = step1 >= step2 ? axis1 : axis2;
    desktop::Point a = worldToDeviceTrunc(0.0, 0.0);
    desktop::Point b = worldToDeviceTrunc(axis.x, axis.y);
    double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    tooDense = dx * dx + dy * dy < static_cast<double>(minSpacing) * minSpacing;
}

void DrawingGrid::recompute() {
    double rect[4];
    visibleLinesForView(rect);
    bool same = true;
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(rect[k] - visibleRect[k]) <= 1e-8)) same = false;
    // Lines and tooDense stay as they are while the rectangle is unchanged. Code that changes
    // something else they depend on must spoil visibleRect first, as setShow does.
    if (same) return;
    for (int k = 0; k < 4; ++k) visibleRect[k] = rect[k];
    checkDensity();
    lines.release();
    if (!tooDense) visibleLines(lines, rect[0], rect[1], rect[2], rect[3]);
}

void DrawingGrid::draw() const {
    if (!show || tooDense || lines.count() == 0) return;
    selectPen(colour, -2, penWidth);
    const GridLine* l = lines.lines();
    for (int32_t k = 0, n = lines.count(); k < n; ++k) drawWorldLine(l[k].a.x, l[k].a.y, l[k].b.x, l[k].b.y);
    restorePen();
}

void DrawingGrid::setSnap(bool on) {
    if (snap == on) return;
    snap = on;
    lastSnapValid = false;
    if (!on && !tooDense) refreshCursorOverlay(0);
}

void DrawingGrid::setShow(bool on) {
    if (show == on) return;
    show = on;
    // Forces the redraw below to build the lines again although the window has not moved.
    for (double& v : visibleRect) v = kNoRect;
    if (inPlanView()) redrawActiveView(1);
}

void drawDrawingGrid() {
    DrawingGrid* g = documentGrid(currentDocument);
    if (!g || !g->valid) return;
    g->recompute();
    g->draw();
}

bool snapToDrawingGrid(Point2D& point) {
    DrawingGrid* g = documentGrid(currentDocument);
    if (!g || !g->valid || !g->snap || g->tooDense) return false;
    return g->snapPoint(point);
}

bool setDrawingGrid(const GridSettings& settings) {
    DrawingGrid* g = documentGrid(currentDocument);
    return g && g->set(settings, true);
}

void setGridFlags(bool show, bool snap, bool useGravity) {
    DrawingGrid* g = documentGrid(currentDocument);
    if (!g) return;
    g->setShow(show);
    g->setSnap(snap);
    // Needs no redraw: snapPoint reads the flag at its next call.
    g->useGravity = useGravity;
}

void getGridFlags(bool& show, bool& snap, bool& useGravity) {
    DrawingGrid* g = documentGrid(currentDocument);
    if (!g) {
        show = snap = useGravity = false;
        return;
    }
    show = g->show;
    snap = g->snap;
    useGravity = g->useGravity;
}

void updateGridMenuChecks() {
    DrawingGrid* g = documentGrid(currentDocument);
    if (g && inPlanView()) {
        for (int item = 6; item <= 9; ++item) enableMenuItem(400, item, true);
        checkMenuItem(400, 6, g->show);
        checkMenuItem(400, 7, g->snap);
        setPropertyBarButton(109, g->show);
        setPropertyBarButton(110, g->snap);
    } else {
        checkMenuItem(400, 6, false);
        checkMenuItem(400, 7, false);
        for (int item = 6; item <= 9; ++item) enableMenuItem(400, item, false);
    }
}
