/*
 * Cuts a ring of points into closed pieces at the places where it touches a given height. One pass
 * around the ring turns the touching points into records, each a single point or a straight run;
 * the first record with distinct ends then gives an axis on which the records get positions.
 * Records whose positions overlap are linked by number, and the linked runs and the single points,
 * sorted along the axis, become the cuts. The pieces are walked out of the ring between
 * neighbouring cuts, so positions, links and sort have to follow in that order.
 */
#include "geometry/kernel/outline_at_elevation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/kernel/geometry_utilities.h"

namespace {

// One single point or straight run at the level.
struct LevelRecord {
    // Both are indices into the ring; end is below start for a run that closes over it, from n - 1
    // to 0.
    int32_t start = 0;
    int32_t end = 0;
    double startPosition = 0.0;
    double endPosition = 0.0;
    int32_t number = 0;
    int32_t link = 0;  // -1 single point, -2 run, else the number of an overlapping record
};

}  // namespace

int32_t collectRunsAtElevation(Handle points, int32_t n, double z, PointArrayList& result) {
    if (!points || n <= 0) return -1;
    // Dividing the byte size, rather than multiplying n, keeps a large n from overflowing the
    // comparison.
    if (getHandleSize(points) / static_cast<int32_t>(sizeof(Point3D)) < n) return -1;
    const Point3D* p = handleData<Point3D>(points);
    if (!p) return -1;

    // Hands the ring back whole; unlike in the cut pieces, the first point is not repeated at the
    // end.
    auto fallback = [&]() -> int32_t {
        PointBuffer* piece = result.at(result.size());
        for (int32_t i = 0; i < n; ++i) piece->append(p[i]);
        return 1;
    };
    auto atLevel = [&](int32_t i) { return std::fabs(p[i].z - z) < 1e-8; };

    // 1. Records of single points and runs.
    std::vector<LevelRecord> records;
    int32_t i = 0;
    while (i < n) {
        if (!atLevel(i)) {
            ++i;
            continue;
        }
        LevelRecord r;
        // Numbers are index + 1, so they cannot clash with the link values -1 and -2.
        r.number = static_cast<int32_t>(records.size()) + 1;
        const int32_t successor = (i + 1) % n;
        if (n > 1 && successor != i && std::fabs(p[successor].z - z) <= 1e-8) {
            r.start = i;
            r.end = successor;
            r.link = -2;
            int32_t resume = i + 1;
            // A run from n - 1 to 0 is not extended: the points after 0 were scanned at the
            // beginning.
            if (successor > i) {
                int32_t j = i + 2;
                // With points 0 to 3 at the level and a bend at 2, the run from 0 takes in point
                // 2, stops at j = 3 and resumes at 2, which gives the runs 0-2 and 2-3.
                for (; j < n; ++j) {
                    if (!atLevel(j)) break;
                    if (!pointOnSegment(toPoint2D(p[j - 1]), p[j - 2], p[j])) break;
                    r.end = j;
                }
                if (j < n && atLevel(j)) {
                    resume = r.end;  // stopped at a bend: the end may start the next run
                } else {
                    resume = j + 1;  // stopped by a point off the level (or the end)
                }
            }
            records.push_back(r);
            i = std::max(resume, i + 1);
        } else {
            r.start = r.end = i;
            r.link = -1;
            records.push_back(r);
            ++i;
        }
    }
    if (records.empty()) return fallback();

    // 3. The level line: from the start of the first record with distinct
    // end points, in its direction.
    const LevelRecord* first = nullptr;
    for (const LevelRecord& r : records) {
        const Point3D& a = p[r.start];
        const Point3D& b = p[r.end];
        if (std::fabs(a.x - b.x) > 1e-8 || std::fabs(a.y - b.y) > 1e-8 || std::fabs(a.z - b.z) > 1e-8) {
            first = &r;
            break;
        }
    }
    if (!first) return fallback();
    const Point3D o = p[first->start];
    Point3D d{p[first->end].x - o.x, p[first->end].y - o.y, p[first->end].z - o.z};
    const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len > 1e-8) {
        d = Point3D{d.x / len, d.y / len, d.z / len};
    } else {
        d = Point3D{};
    }
    // Signed distance from o along d: the start of the first distinct record is at 0, its end at
    // len.
    auto position = [&](int32_t k) {
        return (p[k].x - o.x) * d.x + (p[k].y - o.y) * d.y + (p[k].z - o.z) * d.z;
    };

    // 4. Positions; 5. links to overlapping records.
    for (LevelRecord& r : records) {
        r.startPosition = position(r.start);
        r.endPosition = position(r.end);
    }
    // A record is linked to the first other record, in ring order, whose closed interval holds one
    // of its ends. This is one-sided: with a run at 0 to 10 and another at 3 to 5, the short one
    // gets the long one's number, while the long one has no end inside the short one and keeps -2.
    for (size_t a = 0; a < records.size(); ++a) {
        for (size_t b = 0; b < records.size(); ++b) {
            if (a == b) continue;
            const double lo = std::min(records[b].startPosition, records[b].endPosition);
            const double hi = std::max(records[b].startPosition, records[b].endPosition);
            const double s = records[a].startPosition, e = records[a].endPosition;
            if ((s >= lo && s <= hi) || (e >= lo && e <= hi)) {
                records[a].link = records[b].number;
                break;
            }
        }
    }
    // 6. Orientation; 7. order along the line, largest position first.
    if (records[0].endPosition < records[0].startPosition)
        for (LevelRecord& r : records) r.startPosition = -r.startPosition;
    // Sorting a copy leaves records in ring order for the lookups by number.
    std::vector<LevelRecord> sorted = records;
    std::stable_sort(sorted.begin(), sorted.end(), [](const LevelRecord& a, const LevelRecord& b) {
        return a.startPosition > b.startPosition;
    });
    // 8. The kept records.
    std::vector<LevelRecord> kept;
    // A run still marked -2 has neither end on another record and is dropped; single points stay,
    // linked or not.
    for (const LevelRecord& r : sorted)
        if (r.link != -2) kept.push_back(r);
    if (kept.empty()) return fallback();

    // Gives null for -1 and -2, which is how the steps below pass over unlinked records.
    auto named = [&](int32_t link) -> const LevelRecord* {
        for (const LevelRecord& r : records)
            if (r.number == link) return &r;
        return nullptr;
    };
    // The forward walk from a, stopping before b, around the ring.
    auto walk = [&](PointBuffer& piece, int32_t a, int32_t b) {
        // Wrapping lets callers pass end + 1 even when end is n - 1: the walk then begins at point
        // 0. With a equal to b nothing is appended.
        a = ((a % n) + n) % n;
        b = ((b % n) + n) % n;
        for (int32_t k = a, steps = 0; k != b && steps < n; k = (k + 1) % n, ++steps) piece.append(p[k]);
    };
    // From a to b, both included.
    auto span = [&](PointBuffer& piece, int32_t a, int32_t b) {
        walk(piece, a, b);
        piece.append(p[b]);
    };

    int32_t pieces = 0;
    // 10. First piece.
    const LevelRecord& k0 = kept.front();
    // The part leading up to the first cut, closed by repeating its first point: with r->end 2 and
    // k0.start 5 the piece is 2, 3, 4, 5, 2.
    if (k0.start != 0) {
        const LevelRecord* r = named(k0.link);
        if (r && r->end != k0.start) {
            PointBuffer* piece = result.at(result.size());
            piece->append(p[r->end]);
            walk(*piece, r->end + 1, k0.start);
            piece->append(p[k0.start]);
            piece->append(p[r->end]);
            ++pieces;
        }
    }
    // Middle pieces.
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
        const LevelRecord& a = kept[k];
        const LevelRecord& b = kept[k + 1];
        // The pointer is used only until the next at() call, which may move the entries when the
        // list grows.
        PointBuffer* piece = result.at(result.size());
        piece->append(p[a.end]);
        walk(*piece, a.end + 1, b.start);
        piece->append(p[b.start]);
        // Different links mean the cuts lie on different records; if both exist, the outline from
        // b's record to a's is added before the piece is closed. Equal links close it directly.
        if (b.link != a.link) {
            const LevelRecord* from = named(b.link);
            const LevelRecord* to = named(a.link);
            if (from && to) span(*piece, from->end, to->start);
        }
        piece->append(p[a.end]);
        ++pieces;
    }
    // Last piece.
    const LevelRecord& kl = kept.back();
    // Counterpart of the first piece: from the last cut on to the start of the record it is linked
    // to.
    if (kl.end != n - 1) {
        const LevelRecord* r = named(kl.link);
        if (r && kl.end != r->start) {
            PointBuffer* piece = result.at(result.size());
            piece->append(p[kl.end]);
            walk(*piece, kl.end + 1, r->start);
            piece->append(p[r->start]);
            piece->append(p[kl.end]);
            ++pieces;
        }
    }
    return pieces;
}
