#include "tools/tool_input.h"

#include <cmath>

#include "database/document_record.h"
#include "database/item_drawing.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "geometry/kernel/geometry_utilities.h"
#include "tools/input_wcontrol.h"
#include "tools/centerline_tool.h"

namespace {

// A direction or distance at most this long counts as zero in the constraints.
constexpr double kConstraintZero = 0.0001;
// Coordinates this close count as equal.
constexpr double kPointEpsilon = 1e-8;

constexpr int kCancelEvent = static_cast<int>(ToolEvent::Cancel);

double dot(Point2D a, Point2D b) { return a.x * b.x + a.y * b.y; }
Point2D minus(Point2D a, Point2D b) { return {a.x - b.x, a.y - b.y}; }
Point2D plus(Point2D a, Point2D b) { return {a.x + b.x, a.y + b.y}; }
Point2D scaled(Point2D a, double f) { return {a.x * f, a.y * f}; }

// Projects p onto the line through the origin (or through r in polar
// relative mode) along the locked angle. A cursor square to the line falls
// back to the reference point with radius 0.
Point2D constrainToAngle(ToolInputState& s, Point2D p) {
    const double a = s.valueA * kToolDegreesToRadians;
    const Point2D d{std::cos(a), std::sin(a)};
    const Point2D base = s.polarRelativeMode ? s.referencePoint : Point2D{};
    const double t = dot(d, minus(p, base));
    if (std::fabs(t) > kConstraintZero) {
        p = plus(base, scaled(d, t));
        const double locked = s.valueA;
        updatePolarReadout(p);
        if (std::fabs(s.valueA - locked) > kPointEpsilon) inputBarShowField(kTypingFieldA);
    } else {
        p = s.referencePoint;
        s.valueR = 0.0;
    }
    storeCartesianValues(p);
    return p;
}

// Moves p along its direction from the origin (or from the reference point in
// polar relative mode) to the locked radius; a cursor on the centre stays on
// the reference point.
Point2D constrainToRadius(ToolInputState& s, Point2D p) {
    const Point2D base = s.polarRelativeMode ? s.referencePoint : Point2D{};
    const Point2D v = minus(p, base);
    const double length = std::hypot(v.x, v.y);
    if (length > kConstraintZero) {
        p = plus(base, scaled(v, s.valueR / length));
        updatePolarReadout(p);
        storeCartesianValues(p);
    } else {
        p = s.referencePoint;
    }
    return p;
}

}  // namespace

void cancelTool(int post) {
    if (!currentToolInputState()) return;
    if (post) inputBarPostEvent(kCancelEvent);
    // The cancelled tool may have closed the document's state down; look again.
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    inputBarCommitActiveField();
    s->rememberedZ = s->valueZ;
    s->rememberedLockZ = s->lockZ;
    s->typingField = kNoTypingField;
    inputBarFocusView();
    s->lockX = s->lockY = s->lockZ = s->lockR = s->lockA = 0;
    inputBarClearLockFrames();
    s->rememberedTool = s->currentTool;
    s->rememberedGroup = s->toolGroup;
}

int applyInputConstraints() {
    ToolInputState* s = currentToolInputState();
    if (!s) return 1;
    Point2D p = s->rawPoint;
    if (!applyCenterlineConstraint(*s, p)) return 0;
    const Point2D r = s->referencePoint;
    if (s->lockX) {
        p.x = s->valueX + (s->relativeMode ? r.x : 0.0);
        s->valueY = p.y - (s->relativeMode ? r.y : 0.0);
        updatePolarReadout(p);
    } else if (s->lockY) {
        p.y = s->valueY + (s->relativeMode ? r.y : 0.0);
        s->valueX = p.x - (s->relativeMode ? r.x : 0.0);
        updatePolarReadout(p);
    } else if (s->lockA) {
        p = constrainToAngle(*s, p);
    } else if (s->lockR) {
        p = constrainToRadius(*s, p);
    } else {
        storeCartesianValues(p);
        updatePolarReadout(p);
    }
    s->constrainedPoint = p;
    s->cursorPoint = p;
    return 1;
}

void updatePolarReadout(Point2D point) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    const Point2D v = s->polarRelativeMode ? minus(point, s->referencePoint) : point;
    s->valueR = std::hypot(v.x, v.y);
    if (std::fabs(v.x) < kPointEpsilon && std::fabs(v.y) < kPointEpsilon)
        s->valueA = 0.0;
    else
        s->valueA = safeAtan2(v.y, v.x) / kToolDegreesToRadians;
}

void storeCartesianValues(Point2D point) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    const Point2D v = s->relativeMode ? minus(point, s->referencePoint) : point;
    s->valueX = v.x;
    s->valueY = v.y;
}

void setReferencePoint(Point2D point) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    drawOriginMarker();
    s->referencePoint = point;
    drawOriginMarker();
}

bool projectOntoAngledLines(Point2D& footA, Point2D& footB, Point2D point, Point2D a, Point2D b, double angle) {
    const Point2D d{std::cos(angle), std::sin(angle)};
    const Point2D n{-d.y, d.x};
    lineIntersection(a, plus(a, d), point, plus(point, n), footA);
    return lineIntersection(b, plus(b, d), point, plus(point, n), footB);
}
