/*
 * Turns the pieces of a contour into straight segments for the plan view or the 3D hidden-line
 * list. Drawing a contour selects a pen, locks the piece array and hands each piece on; the piece
 * is walked from break vertex to break vertex, and a span the mode admits goes out as one line or
 * as chords. A redraw against a previous copy compares the breaks piece by piece and draws both
 * states where they differ. The highlight takes the same path with the same step, so its chords
 * coincide with those of the normal drawing.
 */
#include "database/contour_drawing.h"

#include <algorithm>
#include <cmath>

#include "records/contour_line.h"
#include "database/layers.h"
#include "database/styled_lines.h"
#include "database/drawing_services.h"
#include "terrain/site_model.h"

namespace {

constexpr std::uint8_t kSpan2_8_16 = 2 | 8 | 16;

}  // namespace

// Flags 18 (2 and 16) show in modes 0 and 3; adding bit 8 gives 26, which shows in mode 2 but no
// longer in 0 or 3. Flags 27 show in modes 1 and 2, since bit 1 alone decides there.
bool contourSpanShown(int spanMode, std::uint8_t f) {
    const bool bit1 = f & 1;
    switch (spanMode) {
    case 0:
        return !bit1 && (f & 2) && !(f & 8) && (f & 16);
    case 1:
        return bit1;
    case 2:
        return bit1 || (f & kSpan2_8_16) == kSpan2_8_16;
    case 3:
        return (f & kSpan2_8_16) != kSpan2_8_16;
    default:
        return true;
    }
}

namespace {

// Calls segment(a, b) for every straight segment of the spans of the piece
// that the span mode admits: a straight piece gives one segment per span, a
// curved one chords at the multiples of the step between the span's own
// ends.  Stops when segment answers false; false then.
template <class Segment>
bool forEachSpanSegment(const ContourPiece& piece, bool curved, double step, int spanMode, Segment segment) {
    ContourVertex previous;
    // A piece without a first vertex has no spans and still answers true, because false is kept
    // for a segment call that asked to stop.
    if (!getContourPieceVertex(&piece, 0, previous)) return true;
    for (int i = 1; i < piece.vertexCount; ++i) {
        ContourVertex v;
        if (!getContourPieceVertex(&piece, i, v)) break;
        const double t0 = std::clamp(previous.t, 0.0, 1.0), t1 = std::clamp(v.t, 0.0, 1.0);
        // Moved on before the tests below, so that a skipped span still supplies the start of the
        // next one.
        previous = v;
        // The second test drops spans of no length, as two breaks at the same parameter give, and
        // spans that clamping to 0..1 has emptied.
        if (!contourSpanShown(spanMode, v.flags) || t1 <= t0) continue;
        const std::uint8_t smooth = curved ? 1 : 0;
        Point2D a, b;
        contourPiecePointAt(smooth, piece, t0, a);
        // A step of zero or less also ends here, which keeps the division by step below from ever
        // seeing it.
        if (!curved || step <= 0.0) {
            contourPiecePointAt(smooth, piece, t1, b);
            if (!segment(a, b)) return false;
            continue;
        }
        // Starts at the first multiple of the step beyond t0, so inner chord ends do not depend on
        // where the breaks lie. With t0 = 0.25, t1 = 0.47 and step 0.1 the chords end at 0.3, 0.4
        // and 0.47, the last cut short by the minimum.
        for (double t = (static_cast<int>(t0 / step) + 1) * step;; t += step) {
            const double tt = std::min(t, t1);
            contourPiecePointAt(smooth, piece, tt, b);
            if (!segment(a, b)) return false;
            a = b;
            if (tt >= t1) break;
        }
    }
    return true;
}

}  // namespace

void drawContourPieces(const ContourPiece& piece, std::uint8_t smooth, double step, int spanMode) {
    // The result can be dropped because the plan output never stops early; the height 0.0 has no
    // effect there.
    flattenContourPiece(piece, smooth != 0, step, spanMode, kContourToPlan, 0.0);
}

bool flattenContourPiece(const ContourPiece& piece, bool curved, double tolerance, int selection, int output,
                         double z) {
    if (output == kContourTo3DModel) {
        // Lifted off the terrain so that the faces do not hide them.
        const double lifted = z + kContourModelLift;
        // Any answer but 1 ends the piece at that segment and reaches the caller as false.
        return forEachSpanSegment(piece, curved, tolerance, selection, [&](const Point2D& a, const Point2D& b) {
            return add3DHiddenLine({a.x, a.y, lifted}, {b.x, b.y, lifted}) == 1;
        });
    }
    if (output != kContourToPlan) return true;
    return forEachSpanSegment(piece, curved, tolerance, selection, [](const Point2D& a, const Point2D& b) {
        drawStyledLine(a.x, a.y, b.x, b.y);
        return true;
    });
}

namespace {

// The pen of a pen mode; false when the mode leaves the pen alone.
bool selectContourPen(const ContourLine& line, int penMode) {
    // The caller restores the pen only after a true answer. A negative mode carries its colour
    // shifted by one so that colour 0 can be expressed: -1 selects colour 0, -4 colour 3.
    const PropertyBlock& p = line.props;
    if (penMode == 0)
        selectPen(0, p.lineStyle, p.penWidth);
    else if (penMode == 1)
        selectPen(p.colour, p.lineStyle, p.penWidth);
    else if (penMode == 2)
        selectPen(1, 0, (p.flags & 0x2) ? 2.0 : p.penWidth);
    else if (penMode < 0)
        selectPen(-penMode - 1, p.lineStyle, p.penWidth);
    else
        return false;
    return true;
}

// Compares the number of vertices and their parameters, not their flags or the shape of the piece.
// A vertex that cannot be read counts as a difference, so the piece is redrawn.
bool sameBreaks(const ContourPiece& a, const ContourPiece& b) {
    if (a.vertexCount != b.vertexCount) return false;
    for (int i = 0; i < a.vertexCount; ++i) {
        ContourVertex va, vb;
        if (!getContourPieceVertex(&a, i, va) || !getContourPieceVertex(&b, i, vb)) return false;
        if (std::fabs(va.t - vb.t) > 1e-8) return false;
    }
    return true;
}

// The stored count may exceed the allocated slots: a count of 5 with a limit of 3 gives 3, and a
// negative value gives 0.
int usablePieces(const ContourLine& line) { return std::max(0, std::min(line.pieceCount, line.pieces._limit)); }

}  // namespace

void drawContourLine(const ContourLine* line, int penMode, int spanMode, int output,
                     const ContourLine* previous, bool alsoMode0) {
    if (!line || output != kContourToPlan || !isItemVisible(&line->props)) return;
    if (previous && penMode >= 1) return;
    const bool penSelected = selectContourPen(*line, penMode);
    // Bit 17 halves the step, giving a full curved piece about 20 chords instead of 10. An erase
    // must use the step of the drawing it removes, or its chords miss the old ones.
    const double step = (line->props.flags & (1u << 17)) ? 0.05 : 0.1;
    auto& pieces = const_cast<DDynArray<ContourPiece>&>(line->pieces);
    const int n = usablePieces(*line);
    const ContourPiece* now = pieces.lock();
    if (!previous) {
        for (int i = 0; now && i < n; ++i) drawContourPieces(now[i], line->smooth, step, spanMode);
    } else {
        auto& before = const_cast<DDynArray<ContourPiece>&>(previous->pieces);
        const int m = usablePieces(*previous);
        const ContourPiece* old = before.lock();
        for (int i = 0; now && i < n; ++i) {
            if (old && i < m && sameBreaks(now[i], old[i])) {
                drawContourPieces(now[i], line->smooth, step, spanMode);
                continue;
            }
            // A piece beyond the end of the old array has no earlier drawing to go over, so only
            // its new state is drawn.
            if (old && i < m) {
                drawContourPieces(old[i], previous->smooth, step, 1);
                if (alsoMode0) drawContourPieces(old[i], previous->smooth, step, 0);
            }
            selectContourPen(*line, 1);
            drawContourPieces(now[i], line->smooth, step, 1);
            // Back to the requested pen, since the next changed piece begins with its old state.
            selectContourPen(*line, penMode);
        }
        before.unlock();
    }
    pieces.unlock();
    if (penSelected) restorePen();
}

void contourHighlightPoints(const ContourLine& line, std::vector<Point2D>& out) {
    out.clear();
    auto& pieces = const_cast<DDynArray<ContourPiece>&>(line.pieces);
    const int n = usablePieces(line);
    const ContourPiece* p = pieces.lock();
    if (p && n > 0) {
        const Point2D& first = p[0].start;
        const Point2D& last = p[n - 1].end;
        // On a closed contour the first start is also the last end and would be listed twice.
        // Three pieces give three points when closed and four when open.
        if (std::fabs(first.x - last.x) > 1e-8 || std::fabs(first.y - last.y) > 1e-8) out.push_back(first);
        for (int i = 0; i < n; ++i) out.push_back(p[i].end);
    }
    pieces.unlock();
}

void drawContourHighlight(const ContourLine& line) {
    drawContourLine(&line, 2, 1, kContourToPlan, nullptr, false);
    std::vector<Point2D> points;
    contourHighlightPoints(line, points);
    for (const Point2D& p : points) invertGrip(p.x, p.y);
    if (!(line.props.flags & 0x8)) return;
    auto& pieces = const_cast<DDynArray<ContourPiece>&>(line.pieces);
    const int n = usablePieces(line);
    const ContourPiece* p = pieces.lock();
    for (int i = 0; p && i < n; ++i) drawContourPieceHandles(p[i], line.props.colour, true);
    pieces.unlock();
}

void drawContourSpans(const ContourLine& line, int mode) {
    if (mode != 2 && !isItemVisible(&line.props)) return;
    if (mode == 2) {
        // Feedback draws an invisible contour too.
        selectContourPen(line, 2);
        // Repeats the loop of drawContourLine, which returns at once for an invisible contour. The
        // step must stay equal to the one there for the feedback to lie on the drawn chords.
        const double step = (line.props.flags & (1u << 17)) ? 0.05 : 0.1;
        auto& pieces = const_cast<DDynArray<ContourPiece>&>(line.pieces);
        const int n = usablePieces(line);
        const ContourPiece* p = pieces.lock();
        for (int i = 0; p && i < n; ++i) drawContourPieces(p[i], line.smooth, step, 1);
        pieces.unlock();
        restorePen();
        return;
    }
    drawContourLine(&line, mode, 1, kContourToPlan, nullptr, false);
}
