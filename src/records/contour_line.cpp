#include "records/contour_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Sets the storage of a vertex or piece array to hold `needed` elements,
// rounded up to the array's growth step (DDynArray::resize rounds, keeps the
// elements and refuses while locked).
template <class T>
bool sizeStorage(DDynArray<T>& array, int needed) {
    if (needed < 0 || needed > kMaxArrayElements) return false;
    return array.resize(needed);
}

// Storage for exactly one element with the current step kept (at most 100,000).
template <class T>
void shrinkToOne(DDynArray<T>& array) {
    const int32_t step = array.delta();
    if (array._data.lockCount != 0) return;
    array.release();
    array.setLimit(1, step);
    array._count = 0;
}

void zeroGeometry(ContourPiece* piece) {
    piece->start = Point2D{};
    piece->startTangent = Point2D{};
    piece->end = Point2D{};
    piece->endTangent = Point2D{};
}

}  // namespace

// ------------------------------------------------------------------ break vertices

void resetContourPiece(ContourPiece* piece) {
    if (!piece) return;
    zeroGeometry(piece);
    piece->vertexCount = 0;
    shrinkToOne(piece->vertices);
}

void clearContourPieceVertices(ContourPiece* piece) {
    if (!piece) return;
    piece->vertexCount = 0;
    shrinkToOne(piece->vertices);
}

void freeContourPieceVertices(ContourPiece* piece) {
    if (!piece) return;
    piece->vertexCount = 0;
    piece->vertices.release();
    piece->vertices._count = 0;
}

void contourPieceVertexCount(const ContourPiece* piece, std::int32_t& out) {
    if (piece) out = piece->vertexCount;
}

bool setContourPieceVertex(ContourPiece* piece, int i, const ContourVertex& vertex) {
    if (!piece || i < 0 || i >= kMaxArrayElements) return false;
    if (i >= piece->vertexCount) {
        if (!sizeStorage(piece->vertices, i + 1)) return false;
        piece->vertexCount = i + 1;
        piece->vertices._count = i + 1;
    }
    ContourVertex* v = piece->vertices.lock();
    if (v && i < piece->vertices._limit) v[i] = vertex;
    piece->vertices.unlock();
    return v != nullptr;
}

bool insertContourPieceVertex(ContourPiece* piece, const ContourVertex& vertex, int i) {
    if (!piece || i < 0) return false;
    const int n = piece->vertexCount;
    if (i >= n) return setContourPieceVertex(piece, i, vertex);
    if (n + 1 > kMaxArrayElements || !sizeStorage(piece->vertices, n + 1)) return false;
    ContourVertex* v = piece->vertices.lock();
    if (v) {
        std::memmove(static_cast<void*>(v + i + 1), static_cast<const void*>(v + i),
                     static_cast<std::size_t>(n - i) * sizeof(ContourVertex));
        v[i] = vertex;
        piece->vertexCount = n + 1;
        piece->vertices._count = n + 1;
    }
    piece->vertices.unlock();
    return v != nullptr;
}

bool removeContourPieceVertex(ContourPiece* piece, int i) {
    if (!piece || i < 0 || i >= piece->vertexCount) return false;
    ContourVertex* v = piece->vertices.lock();
    const int n = piece->vertexCount;
    if (v && n <= piece->vertices._limit) {
        std::memmove(static_cast<void*>(v + i), static_cast<const void*>(v + i + 1),
                     static_cast<std::size_t>(n - i - 1) * sizeof(ContourVertex));
        std::memset(static_cast<void*>(v + n - 1), 0, sizeof(ContourVertex));
    }
    piece->vertices.unlock();
    piece->vertexCount = n - 1;
    piece->vertices._count = n - 1;
    return true;
}

bool getContourPieceVertex(const ContourPiece* piece, int i, ContourVertex& out) {
    if (!piece || i < 0 || i >= piece->vertexCount) return false;
    const ContourVertex* v = piece->vertices.elementAt(i);
    if (!v) return false;
    out = *v;
    return true;
}

void setContourVertexFlag(ContourPiece* piece, int i, int on, int bit) {
    if (!piece || i < 0 || i >= piece->vertexCount) return;
    ContourVertex* v = piece->vertices.lock();
    if (v && i < piece->vertices._limit) {
        std::uint8_t f = v[i].flags;
        if (bit == 2 || bit == 4 || bit == 8 || bit == 16) {
            if (on)
                f = static_cast<std::uint8_t>(f | bit);
            else
                f = static_cast<std::uint8_t>(f & ~bit);
        }
        v[i].flags = ContourVertexFlag::withAllSetBit(f);
    }
    piece->vertices.unlock();
}

// ------------------------------------------------------------------ pieces of a record

void initContourLine(ContourLine* line) {
    if (!line) return;
    line->smooth = 0;
    line->box[0] = 1e101;
    line->box[1] = 1e101;
    line->box[2] = -1e101;
    line->box[3] = -1e101;
    line->pieceCount = 0;
    shrinkToOne(line->pieces);
}

void constructContourPieces(ContourPiece* array, int from, int to) {
    if (!array) return;
    for (int i = from; i < to; ++i) new (array + i) ContourPiece();
}

void clearContourPieces(ContourLine* line) {
    if (!line) return;
    line->pieceCount = 0;
    if (line->pieces._data.lockCount != 0) return;
    line->pieces.setLimit(0);
    line->pieces._count = 0;
}

void freeContourLine(ContourLine* line) {
    if (!line) return;
    line->pieceCount = 0;
    line->pieces.release();
    line->pieces._count = 0;
}

void setContourBox(ContourLine* line, double minX, double minY, double maxX, double maxY) {
    if (!line) return;
    line->box[0] = minX;
    line->box[1] = minY;
    line->box[2] = maxX;
    line->box[3] = maxY;
}

void setContourSmoothFlag(ContourLine* line, std::uint8_t smooth) {
    if (line) line->smooth = smooth;
}

void setContourLevel(ContourLine* line, double level) {
    if (line) line->level = level;
}

void contourPieceCount(const ContourLine* line, std::int32_t& out) {
    if (line) out = line->pieceCount;
}

void copyContourPieceFields(ContourPiece* dst, const ContourPiece& src) {
    if (!dst || dst == &src) return;
    dst->start = src.start;
    dst->startTangent = src.startTangent;
    dst->end = src.end;
    dst->endTangent = src.endTangent;
    std::memcpy(dst->reserved, src.reserved, sizeof dst->reserved);
    dst->word1 = src.word1;
    dst->word2 = src.word2;
    dst->tail = src.tail;
    dst->vertexCount = src.vertexCount;
}

bool copyPieceWithVertices(ContourPiece* dst, const ContourPiece& src) {
    if (dst == &src) return true;
    const int n = src.vertexCount > 0 ? src.vertexCount : 0;
    if (dst->vertices._data.lockCount != 0) return false;
    if (n == 0) {
        copyContourPieceFields(dst, src);
        dst->vertexCount = 0;
        dst->vertices._count = 0;
        return true;
    }
    if (!sizeStorage(dst->vertices, n)) return false;
    copyContourPieceFields(dst, src);
    ContourVertex* to = dst->vertices.lock();
    const ContourVertex* from = src.vertices.elementAt(0);
    const int available = from ? std::min(n, src.vertices._limit) : 0;
    for (int k = 0; k < n; ++k) to[k] = k < available ? from[k] : ContourVertex{};
    dst->vertices.unlock();
    dst->vertexCount = n;
    dst->vertices._count = n;
    return true;
}

bool reserveContourPieces(ContourLine* line, int count) {
    if (!line || count < 0) return false;
    return count <= line->pieces._limit || sizeStorage(line->pieces, count);
}

namespace {

// Room for piece i: a list that grows piece by piece (a polyline of a
// million vertices) grows by half its size at a time, so that filling it
// costs linear time instead of a copy of the whole list per piece.
bool makeRoomForPiece(DDynArray<ContourPiece>& pieces, int i) {
    if (i < pieces._limit) return true;
    const std::int64_t grown = static_cast<std::int64_t>(pieces._limit) + pieces._limit / 2;
    const int wanted = static_cast<int>(
        std::min<std::int64_t>(std::max<std::int64_t>(i + 1, grown), kMaxArrayElements));
    return sizeStorage(pieces, wanted);
}

enum class PieceRoom { GrowByHalf, Exact };

// Counts pieces 0..last as stored, first making room for them when `last`
// lies past the count or the storage; false when there is no room.
bool countPiecesThrough(ContourLine* line, int last, PieceRoom room) {
    if (last < line->pieceCount && last < line->pieces._limit) return true;
    const bool roomMade = room == PieceRoom::Exact ? reserveContourPieces(line, last + 1)
                                                   : makeRoomForPiece(line->pieces, last);
    if (!roomMade) return false;
    if (last >= line->pieceCount) line->pieceCount = last + 1;
    line->pieces._count = line->pieceCount;
    return true;
}

}  // namespace

bool setContourPiece(ContourLine* line, int i, const ContourPiece& piece) {
    if (!line || i < 0 || i >= kMaxArrayElements) return false;
    if (!countPiecesThrough(line, i, PieceRoom::GrowByHalf)) return false;
    ContourPiece* p = line->pieces.lock();
    const bool ok = p && copyPieceWithVertices(p + i, piece);
    line->pieces.unlock();
    return ok;
}

ContourPiece* lockContourPieces(ContourLine* line, int count) {
    if (!line || count < 1 || count > kMaxArrayElements) return nullptr;
    if (!countPiecesThrough(line, count - 1, PieceRoom::Exact)) return nullptr;
    ContourPiece* pieces = line->pieces.lock();
    if (!pieces) line->pieces.unlock();
    return pieces;
}

void getContourPiece(const ContourLine* line, int i, ContourPiece& out) {
    if (!line) return;
    const ContourPiece* p = (i >= 0 && i < line->pieceCount) ? line->pieces.elementAt(i) : nullptr;
    if (!p) {
        zeroGeometry(&out);
        out.vertexCount = 0;
        out.vertices._count = 0;
        return;
    }
    copyPieceWithVertices(&out, *p);
}

namespace {

void widen(double* box, double x, double y) {
    if (x < box[0]) box[0] = x;
    if (y < box[1]) box[1] = y;
    if (x > box[2]) box[2] = x;
    if (y > box[3]) box[3] = y;
}

// A cubic Hermite span in nested form: what depends on the span alone is
// worked out once, each parameter then costs a few products.
struct HermiteSpan {
    double x0, y0, sx, sy, dx, dy, lx, ly;
    explicit HermiteSpan(const ContourPiece& piece)
        : x0(piece.start.x),
          y0(piece.start.y),
          sx(piece.startTangent.x),
          sy(piece.startTangent.y),
          dx(piece.end.x - piece.start.x),
          dy(piece.end.y - piece.start.y),
          lx(piece.startTangent.x + piece.endTangent.x - 2.0 * dx),
          ly(piece.startTangent.y + piece.endTangent.y - 2.0 * dy) {}
    Point2D at(double t) const {
        return Point2D{x0 + t * (sx + t * ((dx - sx - lx) + t * lx)),
                       y0 + t * (sy + t * ((dy - sy - ly) + t * ly))};
    }
};

// x and y side by side: every operation acts on each lane alone, exactly as
// it would on one double, so a sample is the point HermiteSpan::at gives.
using LanesXY = double __attribute__((vector_size(16)));

struct HermiteSpanXY {
    LanesXY p0, s, m, l;
    explicit HermiteSpanXY(const HermiteSpan& h)
        : p0{h.x0, h.y0}, s{h.sx, h.sy}, m{h.dx - h.sx - h.lx, h.dy - h.sy - h.ly}, l{h.lx, h.ly} {}
    LanesXY at(double t) const { return p0 + t * (s + t * (m + t * l)); }
};

// As widen, on both coordinates at once.
void widenXY(LanesXY& low, LanesXY& high, LanesXY q) {
    low = q < low ? q : low;
    high = q > high ? q : high;
}

// |v| on both lanes: the sign bits cleared.
LanesXY magnitude(LanesXY v) {
    using LanesBits = std::int64_t __attribute__((vector_size(16)));
    return reinterpret_cast<LanesXY>(reinterpret_cast<LanesBits>(v) & 0x7fffffffffffffff);
}

// Whether every sample of the span (t in 0..1) lies strictly inside the box
// low..high.  For t in 0..1 the cubic p0 + s t + m t^2 + l t^3 lies in the
// hull of its Bezier points p0, p0 + s/3, p0 + (2s + m)/3 and p0 + s + m + l.
// With S = |p0| + |s| + |m| + |l| and u = 2^-53, working out those points
// (a third is the rounded double) rounds each by at most 5u S, the nested
// evaluation of a sample (`at`) by at most 6u S, and the comparison below by
// at most 3u S.  The margin, 2^-45 S = 256u S plus 2^-1000 for results below
// the normal range, covers that many times over, so a span said to stay
// inside has no computed sample on or beyond an edge.  NaN or infinite terms
// fail the test, and so does an S above 2^1020, where a product of the
// evaluation might overflow.
bool staysInside(const HermiteSpanXY& span, LanesXY low, LanesXY high) {
    constexpr double third = 1.0 / 3.0;
    LanesXY hullLow = span.p0, hullHigh = span.p0;
    widenXY(hullLow, hullHigh, span.p0 + span.s * third);
    widenXY(hullLow, hullHigh, span.p0 + (2.0 * span.s + span.m) * third);
    widenXY(hullLow, hullHigh, span.p0 + span.s + span.m + span.l);
    const LanesXY margin =
        (magnitude(span.p0) + magnitude(span.s) + magnitude(span.m) + magnitude(span.l)) * 0x1p-45 + 0x1p-1000;
    const auto inside = (hullLow - margin > low) & (hullHigh + margin < high) & (margin < 0x1p975);
    return inside[0] && inside[1];
}

// The sampled box of smooth pieces 0..n-1, t = 0.05 .. 1.0 on each span.
// A sample strictly inside the box of the start points is strictly inside
// the sampled box too, so it is never the first point on an edge and leaves
// the box as it is, bit for bit: spans whose samples all stay inside that
// box are not sampled.
void widenBySpans(const ContourLine& line, int n, double* box) {
    LanesXY low{box[0], box[1]}, high{box[2], box[3]};
    LanesXY startsLow = low, startsHigh = high;
    for (int i = 0; i < n; ++i) {
        const ContourPiece* p = line.pieces.elementAt(i);
        if (!p) break;
        widenXY(startsLow, startsHigh, LanesXY{p->start.x, p->start.y});
    }
    for (int i = 0; i < n; ++i) {
        const ContourPiece* p = line.pieces.elementAt(i);
        if (!p) break;
        widenXY(low, high, LanesXY{p->start.x, p->start.y});
        const HermiteSpanXY span{HermiteSpan(*p)};
        if (staysInside(span, startsLow, startsHigh)) continue;
        for (int k = 1; k <= 20; ++k) widenXY(low, high, span.at(k * 0.05));
    }
    box[0] = low[0];
    box[1] = low[1];
    box[2] = high[0];
    box[3] = high[1];
}

}  // namespace

bool contourBoundingBox(ContourLine* line) {
    if (!line) return false;
    double box[4] = {1e101, 1e101, -1e101, -1e101};
    const int n = std::min(line->pieceCount, line->pieces._limit);
    if (line->smooth) {
        widenBySpans(*line, n, box);
    } else {
        for (int i = 0; i < n; ++i) {
            const ContourPiece* p = line->pieces.elementAt(i);
            if (!p) break;
            widen(box, p->start.x, p->start.y);
            widen(box, p->end.x, p->end.y);
        }
    }
    setContourBox(line, box[0], box[1], box[2], box[3]);
    return (box[2] - box[0]) > 1e-8 || (box[3] - box[1]) > 1e-8;
}

void contourPiecePointAt(std::uint8_t smooth, const ContourPiece& piece, double t, Point2D& out) {
    if (t < 0.0 || t > 1.0) return;
    if (!smooth) {
        out.x = piece.start.x + t * (piece.end.x - piece.start.x);
        out.y = piece.start.y + t * (piece.end.y - piece.start.y);
        return;
    }
    out = HermiteSpan(piece).at(t);
}
