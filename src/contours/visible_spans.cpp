/*
 * Works out which parameter ranges of the terrain contour pieces and of the face contours stay
 * visible once the slope faces are laid over them. Spans are linked lists of indices into
 * run.spans, ascending and ended by -1, with the head kept in the element's own record. For each
 * candidate face piece, insideIntervals finds where the element runs within the outline, and
 * applyFaceToSpans then cuts or adds those ranges. Terrain pieces start fully visible, while face
 * contours start from their crossings with the terrain contours of the same level. The candidate
 * lists must be filled beforehand.
 */
#include "contours/visible_spans.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "contours/contour_math.h"
#include "contours/jittered_point_test.h"
#include "terrain/region_grids.h"

namespace {

constexpr double kEps = 1e-8;
constexpr double kLastParameter = 0.99999999;
// Stamps count up from here, one per face contour, so that a cell can tell whether the current
// contour has visited it.
constexpr int kFirstFaceContourStamp = 11111111;

// Accepts the two ends in either order and widens the range by the tolerance.
bool inRange(double v, double e0, double e1) {
    return v >= std::min(e0, e1) - kEps && v <= std::max(e0, e1) + kEps;
}

const FaceLevelSegment& segmentOf(const ContourRun& run, const ContourElement& e) {
    return run.slots[e.slot].pieces[e.facePiece].segments[e.segment];
}

// The parameter runs from 0 to 1 over the element for both kinds, so the span code need not know
// which it has.
Point2D elementPoint(const ContourRun& run, const ContourElement& e, double t) {
    if (e.face) {
        const FaceLevelSegment& s = segmentOf(run, e);
        return {s.a.x + t * (s.b.x - s.a.x), s.a.y + t * (s.b.y - s.a.y)};
    }
    const CubicXY c(*run.tablePiece(e.level, e.line, e.piece));
    return {c.x(t), c.y(t)};
}

std::vector<ElementCrossing> elementCrossings(const ContourRun& run, const ContourElement& e, Point2D p,
                                              Point2D q) {
    if (!e.face) return cubicSegmentCrossings(*run.tablePiece(e.level, e.line, e.piece), p, q);
    const FaceLevelSegment& s = segmentOf(run, e);
    ElementCrossing c;
    if (segmentCrossing(s.a, s.b, p, q, c)) return {c};
    return {};
}

// Cuts or adds [t1, t2] as the element lies below or above the clipping
// face: a fill face hides what runs under it and shows the cut-face
// contours it covers; a cut face hides what runs over it.
void applyRelation(ContourRun& run, int& head, double t1, double t2, bool below, bool elementOnCutFace,
                   int clipSide) {
    // What runs above a slant-down face or below a slant-up face is left as it is.
    if (below) {
        if (clipSide != FaceSide::SlantDown) return;
        // Adding can bring back a range that an earlier candidate cut, and a later one can cut it
        // again, so the order of the candidates matters.
        if (elementOnCutFace)
            addSpanInterval(run, head, t1, t2);
        else
            cutSpan(run, head, t1, t2);
    } else if (clipSide == FaceSide::SlantUp) {
        cutSpan(run, head, t1, t2);
    }
}

void applyFaceToSpans(ContourRun& run, const ContourElement& e, const std::vector<InsideMark>& marks, int slot,
                      int piece) {
    const bool elementOnCutFace = e.face && run.slots[e.slot].side == FaceSide::SlantUp;
    const FaceSlot& clip = run.slots[slot];
    const int clipSide = clip.side;
    // The head lives in the element's record and not in run.spans, so the reference stays good
    // while spans are appended.
    int& head = e.spanHead(run);
    // Where the element meets the clipping face's own contour of its level,
    // it passes from below the face to above it.
    std::vector<ElementCrossing> crossings;
    // Elevations are matched within the tolerance, and the first segment at the element's level
    // supplies the crossings.
    for (const FaceLevelSegment& s : clip.pieces[piece].segments)
        if (std::fabs(s.z - e.z) < kEps) {
            crossings = elementCrossings(run, e, s.a, s.b);
            break;
        }
    const size_t pairs = marks.size() / 2;
    // Without a crossing the element stays on one side of the face within each inside range, so
    // the middle of the range decides. Equal height counts as below.
    if (crossings.empty()) {
        for (size_t j = 0; j < pairs; ++j) {
            const double t1 = marks[2 * j].t, t2 = marks[2 * j + 1].t;
            const Point2D m = elementPoint(run, e, (t1 + t2) / 2.0);
            applyRelation(run, head, t1, t2, e.z <= clip.heightAt(m.x, m.y), elementOnCutFace, clipSide);
        }
        return;
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const ElementCrossing& a, const ElementCrossing& b) { return a.t < b.t; });
    // Part of the element between two crossings; a code of 0 or more means it runs below the face.
    struct Stretch {
        double from, to;
        int code;
    };
    std::vector<Stretch> stretches;
    double from = 0.0;
    for (const ElementCrossing& c : crossings) {
        // The stretch before a crossing takes that crossing's direction. One crossing at 0.4 with
        // direction +1 gives 0 to 0.4 below the face and 0.4 to 1 above it.
        stretches.push_back({from, c.t, c.direction});
        from = c.t;
    }
    // A crossing at the very end leaves no stretch behind it.
    if (crossings.back().t < kLastParameter) stretches.push_back({from, 1.0, -crossings.back().direction});
    for (const Stretch& st : stretches)
        for (size_t j = 0; j < pairs; ++j) {
            // Intersects the stretch with the inside range, since the face has no effect outside
            // its outline.
            const double t1 = std::max(marks[2 * j].t, st.from), t2 = std::min(marks[2 * j + 1].t, st.to);
            if (t2 - t1 >= kEps) applyRelation(run, head, t1, t2, st.code >= 0, elementOnCutFace, clipSide);
        }
}

// The cells along a segment: those of its ends, then the two cells beside
// every grid line it crosses.  Cells outside the grid are included; users
// skip them.
std::vector<std::pair<int, int>> segmentCells(const ContourRun& run, Point2D a, Point2D b) {
    std::vector<std::pair<int, int>> out;
    int c = 0, r = 0;
    run.cellOf(a.x, a.y, c, r);
    out.push_back({c, r});
    run.cellOf(b.x, b.y, c, r);
    out.push_back({c, r});
    const double ua = (a.x - run.xmin) / run.dx, va = (a.y - run.ymin) / run.dy;
    const double ub = (b.x - run.xmin) / run.dx, vb = (b.y - run.ymin) / run.dy;
    // Written as a negated test so that NaN fails too; converting such values to int would be
    // undefined.
    if (!(std::fabs(ua) < 1e9 && std::fabs(ub) < 1e9 && std::fabs(va) < 1e9 && std::fabs(vb) < 1e9)) return out;
    auto index = [](double u) { return static_cast<int>(std::floor(u)); };
    // Steps along the axis with the larger extent in cells. The other coordinate then changes by
    // at most one cell between neighbouring grid lines, so the cells beside the lines leave no
    // gap.
    if (std::fabs(ua - ub) <= std::fabs(va - vb)) {
        const double k0 = std::max(std::ceil(std::min(va, vb)), 0.0);
        const double k1 = std::min(std::ceil(std::max(va, vb)), run.N + 1.0);
        // From va = 1.2 to vb = 3.5 the lines are 2 and 3, adding rows 1, 2 and 2, 3. When va
        // equals vb the loop does not run, so the division is never by zero.
        for (double k = k0; k < k1; k += 1.0) {
            const int column = index(ua + (k - va) * (ub - ua) / (vb - va));
            out.push_back({column, static_cast<int>(k) - 1});
            out.push_back({column, static_cast<int>(k)});
        }
    } else {
        const double m0 = std::max(std::ceil(std::min(ua, ub)), 0.0);
        const double m1 = std::min(std::ceil(std::max(ua, ub)), run.N + 1.0);
        for (double m = m0; m < m1; m += 1.0) {
            const int row = index(va + (m - ua) * (vb - va) / (ub - ua));
            out.push_back({static_cast<int>(m) - 1, row});
            out.push_back({static_cast<int>(m), row});
        }
    }
    return out;
}

// The crossings of a face contour with the terrain contours of its level,
// as a sorted crossing list in its span head.
void crossSameLevelContours(ContourRun& run, const ContourElement& e, std::int64_t stamp) {
    const FaceLevelSegment seg = segmentOf(run, e);
    std::vector<std::tuple<int, int, int>> pieces;
    for (const auto& [column, row] : segmentCells(run, seg.a, seg.b)) {
        ContourGridCell* cell = run.cellAt(column, row);
        // The cell list can repeat a cell, and the stamp lets each one through once per face
        // contour.
        if (!cell || cell->segmentStamp == stamp) continue;
        cell->segmentStamp = stamp;
        for (int i = cell->contourHead; i >= 0; i = run.contourEntries[i].next) {
            const CellContourEntry& entry = run.contourEntries[i];
            if (std::fabs(entry.z - seg.z) < kEps) pieces.emplace_back(entry.level, entry.line, entry.piece);
        }
    }
    std::sort(pieces.begin(), pieces.end());
    // A contour piece is entered in several cells, and testing it twice would repeat its
    // crossings.
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    // Turns the crossing directions around for slant-up faces, so that -1 opens a visible span for
    // both kinds.
    const int sign = run.slots[e.slot].side == FaceSide::SlantDown ? 1 : -1;
    // The position along the segment is measured on its longer axis, which keeps the divisor as
    // large as possible.
    const bool alongX = std::fabs(seg.b.x - seg.a.x) > std::fabs(seg.b.y - seg.a.y);
    int& head = e.spanHead(run);
    for (const auto& [level, line, index] : pieces) {
        const ContourPiece* piece = run.tablePiece(level, line, index);
        if (!piece) continue;
        const CubicXY c(*piece);
        for (const ElementCrossing& x : cubicSegmentCrossings(*piece, seg.a, seg.b)) {
            const double s = alongX ? (c.x(x.t) - seg.a.x) / (seg.b.x - seg.a.x)
                                    : (c.y(x.t) - seg.a.y) / (seg.b.y - seg.a.y);
            // A segment without length yields a non-finite position and is skipped.
            if (std::isfinite(s)) insertCrossing(run, head, s, sign * x.direction);
        }
    }
}

// Spans from the crossings in order: leaving the ground's side (-1) opens a
// span, coming back (+1) closes it; a first crossing of +1 means the span
// began at 0.
std::vector<std::pair<double, double>> crossingsToSpans(const ContourRun& run, int head) {
    std::vector<std::pair<double, double>> spans;
    // Counts the crossings taken. As long as they alternate, k / 2 is the span being opened or
    // closed: -1 at 0.2 and +1 at 0.6 give the single span 0.2 to 0.6.
    int k = 0;
    auto span = [&spans](int n) -> std::pair<double, double>& {
        if (static_cast<int>(spans.size()) <= n) spans.resize(n + 1, {0.0, 1.0});
        return spans[n];
    };
    for (int i = head; i >= 0; i = run.spans[i].next) {
        const double s = run.spans[i].start;
        if (run.spans[i].end < 0.0) {
            // Runs to the element's end unless a later crossing closes it.
            span(k / 2) = {s, 1.0};
            ++k;
        } else {
            if (k == 0) {
                span(0) = {0.0, 1.0};
                ++k;
            }
            span(k / 2).second = s;
            ++k;
        }
    }
    spans.resize((k + 1) / 2);
    return spans;
}

}  // namespace

ContourElement ContourElement::terrain(const ContourRun& run, int level, int line, int piece) {
    ContourElement e;
    e.level = level;
    e.line = line;
    e.piece = piece;
    e.z = run.levelZ(level);
    return e;
}

ContourElement ContourElement::faceContour(const ContourRun& run, int slot, int piece, int segment) {
    ContourElement e;
    e.face = true;
    e.slot = slot;
    e.facePiece = piece;
    e.segment = segment;
    e.z = run.slots[slot].pieces[piece].segments[segment].z;
    return e;
}

// Returns a reference into the element's record, so assigning to it changes the list itself.
int& ContourElement::spanHead(ContourRun& run) const {
    if (face) return run.slots[slot].pieces[facePiece].segments[segment].spanHead;
    return run.work(level, line, piece)->spanHead;
}

// A head of -1 is the empty list, which means nothing of the element is visible.
int newFullSpan(ContourRun& run, bool full) {
    if (!full) return -1;
    run.spans.push_back(ParamSpan{0.0, 1.0, -1});
    return static_cast<int>(run.spans.size()) - 1;
}

// Removes [a, b] from the list, dropping remainders within the tolerance. Cutting 0.4 to 0.6 out
// of 0 to 1 leaves 0 to 0.4 and 0.6 to 1. Unlinked entries stay in run.spans without being reused.
void cutSpan(ContourRun& run, int& head, double a, double b) {
    int prev = -1;
    auto unlink = [&](int i) {
        if (prev < 0)
            head = run.spans[i].next;
        else
            run.spans[prev].next = run.spans[i].next;
    };
    for (int i = head; i >= 0;) {
        const int next = run.spans[i].next;
        // Copied by value, because the append further down can move the array.
        const double start = run.spans[i].start, end = run.spans[i].end;
        if (start > a + kEps) {
            // The span starts inside or behind the cut: it goes when the cut covers it, and loses
            // its front when the cut reaches into it.
            if (end <= b + kEps) {
                unlink(i);
                i = next;
                continue;
            }
            if (b > start + kEps) run.spans[i].start = b;
        } else if (end > a + kEps) {
            // The cut reaches the span's end, so either the whole span goes or its tail does.
            if (b >= end - kEps) {
                if (a < start + kEps) {
                    unlink(i);
                    i = next;
                    continue;
                }
                run.spans[i].end = a;
            } else if (a <= start + kEps) {
                run.spans[i].start = b;
            } else {
                // The cut lies strictly inside, so the rear part becomes a new entry linked
                // directly behind the front part.
                run.spans.push_back(ParamSpan{b, end, next});
                const int split = static_cast<int>(run.spans.size()) - 1;
                run.spans[i].end = a;
                run.spans[i].next = split;
                // The new entry now precedes next; leaving prev at i would drop it from the list
                // at the next unlink.
                prev = split;
                i = next;
                continue;
            }
        }
        prev = i;
        i = next;
    }
}

void addSpanInterval(ContourRun& run, int& head, double a, double b) {
    int prev = -1, i = head;
    // Passes the spans that end before a; one that ends at a within the tolerance is kept for
    // joining.
    while (i >= 0 && run.spans[i].end <= a - kEps) {
        prev = i;
        i = run.spans[i].next;
    }
    if (i < 0) {
        run.spans.push_back(ParamSpan{a, b, -1});
        const int added = static_cast<int>(run.spans.size()) - 1;
        (prev < 0 ? head : run.spans[prev].next) = added;
        return;
    }
    if (a <= run.spans[i].start - kEps) {
        // The new interval ends before this span begins, so it gets its own entry in between.
        if (b < run.spans[i].start - kEps) {
            run.spans.push_back(ParamSpan{a, b, i});
            const int added = static_cast<int>(run.spans.size()) - 1;
            (prev < 0 ? head : run.spans[prev].next) = added;
            return;
        }
        run.spans[i].start = a;
    }
    if (b > run.spans[i].end) {
        run.spans[i].end = b;
        // Swallow the spans that the grown one now reaches.
        for (int j = run.spans[i].next; j >= 0 && run.spans[j].start < b + kEps; j = run.spans[i].next) {
            run.spans[i].next = run.spans[j].next;
            if (run.spans[j].end > b + kEps) {
                // The swallowed span reaches further than b, so its end is taken over. Those
                // behind it start later still and need no look.
                run.spans[i].end = run.spans[j].end;
                break;
            }
        }
    }
}

std::vector<std::pair<double, double>> spanList(const ContourRun& run, int head) {
    std::vector<std::pair<double, double>> out;
    for (int i = head; i >= 0; i = run.spans[i].next) out.push_back({run.spans[i].start, run.spans[i].end});
    return out;
}

std::vector<ElementCrossing> cubicSegmentCrossings(const ContourPiece& piece, Point2D p, Point2D q) {
    const CubicXY c(piece);
    const double ex = q.x - p.x, ey = q.y - p.y;
    double r[3] = {0, 0, 0};
    // Putting the cubic into the line equation of p and q leaves a cubic polynomial in t, whose
    // roots are the meetings with the endless line.
    const int n = contour_math::cubicRoots(c.ax * ey - c.ay * ex, c.bx * ey - c.by * ex, c.cx * ey - c.cy * ex,
                                           (c.dx - p.x) * ey - (c.dy - p.y) * ex, r[0], r[1], r[2]);
    std::vector<ElementCrossing> out;
    for (int k = 0; k < n; ++k) {
        const double t = r[k];
        if (t < -kEps || t > 1.0 + kEps) continue;
        // Drops the roots that lie on the line but outside the segment from p to q.
        if (!inRange(c.x(t), p.x, q.x) || !inRange(c.y(t), p.y, q.y)) continue;
        // Direction -1 means the curve passes to the left of p to q, +1 to its right. For an
        // outline that turns left, these are entering and leaving.
        out.push_back({t, ex * c.dydt(t) - ey * c.dxdt(t) > 0.0 ? -1 : 1});
    }
    return out;
}

bool segmentCrossing(Point2D a, Point2D b, Point2D p, Point2D q, ElementCrossing& out) {
    const double rx = b.x - a.x, ry = b.y - a.y;
    const double sx = q.x - p.x, sy = q.y - p.y;
    const double det = rx * sy - ry * sx;
    // Parallel and vanishingly short segments are refused here, as is NaN, before the division.
    if (!(std::fabs(det) >= kEps)) return false;
    const double u = ((p.x - a.x) * sy - (p.y - a.y) * sx) / det;
    const double x = a.x + u * rx, y = a.y + u * ry;
    const double t = std::fabs(rx) > std::fabs(ry) ? (x - a.x) / rx : (y - a.y) / ry;
    if (!(t >= -kEps && t <= 1.0 + kEps)) return false;
    // The point already lies on the line through p and q, so a check along the longer axis is
    // enough.
    if (!(std::fabs(sx) > std::fabs(sy) ? inRange(x, p.x, q.x) : inRange(y, p.y, q.y))) return false;
    out.t = t;
    // Same meaning of the sign as in cubicSegmentCrossings.
    out.direction = det < 0.0 ? -1 : 1;
    return true;
}

// Returns the marks in ascending order as pairs of entering (-1) and leaving (+1). The outline
// must be closed, with its first point repeated at the end, because the edges are formed from
// consecutive points.
std::vector<InsideMark> insideIntervals(const ContourRun& run, const ContourElement& e,
                                        const std::vector<Point3D>& outline) {
    std::vector<InsideMark> marks;
    int crossings = 0;
    for (size_t k = 1; k < outline.size(); ++k)
        for (const ElementCrossing& c :
             elementCrossings(run, e, toPoint2D(outline[k - 1]), toPoint2D(outline[k]))) {
            // Counts cancelled touches as well, so the point test below is reserved for elements
            // that meet no edge at all.
            ++crossings;
            auto at = marks.begin();
            while (at != marks.end() && at->t <= c.t - kEps) ++at;
            if (at != marks.end() && at->t < c.t + kEps) {
                // Two crossings at one place: the same way is one crossing,
                // opposite ways are a touch and cancel.
                if (at->direction != c.direction) marks.erase(at);
                continue;
            }
            marks.insert(at, InsideMark{c.direction, c.t});
        }
    if (crossings == 0) {
        // No edge is met, so the element is wholly inside or wholly outside and its middle point
        // decides.
        const Point2D m = elementPoint(run, e, 0.5);
        if (pointInOutlineJittered(m.x, m.y, outline.data(), static_cast<int>(outline.size())))
            return {InsideMark{-1, 0.0}, InsideMark{+1, 1.0}};
        return {};
    }
    // A first mark of +1 at 0.4 becomes the pair 0 and 0.4. If it lies at the start itself,
    // nothing is inside before it and the mark goes.
    if (!marks.empty() && marks.front().direction == +1) {
        // The element starts inside.
        if (marks.front().t > kEps)
            marks.insert(marks.begin(), InsideMark{-1, 0.0});
        else
            marks.erase(marks.begin());
    }
    // An entry without an exit lasts to the end: a single -1 at 0.3 becomes 0.3 to 1. An entry at
    // the very end covers nothing; in a longer list it stays unpaired and the halved count in
    // applyFaceToSpans ignores it.
    if (marks.size() % 2 == 1) {
        if (marks.back().t < kLastParameter)
            marks.push_back(InsideMark{+1, 1.0});
        else if (marks.size() == 1)
            marks.clear();
    }
    return marks;
}

void clipByFacePiece(ContourRun& run, const ContourElement& e, int slot, int piece) {
    // A negative slot marks a candidate that stands for no face, so it is passed over here.
    if (slot < 0 || slot >= static_cast<int>(run.slots.size())) return;
    if (piece < 0 || piece >= static_cast<int>(run.slots[slot].pieces.size())) return;
    const std::vector<InsideMark> marks = insideIntervals(run, e, run.slots[slot].pieces[piece].outline);
    if (!marks.empty()) applyFaceToSpans(run, e, marks, slot, piece);
}

// Borrows the span entries for crossings: start holds the position and end the direction.
// finishFaceSegmentSpans must turn the list into real spans before anything cuts or adds to it.
void insertCrossing(ContourRun& run, int& head, double s, int direction) {
    int prev = -1, i = head;
    while (i >= 0 && run.spans[i].start <= s - kEps) {
        prev = i;
        i = run.spans[i].next;
    }
    // A second crossing at the same place is dropped, whatever its direction.
    if (i >= 0 && run.spans[i].start < s + kEps) return;
    run.spans.push_back(ParamSpan{s, static_cast<double>(direction), i});
    (prev < 0 ? head : run.spans[prev].next) = static_cast<int>(run.spans.size()) - 1;
}

void finishFaceSegmentSpans(ContourRun& run, const ContourElement& e) {
    int& head = e.spanHead(run);
    const int side = run.slots[e.slot].side;
    // Without a crossing the contour lies on one side of the terrain throughout. It shows in full
    // when a slant-down face is above the ground there or a slant-up face below it.
    if (head < 0) {
        const FaceLevelSegment& s = segmentOf(run, e);
        const int terrain = segmentTerrainSide(run, s.a, s.b, s.z);
        head = newFullSpan(run, (side == FaceSide::SlantDown && terrain > 0) ||
                                    (side == FaceSide::SlantUp && terrain < 0));
        return;
    }
    const auto spans = crossingsToSpans(run, head);
    head = -1;
    // Each span is put in front of the list, so going backwards leaves it in ascending order.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        run.spans.push_back(ParamSpan{it->first, it->second, head});
        head = static_cast<int>(run.spans.size()) - 1;
    }
}

// Answers +1 when z lies above the terrain and -1 when below; equal height at the middle gives +1.
// One deciding cell settles the whole segment, so it suits segments that do not cross the terrain
// contours of their level.
int segmentTerrainSide(const ContourRun& run, Point2D a, Point2D b, double z) {
    for (const auto& [column, row] : segmentCells(run, a, b)) {
        const ContourGridCell* cell = run.cellAt(column, row);
        if (!cell) continue;
        // An elevation outside the cell's range settles the side without computing a terrain
        // height.
        if (z < cell->lowCopy) return -1;
        if (z > cell->highCopy) return +1;
    }
    // No cell decides, so the terrain height under the segment's middle does.
    const double h = heightInSurfaceRegion((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, kSiteRegion);
    return h > z ? -1 : +1;
}

// Advances the progress once per level, empty levels included. After a cancel, the later levels
// keep the spans they had.
bool clipTerrainContours(ContourRun& run) {
    const ContourSet& table = *run.table;
    for (int i = 0; i < table.levelCount; ++i) {
        const ContourLevel* level = table.level(i);
        const int lines = level ? level->getLineCount() : 0;
        for (int j = 0; j < lines; ++j)
            for (int k = 0; k < level->line(j)->pieceCount; ++k) {
                PieceWork& w = *run.work(i, j, k);
                if (w.candidateHead < 0) {
                    // No face shares a cell with it: the cells decide.
                    EntryState state = EntryState::Absent;
                    for (int row = w.row0; row <= w.row1 && state == EntryState::Absent; ++row)
                        for (int column = w.col0; column <= w.col1 && state == EntryState::Absent; ++column)
                            if (const ContourGridCell* cell = run.cellAt(column, row))
                                state = contourEntryState(run, *cell, i, j, k);
                    // The first cell that knows the piece settles it; a piece absent from all its
                    // cells is hidden.
                    w.spanHead = newFullSpan(run, state == EntryState::Visible);
                    continue;
                }
                const ContourElement e = ContourElement::terrain(run, i, j, k);
                w.spanHead = newFullSpan(run, true);
                // Stopping at an empty list is sound because faces can only cut terrain contours,
                // not add to them.
                for (int c = w.candidateHead; c >= 0 && w.spanHead >= 0; c = run.candidates[c].next)
                    clipByFacePiece(run, e, run.candidates[c].slot, run.candidates[c].piece);
            }
        if (!run.advance(2)) return false;
    }
    return true;
}

// Rebuilds the spans of every face contour in the valid slots, with one progress step per such
// slot. After a cancel, the later slots are left as they were.
bool clipFaceContours(ContourRun& run) {
    std::int64_t stamp = kFirstFaceContourStamp;
    for (int s = 0; s < static_cast<int>(run.slots.size()); ++s) {
        if (!run.slots[s].valid) continue;
        for (int p = 0; p < static_cast<int>(run.slots[s].pieces.size()); ++p)
            for (int g = 0; g < static_cast<int>(run.slots[s].pieces[p].segments.size()); ++g, ++stamp) {
                FaceLevelSegment& seg = run.slots[s].pieces[p].segments[g];
                seg.spanHead = -1;
                if (seg.candidateHead < 0) continue;  // hidden in every cell it covers
                const ContourElement e = ContourElement::faceContour(run, s, p, g);
                int c = seg.candidateHead;
                // A leading entry with a negative slot asks for the terrain comparison. Without it
                // the contour starts hidden, and what becomes visible is added by the faces that
                // follow.
                if (run.candidates[c].slot < 0) {
                    crossSameLevelContours(run, e, stamp);
                    finishFaceSegmentSpans(run, e);
                    c = run.candidates[c].next;
                }
                // Unlike the terrain loop, this one goes on when the list is empty, since a
                // slant-down face can still add a range to a contour on a slant-up face.
                for (; c >= 0; c = run.candidates[c].next)
                    clipByFacePiece(run, e, run.candidates[c].slot, run.candidates[c].piece);
            }
        if (!run.advance(2)) return false;
    }
    return true;
}
