/*
 * Converts between world coordinates and device units, and does the related arithmetic on lengths,
 * clipped lines, grid steps and rings. While currentPageLayout is set, the point and length
 * conversions use that page mapping; otherwise they use the ViewWindow of the current document's
 * view mode, with the pan of the 3D kinds added to points. A 3D point takes two steps:
 * projectView3D brings it into the view plane, then worldToDevice maps it like a plan point. Both
 * ring normalisers take their order from normalizedRingOrder, so slope angles must be reordered
 * while the ring still has its old order.
 */
#include "database/view_mapping.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/geometry_utilities.h"

PageMapping* currentPageLayout = nullptr;
double deviceScale = 1.0;
int pickTolerance = 2;

namespace {

// The view kinds of the 3D views.
constexpr int kFirst3DKind = 3;
constexpr int kLast3DKind = 6;


// Truncation toward zero of a device coordinate, kept within the int range
// so that an undefined scale gives a coordinate far beyond the clip bounds.
int truncDevice(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for a value
    // that int cannot hold.
    if (std::isnan(v)) return INT32_MAX;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(v);
}

const ViewWindow* currentViewWindow() {
    DocumentViews* views = documentViews(currentDocument);
    if (!views) return nullptr;
    // documentViews gives null for a null document, so currentDocument is set here. A viewKind
    // outside 2 to 6 falls back to the plan window.
    return &views->forMode(currentDocument->viewKind);
}

desktop::Point mapWorld(double x, double y, double round) {
    if (currentPageLayout) {
        const PageMapping& p = *currentPageLayout;
        return {truncDevice((x - p.originX) * p.scaleX + p.offsetX + round),
                truncDevice((p.originY - y) * p.scaleY + p.offsetY + round)};
    }
    const ViewWindow* v = currentViewWindow();
    if (!v) return {0, 0};
    const Point2D pan = viewPanOfKind(*currentDocument, currentDocument->viewKind);
    x += pan.x;
    y += pan.y;
    double h = v->clientRect[3];
    // With scales and zoom 1, no shift, scroll, offset or pan, and h = 600, the world point (5, 5)
    // lands at (15, 605): 10 device units are added on both axes, and y is flipped by subtracting
    // it from h.
    double xd = ((x + v->worldOffset.x - v->shiftX) * v->scaleX * v->zoomX + v->scrollX + 10) * deviceScale +
                round;
    double yd = (h - ((y + v->worldOffset.y - v->shiftY) * v->scaleY * v->zoomX + v->scrollY) + 10) *
                    deviceScale +
                round;
    return {truncDevice(xd), truncDevice(yd)};
}

}  // namespace

DocumentViews* documentViews(DocumentRecord* doc) { return doc ? &doc->views : nullptr; }

void releaseDocumentViews(DocumentRecord* doc) {
    if (doc) doc->views = DocumentViews{};
}

desktop::Point worldToDevice(double x, double y) { return mapWorld(x, y, 0.5); }

desktop::Point worldToDeviceTrunc(double x, double y) { return mapWorld(x, y, 0.0); }

Point2D deviceToWorld(int xd, int yd) {
    if (currentPageLayout) {
        const PageMapping& p = *currentPageLayout;
        return {(xd - p.offsetX) / p.scaleX + p.originX, (p.offsetY - yd) / p.scaleY + p.originY};
    }
    const ViewWindow* v = currentViewWindow();
    if (!v) return {};
    const Point2D pan = viewPanOfKind(*currentDocument, currentDocument->viewKind);
    double h = v->clientRect[3];
    // In doubles: a scroll position read from a damaged file can be any int.
    const double x = static_cast<double>(xd) - v->scrollX - 10;
    // Undoes mapWorld's screen formula for a deviceScale of 1.0: in the example there, (15, 605)
    // gives back x = 15 - 10 = 5 and y = 600 - 605 + 10 = 5. The pan comes off last because it was
    // added first.
    return {x / (v->scaleX * v->zoomX) - v->worldOffset.x + v->shiftX - pan.x,
            (h - v->scrollY - yd + 10) / (v->scaleY * v->zoomX) - v->worldOffset.y + v->shiftY - pan.y};
}

double deviceToWorldLength(double len) {
    if (currentPageLayout) return len / currentPageLayout->scaleX;
    const ViewWindow* v = currentViewWindow();
    // At scaleX 4 and zoomX 2, 2 pixels are 0.25 world units here and 0.5 in
    // deviceToWorldLengthView, which leaves the zoom out.
    return v ? len / (v->scaleX * v->zoomX) : len;
}

double deviceToWorldLengthView(double len) {
    if (currentPageLayout) return len / currentPageLayout->scaleX;
    const ViewWindow* v = currentViewWindow();
    return v ? len / v->scaleX : len;
}

Point2D viewPanOfKind(const DocumentRecord& doc, int viewKind) {
    if (viewKind < kFirst3DKind || viewKind > kLast3DKind) return {};
    // Kinds 3 to 6 use slots 1 to 4, the same shift by 2 with which the pans are stored.
    return doc.viewPan[viewKind - 2];
}

Point2D projectView3D(double x, double y, double z) {
    double minX, minY, maxX, maxY;
    if (!currentDocument || !siteExtent(minX, minY, maxX, maxY)) return {};
    const double(&m)[3][3] = currentDocument->viewMatrix;
    return {m[0][0] * (x - minX) + m[0][1] * (y - minY) + m[0][2] * z,
            m[1][0] * (x - minX) + m[1][1] * (y - minY) + m[1][2] * z};
}

int interpolateYAtX(int x1, int y1, int x2, int y2, int X) {
    // The differences are taken in double because coordinates clamped by truncDevice can lie so
    // far apart that an int subtraction would overflow. x1 and x2 must differ. From (0, 0) to
    // (100, 50), X = 20 gives q = 0.2 and y = 10.
    double q = (static_cast<double>(X) - x1) / (static_cast<double>(x2) - x1);
    return y1 + truncDevice(q * (static_cast<double>(y2) - y1));
}

int interpolateXAtY(int x1, int y1, int x2, int y2, int Y) {
    double q = (static_cast<double>(Y) - y1) / (static_cast<double>(y2) - y1);
    return x1 + truncDevice(q * (static_cast<double>(x2) - x1));
}

int clipDeviceLine(desktop::Point& p1, desktop::Point& p2) {
    const int lo = -kDeviceLimit, hi = kDeviceLimit;
    // x = -16300
    if (p1.x <= lo && p2.x <= lo) return 0;
    // The rejection above leaves the other end strictly inside this edge, so the two x values
    // differ and the interpolation never divides by zero. The same holds at the other three edges.
    if (p1.x < lo) {
        p1 = {lo, interpolateYAtX(p1.x, p1.y, p2.x, p2.y, lo)};
    } else if (p2.x < lo && p1.x > lo) {
        p2 = {lo, interpolateYAtX(p1.x, p1.y, p2.x, p2.y, lo)};
    }
    // x = 16300
    if (p1.x >= hi && p2.x >= hi) return 0;
    if (p1.x > hi) {
        p1 = {hi, interpolateYAtX(p1.x, p1.y, p2.x, p2.y, hi)};
    } else if (p2.x > hi && p1.x < hi) {
        p2 = {hi, interpolateYAtX(p1.x, p1.y, p2.x, p2.y, hi)};
    }
    // y = -16300
    if (p1.y <= lo && p2.y <= lo) return 0;
    // The y edges work on the ends already cut at the x edges, so a segment that passes outside a
    // corner is rejected here although it crossed both axes' ranges.
    if (p1.y < lo) {
        p1 = {interpolateXAtY(p1.x, p1.y, p2.x, p2.y, lo), lo};
    } else if (p2.y < lo && p1.y > lo) {
        p2 = {interpolateXAtY(p1.x, p1.y, p2.x, p2.y, lo), lo};
    }
    // y = 16300
    if (p1.y >= hi && p2.y >= hi) return 0;
    if (p1.y > hi) {
        p1 = {interpolateXAtY(p1.x, p1.y, p2.x, p2.y, hi), hi};
    } else if (p2.y > hi && p1.y < hi) {
        p2 = {interpolateXAtY(p1.x, p1.y, p2.x, p2.y, hi), hi};
    }
    return 1;
}

int gridStepRange(double min, double max, double step, double& first) {
    // For min 3, max 11 and step 5, first is 5 and last is 10, so the count is 2. For min 6 and
    // max 9, first is 10 and last is 5, so the count is 0, though first is still written.
    first = std::ceil(min / step) * step;
    double last = std::floor(max / step) * step;
    if (last < first) return 0;
    return static_cast<int>((last - first) / step) + 1;
}

bool isDragBeyondTolerance(bool idle, Point2D reference, Point2D cursor) {
    if (idle) return false;
    double d = std::hypot(cursor.x - reference.x, cursor.y - reference.y);
    // Both points are in world units, so the pixel tolerance is converted and covers less of the
    // world as the zoom grows. A distance of exactly the tolerance gives false.
    return d < deviceToWorldLength(pickTolerance);
}

bool normalizedRingOrder(const Point3D* points, int count, int* order) {
    if (!points || !order || count < 2) return false;
    int b = 0;
    // The closing vertex is left out of the search because it repeats vertex 0. x values within
    // 1e-8 count as equal, and the lower y then decides.
    for (int i = 1; i <= count - 2; ++i) {
        if (points[i].x < points[b].x - 1e-8) {
            b = i;
        } else if (std::fabs(points[i].x - points[b].x) <= 1e-8 && points[i].y < points[b].y) {
            b = i;
        }
    }
    int c = b == 0 ? count - 2 : b - 1;
    int n = b + 1 <= count - 1 ? b + 1 : 1;
    double angleA = leftNormalAngle360(toPoint2D(points[b]), toPoint2D(points[c]));
    double angleB = leftNormalAngle360(toPoint2D(points[b]), toPoint2D(points[n]));
    int i = b;
    if (angleB < angleA) {
        for (int j = 0; j < count; ++j) {
            order[j] = i;
            // Past the closing vertex the walk goes on at 1, since index 0 is the same point. With
            // count 5 and start 2 the order is 2, 3, 4, 1, 2, which closes the ring again.
            i = i + 1 > count - 1 ? 1 : i + 1;
        }
    } else {
        for (int j = 0; j < count; ++j) {
            order[j] = i;
            // Backwards from 0 the walk skips the closing vertex: with count 5 and start 2 the
            // order is 2, 1, 0, 3, 2.
            i = i - 1 < 0 ? count - 2 : i - 1;
        }
    }
    return true;
}

void normalizeItemPolygon(VertexListItem* item) {
    if (!item || item->vertexCount < 2) return;
    int count = item->vertexCount;
    std::size_t size = vertexElementSize(item->header.kind);
    // Each element must begin with a full Point3D, or the memcpy below would read past it.
    if (size < sizeof(Point3D)) return;
    std::vector<unsigned char> elements(size * static_cast<std::size_t>(count));
    std::vector<Point3D> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        getCurveVertex(item, &elements[size * i], i);
        std::memcpy(&points[i], &elements[size * i], sizeof(Point3D));
    }
    std::vector<int> order(static_cast<std::size_t>(count));
    if (!normalizedRingOrder(points.data(), count, order.data())) return;
    // Writes come from the copied elements, as writing in place would overwrite vertices that are
    // still to be moved.
    for (int j = 0; j < count; ++j) setCurveVertex(item, &elements[size * order[j]], j);
}

void normalizePolygonRing(const Point3D* points, int count, SlopeFace* side0, int count0, SlopeFace* side1,
                          int count1) {
    if (!points || count < 4 || !side0 || !side1 || count0 < count || count1 < count) return;
    std::vector<int> order(static_cast<std::size_t>(count));
    if (!normalizedRingOrder(points, count, order.data())) return;
    for (SlopeFace* faces : {side0, side1}) {
        std::vector<double> angles(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) angles[i] = faces[i].angle;
        // The closing record takes the angle of record 0, because a forward order reaches the
        // first vertex through index count - 1 instead of 0.
        angles[count - 1] = faces[0].angle;
        for (int j = 0; j < count; ++j) faces[j].angle = angles[order[j]];
    }
}
