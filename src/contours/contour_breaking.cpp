/*
 * Finds the parameters at which a contour's pieces cross another item's outline, then turns them
 * into break vertices and hides the stretches on one side. breakContoursAtItems runs first, and
 * its list and count go to markContourBreaks. A count of 0 or -1 inserts nothing there, and the
 * side of the probed stretch then decides for the whole line. A vertex's flags speak for the
 * stretch that ends at it, which is why marking starts at vertex 1 of each piece.
 */
#include "contours/contour_breaking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "contours/contour_math.h"
#include "geometry/kernel/geometry_utilities.h"

namespace {

constexpr double kTol = 1e-8;
// The margin gives a straight horizontal or vertical piece, whose box has no thickness, some
// width, so that an edge just touching it is not rejected by rounding.
constexpr double kBoxMargin = 0.0001;
constexpr double kLastInsidePiece = 0.999999995;
constexpr double kShortestStretch = 2e-8;
constexpr std::int32_t kCrossingStep = 10;

// sideOf casts the result of pointInPolygon straight to this type, so the values have to stay
// equal to the codes that function returns.
enum class OutlineSide { Outside = 0, On = 1, Inside = 2 };

OutlineSide sideOf(Point2D p, const LevelPolyline& outline) {
    return static_cast<OutlineSide>(pointInPolygon(p, outline.points, outline.count));
}

// Appends a crossing, growing the list by 10 whenever fewer than 3 places
// remain after it.
bool appendCrossing(Handle& list, int& count, std::int32_t piece, double t) {
    const std::int32_t room = getHandleSize(list) / static_cast<std::int32_t>(sizeof(ContourBreakCrossing));
    if (count >= room) return false;
    handleData<ContourBreakCrossing>(list)[count++] = ContourBreakCrossing{piece, 0, t};
    // The first block holds 10 crossings: storing the 8th leaves 2 places, so the list grows to
    // 20. Growing ahead of need keeps room for the next append, which refuses to write once the
    // list is full.
    if (room - count < 3)
        setHandleSize(list, (room + kCrossingStep) * static_cast<std::int32_t>(sizeof(ContourBreakCrossing)));
    return true;
}

// The caller provides room for three hits, the most a line can have with a cubic that does not run
// along it.
int hitsOfEdge(const ContourLine& item, const ContourPiece& piece, Point2D a, Point2D b, SegmentHit hits[3]) {
    if (item.smooth) return curveLineIntersections(a, b, piece, hits);
    return chordSegmentIntersections(a, b, piece.start, piece.end, hits);
}

// Where the contour lies when it crosses nothing: the first piece start that
// is not on the outline decides.
int sideWithoutCrossing(const ContourLine& item, const LevelPolyline& outline) {
    for (std::int32_t i = 0; i < item.pieceCount; ++i) {
        const ContourPiece* piece = item.pieces.elementAt(i);
        if (!piece) break;
        const OutlineSide side = sideOf(piece->start, outline);
        if (side == OutlineSide::Outside) return 0;
        if (side == OutlineSide::Inside) return -1;
    }
    // A contour whose piece starts all lie on the outline is treated as outside.
    return 0;
}

std::uint8_t hideBitOf(std::int32_t kind) {
    if (kind == 3) return ContourVertexFlag::Bit16;
    if (kind == 6) return ContourVertexFlag::Bit4;
    return ContourVertexFlag::Bit8;
}

// Inserts a break vertex at t into the piece unless the vertex in front of it
// already marks this item there.
void insertBreakVertex(ContourPiece* piece, double t, std::int32_t kind, std::int32_t id) {
    // The search stops at the first vertex beyond t, so a new break goes behind vertices with the
    // same parameter. With vertices at 0, 0.5 and 1, another item's break at 0.5 is inserted at
    // index 2.
    ContourVertex v;
    int at = 0;
    const int n = piece->vertexCount;
    while (at < n && getContourPieceVertex(piece, at, v) && v.t <= t) ++at;
    if (at > 0) {
        ContourVertex front;
        getContourPieceVertex(piece, at - 1, front);
        // Two outline edges that meet on the contour can both report their shared corner. The
        // second report finds the first one's vertex in front of it and is dropped; a break of
        // another item at the same place does not count as a duplicate.
        if (std::fabs(front.t - t) < kTol && front.kind == kind && contourVertexItemId(front) == id) return;
    }
    ContourVertex fresh;
    fresh.t = t;
    // All bits set means that nothing hides the stretch ending here.
    fresh.flags = 0xFF;
    ContourVertex next;
    // A break inside a hidden stretch keeps the stretch before it hidden.
    if (at < n && getContourPieceVertex(piece, at, next) && (next.flags & ContourVertexFlag::AllSet) == 0)
        fresh.flags = next.flags;
    fresh.kind = kind;
    setContourVertexItemId(fresh, id);
    insertContourPieceVertex(piece, fresh, at);
}

// The walk over the stretches between consecutive vertices of all pieces.
struct StretchWalk {
    ContourLine* item;
    bool closed;

    ContourPiece* piece(int i) const { return item->pieces.elementAt(i); }
    double vertexT(int i, int k) const {
        ContourVertex v;
        getContourPieceVertex(piece(i), k, v);
        return v.t;
    }
    Point2D pointAt(int i, double t) const {
        Point2D p{};
        contourPiecePointAt(item->smooth, *piece(i), t, p);
        return p;
    }

    // The middle of the first stretch longer than 2e-8 that ends after
    // vertex k of piece i, continuing into later pieces and, on a closed
    // line, round to the first; false when there is none.
    bool nextStretchMiddle(int i, int k, Point2D& out) const {
        const int pieces = item->pieceCount;
        // On a closed line of 3 pieces, starting in piece 2, the walk visits pieces 2, 0, 1 and 2
        // again. The extra visit starts at vertex 0 and so covers the stretches in front of vertex
        // k. An open line stops after its last piece.
        const int limit = closed ? pieces + 1 : pieces - i;
        for (int step = 0; step < limit; ++step) {
            const int p = (i + step) % pieces;
            const int n = piece(p)->vertexCount;
            for (int j = step == 0 ? k : 0; j + 1 < n; ++j) {
                const double t0 = vertexT(p, j), t1 = vertexT(p, j + 1);
                // Breaks that nearly coincide leave tiny stretches whose middle is too close to
                // the outline to give a reliable side, so the next longer stretch answers for
                // them.
                if (t1 - t0 > kShortestStretch) {
                    out = pointAt(p, (t0 + t1) / 2.0);
                    return true;
                }
            }
        }
        return false;
    }
};

}  // namespace

std::int32_t contourVertexItemId(const ContourVertex& v) {
    std::int32_t id = 0;
    std::memcpy(&id, v.bytes20, sizeof id);
    return id;
}

void setContourVertexItemId(ContourVertex& v, std::int32_t id) { std::memcpy(v.bytes20, &id, sizeof id); }

int breakContoursAtItems(const ContourLine* item, const LevelPolyline& outline, Handle& crossings) {
    if (!item || !outline.points || outline.count < 2) return 0;
    const int available = getHandleSize(outline.points) / static_cast<int>(sizeof(Point3D));
    const int count = outline.count < available ? outline.count : available;
    const Point3D* pts = handleData<Point3D>(outline.points);
    double obox[4];
    outlineBox(pts, count, obox);
    // This return, like the one for a missing outline, leaves the crossings handle as it was,
    // possibly null; markContourBreaks accepts a null handle.
    if (!boxesOverlap(item->box, obox)) return 0;

    const std::int32_t initialBytes = kCrossingStep * static_cast<std::int32_t>(sizeof(ContourBreakCrossing));
    if (!crossings)
        crossings = newHandle(initialBytes);
    else
        setHandleSize(crossings, initialBytes);

    int found = 0;
    for (std::int32_t i = 0; i < item->pieceCount; ++i) {
        const ContourPiece* piece = item->pieces.elementAt(i);
        if (!piece) break;
        double pbox[4];
        pieceBox(*piece, pbox);
        const double grown[4] = {pbox[0] - kBoxMargin, pbox[1] - kBoxMargin, pbox[2] + kBoxMargin,
                                 pbox[3] + kBoxMargin};
        if (!boxesOverlap(grown, obox)) continue;
        // Edges join neighbouring points and none is added from the last point to the first, so a
        // closed outline has to repeat its first point at the end.
        for (int k = 1; k < count; ++k) {
            // The piece lies inside the box of its control points: an edge
            // clear of that box (with the margin) cannot cross it, and the
            // cubic's roots are not looked for.
            const double edge[4] = {std::min(pts[k - 1].x, pts[k].x), std::min(pts[k - 1].y, pts[k].y),
                                    std::max(pts[k - 1].x, pts[k].x), std::max(pts[k - 1].y, pts[k].y)};
            if (!boxesOverlap(grown, edge)) continue;
            SegmentHit hits[3];
            const int n = hitsOfEdge(*item, *piece, Point2D{pts[k - 1].x, pts[k - 1].y},
                                     Point2D{pts[k].x, pts[k].y}, hits);
            for (int h = 0; h < n; ++h) {
                // A break at exactly 1 would be inserted behind an end vertex with t = 1, where no
                // stretch of this piece follows it.
                const double t = hits[h].pieceParameter >= 1.0 ? kLastInsidePiece : hits[h].pieceParameter;
                appendCrossing(crossings, found, i, t);
            }
        }
    }
    if (found > 0) return found;
    return sideWithoutCrossing(*item, outline);
}

void markContourBreaks(ContourLine* item, Handle crossings, int count, const LevelPolyline& outline,
                       std::int32_t cuttingKind, std::int32_t cuttingId, bool hideInside) {
    if (!item || item->pieceCount < 1) return;
    const int stored = crossings ? getHandleSize(crossings) / static_cast<int>(sizeof(ContourBreakCrossing))
                                 : 0;
    if (count > stored) count = stored;
    // All breaks go in before any side is probed, because the walk below measures stretches
    // between the vertices as they then stand.
    for (int c = 0; c < count; ++c) {
        const ContourBreakCrossing x = handleData<ContourBreakCrossing>(crossings)[c];
        ContourPiece* piece = item->pieces.elementAt(x.piece);
        if (x.piece < 0 || x.piece >= item->pieceCount || !piece) continue;
        insertBreakVertex(piece, x.t, cuttingKind, cuttingId);
    }

    const ContourPiece* first = item->pieces.elementAt(0);
    const ContourPiece* last = item->pieces.elementAt(item->pieceCount - 1);
    if (!first || !last) return;
    const bool closed = std::fabs(first->start.x - last->end.x) < kTol &&
                        std::fabs(first->start.y - last->end.y) < kTol;
    StretchWalk walk{item, closed};

    Point2D probe{};
    if (!walk.nextStretchMiddle(0, 0, probe)) return;
    // The side is found by probing the middle of a stretch instead of switching at each crossing,
    // since a contour that merely touches the outline has a crossing but stays on the same side.
    OutlineSide side = sideOf(probe, outline);
    const std::uint8_t hideBit = hideBitOf(cuttingKind);
    for (std::int32_t i = 0; i < item->pieceCount; ++i) {
        ContourPiece* piece = walk.piece(i);
        if (!piece) break;
        for (int k = 1; k < piece->vertexCount; ++k) {
            const bool inside = side != OutlineSide::Outside;
            // With hideInside set and breaks at 0.3 and 0.7 on a single piece with ends 0 and 1,
            // the probe at 0.5 lies inside, so the vertex at 0.7 loses its bit while those at 0.3
            // and 1 keep theirs. A probe on the outline counts as inside.
            if (inside == hideInside) setContourVertexFlag(piece, k, 0, hideBit);
            ContourVertex v;
            getContourPieceVertex(piece, k, v);
            // Only this item's own breaks can change the side; vertices left by other items are
            // passed over. When no long enough stretch follows, the last side stays in force.
            if (v.kind == cuttingKind && contourVertexItemId(v) == cuttingId &&
                walk.nextStretchMiddle(i, k, probe))
                side = sideOf(probe, outline);
        }
    }
}
