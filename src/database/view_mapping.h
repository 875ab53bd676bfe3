#pragma once
// World-to-device transforms of the plan and 3D views and of the printed
// page, the device-space line clipper that keeps every coordinate handed to a
// device within +-16300, length conversions, the projection into the plane of
// the 3D views, grid and level range stepping and the two ring normalisers:
// the arithmetic of the views, which draws nothing (the plan view draws world
// lines, circles and arcs through it, database/view_transform.h).
//
// World units are metres with y upward; device units are pixels (or printer
// dots) with y downward. Device coordinates are rounded by adding 0.5 and
// truncating toward zero, so negative values are not rounded away from zero.
#include <cstdint>

#include "desktop/types.h"
#include "platform/value_records.h"

struct DocumentRecord;
struct VertexListItem;
struct SlopeFace;

// The drawable device window: -16300 .. 16300 on both axes.
inline constexpr int kDeviceLimit = 16300;

// The view mapping of one view mode (2 plan, 3 mesh, 4 quick mesh, 5 contour,
// 6 shading). Each current value has the value before the last view change
// beside it.
struct ViewWindow {
    Point2D worldOffset;               // added to every world point before scaling
    int clientRect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int prevClientRect[4] = {0, 0, 0, 0};
    int zoomRect[4] = {0, 0, 0, 0};
    double scaleX = 1.0, scaleY = 1.0;  // pixels per world unit at zoom 1
    double prevScaleX = 1.0, prevScaleY = 1.0;
    double worldExtent[4] = {0.0, 0.0, 0.0, 0.0};
    double zoomX = 1.0, zoomY = 1.0;  // the transforms use zoomX for both axes
    double prevZoomX = 1.0, prevZoomY = 1.0;
    double shiftX = 0.0, shiftY = 0.0;  // world point at the bottom-left margin corner
    double prevShiftX = 0.0, prevShiftY = 0.0;
    int scrollX = 0, scrollY = 0;  // device scroll offsets
    int prevScrollX = 0, prevScrollY = 0;
};

// The view state of one document that the plan view keeps beside the
// database's document record: one ViewWindow per view mode 2..6 and what the
// switching between the views remembers.
struct DocumentViews {
    ViewWindow windows[5];
    ViewWindow saved[4];  // modes 2 to 5, kept around an interactive zoom
    // The view mode the window's controls and menus were last arranged for,
    // and the 3D mode shown last (-1 before the first).
    int arrangedMode = 2;
    int last3DMode = -1;
    // Set while the plan view, or the 3D views, still wait for their first
    // fit to the drawing.
    bool planFitPending = true;
    bool fit3DPending = true;
    // Tilt and azimuth of the rendered 3D image on the screen; -1000 when the
    // site features changed since it was rendered.
    double shownAngles[2] = {-1000.0, -1000.0};
    // The plan view's property-bar controls (one bit each from 109) that the
    // 3D views took away and the return to the plan view gives back.
    unsigned withdrawnControls = 0;
    ViewWindow& forMode(int mode) { return windows[(mode >= 2 && mode <= 6) ? mode - 2 : 0]; }
};

// The views of a document, made on first use; null for a null document.
DocumentViews* documentViews(DocumentRecord* doc);
// Drops the views of a document (document close).
void releaseDocumentViews(DocumentRecord* doc);

// The print mapping of the page being printed: the world point at the page's
// top-left printable corner, device units per world unit and the device
// offset, with the facts of the printer the primitives need.
struct PageMapping {
    double originX = 0.0, originY = 0.0;
    double scaleX = 1.0, scaleY = 1.0;
    int offsetX = 0, offsetY = 0;
    bool printer = true;                          // a real printer (false: a preview or picture)
    bool colour = true;                           // print in colour
    int printerResolution = 0;                    // horizontal dots per inch
    int textSizeMode = 0;                         // 1: texts keep on paper the size they have at 1:1000
    double paperScale = 0.001;                    // paper metres per world unit
    double pageWindow[4] = {0.0, 0.0, 0.0, 0.0};  // world window of the page: xmin, ymin, xmax, ymax
};

// The page being printed, or null outside printing. Only the print loop sets it.
extern PageMapping* currentPageLayout;
// Device scale factor of the screen transforms (1.0).
extern double deviceScale;
// Pick and drag tolerance in pixels (2 at start-up).
extern int pickTolerance;

// World to device, rounded (adding 0.5 before truncating) and truncated.
desktop::Point worldToDevice(double x, double y);
desktop::Point worldToDeviceTrunc(double x, double y);  // declared also in view_services.h
Point2D deviceToWorld(int xd, int yd);
// Device length to world length with and without the zoom of the view.
double deviceToWorldLength(double len);
double deviceToWorldLengthView(double len);

// The pan of a view kind: viewPan of kinds 3 to 6, zero for any other kind.
Point2D viewPanOfKind(const DocumentRecord& doc, int viewKind);

// A 3D point in the plane of the 3D views (world units): rows 1 and 2 of the
// document's viewMatrix applied to (x - x0, y - y0, z), (x0, y0) being the
// lower-left corner of the site boundary's extent; (0, 0) without a site
// boundary.
Point2D projectView3D(double x, double y, double z);

// Clips a device segment to +-16300 in place: 0 when nothing is left.
int clipDeviceLine(desktop::Point& p1, desktop::Point& p2);
int interpolateYAtX(int x1, int y1, int x2, int y2, int X);
int interpolateXAtY(int x1, int y1, int x2, int y2, int Y);

// The multiples of step within [min, max]: the first is written to first, the
// count returned (0 when none). step must be greater than 0.
int gridStepRange(double min, double max, double step, double& first);

// Whether the drag of a tool from its reference point to its cursor point is
// still within the pick tolerance (true: treat it as a click on the same
// point). An idle tool gives false.
bool isDragBeyondTolerance(bool idle, Point2D reference, Point2D cursor);

// The order that starts a closed ring (count vertices, the last repeating
// the first) at its leftmost, then lowest, vertex and runs it counter-
// clockwise: order[j] is the input index of output vertex j. False (order
// untouched) for fewer than 2 vertices.
bool normalizedRingOrder(const Point3D* points, int count, int* order);
// Rewrites the vertex list of a closed vertex-list item in that order.
void normalizeItemPolygon(VertexListItem* item);
// For a plateau outline about to be normalised: puts the slope angles of the
// two slope-face buffers (one per side) into the order the ring will take.
// The ring itself is not changed. Nothing happens for count < 4 or buffers
// with fewer than count records.
void normalizePolygonRing(const Point3D* points, int count, SlopeFace* side0, int count0, SlopeFace* side1,
                          int count1);
