/*
 * Finds circles and fillet arcs that touch given lines and circles, and uses the clicks to decide
 * between several solutions. A circle touching three items comes from the items' equations: each
 * choice of signs gives possible centres, and the one whose touching points lie closest to the
 * clicks wins. A fillet with a circle in it goes through a list instead: offsetting both items by
 * the radius fills a Handle with candidates, which is copied, released and handed to the shared
 * chooser. Two lines need no list, since the clicks already name one sector. Line equations are
 * used as normalised, so that a x + b y + c is a signed distance.
 */
#include "geometry/kernel/tangent_circles.h"

#include <cmath>
#include <initializer_list>

#include "records/item_records.h"
#include "geometry/kernel/construction.h"
#include "platform/units_angle.h"

namespace {

double planeDistance(const Point2D& a, const Point2D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Degrees through pi/2, as the drafting code has always converted.
double degreesOf(double radians) { return radians / kHalfPi * 90.0; }

// Centre of the circle of radius r in the sector of the clicks; 0 for
// parallel lines. The corner is written too.
int sectorCentre(const Point2D& p1, const LineItem& line1, const Point2D& p2, const LineItem& line2, double r,
                 Point2D& centre, Point2D& corner) {
    double a1, b1, c1, a2, b2, c2;
    lineEquation(line1, a1, b1, c1);
    lineEquation(line2, a2, b2, c2);
    double ix, iy;
    if (!solveLinear2x2(a1, b1, c1, a2, b2, c2, ix, iy)) return 0;
    const double v1x = p1.x - ix, v1y = p1.y - iy;
    const double v2x = p2.x - ix, v2y = p2.y - iy;
    // (b, -a) runs along a line, so e and along1 tell which way each click lies from the corner,
    // and the cross product f tells the turn from the first click to the second. Negating a whole
    // line equation flips its direction and its side together, so the sector found does not depend
    // on the sign of the equations.
    const double e = v2x * b2 + v2y * -a2;
    const double f = v1x * v2y - v1y * v2x;
    const double along1 = v1x * b1 + v1y * -a1;
    // Subtracting r from c gives the parallel line at signed distance +r, adding it the one at -r.
    // With the lines y = 0 and x = 0, clicks (5,0) and (0,5) and r = 2, along1 * f is positive and
    // f * e negative, so the lines become y = 2 and x = 2 and the centre (2,2).
    const double c1s = along1 * f > 0.0 ? c1 - r : c1 + r;
    const double c2s = f * e > 0.0 ? c2 + r : c2 - r;
    double mx, my;
    if (!solveLinear2x2(a1, b1, c1s, a2, b2, c2s, mx, my)) return 0;
    centre = Point2D{mx, my};
    corner = Point2D{ix, iy};
    return 1;
}

// Trims or extends the line so that its end nearer the corner lies at the
// touching point T; false when the whole line lies on the corner's side of T.
bool trimToTangent(LineItem& line, const Point2D& corner, const Point2D& t) {
    // Positions along the line are measured from the corner in units of the distance to T: the
    // corner is 0 and T is 1. The larger component serves as divisor, which keeps the quotient
    // well conditioned for steep and flat lines alike.
    const double dx = t.x - corner.x;
    const double dy = t.y - corner.y;
    double s1, s2;
    if (std::fabs(dy) >= std::fabs(dx)) {
        // The larger component is zero only when T is the corner itself, and then there is no
        // direction to measure along.
        if (dy == 0.0) return false;
        s1 = (line.start.y - corner.y) / dy;
        s2 = (line.end.y - corner.y) / dy;
    } else {
        s1 = (line.start.x - corner.x) / dx;
        s2 = (line.end.x - corner.x) / dx;
    }
    if (s1 < 1.0 && s2 < 1.0) return false;
    // The end with the smaller parameter moves to T. With the corner at x = 0, T at x = 2 and a
    // line from 1 to 10, s1 = 0.5 and s2 = 5, so the start is trimmed to 2; a start at 3 (s1 =
    // 1.5) is extended back to 2. The elevation of the end is kept.
    if (s1 < s2) {
        line.start.x = t.x;
        line.start.y = t.y;
    } else {
        line.end.x = t.x;
        line.end.y = t.y;
    }
    return true;
}

CircleItem circleOf(const Point2D& centre, double radius) {
    CircleItem c;
    c.header.kind = Kind::Circle;
    c.centre = Point3D{centre.x, centre.y, 0.0};
    c.radius = radius;
    return c;
}

// Makes room for the full number of candidates at once, so that storing never has to resize. The
// size is read again afterwards because the enlargement can fail. The count is reset only here,
// hence not for input that a caller rejects earlier.
bool prepareCandidates(Handle candidates, int& count) {
    if (!candidates) return false;
    const int32_t bytes = kMaxTangentCandidates * static_cast<int32_t>(sizeof(TangentCandidate));
    if (getHandleSize(candidates) < bytes) setHandleSize(candidates, bytes);
    count = 0;
    return getHandleSize(candidates) >= bytes;
}

// The start belongs to the first item and the end to the second, an order on which chooseFillet
// and its onItems tests rely. A candidate beyond the capacity is dropped silently.
void storeCandidate(Handle candidates, int& count, const Point2D& centre, double radius, const Point2D& touch1,
                    const Point2D& touch2) {
    if (count >= kMaxTangentCandidates) return;
    TangentCandidate c;
    c.centre = Point3D{centre.x, centre.y, 0.0};
    c.start = Point3D{touch1.x, touch1.y, 0.0};
    c.end = Point3D{touch2.x, touch2.y, 0.0};
    c.radius = radius;
    c.startAngle = degreesOf(safeAtan2(touch1.y - centre.y, touch1.x - centre.x));
    c.endAngle = degreesOf(safeAtan2(touch2.y - centre.y, touch2.x - centre.x));
    handleData<TangentCandidate>(candidates)[count++] = c;
}

// Distance from the click to the touching point of the circle (M, rho) on a
// line item: the foot of the centre.
double lineScore(const Point2D& click, const LineItem& line, const Point2D& m) {
    Point2D foot = m;
    projectPointOnLine(foot, toPoint2D(line.start), toPoint2D(line.end));
    return planeDistance(click, foot);
}

// The same on a circle item: the point where the two circles touch; when the
// computed circles miss touching by rounding, the point of the item's circle
// in the direction of the centre.
double circleScore(const Point2D& click, const CircleItem& item, const Point2D& m, double rho) {
    const CircleItem candidate = circleOf(m, rho);
    Point2D t1, t2;
    if (intersectCircles(&candidate, &item, &t1, &t2) != 1) {
        const double d = std::hypot(m.x - item.centre.x, m.y - item.centre.y);
        if (d > 0.0) {
            t1 = Point2D{item.centre.x + item.radius * (m.x - item.centre.x) / d,
                         item.centre.y + item.radius * (m.y - item.centre.y) / d};
        } else {
            // Concentric circles give no direction to divide by, so the point at angle zero is
            // used.
            t1 = Point2D{item.centre.x + item.radius, item.centre.y};
        }
    }
    return planeDistance(click, t1);
}

// Keeps the best-scored candidate (the first of equal scores).
struct BestCircle {
    bool found = false;
    double score = 0.0;
    Point2D centre;
    double radius = 0.0;

    void offer(const Point2D& m, double rho, double s) {
        if (!found || s < score) {
            found = true;
            score = s;
            centre = m;
            radius = rho;
        }
    }
    int write(CircleItem& circle) const {
        if (!found) return 0;
        circle.centre.x = centre.x;
        circle.centre.y = centre.y;
        circle.radius = radius;
        return 1;
    }
};

// Circle condition |M - C| = R + k rho with rho = L(M) written as the conic
// x^2 + y^2 + D x + E y + F - 2 k R L - L^2 = 0.
void circleConditionConic(const CircleItem& c, double k, double a, double b, double cc, double conic[6]) {
    double d, e, f;
    circleEquation(c, d, e, f);
    const double r = c.radius;
    conic[0] = 1.0 - a * a;
    conic[1] = -2.0 * a * b;
    conic[2] = 1.0 - b * b;
    conic[3] = d - 2.0 * k * r * a - 2.0 * a * cc;
    conic[4] = e - 2.0 * k * r * b - 2.0 * b * cc;
    conic[5] = f - 2.0 * k * r * cc - cc * cc;
}

double angleOf(const Point2D& v) { return safeAtan2(v.y, v.x); }

// Offset vector of the point from the infinite line through a and b.
Point2D offsetFrom(const Point2D& p, const Point2D& a, const Point2D& b) {
    LineItem line;
    line.start = Point3D{a.x, a.y, 0.0};
    line.end = Point3D{b.x, b.y, 0.0};
    Point2D v = p;
    perpendicularVector(v, line);
    return v;
}

// Discards the valid candidates whose centre lies on the other side of
// circle k than the other item's click.
void filterBySideOfCircle(TangentCandidate* c, int n, const CircleItem& circle, const Point2D& otherClick) {
    const Point2D centre = toPoint2D(circle.centre);
    const double d = planeDistance(otherClick, centre);
    // A click on the circle itself, within the tolerance, tells no side, so every candidate stays.
    if (!(std::fabs(d - circle.radius) > kTolerance)) return;
    for (int i = 0; i < n; ++i) {
        if (!c[i].valid) continue;
        const double dc = planeDistance(toPoint2D(c[i].centre), centre);
        // For a circle of radius 5 and a click 3 from its centre, a candidate centred 7 away is
        // dropped; for a click 7 away, one centred 3 away is.
        if (d <= circle.radius ? dc > circle.radius : dc < circle.radius) c[i].valid = 0;
    }
}

// Keeps the valid candidates whose centre's offset from the line a-b points
// the same way as the click's offset; all go when the click lies on it.
void filterBySideOfLine(TangentCandidate* c, int n, const Point2D& a, const Point2D& b, const Point2D& click) {
    const Point2D v = offsetFrom(click, a, b);
    const bool clear = std::hypot(v.x, v.y) > kTolerance;
    const double reference = angleOf(v);
    for (int i = 0; i < n; ++i) {
        if (!c[i].valid) continue;
        if (!clear || std::fabs(angleOf(offsetFrom(toPoint2D(c[i].centre), a, b)) - reference) > kTolerance)
            c[i].valid = 0;
    }
}

bool anyValid(const TangentCandidate* c, int n) {
    for (int i = 0; i < n; ++i)
        if (c[i].valid) return true;
    return false;
}

// The shared chooser of the two fillets. `filter` discards candidates for
// the meeting point X; `onItems` tells whether a candidate's touching points
// lie on the items themselves.
template <typename Filter, typename OnItems>
int chooseFillet(const TangentCandidate* all, int count, int meetings, const Point2D meet[2],
                 const bool onBoth[2], Point2D& click1, Point2D& click2, CircleItem& arc, Filter filter,
                 OnItems onItems) {
    // The only place where the results are written. The clicks become the touching points here, so
    // everything that depends on the original clicks has to be computed before. The elevation of
    // the arc's centre is left as the caller set it.
    auto accept = [&](const TangentCandidate& c, int result) {
        arc.centre.x = c.centre.x;
        arc.centre.y = c.centre.y;
        arc.radius = c.radius;
        arc.startAngle = c.startAngle;
        arc.endAngle = c.endAngle;
        click1 = toPoint2D(c.start);
        click2 = toPoint2D(c.end);
        return result;
    };
    // Items that do not meet give no point X to filter by, so the candidate whose touching points
    // are nearest to the clicks wins outright. This needs at least one candidate; both fillet
    // functions return before the call when there is none.
    if (meetings == 0) {
        int best = -1;
        double bestScore = 0.0;
        for (int i = 0; i < count; ++i) {
            const double s = planeDistance(click1, toPoint2D(all[i].start)) +
                             planeDistance(click2, toPoint2D(all[i].end));
            if (best < 0 || s < bestScore) {
                best = i;
                bestScore = s;
            }
        }
        return accept(all[best], 1);
    }
    int chosen = 0;
    bool secondTry = false;
    if (meetings == 2) {
        // Each click penalises the meeting point farther from it by the squared difference of the
        // two distances. If one click is 1 and 4 away and the other 3 and 2, the scores are 1 and
        // 9, so the first meeting point is tried first.
        double score[2] = {0.0, 0.0};
        for (const Point2D* k : {&click1, &click2}) {
            const double d0 = planeDistance(*k, meet[0]);
            const double d1 = planeDistance(*k, meet[1]);
            const double diff = std::fabs(d0 - d1);
            if (d0 <= d1) {
                score[1] += diff * diff;
            } else {
                score[0] += diff * diff;
            }
        }
        // A clear preference still allows the other meeting point as a second try. On a tie the
        // one point that lies on both items decides, without a second try; if both or neither do,
        // the choice is open and the fillet fails.
        if (std::fabs(score[0] - score[1]) >= kTolerance) {
            chosen = score[0] < score[1] ? 0 : 1;
            secondTry = true;
        } else if (onBoth[0] != onBoth[1]) {
            chosen = onBoth[0] ? 0 : 1;
        } else {
            return 0;
        }
    }
    TangentCandidate work[kMaxTangentCandidates];
    bool remembered = false;
    TangentCandidate keep;
    // Runs at most twice, since secondTry is cleared before each repeat. The result is 1 when both
    // touching points lie on the items and 2 when at least one lies only on an extension.
    while (true) {
        const Point2D x = meet[chosen];
        for (int i = 0; i < count; ++i) {
            // Each pass starts from fresh copies with all candidates valid, because the filter for
            // one meeting point must not discard candidates for the other.
            work[i] = all[i];
            work[i].valid = 1;
        }
        filter(work, count, x);
        int pick = -1;
        double nearest = 0.0;
        for (int i = 0; i < count; ++i) {
            // Several candidates can survive the filter; the one centred nearest to the meeting
            // point is taken, as the fillet rounds that corner.
            if (!work[i].valid) continue;
            const double d = planeDistance(toPoint2D(work[i].centre), x);
            if (pick < 0 || d < nearest) {
                pick = i;
                nearest = d;
            }
        }
        if (pick < 0) {
            if (secondTry) {
                secondTry = false;
                chosen = 1 - chosen;
                continue;
            }
            // A candidate of the first meeting point is still better than none.
            return remembered ? accept(keep, 2) : 0;
        }
        if (onItems(work[pick])) return accept(work[pick], 1);
        // The first choice touches outside an item, so it is kept in reserve while the other
        // meeting point gets its chance to give a fillet on the items themselves.
        if (secondTry) {
            remembered = true;
            keep = work[pick];
            secondTry = false;
            chosen = 1 - chosen;
            continue;
        }
        // When neither meeting point gives touching points on the items, the candidate of the
        // preferred one goes first.
        return accept(remembered ? keep : work[pick], 2);
    }
}

bool onArcItem(const Point3D& p, const CircleItem& item) {
    Point2D q = toPoint2D(p);
    return distanceToArcItem(q, item) <= kTolerance;
}

bool onLineItem(const Point3D& p, const LineItem& item) {
    Point2D q = toPoint2D(p);
    return distanceToLineItem(q, item) <= kTolerance;
}

}  // namespace

int circleTangentToLines(Point2D& click1, const LineItem& line1, Point2D& click2, const LineItem& line2,
                         CircleItem& circle) {
    Point2D centre, corner;
    if (!sectorCentre(click1, line1, click2, line2, circle.radius, centre, corner)) return 0;
    // The centre has to be set before the intersections, which work on this circle; its radius is
    // the caller's input. A click whose line reports no intersection, as rounding may cause at a
    // tangent, keeps its old value.
    circle.centre.x = centre.x;
    circle.centre.y = centre.y;
    Point2D t1, t2, spare;
    if (intersectLineCircle(line1, circle, t1, spare) >= 1) click1 = t1;
    if (intersectLineCircle(line2, circle, t2, spare) >= 1) click2 = t2;
    return 1;
}

int filletLines(const Point2D& click1, LineItem& line1, const Point2D& click2, LineItem& line2,
                CircleItem& arc) {
    Point2D m, corner;
    if (!sectorCentre(click1, line1, click2, line2, arc.radius, m, corner)) return 0;
    Point2D t1 = m;
    projectPointOnLine(t1, toPoint2D(line1.start), toPoint2D(line1.end));
    Point2D t2 = m;
    projectPointOnLine(t2, toPoint2D(line2.start), toPoint2D(line2.end));
    // Both lines must accept their touching points before the arc is written, so a failed fillet
    // leaves the arc as it was.
    if (!trimToTangent(line1, corner, t1)) return 0;
    if (!trimToTangent(line2, corner, t2)) return 0;
    arc.centre.x = m.x;
    arc.centre.y = m.y;
    const double a1 = degreesOf(safeAtan2(t1.y - m.y, t1.x - m.x));
    const double a2 = degreesOf(safeAtan2(t2.y - m.y, t2.x - m.x));
    // Two touching points bound two arcs, and the direction of the corner tells which is wanted.
    // With the corner at (0,0) and the centre at (2,2), the points (2,0) and (0,2) lie below and
    // to the left, and the corner down to the left between them selects the quarter circle.
    const double a3 = degreesOf(safeAtan2(corner.y - m.y, corner.x - m.x));
    setArcAnglesThrough(a1, a2, a3, arc);
    return 1;
}

int tangentCirclesOfCircles(const CircleItem& circle1, const CircleItem& circle2, double radius, int& count,
                            Handle candidates) {
    // Rejected input returns before count is reset, so a caller that reads count afterwards must
    // set it to zero first, as filletCircles does.
    if (!candidates || radius <= kTolerance || circle1.radius <= kTolerance || circle2.radius <= kTolerance)
        return 0;
    // Circles about one centre are refused: their offset circles are concentric too and either
    // never meet or coincide, which gives no single centre.
    if (std::fabs(circle1.centre.x - circle2.centre.x) <= kTolerance &&
        std::fabs(circle1.centre.y - circle2.centre.y) <= kTolerance)
        return 0;
    if (!prepareCandidates(candidates, count)) return 0;
    for (int s1 = -1; s1 <= 1; s1 += 2) {
        for (int s2 = -1; s2 <= 1; s2 += 2) {
            CircleItem o1 = circle1, o2 = circle2;
            // A circle of the given radius touches the item from outside when its centre is R + r
            // away, and from inside, or around it, at |R - r|. For R = 5 and r = 2 the offsets are
            // 7 and 3; for R = 2 and r = 5 they are 7 and 3 again, the 3 now meaning that the new
            // circle encloses the item.
            o1.radius = std::fabs(circle1.radius + s1 * radius);
            o2.radius = std::fabs(circle2.radius + s2 * radius);
            Point2D m[2];
            const int n = intersectCircles(&o1, &o2, &m[0], &m[1]);
            for (int i = 0; i < n; ++i) {
                const CircleItem candidate = circleOf(m[i], radius);
                Point2D t1, t1b, t2, t2b;
                // The centre is checked against the original items: only a circle that meets each
                // in exactly one point counts as touching, and that point is stored.
                if (intersectCircles(&candidate, &circle1, &t1, &t1b) != 1) continue;
                if (intersectCircles(&candidate, &circle2, &t2, &t2b) != 1) continue;
                storeCandidate(candidates, count, m[i], radius, t1, t2);
            }
        }
    }
    return count;
}

int tangentCirclesOfLineCircle(const LineItem& line, const CircleItem& circle, double radius, int& count,
                               Handle candidates) {
    if (!candidates || radius <= kTolerance || circle.radius <= kTolerance) return 0;
    const double dx = line.end.x - line.start.x;
    const double dy = line.end.y - line.start.y;
    // A line without length has no normal, and the division by l below would fail.
    if (std::fabs(dx) <= kTolerance && std::fabs(dy) <= kTolerance) return 0;
    if (!prepareCandidates(candidates, count)) return 0;
    const double l = std::hypot(dx, dy);
    // The normal scaled to the radius; s1 puts the shifted line on either side. For a line from
    // (0,0) to (10,0) and radius 2 it is (0,-2), so s1 = -1 gives the line y = 2 and s1 = 1 the
    // line y = -2.
    const double nx = dy / l * radius;
    const double ny = -dx / l * radius;
    for (int s1 = -1; s1 <= 1; s1 += 2) {
        LineItem shifted = line;
        shifted.start.x += s1 * nx;
        shifted.start.y += s1 * ny;
        shifted.end.x += s1 * nx;
        shifted.end.y += s1 * ny;
        for (int s2 = -1; s2 <= 1; s2 += 2) {
            CircleItem offset = circle;
            offset.radius = std::fabs(circle.radius + s2 * radius);
            Point2D m[2];
            const int n = intersectLineCircle(shifted, offset, m[0], m[1]);
            for (int i = 0; i < n; ++i) {
                const CircleItem candidate = circleOf(m[i], radius);
                Point2D t1, t1b, t2, t2b;
                if (intersectLineCircle(line, candidate, t1, t1b) != 1) continue;
                if (intersectCircles(&candidate, &circle, &t2, &t2b) != 1) continue;
                storeCandidate(candidates, count, m[i], radius, t1, t2);
            }
        }
    }
    return count;
}

int circleTangentToThreeLines(const Point2D& click1, const LineItem& line1, const Point2D& click2,
                              const LineItem& line2, const Point2D& click3, const LineItem& line3,
                              CircleItem& circle) {
    double a[3], b[3], c[3];
    lineEquation(line1, a[0], b[0], c[0]);
    lineEquation(line2, a[1], b[1], c[1]);
    lineEquation(line3, a[2], b[2], c[2]);
    const LineItem* lines[3] = {&line1, &line2, &line3};
    const Point2D clicks[3] = {click1, click2, click3};
    const int signs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    bool found = false;
    double bestScore = 0.0;
    Point2D bestCentre;
    double bestRadius = 0.0;
    for (const auto& sign : signs) {
        // The centre is equally far from all three lines, so its signed distances satisfy L1 = h
        // L2 and L1 = l L3, two linear equations. The four sign pairs give the inscribed circle of
        // the triangle and the three touching it from outside. Where parallel lines leave a pair
        // without a solution, that pair is skipped.
        const double h = sign[0], l = sign[1];
        double mx, my;
        if (!solveLinear2x2(a[0] - h * a[1], b[0] - h * b[1], c[0] - h * c[1], a[0] - l * a[2], b[0] - l * b[2],
                            c[0] - l * c[2], mx, my))
            continue;
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) sum += std::fabs(a[i] * mx + b[i] * my + c[i]);
        // The three distances agree up to rounding, and their mean spreads the error evenly.
        const double radius = sum * 0.3333333333333333;
        double score = 0.0;
        for (int i = 0; i < 3; ++i) {
            Point2D foot{mx, my};
            projectPointOnLine(foot, toPoint2D(lines[i]->start), toPoint2D(lines[i]->end));
            // For the lines x = 0, y = 0 and 3x + 4y = 12, centres (1,1) and (6,6) both occur,
            // with radii 1 and 6. Clicks near (0,1) and (1,0) lie close to the touching points of
            // the first and about 5 from those of the second, so the small circle wins.
            score += planeDistance(clicks[i], foot);
        }
        if (!found || score < bestScore) {
            found = true;
            bestScore = score;
            bestCentre = Point2D{mx, my};
            bestRadius = radius;
        }
    }
    if (!found) return 0;
    circle.centre.x = bestCentre.x;
    circle.centre.y = bestCentre.y;
    circle.radius = bestRadius;
    return 1;
}

int circleTangentToLinesCircle(const Point2D& click1, const LineItem& line1, const Point2D& click2,
                               const LineItem& line2, const Point2D& click3, const CircleItem& circle1,
                               CircleItem& circle) {
    double a1, b1, c1, a2, b2, c2;
    lineEquation(line1, a1, b1, c1);
    lineEquation(line2, a2, b2, c2);
    BestCircle best;
    for (int s = -1; s <= 1; s += 2) {
        for (int k = -1; k <= 1; k += 2) {
            double q[6];
            // The conic contains the signed distance to line1, which is negative on one side.
            // There k = 1 describes the touching that k = -1 describes on the other side; trying
            // both values covers both kinds everywhere, and the radius is taken from absolute
            // distances.
            circleConditionConic(circle1, k, a1, b1, c1, q);
            double x[2], y[2];
            const int n = solveLineConic(a1 - s * a2, b1 - s * b2, c1 - s * c2, q[0], q[1], q[2], q[3], q[4],
                                         q[5], x[0], y[0], x[1], y[1]);
            for (int i = 0; i < n; ++i) {
                const Point2D m{x[i], y[i]};
                const double rho = (std::fabs(a1 * m.x + b1 * m.y + c1) + std::fabs(a2 * m.x + b2 * m.y + c2)) /
                                   2.0;
                best.offer(m, rho,
                           lineScore(click1, line1, m) + lineScore(click2, line2, m) +
                               circleScore(click3, circle1, m, rho));
            }
        }
    }
    return best.write(circle);
}

int circleTangentToLineCircles(const Point2D& click1, const LineItem& line, const Point2D& click2,
                               const CircleItem& circle1, const Point2D& click3, const CircleItem& circle2,
                               CircleItem& circle) {
    double a, b, c;
    lineEquation(line, a, b, c);
    double d1, e1, f1, d2, e2, f2;
    circleEquation(circle1, d1, e1, f1);
    circleEquation(circle2, d2, e2, f2);
    BestCircle best;
    for (int s1 = -1; s1 <= 1; s1 += 2) {
        for (int s2 = -1; s2 <= 1; s2 += 2) {
            // Subtracting the conditions of the two circles cancels the squares and leaves (D2 -
            // D1) x + (E2 - E1) y + F2 - F1 = w rho. With rho replaced by the line's signed
            // distance this is a straight line, to be met with the conic of circle1. Two circles
            // of radius 3 give w = 0 for equal signs and 12 for s1 = -1, s2 = 1.
            const double w = 2.0 * (s2 * circle2.radius - s1 * circle1.radius);
            double q[6];
            circleConditionConic(circle1, s1, a, b, c, q);
            double x[2], y[2];
            const int n = solveLineConic(d2 - d1 - w * a, e2 - e1 - w * b, f2 - f1 - w * c, q[0], q[1], q[2],
                                         q[3], q[4], q[5], x[0], y[0], x[1], y[1]);
            for (int i = 0; i < n; ++i) {
                const Point2D m{x[i], y[i]};
                const double rho = std::fabs(a * m.x + b * m.y + c);
                best.offer(m, rho,
                           lineScore(click1, line, m) + circleScore(click2, circle1, m, rho) +
                               circleScore(click3, circle2, m, rho));
            }
        }
    }
    return best.write(circle);
}

int circleTangentToThreeCircles(const Point2D& click1, const CircleItem& circle1, const Point2D& click2,
                                const CircleItem& circle2, const Point2D& click3, const CircleItem& circle3,
                                CircleItem& circle) {
    const CircleItem* items[3] = {&circle1, &circle2, &circle3};
    double d[3], e[3], f[3];
    for (int i = 0; i < 3; ++i) circleEquation(*items[i], d[i], e[i], f[i]);
    BestCircle best;
    for (int s1 = -1; s1 <= 1; s1 += 2) {
        for (int s2 = -1; s2 <= 1; s2 += 2) {
            for (int s3 = -1; s3 <= 1; s3 += 2) {
                // Subtracting the first circle's condition from the other two leaves two linear
                // equations in x, y and rho, with w2 rho and w3 rho on the right. Their
                // coefficients of x and y depend on the centres alone, so three centres on one
                // line fail for all sign choices and the function returns 0.
                const double w2 = 2.0 * (s2 * circle2.radius - s1 * circle1.radius);
                const double w3 = 2.0 * (s3 * circle3.radius - s1 * circle1.radius);
                // x and y as linear functions of rho: solved at rho = 0 and 1.
                double x0, y0, xr, yr;
                if (!solveLinear2x2(d[1] - d[0], e[1] - e[0], f[1] - f[0], d[2] - d[0], e[2] - e[0],
                                    f[2] - f[0], x0, y0))
                    continue;
                if (!solveLinear2x2(d[1] - d[0], e[1] - e[0], f[1] - f[0] - w2, d[2] - d[0], e[2] - e[0],
                                    f[2] - f[0] - w3, xr, yr))
                    continue;
                // The solution at rho = 0 is the base point and the difference to rho = 1 the
                // slope, so the centre is (x0 + x1 rho, y0 + y1 rho). Putting this into the first
                // circle's condition leaves a quadratic in rho.
                const double x1 = xr - x0, y1 = yr - y0;
                // x^2 + y^2 + D1 x + E1 y + F1 - 2 s1 R1 rho - rho^2 = 0.
                const double qa = x1 * x1 + y1 * y1 - 1.0;
                const double qb = 2.0 * (x0 * x1 + y0 * y1) + d[0] * x1 + e[0] * y1 - 2.0 * s1 * circle1.radius;
                const double qc = x0 * x0 + y0 * y0 + d[0] * x0 + e[0] * y0 + f[0];
                double roots[2];
                const int n = quadraticRoots(qa, qb, qc, roots[0], roots[1]);
                for (int i = 0; i < n; ++i) {
                    const double rho = roots[i];
                    // A negative root is no radius, and dropping it loses nothing: the same centre
                    // with the positive radius satisfies the conditions with all three signs
                    // reversed, which the loops also try.
                    if (!(rho > 0.0001)) continue;
                    const Point2D m{x0 + x1 * rho, y0 + y1 * rho};
                    best.offer(m, rho,
                               circleScore(click1, circle1, m, rho) + circleScore(click2, circle2, m, rho) +
                                   circleScore(click3, circle3, m, rho));
                }
            }
        }
    }
    return best.write(circle);
}

int filletCircles(const CircleItem& circle1, const CircleItem& circle2, double radius, Point2D& click1,
                  Point2D& click2, CircleItem& arc) {
    Handle h = newHandle(kMaxTangentCandidates * static_cast<int32_t>(sizeof(TangentCandidate)));
    int count = 0;
    tangentCirclesOfCircles(circle1, circle2, radius, count, h);
    if (count < 1) {
        disposeHandle(h);
        return 0;
    }
    TangentCandidate all[kMaxTangentCandidates];
    // The candidates are copied out so that the Handle can be released here, before the several
    // returns of the chooser.
    for (int i = 0; i < count; ++i) all[i] = handleData<TangentCandidate>(h)[i];
    disposeHandle(h);
    Point2D meet[2] = {};
    const int meetings = intersectCircles(&circle1, &circle2, &meet[0], &meet[1]);
    bool onBoth[2] = {false, false};
    for (int i = 0; i < meetings; ++i) {
        const Point3D m = toPoint3D(meet[i]);
        onBoth[i] = onArcItem(m, circle1) && onArcItem(m, circle2);
    }
    const Point2D k1 = click1, k2 = click2;
    auto filter = [&](TangentCandidate* c, int n, const Point2D& x) {
        const CircleItem* items[2] = {&circle1, &circle2};
        const Point2D clicks[2] = {k1, k2};
        for (int k = 0; k < 2; ++k) {
            // The centre must be on the same side of each circle as the click on the other circle,
            // and on the same side of the line from that circle's centre to X as its own click.
            // The second test is skipped once nothing is left.
            filterBySideOfCircle(c, n, *items[k], clicks[1 - k]);
            if (anyValid(c, n)) filterBySideOfLine(c, n, toPoint2D(items[k]->centre), x, clicks[k]);
        }
    };
    auto onItems = [&](const TangentCandidate& c) {
        return onArcItem(c.start, circle1) && onArcItem(c.end, circle2);
    };
    return chooseFillet(all, count, meetings, meet, onBoth, click1, click2, arc, filter, onItems);
}

int filletLineCircle(const LineItem& line, const CircleItem& circle, double radius, Point2D& clickOnLine,
                     Point2D& clickOnCircle, CircleItem& arc) {
    Handle h = newHandle(kMaxTangentCandidates * static_cast<int32_t>(sizeof(TangentCandidate)));
    int count = 0;
    tangentCirclesOfLineCircle(line, circle, radius, count, h);
    if (count < 1) {
        disposeHandle(h);
        return 0;
    }
    TangentCandidate all[kMaxTangentCandidates];
    for (int i = 0; i < count; ++i) all[i] = handleData<TangentCandidate>(h)[i];
    disposeHandle(h);
    Point2D meet[2] = {};
    const int meetings = intersectLineCircle(line, circle, meet[0], meet[1]);
    if (meetings == 1) meet[1] = meet[0];
    bool onBoth[2] = {false, false};
    for (int i = 0; i < meetings; ++i) {
        const Point3D m = toPoint3D(meet[i]);
        onBoth[i] = onLineItem(m, line) && onArcItem(m, circle);
    }
    const Point2D k1 = clickOnLine, k2 = clickOnCircle;
    const Point2D a = toPoint2D(line.start), b = toPoint2D(line.end);
    auto filter = [&](TangentCandidate* c, int n, const Point2D& x) {
        filterBySideOfCircle(c, n, circle, k1);
        if (anyValid(c, n)) filterBySideOfLine(c, n, a, b, k2);
        // Besides saving work, this return guards the step below: candidates survive the line
        // filter only if the click on the circle is off the line by more than the tolerance, so v
        // has a length and X and X2 are distinct.
        if (!anyValid(c, n)) return;
        // Along the line: the centre on the same side of X as the click on the line.
        const Point2D v = offsetFrom(k2, a, b);
        // X and X2 span the perpendicular to the line at X, so offsets from it run along the line.
        // For the x axis, X = (3,0) and a circle click at (5,4), X2 is (3,4); a centre at (6,1)
        // has offset (3,0), the same direction as from X to a line click at (8,0), and stays. The
        // line click has to lie on the line for the directions to agree.
        const Point2D x2{x.x + v.x, x.y + v.y};
        const double reference = angleOf(Point2D{k1.x - x.x, k1.y - x.y});
        for (int i = 0; i < n; ++i) {
            if (!c[i].valid) continue;
            if (std::fabs(angleOf(offsetFrom(toPoint2D(c[i].centre), x, x2)) - reference) > kTolerance)
                c[i].valid = 0;
        }
    };
    auto onItems = [&](const TangentCandidate& c) {
        return onLineItem(c.start, line) && onArcItem(c.end, circle);
    };
    return chooseFillet(all, count, meetings, meet, onBoth, clickOnLine, clickOnCircle, arc, filter, onItems);
}

bool pickFilletCircles(Point2D click1, const CircleItem& circle1, Point2D click2, const CircleItem& circle2,
                       CircleItem& arc) {
    Point2D q1 = click1, q2 = click2;
    // The clicks may come in either order: if one misses its own item, they are exchanged. They
    // are local copies, so neither the exchange nor the touching points written into them reach
    // the caller, who gets only the arc.
    if (distanceToArcItem(q1, circle1) > kTolerance || distanceToArcItem(q2, circle2) > kTolerance) {
        const Point2D t = click1;
        click1 = click2;
        click2 = t;
    }
    const int r = filletCircles(circle1, circle2, arc.radius, click1, click2, arc);
    // A fillet that touches only an extension of an item (2) counts as success as well.
    return r == 1 || r == 2;
}

bool pickFilletLineCircle(Point2D click1, const LineItem& line, Point2D click2, const CircleItem& circle,
                          CircleItem& arc) {
    Point2D q1 = click1;
    // Testing the click against the line is enough to decide on the exchange here; the click for
    // the circle is not checked.
    if (distanceToLineItem(q1, line) > kTolerance) {
        const Point2D t = click1;
        click1 = click2;
        click2 = t;
    }
    const int r = filletLineCircle(line, circle, arc.radius, click1, click2, arc);
    return r == 1 || r == 2;
}
