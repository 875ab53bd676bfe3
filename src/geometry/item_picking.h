// Which item lies under a click: the search of the current document and the
// search of a block's member lists, for the tools that need exactly one item
// of a geometric family (a point, something straight, something circular, a
// curve), and two helpers of contour pieces.
//
// The caller passes a template record freshly filled from the defaults of
// the kind it wants; the kind selects the family searched (1 points; 2
// straight pieces; 4 and 5 circular pieces; 11 curve pieces; any other kind
// finds nothing).  Every candidate strictly within the pick tolerance
// (pickTolerance pixels at the current view scale) counts; the candidate
// reported overwrites the template: a whole point, line, circle or arc
// record, or a line, arc or single curve node made from the piece that was
// hit.  The template must be of the struct of its kind (PointItem,
// LineItem, CircleItem, VertexListItem).
#pragma once

#include "platform/value_records.h"
#include "platform/memory.h"

struct BlockItem;
struct ContourLine;
struct ItemHeader;

// The pick tolerance in world units at the current zoom.  A gravity range of
// 0 pixels would make every strict distance test fail, so picking never
// measures with less than one pixel: the cursor's own pixel.
double pickToleranceWorld();

// Searches the live items on visible layers; the last candidate in search
// order is reported.  outIndex receives its table index (-1 when a polyline
// segment was reported and outKind is null); outKind (may be null) the kind
// of the item it came from.  Returns the number of candidates.
int findItemAtPoint(ItemHeader* templateRecord, double x, double y, int* outIndex, int* outKind);

// The nearest line (a template of kind 2) or the nearest arc or circle (a
// template of kind 4 or 5) strictly within the pick tolerance of the point,
// among the live items on visible, unlocked layers. The nearest is copied
// into the template; outIndex (may be null) receives its table index and
// outKind (may be null) its kind. Returns the number of items within the
// tolerance (1: exactly one hit); other template kinds find nothing.
int findNearestItemOnLayer(ItemHeader* templateRecord, Point2D point, int* outIndex, int* outKind);

// The same over the member lists of a block: the first candidate is
// reported, members are not tested for their layer but skipped by the
// no-pick bit 0x1, an under-construction polyline, arc polyline, spline or
// fill leaves out its last vertex, and the site boundary is not searched.
// outKind is 0 when nothing was found.
int findBlockItemAtPoint(ItemHeader* templateRecord, const BlockItem* block, double x, double y, int* outIndex,
                         int* outKind);

// True when the first piece's start equals the last piece's end within
// 1e-8 in x and y.  Defined for contours with at least one piece (false
// without pieces).
bool isCurveListClosed(const ContourLine& contour);

// A growable list of Point3D in a Handle (capacity, count, storage).
struct Point3DHandleList {
    int capacity = 0;
    int count = 0;
    Handle points = nullptr;
};

// Samples every piece of a closed contour at u = 0, step, 2 step, ... while
// u is below 0.99999999 into the list (x, y, the contour's level), the
// list's count first set to 0; the list grows by 40 points when full.  An
// open contour or one without pieces leaves the list as it was.  Always true.
bool flattenCurveList(const ContourLine& contour, Point3DHandleList& list, double step);
