/*
 * Spreads the slope faces of live plateaus and roads over the N by N cells of a ContourRun and
 * finds which faces and ground contours can meet there. Each face becomes a slot, its outline is
 * cut into convex counter-clockwise pieces, and walking a piece over the grid adds an entry to the
 * cells it touches. Adding an entry also hides faces and ground contours that are buried or cut
 * away, so the ground contours must be in the cells before registerSlopeFaces runs.
 * collectAllCandidates comes last and turns the finished cells into sorted candidate lists.
 */
#include "contours/slope_face_grid.h"

#include <algorithm>
#include <cmath>

#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/outline_at_elevation.h"
#include "geometry/kernel/point_lists.h"
#include "geometry/planar_triangulation.h"

namespace {

// Serves for heights, for plan distances and, in isConvexOutline, for twice the area of a corner
// triangle, so a change shifts all these tests at once.
constexpr double kFaceTolerance = 1e-8;
constexpr double kVerticalFace = 1e-8;
// Keeps the stamps of different pieces apart while slot indices stay below 2^20: slot 3, piece 2
// gives 3 + 2 * 1048576 = 2097155. The 64-bit type holds products beyond the int range.
constexpr std::int64_t kPieceStampStep = 1048576;  // 2^20
constexpr int kMaxFaceContours = 1000000;

// Masks of the corners at which one face lies above another.
constexpr int kAboveEverywhere = 15;
constexpr int kBelowEverywhere = 0;

// Rounds towards minus infinity, so -0.3 gives column -1 and not 0. Values too large for an int
// are pinned to plus or minus 10^9 before the cast, which would otherwise be undefined; a NaN
// fails the range test as well and goes to the negative end.
int gridIndex(double u) {
    if (!(u > -1e9 && u < 1e9)) return u > 0 ? 1000000000 : -1000000000;
    return static_cast<int>(std::floor(u));
}

bool featureLive(int kind, int index) {
    ItemHeader h;
    return getItemHeader(h, kind, index)->state > 0;
}

// A kind other than Plateau is read as a road, here and in the helpers below. A missing record
// counts as making no slopes.
bool featureMakesSlopes(int kind, int index) {
    if (kind == Kind::Plateau) {
        const PlateauItem* p = plateauRecordAt(index);
        return p && p->makeSlopes;
    }
    const RoadItem* r = roadRecordAt(index);
    return r && r->makeSlopes;
}

int featureFaceCount(int kind, int index) {
    return kind == Kind::Plateau ? plateauSlopeFaceCount(index) : roadSlopeFaceCount(index);
}

bool readFeatureFace(int kind, int index, SlopeFace& face, int i, int side) {
    return kind == Kind::Plateau ? plateauSlopeFaceAt(index, face, i, side)
                                 : roadSlopeFaceAt(index, face, i, side);
}

int featureCount(int kind) { return kind == Kind::Plateau ? plateauCount() : roadCount(); }

// ------------------------------------------------------------------ face contours

struct LevelCrossingEnds {
    Point2D a, b;
};

// The face contour at z across a closed outline: A where the outline passes
// from above z to below it, B where it passes from below to above; a point on
// the level is itself the end.
LevelCrossingEnds faceContourEnds(const std::vector<Point3D>& outline, double z) {
    // An end that the outline never reaches keeps its initial value, and a later crossing in the
    // same direction overwrites an earlier one. A convex piece has at most one crossing each way,
    // so nothing is lost for the pieces made here.
    LevelCrossingEnds ends;
    enum class Where { Below, On, Above };
    auto where = [z](double h) {
        return h > z + kFaceTolerance ? Where::Above : h < z - kFaceTolerance ? Where::Below : Where::On;
    };
    for (size_t k = 1; k < outline.size(); ++k) {
        const Point3D& p = outline[k - 1];
        const Point3D& c = outline[k];
        const Where wp = where(p.z), wc = where(c.z);
        // Each point is weighted by the other one's distance from the level. From p at 12 to c at
        // 7 with z = 10, d1 = 2 and d2 = 3, so the crossing is (2c + 3p) / 5, two fifths of the
        // way to c. When both points are on the level the division may be 0 / 0, but the result is
        // used only between a point above and one below.
        const double d1 = std::fabs(p.z - z), d2 = std::fabs(c.z - z);
        const Point2D crossing{(c.x * d1 + p.x * d2) / (d1 + d2), (c.y * d1 + p.y * d2) / (d1 + d2)};
        if (wp == Where::On) {
            if (wc == Where::Above) ends.b = {p.x, p.y};
            if (wc == Where::Below) ends.a = {p.x, p.y};
        } else if (wp == Where::Above) {
            if (wc == Where::On) ends.a = {c.x, c.y};
            if (wc == Where::Below) ends.a = crossing;
        } else {
            if (wc == Where::On) ends.b = {c.x, c.y};
            if (wc == Where::Above) ends.b = crossing;
        }
    }
    return ends;
}

void makeFaceLevelSegments(const ContourRun& run, FacePiece& piece) {
    piece.segments.clear();
    // Without a usable interval there are no levels to draw.
    if (!run.intervalUsable() || !(piece.high >= piece.low)) return;
    const double I = run.interval;
    const double wanted = (piece.high - piece.low) / I + 1.0;
    // Written as a negated comparison so that a NaN count is refused too; a piece with too many
    // levels gets no segments at all, not a shortened set.
    if (!(wanted < kMaxFaceContours)) return;
    piece.segments.reserve(static_cast<size_t>(wanted));
    // Levels are whole multiples of the interval, the lowest included and the highest not: a piece
    // from 10.2 to 13 with interval 1 starts at 11, gets 11 and 12, and stops before 13.
    // Multiplying by first + k avoids the rounding drift of repeated addition.
    const double first = std::ceil(piece.low / I);
    for (int k = 0;; ++k) {
        const double z = I * (first + k);
        if (!(z < piece.high) || k >= kMaxFaceContours) break;
        FaceLevelSegment s;
        s.z = z;
        const LevelCrossingEnds ends = faceContourEnds(piece.outline, z);
        s.a = ends.a;
        s.b = ends.b;
        piece.segments.push_back(s);
    }
}

// ------------------------------------------------------------------ overlap rules

// Whether two entries belong to faces of different features.
bool otherFeature(const ContourRun& run, const CellFaceEntry& a, const CellFaceEntry& b) {
    const FaceSlot& sa = run.slots[a.slot];
    const FaceSlot& sb = run.slots[b.slot];
    return sa.kind != sb.kind || sa.item != sb.item;
}

enum class Overlap { OppositeFace, Hidden, Exposed };

// Compares the arriving entry with the visible entries of other slots in the
// cell, hiding whichever is buried or cut away.
Overlap resolveFaceOverlap(ContourRun& run, ContourGridCell& cell, CellFaceEntry& e) {
    // The arriving entry is not yet in the cell's list, and entries of its own slot are passed
    // over, so pieces of one face never hide each other. Entries hidden before an early return
    // stay hidden.
    const int c = run.slots[e.slot].side;
    bool opposite = false;
    for (int i = cell.faceHead; i >= 0; i = run.faceEntries[i].next) {
        CellFaceEntry& p = run.faceEntries[i];
        if (p.hidden || p.slot == e.slot) continue;
        const int q = run.slots[p.slot].side;
        // Bit k is set where the arriving face is strictly higher at corner k. Equal heights set
        // no bit, so when the height ranges overlap, faces that coincide at all four corners count
        // as the arriving one lying below.
        int mask = 0;
        // Separate height ranges settle the order before the corners are looked at: corner heights
        // belong to the unbounded planes, while low and high are also limited to the heights of
        // the pieces.
        if (p.high < e.low)
            mask = kAboveEverywhere;
        else if (e.high < p.low)
            mask = kBelowEverywhere;
        else
            for (int k = 0; k < 4; ++k)
                if (e.corner[k] > p.corner[k]) mask |= 1 << k;
        if (mask == kBelowEverywhere) {
            // Below the other face, a cut removes what lies above it, while a fill is itself
            // covered or cut away. Hiding needs the winning entry to be interior, because a piece
            // that covers only part of the cell cannot speak for the whole cell.
            if (c == FaceSide::SlantUp) {
                if (q == FaceSide::SlantDown) opposite = true;
                if (e.interior) p.hidden = 1;
            } else if (p.interior) {
                e.hidden = 1;
                return Overlap::Hidden;
            }
        } else if (mask == kAboveEverywhere) {
            // Above the other face, the arriving entry is lost if that face is a cut, since the
            // material there is removed. If both are fills, the higher one buries the lower.
            if (q == FaceSide::SlantUp) {
                if (p.interior) {
                    e.hidden = 1;
                    return Overlap::Hidden;
                }
            } else if (c == FaceSide::SlantDown && e.interior) {
                p.hidden = 1;
            }
        } else if (q == FaceSide::SlantDown) {
            // The faces cross inside the cell, so neither can be hidden as a whole; it is only
            // noted that a fill is present.
            opposite = true;
        }
    }
    // Only a cut face that met no fill beneath which it lies or which it crosses is reported as
    // Exposed. Such a face is then judged against the ground alone.
    if (opposite) return Overlap::OppositeFace;
    return c == FaceSide::SlantUp ? Overlap::Exposed : Overlap::OppositeFace;
}

void addFaceEntry(ContourRun& run, ContourGridCell& cell, int slotIndex, int pieceIndex, int interior) {
    const FaceSlot& slot = run.slots[slotIndex];
    const FacePiece& piece = slot.pieces[pieceIndex];
    CellFaceEntry e;
    e.slot = slotIndex;
    e.piece = pieceIndex;
    e.interior = interior;
    // Corner order is x first, then y; resolveFaceOverlap compares entries corner by corner, so
    // every entry must use the same order.
    e.corner[0] = slot.heightAt(cell.x0, cell.y0);
    e.corner[1] = slot.heightAt(cell.x1, cell.y0);
    e.corner[2] = slot.heightAt(cell.x0, cell.y1);
    e.corner[3] = slot.heightAt(cell.x1, cell.y1);
    // The plane's range over the cell is narrowed to the piece's own range: corners at 8, 9, 10
    // and 11 with a piece from 9.5 to 20 give low 9.5 and high 11.
    e.low = std::max(*std::min_element(e.corner, e.corner + 4), piece.low);
    e.high = std::min(*std::max_element(e.corner, e.corner + 4), piece.high);
    if (slot.side == FaceSide::SlantUp) {
        // A cut face above the ground is not exposed; below it the ground
        // is cut away.
        if (resolveFaceOverlap(run, cell, e) == Overlap::Exposed && cell.high < e.low) e.hidden = 1;
        // Ground contours at or above the highest point of the cut are gone in this cell. Those
        // between e.low and e.high are left, since the face may pass on either side of them.
        if (interior && cell.high > e.high) hideCellContours(run, cell, e.high, +1);
    } else if (cell.low > e.high) {
        e.hidden = 1;  // a fill face below the ground is buried
    } else {
        if (interior && cell.low < e.low) hideCellContours(run, cell, e.low, -1);
        resolveFaceOverlap(run, cell, e);
    }
    // The entry is linked at the head even when hidden: collectCellCandidates still offers hidden
    // faces as candidates to others.
    e.next = cell.faceHead;
    run.faceEntries.push_back(e);
    cell.faceHead = static_cast<int>(run.faceEntries.size()) - 1;
    ++cell.faceCount;
}

// ------------------------------------------------------------------ scan-line walk of a convex piece

class PieceRasterizer {
public:
    // left_ and right_ start just outside the grid, so a row that no edge of one chain touches is
    // open to the grid border on that side.
    PieceRasterizer(ContourRun& run, int slot, int piece)
        : run_(run),
          slot_(slot),
          piece_(piece),
          stamp_(slot + piece * kPieceStampStep),
          left_(run.N, -1),
          right_(run.N, run.N) {}

    void run(const std::vector<Point3D>& outline);

private:
    enum class Bound { Left, Right };

    void visit(int column, int row) {
        ContourGridCell* cell = run_.cellAt(column, row);
        // The first visit decides the interior flag. Edges are walked before the inside is filled,
        // so a cell touched by an edge keeps interior 0 when the fill pass reaches it again.
        if (!cell || cell->stamp == stamp_) return;
        cell->stamp = stamp_;
        addFaceEntry(run_, *cell, slot_, piece_, interior_);
    }
    // The left chain keeps its right-most column and the right chain its left-most, so the columns
    // strictly between them are crossed by no edge. Columns may lie off the grid here; run()
    // clamps them.
    void bound(Bound which, int row, int column) {
        if (row < 0 || row >= run_.N) return;
        if (which == Bound::Left)
            left_[row] = std::max(left_[row], column);
        else
            right_[row] = std::min(right_[row], column);
    }
    void enter(Bound which, int column, int row) {
        visit(column, row);
        bound(which, row, column);
    }
    void walkEdge(Bound which, double ua, double va, double ub, double vb);

    ContourRun& run_;
    int slot_, piece_;
    std::int64_t stamp_;
    int interior_ = 0;
    std::vector<int> left_, right_;
};

void PieceRasterizer::walkEdge(Bound which, double ua, double va, double ub, double vb) {
    // The end cells are entered separately, because an edge that stays within one cell crosses no
    // grid line.
    enter(which, gridIndex(ua), gridIndex(va));
    enter(which, gridIndex(ub), gridIndex(vb));
    if (std::fabs(ua - ub) <= std::fabs(va - vb)) {
        // Only the grid lines 0 .. N have a cell on either side.
        const double v0 = std::max(std::ceil(std::min(va, vb)), 0.0);
        const double v1 = std::min(std::ceil(std::max(va, vb)), run_.N + 1.0);
        for (double k = v0; k < v1; k += 1.0) {
            const int column = gridIndex(ua + (k - va) * (ub - ua) / (vb - va));
            const int row = static_cast<int>(k);
            enter(which, column, row - 1);
            enter(which, column, row);
        }
    } else {
        // The loop below counts upwards, so the edge is turned to run from left to right; the
        // chain it belongs to is carried by `which` and does not change.
        if (ua > ub) {
            std::swap(ua, ub);
            std::swap(va, vb);
        }
        const double u0 = std::max(std::ceil(ua), 0.0);
        const double u1 = std::min(std::ceil(ub), run_.N + 1.0);
        for (double m = u0; m < u1; m += 1.0) {
            const int row = gridIndex(va + (m - ua) * (vb - va) / (ub - ua));
            const int column = static_cast<int>(m);
            enter(which, column - 1, row);
            enter(which, column, row);
        }
    }
}

void PieceRasterizer::run(const std::vector<Point3D>& outline) {
    // The last point repeats the first, so m counts the distinct corners. Reading the outline by
    // reference is sound because adding entries changes neither the slots nor their pieces.
    const int m = static_cast<int>(outline.size()) - 1;
    if (m < 1) return;
    std::vector<Point2D> g(m);
    for (int k = 0; k < m; ++k)
        g[k] = {(outline[k].x - run_.xmin) / run_.dx, (outline[k].y - run_.ymin) / run_.dy};
    int bottom = 0, top = 0;
    for (int k = 1; k < m; ++k) {
        if (g[k].y < g[bottom].y) bottom = k;
        if (g[k].y > g[top].y) top = k;
    }
    // A grid coordinate far outside the grid makes no walk.
    if (!(std::fabs(g[bottom].y) < 1e9 && std::fabs(g[top].y) < 1e9)) return;
    interior_ = 0;
    if (bottom == top) {
        // No height in grid rows: only the cells of its edges.
        for (int k = 0; k < m; ++k) walkEdge(Bound::Left, g[k].x, g[k].y, g[(k + 1) % m].x, g[(k + 1) % m].y);
        return;
    }
    // In a counter-clockwise outline, going backwards from the lowest corner climbs the left side
    // and going forwards climbs the right. A clockwise outline would swap the two bounds and spoil
    // the interior cells.
    for (int k = bottom; k != top;) {
        const int prev = (k + m - 1) % m;
        walkEdge(Bound::Left, g[k].x, g[k].y, g[prev].x, g[prev].y);
        k = prev;
    }
    for (int k = bottom; k != top;) {
        const int next = (k + 1) % m;
        walkEdge(Bound::Right, g[k].x, g[k].y, g[next].x, g[next].y);
        k = next;
    }
    interior_ = 1;
    const int rowFrom = std::max(gridIndex(g[bottom].y), 0);
    const int rowTo = std::min(gridIndex(g[top].y), run_.N - 1);
    for (int row = rowFrom; row <= rowTo; ++row)
        for (int column = std::max(left_[row] + 1, 0); column < std::min(right_[row], run_.N); ++column)
            visit(column, row);
}

// ------------------------------------------------------------------ pieces

void setFacePieceOutline(ContourRun& run, int slotIndex, FacePiece& piece,
                         const std::vector<Point3D>& outline) {
    const FaceSlot& slot = run.slots[slotIndex];
    piece.outline = outline;
    // Closes the open triangles from the triangulation; longer outlines must arrive already
    // closed. The height range is taken from the slot's plane, not from the z of the points.
    if (piece.outline.size() < 4 && !piece.outline.empty()) piece.outline.push_back(piece.outline.front());
    for (const Point3D& p : piece.outline) {
        const double h = slot.heightAt(p.x, p.y);
        piece.low = std::min(piece.low, h);
        piece.high = std::max(piece.high, h);
    }
    makeFaceLevelSegments(run, piece);
}

// Twice the signed plan area of an outline, closed or not: positive
// counter-clockwise.
double signedArea2(const std::vector<Point3D>& outline) {
    // A repeated closing point adds nothing, as its term pairs two equal points. A
    // counter-clockwise unit square gives 2.
    double s = 0.0;
    const size_t n = outline.size();
    for (size_t k = 0; k < n; ++k) {
        const Point3D& a = outline[k];
        const Point3D& b = outline[(k + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    return s;
}

void appendPiece(ContourRun& run, int slotIndex, std::vector<Point3D> outline) {
    if (outline.empty()) return;
    // The cell walk, the inside intervals and the sense of the face contours
    // all take a piece counter-clockwise; the triangles of a clockwise face
    // come out clockwise and are turned round.
    if (signedArea2(outline) < 0.0) std::reverse(outline.begin(), outline.end());
    run.slots[slotIndex].pieces.emplace_back();
    const int pieceIndex = static_cast<int>(run.slots[slotIndex].pieces.size()) - 1;
    // The height range must be set before the walk, since addFaceEntry limits each cell entry to
    // it. The piece is addressed by index because emplace_back may move the others.
    setFacePieceOutline(run, slotIndex, run.slots[slotIndex].pieces[pieceIndex], outline);
    PieceRasterizer(run, slotIndex, pieceIndex).run(run.slots[slotIndex].pieces[pieceIndex].outline);
}

void splitSlopeFace(ContourRun& run, int slotIndex, const SlopeFace& face) {
    run.slots[slotIndex].pieces.clear();
    double x0, y0, lowest = 0.0, x1, y1, highest = 0.0;
    siteExtentWithGrid(x0, y0, lowest, x1, y1, highest);
    const double s = defaultGridStep();
    // An elevation just outside the site's: the runs of the outline there
    // are the stretches the slope builder carried past the site.
    const double split = run.slots[slotIndex].side == FaceSide::SlantUp ? highest + s : lowest - s;
    PointArrayList runs;
    collectRunsAtElevation(face.points, face.pointCount, split, runs);
    for (int i = 0; i < runs.size(); ++i) {
        const PointBuffer& ring = runs.ring(i);
        if (ring.count < 1) continue;
        std::vector<Point3D> outline(ring.points(), ring.points() + ring.count);
        const Point3D& a = outline.front();
        const Point3D& b = outline.back();
        if (std::fabs(a.x - b.x) >= kFaceTolerance || std::fabs(a.y - b.y) >= kFaceTolerance ||
            std::fabs(a.z - b.z) >= kFaceTolerance)
            outline.push_back(a);
        addFaceOutline(run, slotIndex, outline);
    }
}

// An upper bound used for reserving only: one per live feature plus two sides for each of its
// faces, so a plateau with 4 faces that makes slopes counts 1 + 8 = 9.
int countFaceSlots() {
    int count = 0;
    for (int kind : {Kind::Plateau, Kind::Road})
        for (int i = 0; i < featureCount(kind); ++i) {
            if (!featureLive(kind, i)) continue;
            ++count;
            if (featureMakesSlopes(kind, i)) count += 2 * std::max(featureFaceCount(kind, i), 0);
        }
    return count;
}

// ------------------------------------------------------------------ candidates

void pushCandidate(ContourRun& run, int& head, int slot, int piece) {
    // Records are linked by index, not by pointer, because the vector moves as it grows.
    FaceCandidate c;
    c.slot = slot;
    c.piece = piece;
    c.next = head;
    run.candidates.push_back(c);
    head = static_cast<int>(run.candidates.size()) - 1;
}

// Sorts the list by (slot, piece) and drops repeated pairs, relinking the
// records in place: lists are gathered unsorted cell by cell and put in order
// once, instead of an ordered insertion per pair.
void sortCandidateList(ContourRun& run, int& head, std::vector<int>& scratch) {
    // Repeated records are only unlinked and stay in run.candidates. The pairs (2,0), (-1,-1),
    // (2,0), (0,1) become (-1,-1), (0,1), (2,0).
    scratch.clear();
    for (int i = head; i >= 0; i = run.candidates[i].next) scratch.push_back(i);
    if (scratch.size() < 2) return;
    auto key = [&run](int i) { return std::pair(run.candidates[i].slot, run.candidates[i].piece); };
    std::sort(scratch.begin(), scratch.end(), [&](int a, int b) { return key(a) < key(b); });
    scratch.erase(std::unique(scratch.begin(), scratch.end(), [&](int a, int b) { return key(a) == key(b); }),
                  scratch.end());
    head = scratch.front();
    for (size_t k = 0; k + 1 < scratch.size(); ++k) run.candidates[scratch[k]].next = scratch[k + 1];
    run.candidates[scratch.back()].next = -1;
}

void collectCellCandidates(ContourRun& run, const ContourGridCell& cell) {
    for (int e = cell.contourHead; e >= 0; e = run.contourEntries[e].next) {
        const CellContourEntry& entry = run.contourEntries[e];
        if (entry.hidden) continue;
        PieceWork* w = run.work(entry.level, entry.line, entry.piece);
        if (!w) continue;
        for (int f = cell.faceHead; f >= 0; f = run.faceEntries[f].next)
            pushCandidate(run, w->candidateHead, run.faceEntries[f].slot, run.faceEntries[f].piece);
    }
    for (int q = cell.faceHead; q >= 0; q = run.faceEntries[q].next) {
        const CellFaceEntry Q = run.faceEntries[q];
        if (Q.hidden) continue;
        FacePiece& piece = run.slots[Q.slot].pieces[Q.piece];
        for (FaceLevelSegment& s : piece.segments) {
            // The pair (-1, -1) names no face. It is pushed once per cell, sorts ahead of real
            // slots, and is reduced to a single record by sortCandidateList. Pairs go to all
            // levels of the piece, whether or not a level passes through this cell, so the lists
            // may hold more faces than a segment meets.
            pushCandidate(run, s.candidateHead, -1, -1);
            for (int p = cell.faceHead; p >= 0; p = run.faceEntries[p].next)
                if (otherFeature(run, Q, run.faceEntries[p]))
                    pushCandidate(run, s.candidateHead, run.faceEntries[p].slot, run.faceEntries[p].piece);
        }
    }
}

}  // namespace

void prepareFaceSlots(ContourRun& run) {
    run.slots.clear();
    const int count = countFaceSlots();
    if (count < 1) return;
    run.slots.reserve(count);
}

int addSlopeFace(ContourRun& run, int kind, int item, int faceIndex, int side, const SlopeFace& face) {
    if (face.pointCount < 1 || !face.points) return -1;
    // Dividing by c below needs it to be finite and not near zero, so a vertical face gets no
    // slot; the negated test also catches NaN.
    if (!(std::fabs(face.c) >= kVerticalFace) || !std::isfinite(face.c)) return -1;
    FaceSlot slot;
    slot.valid = 1;
    slot.kind = kind;
    slot.item = item;
    slot.face = faceIndex;
    slot.side = side;
    // Scaling by c makes the z coefficient 1 whatever the sign of c: a = 2, b = 0, c = 4, d = -20
    // give A = 0.5, B = 0, D = -5.
    slot.A = face.a / face.c;
    slot.B = face.b / face.c;
    slot.D = face.d / face.c;
    run.slots.push_back(std::move(slot));
    const int index = static_cast<int>(run.slots.size()) - 1;
    splitSlopeFace(run, index, face);
    return index;
}

bool registerSlopeFaces(ContourRun& run) {
    // Fill faces go in before cut faces, so a cut face finds the fills already in the cell.
    // Otherwise it could be hidden for lying above the ground although a fill it cuts through was
    // still to come.
    const int passes[4][2] = {{Kind::Plateau, FaceSide::SlantDown},
                              {Kind::Road, FaceSide::SlantDown},
                              {Kind::Plateau, FaceSide::SlantUp},
                              {Kind::Road, FaceSide::SlantUp}};
    SlopeFace face;
    initSlopeFace(&face);
    bool done = true;
    for (const auto& pass : passes) {
        const int kind = pass[0], side = pass[1];
        for (int i = 0; i < featureCount(kind) && done; ++i) {
            if (!featureLive(kind, i)) continue;
            // Each live feature is counted once per side, even if it makes no slopes. Stopping
            // leaves the loops rather than the function, so the shared face is still freed; slots
            // made so far remain.
            if (!run.advance(1)) {
                done = false;
                break;
            }
            if (!featureMakesSlopes(kind, i)) continue;
            const int faces = featureFaceCount(kind, i);
            for (int f = 0; f < faces; ++f)
                if (readFeatureFace(kind, i, face, f, side)) addSlopeFace(run, kind, i, f, side, face);
        }
        if (!done) break;
    }
    freeSlopeFace(&face);
    return done;
}

bool isConvexOutline(const std::vector<Point3D>& outline) {
    const int m = static_cast<int>(outline.size()) - 1;  // distinct corners of the closed outline
    if (m < 2) return true;
    for (int k = 0; k < m; ++k) {
        const Point3D& a = outline[k];
        const Point3D& b = outline[(k + 1) % m];
        const Point3D& c = outline[(k + 2) % m];
        const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        // Straight corners and clockwise turns fail as well, not only dents. A square with an
        // extra point halfway along an edge has a turn of 0 there and is triangulated.
        if (turn < kFaceTolerance) return false;
    }
    return true;
}

void addFaceOutline(ContourRun& run, int slotIndex, const std::vector<Point3D>& outline) {
    if (isConvexOutline(outline)) {
        appendPiece(run, slotIndex, outline);
        return;
    }
    const FaceSlot& slot = run.slots[slotIndex];
    // Both handles belong to this function and are released at the end; each triangle is copied
    // into its own piece of the same slot.
    Handle points = newHandle(static_cast<std::int32_t>(outline.size() * sizeof(Point3D)));
    std::copy(outline.begin(), outline.end(), handleData<Point3D>(points));
    Handle triangles = nullptr;
    int count = 0;
    triangulatePolygon(points, static_cast<int>(outline.size()), triangles, count,
                       Point3D{slot.A, slot.B, 1.0});
    const Point3D* t = handleData<Point3D>(triangles);
    for (int k = 0; k < count; ++k) appendPiece(run, slotIndex, {t[3 * k], t[3 * k + 1], t[3 * k + 2]});
    disposeHandle(triangles);
    disposeHandle(points);
}

void hideCellContours(ContourRun& run, ContourGridCell& cell, double z, int direction) {
    for (int e = cell.contourHead; e >= 0; e = run.contourEntries[e].next) {
        CellContourEntry& entry = run.contourEntries[e];
        // The given height itself is included in both directions. The mark concerns this cell's
        // entry only, so the same contour can stay visible in a neighbouring cell.
        if (direction > 0 ? entry.z >= z : entry.z <= z) entry.hidden = 1;
    }
}

bool collectAllCandidates(ContourRun& run) {
    for (int row = 0; row < run.N; ++row) {
        for (int column = 0; column < run.N; ++column) collectCellCandidates(run, *run.cellAt(column, row));
        // Progress advances once per grid row; when it stops the work, the lists are left unsorted
        // and may hold repeats.
        if (!run.advance(1)) return false;
    }
    std::vector<int> scratch;
    for (PieceWork& w : run.pieceWork) sortCandidateList(run, w.candidateHead, scratch);
    for (FaceSlot& slot : run.slots)
        for (FacePiece& piece : slot.pieces)
            for (FaceLevelSegment& s : piece.segments) sortCandidateList(run, s.candidateHead, scratch);
    return true;
}
