/*
 * Turns a dimension's measured value into text and places that text on the line, radius or arc.
 * layoutDimensionText first lays the text out at the midpoint, because the placing step of the
 * sub-kind needs the resulting width. That step then fixes the final position and, for linear,
 * diameter and angular dimensions, the state bits for text and markers. The results go straight
 * into the record passed in, and a radius dimension has its point p1 moved as well.
 */
#include "database/dimension_text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/document_record.h"
#include "database/dimension_records.h"
#include "geometry/kernel/construction.h"
#include "geometry/dimension_helpers.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"

namespace {

// Lengths up to this count as zero, so they are not divided by to get a direction.
constexpr double kTiny = 1e-8;
constexpr double kPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;
constexpr double kNormDirection = 45.0;
constexpr AngleType kBearingAngle = 5;
constexpr int kBottomLeft = 512;

// The initial values apply when there is no current document.
struct DimensionUnits {
    std::int32_t length = 3, lengthDecimals = 2, angle = 0, angleDecimals = 2;
};

DimensionUnits documentDimensionUnits() {
    DimensionUnits u;
    if (const DocumentRecord* doc = currentDocument) {
        u.length = doc->dimensionLengthUnit;
        u.lengthDecimals = doc->dimensionLengthDecimals;
        u.angle = doc->dimensionAngleUnit;
        u.angleDecimals = doc->dimensionAngleDecimals;
    }
    return u;
}

std::string lengthText(double metres, const DimensionUnits& u) {
    char buf[kUnitTextSize] = {};
    formatLength(metres, buf, sizeof buf, u.length, u.lengthDecimals);
    return buf;
}

std::string angleText(double degrees, AngleType type, int decimals) {
    char buf[kUnitTextSize] = {};
    formatAngle(degrees, buf, sizeof buf, type, decimals, true);
    return buf;
}

// The text of the measured value by sub-kind (S and E the ordered ends).
std::string measuredText(const DimensionRecord& d, Point2D s, Point2D e) {
    using namespace DimensionSubKind;
    const DimensionUnits u = documentDimensionUnits();
    const double distance = std::hypot(e.x - s.x, e.y - s.y);
    switch (dimensionSubKind(d.props.flags)) {
    case Diameter:
        return "D" + lengthText(distance, u);
    case Radius:
        return "R" + lengthText(d.radius, u);
    case PointToPoint:
    case ItemLength:
        return lengthText(distance, u);
    case Bearing: {
        // The direction runs from E back to S, with negative results moved up a full turn: S (0,0)
        // and E (1,1) give -135, so 225 degrees.
        double towardsS = std::atan2(s.y - e.y, s.x - e.x) * kRadToDeg;
        if (towardsS < 0.0) towardsS += 360.0;
        return angleText(towardsS, kBearingAngle, u.angleDecimals) + "  " + lengthText(distance, u);
    }
    case Angular:
        return angleText(d.endAngle - d.startAngle, u.angle, u.angleDecimals);
    case Elevation:
        return lengthText(d.p1.z, u);
    default:
        return std::string();
    }
}

// The initial text direction of the line S-E, turned so that it never reads
// downwards.
double textDirection(Point2D s, Point2D e) {
    double a = safeAtan2(e.y - s.y, e.x - s.x);
    if (a < 0.0) a += kTwoPi;
    // The limits are 135, 180 and 315 degrees. Adding or taking half a turn keeps the text on the
    // same line: 150 degrees becomes 330, and 225 becomes 45.
    if (a >= 2.3561944901925003 && a <= kPi)
        a += kPi;
    else if (a > kPi && a < 5.4977871437825)
        a -= kPi;
    return a;
}

// Places the box reference at (x, y) keeping the alignment, lays the text
// out and, when asked, turns it upright about its centre.
void placeText(DBText& text, double x, double y, bool norm) {
    // Width and height are handed back unchanged, so just the reference point moves; the layout
    // that follows may then set a new size.
    text.box.setReference(x, y, text.box.width, text.box.height, kKeepAlignment);
    if (!text.layout(false)) text.box.validate();
    if (norm) text.box.normBox(kNormDirection);
}

Point3D unit3(const Point3D& v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > kTiny)) return Point3D{};
    return Point3D{v.x / len, v.y / len, v.z / len};
}

void setState(DimensionRecord& d, std::int32_t bit, bool on) {
    if (on)
        d.state |= bit;
    else
        d.state &= ~bit;
}

void layoutLinear(DimensionRecord& d, double W, bool useTextPoint, Point2D wanted, bool centreText) {
    const double L = dimensionArrowFactor(d.markerKind, d.markerSize);
    bool markersOutside = false, textOutside = false;
    const Point2D T = placeDimensionText(markersOutside, textOutside, Point2D{d.p1.x, d.p1.y},
                                         Point2D{d.p2.x, d.p2.y}, W, L, dimensionMarkerFitClass(d.markerKind),
                                         centreText, useTextPoint ? &wanted : nullptr);
    placeText(d.text, T.x, T.y, true);
    setState(d, DimensionState::TextInside, !textOutside);
    setState(d, DimensionState::MarkersOutside, markersOutside);
}

void layoutRadius(DimensionRecord& d, double W, double H, bool useTextPoint, Point2D wanted) {
    const double L = dimensionArrowFactor(d.markerKind, d.markerSize);
    // A wanted point on p2 gives no direction from p2, so the default place is used.
    if (useTextPoint && std::fabs(wanted.x - d.p2.x) < kTiny && std::fabs(wanted.y - d.p2.y) < kTiny)
        useTextPoint = false;
    Point3D T{}, u{};
    if (useTextPoint) {
        Point2D foot = wanted;
        projectPointOnLine(foot, Point2D{d.p1.x, d.p1.y}, Point2D{d.p2.x, d.p2.y});
        T = Point3D{foot.x, foot.y, 0.0};
        u = unit3(Point3D{T.x - d.p2.x, T.y - d.p2.y, T.z - d.p2.z});
    } else {
        u = unit3(Point3D{d.p1.x - d.p2.x, d.p1.y - d.p2.y, d.p1.z - d.p2.z});
        // Sets the text centre back from p1 by half its width plus a gap of 0.3 text heights: W 10
        // and H 2 give 5.6.
        const double back = 0.5 * W + 0.3 * H;
        T = Point3D{d.p1.x - u.x * back, d.p1.y - u.y * back, d.p1.z - u.z * back};
    }
    // Least distance from p2 to the text centre, which leaves one and a half marker lengths free
    // before the text begins.
    const double clear = 1.5 * L + 0.5 * W;
    const Point3D fromTip{T.x - d.p2.x, T.y - d.p2.y, T.z - d.p2.z};
    if (std::sqrt(fromTip.x * fromTip.x + fromTip.y * fromTip.y + fromTip.z * fromTip.z) < clear)
        T = Point3D{d.p2.x + u.x * clear, d.p2.y + u.y * clear, d.p2.z + u.z * clear};
    placeText(d.text, T.x, T.y, true);
    // Ends the line just past the text. With no wanted point and enough room this gives the old p1
    // again, so repeated updates do not creep. The printed value comes from the radius field and
    // is not affected by the move.
    const double beyond = 0.5 * W + 0.3 * H;
    d.p1 = Point3D{T.x + u.x * beyond, T.y + u.y * beyond, T.z + u.z * beyond};
}

void layoutAngular(DimensionRecord& d, bool useTextPoint, Point2D wanted, bool centreText) {
    const double L = dimensionArrowFactor(d.markerKind, d.markerSize);
    const Point3D c = d.p3;
    Point2D T = wanted;
    bool centring = !useTextPoint;
    if (useTextPoint) {
        // A wanted point outside the sweep is kept as it is, not pulled onto the arc; one inside
        // moves to the middle of the arc only with centreText.
        const bool inside = isAngleInSweep(vectorAngleDeg(c, Point3D{T.x, T.y, 0.0}), d.startAngle, d.endAngle);
        setState(d, DimensionState::TextInside, inside);
        centring = inside && centreText;
    }
    if (centring) {
        const double m = (d.startAngle + d.endAngle) / 2 * kDegToRad;
        T = Point2D{c.x + d.radius * std::cos(m), c.y + d.radius * std::sin(m)};
        d.state |= DimensionState::TextInside;
    }
    // The box is turned at right angles to the line from the text to the centre, so the text
    // follows the tangent; placeText may then turn it upright.
    Point2D v{c.x - T.x, c.y - T.y};
    const double len = std::hypot(v.x, v.y);
    v = len > kTiny ? Point2D{v.x / len, v.y / len} : Point2D{0.0, 0.0};
    d.text.box.setAngleDegrees(vectorAngleDeg(Point3D{}, Point3D{-v.y, v.x, 0.0}));
    placeText(d.text, T.x, T.y, true);

    const int shape = dimensionMarkerShapeClass(&d);
    const double usable = shape == 2 ? d.radius / 3 : d.radius;
    const double s0 = d.startAngle * kDegToRad, s1 = d.endAngle * kDegToRad;
    if (usable < L) {
        d.state |= DimensionState::MarkerLongerThanRadius;
        // The expression is the sine of end minus start, positive for a sweep between 0 and 180
        // degrees: 30 to 90 puts the markers outside, 0 to 270 inside.
        setState(d, DimensionState::MarkersOutside,
                 std::cos(s0) * std::sin(s1) - std::cos(s1) * std::sin(s0) > 0.0);
        return;
    }
    d.state &= ~DimensionState::MarkerLongerThanRadius;
    // Folding handles a sweep across zero: 350 to 10 gives -340, so 20 degrees.
    const double sweep = foldDegrees(d.endAngle - d.startAngle);
    // Both markers must fit into the sweep. With radius 10 and marker length 10 each takes 60
    // degrees, so a sweep below 120 sends them outside.
    const double alpha = markerSweepRadians(L, d.radius) * kRadToDeg;
    setState(d, DimensionState::MarkersOutside, !(d.state & DimensionState::TextInside) || sweep < 2 * alpha);
}

}  // namespace

double foldDegrees(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    // fmod keeps the sign of its argument, so -30 stays -30 here and needs the full turn added to
    // become 330.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0.0) degrees += 360.0;
    return degrees;
}

bool isAngleInSweep(double angle, double start, double end) {
    const double x = foldDegrees(angle), s = foldDegrees(start), e = foldDegrees(end);
    // When the end is not above the start, the sweep crosses zero: from 350 to 10, both 355 and 5
    // are inside and 180 is not. Equal start and end leave just that one angle outside.
    if (e > s) return s < x && x < e;
    return s < x || x < e;
}

Point2D placeDimensionText(bool& markersOutside, bool& textOutside, Point2D a, Point2D b, double W, double L,
                           int fitClass, bool centre, const Point2D* wanted) {
    const bool aFirst = a.x < b.x - kTiny || (a.x < b.x + kTiny && a.y < b.y);
    const Point2D S = aFirst ? a : b, E = aFirst ? b : a;
    // Half the text plus half a marker length, the clearance kept on either side of the text
    // centre.
    const double h = 0.5 * L + 0.5 * W;
    const Point2D mid{(S.x + E.x) / 2, (S.y + E.y) / 2};
    const double length = std::hypot(E.x - S.x, E.y - S.y);
    if (!(length > kTiny)) {
        // Coinciding ends give no direction to place along.
        markersOutside = false;
        textOutside = true;
        return mid;
    }
    Point2D P = mid;
    if (wanted) {
        P = *wanted;
        projectPointOnLine(P, S, E);
    }
    const Point2D u{(E.x - S.x) / length, (E.y - S.y) / length};
    // Dividing by the larger component keeps the divisor away from zero on upright and level
    // lines. t is the signed distance of the text from S, and D that of E.
    const bool onX = std::fabs(u.x) >= std::fabs(u.y);
    double t = onX ? (P.x - S.x) / u.x : (P.y - S.y) / u.y;
    const double D = onX ? (E.x - S.x) / u.x : (E.y - S.y) / u.y;
    // The first pass either settles the place or pushes t beyond an end; the next pass then takes
    // one of the two outside branches.
    for (int pass = 0; pass < 3; ++pass) {
        if (t < 0.0) {
            markersOutside = textOutside = true;
            t = std::min(t, -(L + h));
            break;
        }
        if (t > D) {
            markersOutside = textOutside = true;
            t = std::max(t, D + L + h);
            break;
        }
        // Arrowheads may flip outside to make room, so they reserve no space here, while other
        // markers take L at each end. With L 2 and W 6, h is 4: arrowheads need a line of 8, the
        // others 12.
        const double g = fitClass == 1 ? 0.0 : L;
        if (h + g <= D - h - g) {
            textOutside = false;
            if (centre) t = D / 2;
            t = std::clamp(t, h + g, D - h - g);
            // Arrowheads flip when the text comes too near an end. With L 2 and h 4, text centred
            // on a line of 10 has t 5, below 6, so they go outside; on a line of 20 they stay
            // inside.
            markersOutside = fitClass == 1 && (t <= L + h || t >= D - L - h);
            break;
        }
        // Too short for the text: leave by the nearer end, with the middle counting towards E.
        t = t >= D / 2 ? D + L + h : -(L + h);
    }
    return Point2D{S.x + u.x * t, S.y + u.y * t};
}

double layoutDimensionText(DimensionRecord* record, bool useTextPoint, double textX, double textY,
                           bool centreText) {
    if (!record) return 0.0;
    DimensionRecord& d = *record;
    // S is the left end, or the lower one on an upright line, so text direction and bearing do not
    // depend on the order in which the points were set.
    const bool swap = d.p2.x < d.p1.x || (d.p2.x == d.p1.x && d.p2.y < d.p1.y);
    const Point2D S = swap ? Point2D{d.p2.x, d.p2.y} : Point2D{d.p1.x, d.p1.y};
    const Point2D E = swap ? Point2D{d.p1.x, d.p1.y} : Point2D{d.p2.x, d.p2.y};

    const std::string text = measuredText(d, S, E);
    d.text.props.layerId = d.props.layerId;
    d.text.text.assignN(text.c_str(), kDimensionTextChars);

    const std::uint32_t sub = dimensionSubKind(d.props.flags);
    // Elevation text stays level beside p1, one marker size to the right, and leaves the state
    // bits untouched.
    if (sub == DimensionSubKind::Elevation) {
        d.text.box.setAngle(0.0);
        d.text.box.setReference(d.p1.x + d.markerSize, d.p1.y, d.text.box.width, d.text.box.height,
                                kBottomLeft);
        if (!d.text.layout(false)) d.text.box.validate();
        return d.text.box.width;
    }
    d.text.box.setAngle(textDirection(S, E));
    // This first layout supplies W and H for the step below; the text is not turned upright yet.
    placeText(d.text, (S.x + E.x) / 2, (S.y + E.y) / 2, false);
    const double W = d.text.box.width, H = d.text.box.height;
    const Point2D wanted{textX, textY};
    switch (sub) {
    case DimensionSubKind::Diameter:
    case DimensionSubKind::PointToPoint:
    case DimensionSubKind::ItemLength:
    case DimensionSubKind::Bearing:
        layoutLinear(d, W, useTextPoint, wanted, centreText);
        break;
    case DimensionSubKind::Radius:
        layoutRadius(d, W, H, useTextPoint, wanted);
        break;
    case DimensionSubKind::Angular:
        layoutAngular(d, useTextPoint, wanted, centreText);
        break;
    default:
        break;
    }
    return d.text.box.width;
}
