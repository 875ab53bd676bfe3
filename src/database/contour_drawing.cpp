#include "database/contour_drawing.h"

#include <algorithm>

#include "database/contour_line.h"
#include "database/layers.h"
#include "database/styled_lines.h"
#include "planview/drawing_primitives.h"

namespace {

constexpr std::uint8_t kSpan2_8_16 = 2 | 8 | 16;

}  // namespace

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

void drawContourPieces(const ContourPiece& piece, std::uint8_t smooth, double step, int spanMode) {
    ContourVertex previous;
    if (!getContourPieceVertex(&piece, 0, previous)) return;
    for (int i = 1; i < piece.vertexCount; ++i) {
        ContourVertex v;
        if (!getContourPieceVertex(&piece, i, v)) break;
        const double t0 = std::clamp(previous.t, 0.0, 1.0), t1 = std::clamp(v.t, 0.0, 1.0);
        previous = v;
        if (!contourSpanShown(spanMode, v.flags) || t1 <= t0) continue;
        Point2D a, b;
        contourPiecePointAt(smooth, piece, t0, a);
        if (!smooth || step <= 0.0) {
            contourPiecePointAt(smooth, piece, t1, b);
            drawStyledLine(a.x, a.y, b.x, b.y);
            continue;
        }
        // Chords at the multiples of the step between the span's own ends.
        for (double t = (static_cast<int>(t0 / step) + 1) * step;; t += step) {
            const double tt = std::min(t, t1);
            contourPiecePointAt(smooth, piece, tt, b);
            drawStyledLine(a.x, a.y, b.x, b.y);
            a = b;
            if (tt >= t1) break;
        }
    }
}

void drawContourSpans(const ContourLine& line, int mode) {
    if (mode != 2 && !isItemVisible(&line.props)) return;
    if (mode == 0)
        selectPen(0, line.props.lineStyle, line.props.penWidth);
    else if (mode == 1)
        selectPen(line.props.colour, line.props.lineStyle, line.props.penWidth);
    else
        selectPen(1, 0, (line.props.flags & 0x2) ? 2.0 : line.props.penWidth);
    const double step = (line.props.flags & (1u << 17)) ? 0.05 : 0.1;
    const int n = std::min(line.pieceCount, line.pieces._limit);
    const ContourPiece* pieces = const_cast<DDynArray<ContourPiece>&>(line.pieces).lock();
    for (int i = 0; pieces && i < n; ++i) drawContourPieces(pieces[i], line.smooth, step, 1);
    const_cast<DDynArray<ContourPiece>&>(line.pieces).unlock();
    restorePen();
}
