#include "planview/view_navigation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/tile_index.h"
#include "database/window_selection.h"
#include "desktop/window.h"
#include "geometry/item_extents.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "platform/saturating.h"
#include "tools/input_wcontrol.h"
#include "tools/view_change.h"
#include "planview/view_switching.h"
#include "view3d/view_buffers.h"
#include "database/view_projection.h"

PendingZoomRect pendingZoomRect;
int zoomSubMode = 1;

namespace {

constexpr int kScrollBars = 19;  // the scroll bars of the view window
constexpr int kFitInset = 39;    // scroll bars and margins left out of a fit
constexpr double kEmptyBox = 1e101;
constexpr int kZoomLimitMessage = 8164;  // the first of its two prompt lines
constexpr int kZoomLimitMessageLine2 = 8175;

// Set while the bar shows the refused zoom's message over the prompt it
// pushed; the next redraw of the view gives that prompt back.
bool zoomLimitShown = false;

PendingZoomRect savedZoomRect;

ViewWindow* activeWindow() {
    DocumentViews* views = documentViews(currentDocument);
    return views ? &views->forMode(currentDocument->viewKind) : nullptr;
}

int truncate(double v) { return static_cast<int>(v); }
int clientWidth(const ViewWindow& v) { return v.clientRect[2] - v.clientRect[0]; }
int clientHeight(const ViewWindow& v) { return v.clientRect[3] - v.clientRect[1]; }

void copyRect(int* to, const int* from) { std::copy(from, from + 4, to); }

// Each "previous" value takes the current one.
void keepClientAndScales(ViewWindow& v) {
    copyRect(v.prevClientRect, v.clientRect);
    v.prevScaleX = v.scaleX;
    v.prevScaleY = v.scaleY;
}
void keepZooms(ViewWindow& v) {
    v.prevZoomX = v.zoomX;
    v.prevZoomY = v.zoomY;
}
void keepShifts(ViewWindow& v) {
    v.prevShiftX = v.shiftX;
    v.prevShiftY = v.shiftY;
}
void keepScrolls(ViewWindow& v) {
    v.prevScrollX = v.scrollX;
    v.prevScrollY = v.scrollY;
}

// The values a zoom changes, copied between the view and its saved copy.
void copyZoomState(ViewWindow& to, const ViewWindow& from) {
    copyRect(to.clientRect, from.clientRect);
    copyRect(to.prevClientRect, from.prevClientRect);
    copyRect(to.zoomRect, from.zoomRect);
    to.scaleX = from.scaleX;
    to.scaleY = from.scaleY;
    to.prevScaleX = from.prevScaleX;
    to.prevScaleY = from.prevScaleY;
    to.zoomX = from.zoomX;
    to.zoomY = from.zoomY;
    to.prevZoomX = from.prevZoomX;
    to.prevZoomY = from.prevZoomY;
    to.shiftX = from.shiftX;
    to.shiftY = from.shiftY;
    to.prevShiftX = from.prevShiftX;
    to.prevShiftY = from.prevShiftY;
    to.scrollX = from.scrollX;
    to.scrollY = from.scrollY;
    to.prevScrollX = from.prevScrollX;
    to.prevScrollY = from.prevScrollY;
}

// The draw target's window client rectangle, or false without a window.
bool windowClientRect(desktop::Rect& r) {
    desktop::HWND window = currentDrawWindow();
    return window && desktop::GetClientRect(window, &r);
}

// The redraw after a view change: the cached view image is dropped, the
// plan view's tiles follow the new window, then the view is drawn again.
void redrawAfterViewChange() {
    if (currentDrawWindow()) selectDrawTarget(currentDrawWindow(), 0);
    invalidateViewCache();
    if (currentDocument->viewKind == kPlanView)
        refreshPlanTiles();
    else
        set3DViewValid(kView3DInvalid);
    redrawActiveView(1);
}

bool hasBox(const Point3D& lo, const Point3D& hi) {
    for (double v : {lo.x, lo.y, hi.x, hi.y})
        if (v == kEmptyBox || v == -kEmptyBox) return false;
    return true;
}

// The extent of the items on visible layers, widened by the paste block
// while it holds items; the previous extent stays when it is empty.
void takeDrawingExtent(ViewWindow& v) {
    Point3D lo{kEmptyBox, kEmptyBox, 0}, hi{-kEmptyBox, -kEmptyBox, 0};
    getItemsExtent(lo, hi, 1, 1 | kExtentMarkersOnlyAlone, 0);
    Point3D blo, bhi;
    GetItemBox(&currentDocument->pasteBlock.header, blo, bhi);
    if (hasBox(blo, bhi)) {
        lo.x = std::min(lo.x, blo.x);
        lo.y = std::min(lo.y, blo.y);
        hi.x = std::max(hi.x, bhi.x);
        hi.y = std::max(hi.y, bhi.y);
    }
    if ((hi.x >= lo.x && hi.y > lo.y) || (hi.x > lo.x && hi.y >= lo.y)) {
        v.worldExtent[0] = lo.x;
        v.worldExtent[1] = lo.y;
        v.worldExtent[2] = hi.x;
        v.worldExtent[3] = hi.y;
    }
}

// The 3D views fit the projected box of the site, from the site centre
// anew. The mesh view and its quick preview hand their framing to every 3D
// view; the contour and shading views keep it to themselves.
void takeProjectedExtent(ViewWindow& v) {
    DocumentRecord* doc = currentDocument;
    computeViewExtents(true);
    v.worldOffset = Point2D{0.0, 0.0};
    std::copy(doc->viewBox, doc->viewBox + 4, v.worldExtent);
    if (doc->viewKind != kMeshView && doc->viewKind != kPreviewView) return;
    DocumentViews* views = documentViews(doc);
    for (int mode = kMeshView; mode <= kShadingView; ++mode) {
        ViewWindow& other = views->forMode(mode);
        if (&other == &v) continue;
        copyRect(other.clientRect, v.clientRect);
        other.worldOffset = v.worldOffset;
        std::copy(doc->viewBox, doc->viewBox + 4, other.worldExtent);
    }
}

bool isNewDocumentView(const ViewWindow& v) {
    return v.prevScaleX == 1.0 && v.prevScaleY == 1.0 && v.prevScrollX == 0 && v.prevScrollY == 0 &&
           v.prevShiftX == 0.0 && v.prevShiftY == 0.0;
}

// The pending zoom rectangle from the view's margin corner with the scroll
// offsets taken off, y counted up from the client's bottom, normalised:
// left <= right, top <= bottom. In wide integers: the corners of a far-off
// box come as the ends of the pixel range, and a scroll position read from a
// file can be any int.
struct ZoomBox {
    long long left, top, right, bottom;
};
ZoomBox pendingZoomBox(const ViewWindow& v, int scrollX, int scrollY) {
    const PendingZoomRect& p = pendingZoomRect;
    const long long base = static_cast<long long>(v.clientRect[3]) - scrollY - v.clientRect[1];
    const long long x1 = static_cast<long long>(p.x1) - scrollX - 10,
                    x2 = static_cast<long long>(p.x2) - scrollX - 10;
    const long long y1 = base - p.y1 + 10, y2 = base - p.y2 + 10;
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace

namespace {

// Lays the tiles (by `lay`, a rebuildTiles) over the part of the world the
// plan view shows: the window's client area less the scroll bars.
void layPlanTiles(void (*lay)(double, double, double, double)) {
    DocumentRecord* doc = currentDocument;
    desktop::Rect r;
    if (!doc || !windowClientRect(r)) return;
    const int savedKind = doc->viewKind;
    doc->viewKind = kPlanView;
    const Point2D lowerLeft = deviceToWorld(r.left, r.bottom - kScrollBars);
    const Point2D upperRight = deviceToWorld(r.right - kScrollBars, r.top);
    lay(lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y);
    doc->viewKind = savedKind;
}

}  // namespace

void refreshPlanTiles() { layPlanTiles(rebuildTiles); }

void tilePlanViewOfReadDocument() { layPlanTiles(tileReadDocument); }

void resetViewToExtents() {
    ViewWindow* view = activeWindow();
    if (!view) return;
    ViewWindow& v = *view;
    beginViewChange(0);
    setFeedbackItemArray(0, nullptr);
    syncView3DFromLast();
    const ViewWindow before = v;
    copyRect(v.prevClientRect, v.clientRect);
    desktop::Rect r;
    if (windowClientRect(r)) {
        v.clientRect[0] = r.left;
        v.clientRect[1] = r.top;
        v.clientRect[2] = r.right - kFitInset;
        v.clientRect[3] = r.bottom - kFitInset;
    }
    if (currentDocument->viewKind == kPlanView) {
        takeDrawingExtent(v);
        // Any fit of the plan view is the first fit a view switch waits for.
        documentViews(currentDocument)->planFitPending = false;
    } else {
        takeProjectedExtent(v);
    }

    const double w = v.worldExtent[2] - v.worldExtent[0];
    const double h = v.worldExtent[3] - v.worldExtent[1];
    if (w > 0.0 || h > 0.0) {
        const double sx = clientWidth(v) / w;
        const double sy = clientHeight(v) / h;
        const double scale = std::min(sx, sy);
        v.scaleX = v.scaleY = scale;
        if (sx > sy) {
            v.scrollX = truncate((clientWidth(v) - scale * w) / 2);
            v.scrollY = 0;
        } else {
            v.scrollY = truncate((clientHeight(v) - scale * h) / 2);
            v.scrollX = 0;
        }
    }
    v.zoomX = v.zoomY = 1.0;
    v.shiftX = v.worldExtent[0];
    v.shiftY = v.worldExtent[1];
    v.prevScaleX = before.scaleX;
    v.prevScaleY = before.scaleY;
    v.prevZoomX = before.zoomX;
    v.prevZoomY = before.zoomY;
    v.prevShiftX = before.shiftX;
    v.prevShiftY = before.shiftY;
    v.prevScrollX = before.scrollX;
    v.prevScrollY = before.scrollY;
    if (isNewDocumentView(v)) {
        copyRect(v.prevClientRect, v.clientRect);
        v.prevScaleX = v.scaleX;
        v.prevScaleY = v.scaleY;
        v.prevZoomX = v.zoomX;
        v.prevZoomY = v.zoomY;
        v.prevShiftX = v.shiftX;
        v.prevShiftY = v.shiftY;
        v.prevScrollX = v.scrollX;
        v.prevScrollY = v.scrollY;
    }
    redrawAfterViewChange();
    endViewChange(0);
}

namespace {

// The interactive zoom: the zoom tool collects the rectangle.
void startInteractiveZoom(int subMode) {
    startZoomTool();
    zoomSubMode = subMode;
    setFeedbackItemArray(0, nullptr);
}

// The middle half of the client rectangle becomes the pending zoom.
void pendMiddleHalf(const ViewWindow& v) {
    const int right = v.clientRect[2], bottom = v.clientRect[3];
    pendingZoomRect = {right / 4 + 10, bottom / 4 + 10, 3 * right / 4 + 10, 3 * bottom / 4 + 10};
}

}  // namespace

void zoomInCommand(bool immediate) {
    ViewWindow* v = activeWindow();
    if (!v) return;
    beginViewChange(0);
    if (!immediate) {
        startInteractiveZoom(1);
        return;
    }
    storeViewWindow();
    pendMiddleHalf(*v);
    const bool refused = !applyZoomWindow();
    if (refused) restoreViewWindow();
    endViewChange(0);
    if (refused) reportRefusedZoom();
}

void zoomOutCommand(bool immediate) {
    ViewWindow* v = activeWindow();
    if (!v) return;
    beginViewChange(0);
    if (!immediate) {
        startInteractiveZoom(2);
        return;
    }
    pendMiddleHalf(*v);
    applyZoomOut();
    endViewChange(0);
}

bool applyZoomWindow() {
    ViewWindow* view = activeWindow();
    if (!view) return false;
    ViewWindow& v = *view;
    const ZoomBox box = pendingZoomBox(v, v.scrollX, v.scrollY);
    const long long L = box.left, T = box.top, R = box.right, B = box.bottom;
    v.zoomRect[0] = saturatingInt(L);
    v.zoomRect[1] = saturatingInt(T);
    v.zoomRect[2] = saturatingInt(R);
    v.zoomRect[3] = saturatingInt(B);
    keepScrolls(v);
    v.scrollX = v.scrollY = 0;

    const double zw = static_cast<double>(R - L), zh = static_cast<double>(B - T);
    const double cw = clientWidth(v), ch = clientHeight(v);
    double d = 0.0, e = 0.0;
    if (zh / ch < zw / cw)
        e = std::trunc((zw * ch / cw - zh) / 2);
    else
        d = std::trunc((zh * cw / ch - zw) / 2);
    keepShifts(v);
    v.shiftX += (L - d) / (v.scaleX * v.zoomX);
    v.shiftY += (T - e) / (v.zoomX * v.scaleY);
    keepZooms(v);
    v.zoomX *= cw / zw;
    v.zoomY *= ch / zh;
    v.zoomX = v.zoomY = std::min(v.zoomX, v.zoomY);
    keepClientAndScales(v);
    // A zoom that is not a number (an empty rectangle) is refused as well.
    if (!(v.zoomX < kMaxZoom && v.zoomY < kMaxZoom)) return false;
    redrawAfterViewChange();
    return true;
}

void reportRefusedZoom() {
    if (!zoomLimitShown) inputBarPushPrompt();
    zoomLimitShown = true;
    PromptOut(kZoomLimitMessage, 0, 0);
    PromptOut(kZoomLimitMessageLine2, 1, 0);
    beepTimes(1);
}

void withdrawRefusedZoomMessage() {
    if (!zoomLimitShown) return;
    zoomLimitShown = false;
    // A tool that put its own prompt up since then keeps it.
    if (inputControl && inputControl->line0Id() == kZoomLimitMessage)
        inputBarPopPrompt();
    else
        inputBarDropPushedPrompt();
}

void applyZoomOut() {
    ViewWindow* view = activeWindow();
    if (!view) return;
    ViewWindow& v = *view;
    const ZoomBox box = pendingZoomBox(v, 0, 0);
    const long long L = box.left, T = box.top, R = box.right, B = box.bottom;
    const double zw = static_cast<double>(R - L), zh = static_cast<double>(B - T);
    const double cw = clientWidth(v), ch = clientHeight(v);
    // An empty rectangle would zoom out to nothing.
    if (zw <= 0.0 || zh <= 0.0) return;
    keepZooms(v);
    v.zoomX *= zw / cw;
    v.zoomY *= zh / ch;
    v.zoomX = v.zoomY = std::min(v.zoomX, v.zoomY);
    double d = 0.0, e = 0.0;
    if (zh / ch > zw / cw)
        e = std::trunc((zw * ch / cw - zh) / 2);
    else
        d = std::trunc((zh * cw / ch - zw) / 2);
    keepShifts(v);
    v.shiftX -= (L - d) / (v.scaleX * v.zoomX);
    v.shiftY -= (T - e) / (v.zoomX * v.scaleY);
    keepClientAndScales(v);
    keepScrolls(v);
    v.scrollX = truncate(v.scrollX / v.prevZoomX * v.zoomX);
    v.scrollY = truncate(v.scrollY / v.prevZoomX * v.zoomX);
    redrawAfterViewChange();
}

void panView(int x1, int y1, int x2, int y2) {
    ViewWindow* view = activeWindow();
    if (!view) return;
    ViewWindow& v = *view;
    keepScrolls(v);
    v.scrollX += x2 - x1;
    v.scrollY += y1 - y2;
    keepClientAndScales(v);
    keepZooms(v);
    keepShifts(v);
    redrawAfterViewChange();
}

void zoomViewAbout(Point2D a, Point2D b, Point2D c, Point2D d) {
    ViewWindow* view = activeWindow();
    if (!view) return;
    ViewWindow& v = *view;
    const desktop::Point before = worldToDevice(c.x, c.y);
    const double t = std::fabs(a.x - b.x) < 1e-8 ? (d.y - c.y) / (b.y - a.y) : (d.x - c.x) / (b.x - a.x);
    if (!std::isfinite(t) || t == 0.0) return;  // no zoom to take from the points
    keepZooms(v);
    v.zoomX *= t;
    v.zoomY *= t;
    const desktop::Point after = worldToDevice(a.x, a.y);
    keepScrolls(v);
    v.scrollX += before.x - after.x;
    v.scrollY += after.y - before.y;
    keepClientAndScales(v);
    keepShifts(v);
    redrawAfterViewChange();
}

void previousView() {
    ViewWindow* view = activeWindow();
    if (!view) return;
    ViewWindow& v = *view;
    beginViewChange(6);
    std::swap(v.clientRect, v.prevClientRect);
    std::swap(v.scaleX, v.prevScaleX);
    std::swap(v.scaleY, v.prevScaleY);
    std::swap(v.zoomX, v.prevZoomX);
    std::swap(v.zoomY, v.prevZoomY);
    std::swap(v.shiftX, v.prevShiftX);
    std::swap(v.shiftY, v.prevShiftY);
    std::swap(v.scrollX, v.prevScrollX);
    std::swap(v.scrollY, v.prevScrollY);
    redrawAfterViewChange();
    endViewChange(6);
}

void storeViewWindow() {
    DocumentViews* views = documentViews(currentDocument);
    if (!views) return;
    for (int mode = 2; mode <= 5; ++mode) copyZoomState(views->saved[mode - 2], views->forMode(mode));
    savedZoomRect = pendingZoomRect;
}

void restoreViewWindow() {
    DocumentViews* views = documentViews(currentDocument);
    if (!views) return;
    for (int mode = 2; mode <= 5; ++mode) copyZoomState(views->forMode(mode), views->saved[mode - 2]);
    pendingZoomRect = savedZoomRect;
}
