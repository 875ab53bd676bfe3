#include "terrain/contour_normals.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "database/document_record.h"
#include "records/contour_line.h"
#include "terrain/build_progress.h"
#include "terrain/constraint_stores.h"
#include "terrain/tin_record.h"

namespace {

constexpr double kTwoDegrees = 0.03490658503988889;
constexpr double kMissingNormal = 1e101;
constexpr double kEndTolerance = 1e-8;

// A contour vertex waiting for its normal.
struct RunEntry {
    ChainRecord* record = nullptr;
    double z = 0.0;
    Point3D normal;
};

// The entries of one pass, shared by all contour chains; a run is the
// entries from runStart to the end.
struct RunList {
    std::vector<RunEntry> entries;
    int64_t runStart = -1;

    void append(ChainRecord* r) {
        if (runStart < 0) runStart = static_cast<int64_t>(entries.size());
        entries.push_back(RunEntry{r, r->point.z, Point3D{}});
    }
    void dropRun() {
        if (runStart >= 0) entries.resize(static_cast<size_t>(runStart));
        runStart = -1;
    }
};

bool isCandidate(const ChainRecord& r) {
    return (r.flags & ChainFlag::NormalModeMask) == static_cast<int32_t>(NormalMode::DirectionGiven);
}
bool isHidden(const ChainRecord& r) { return (r.flags & ChainFlag::Hidden) != 0; }
bool isDeferred(const ChainRecord& r) { return (r.flags & ChainFlag::Deferred) != 0; }

bool validVertex(const TinRecord& t, int32_t i) { return i >= 0 && i < t.vertexCount(); }

// The vector of the network vertex made from the record; zero when there is
// none.
Point3D networkNormal(const TinRecord& t, const ChainRecord& r) {
    return validVertex(t, r.tinIndex) ? t.vertex(r.tinIndex).vector : Point3D{};
}

// A non-deferred candidate is good when its network normal is not the
// marker of a missing one (a duplicate, without a vertex, counts as good).
bool isGood(const TinRecord& t, const ChainRecord& r) {
    return !isDeferred(r) && networkNormal(t, r).z < kMissingNormal;
}

// The live contour lines of the document by item id, the first in table
// order for an id (as a search of the table by id finds it): read once per
// pass, since every contour chain asks for its line and a chain whose line
// is gone would otherwise search the whole table, deleted records and all.
class LiveContours {
public:
    LiveContours() {
        const DocumentRecord* doc = currentDocument;
        if (!doc) return;
        for (int i = 0; i < doc->contours.count; ++i) {
            const ContourLine* line = doc->contours.storage.elementAt(i);
            if (!line) break;
            if (line->header.state > 0) index_.emplace(line->header.itemId, i);
        }
    }
    const ContourLine* find(int32_t itemId) const {
        const auto it = index_.find(itemId);
        return it == index_.end() ? nullptr : currentDocument->contours.storage.elementAt(it->second);
    }

private:
    std::unordered_map<int32_t, int> index_;
};

// Whether the chain's contour line is closed; false (and `found` false)
// when the line no longer exists.
bool contourIsClosed(const LiveContours& lines, int32_t itemId, bool& found) {
    found = false;
    const ContourLine* line = lines.find(itemId);
    if (!line) return false;
    found = true;
    const int32_t n = std::min(line->pieceCount, line->pieces.count());
    if (n <= 0) return false;
    const ContourPiece* first = line->pieces.elementAt(0);
    const ContourPiece* last = line->pieces.elementAt(n - 1);
    if (!first || !last) return false;
    return std::fabs(first->start.x - last->end.x) <= kEndTolerance &&
           std::fabs(first->start.y - last->end.y) <= kEndTolerance;
}

// Spaces the tilts of the run evenly between the two end angles, as if the
// ends stood at positions 0 and m + 1 of the m entries.
void fillRunByAngles(RunList& list, int64_t s, double alpha0, double alpha1) {
    const auto count = static_cast<int64_t>(list.entries.size());
    if (s < 0 || s >= count) return;
    const int64_t m = count - s;
    const double step = (alpha1 - alpha0) / static_cast<double>(m + 1);
    double theta = alpha0;
    for (int64_t k = s; k < count; ++k) {
        theta += step;
        RunEntry& e = list.entries[static_cast<size_t>(k)];
        ChainRecord& r = *e.record;
        r.flags &= ~ChainFlag::Deferred;
        e.z = r.point.z;
        e.normal = normalWithTilt(r.vector.x, r.vector.y, theta);
    }
}

Point3D endNormal(TinRecord& t, const ChainRecord& r) {
    return r.tinIndex >= 0 ? networkNormal(t, r) : t.normalAt(r.point.x, r.point.y);
}

void fillRunFromEnds(TinRecord& t, RunList& list, int64_t s, const ChainRecord& a, const ChainRecord& b) {
    if (s < 0 || s >= static_cast<int64_t>(list.entries.size())) return;
    const double alpha0 = tiltOf(a.vector.x, a.vector.y, endNormal(t, a));
    const double alpha1 = tiltOf(b.vector.x, b.vector.y, endNormal(t, b));
    fillRunByAngles(list, s, alpha0, alpha1);
}

// The records after the last good one of a closed contour, which continue
// into its first run.
ChainRecord* preWalkClosed(TinRecord& t, ChainList& chain, RunList& list) {
    ChainRecord* lastGood = nullptr;
    chain.beginWalk();
    while (ChainRecord* r = chain.next()) {
        if (!isCandidate(*r) || isHidden(*r)) continue;
        if (isGood(t, *r)) {
            lastGood = r;
            list.dropRun();
        } else {
            list.append(r);
        }
    }
    return lastGood;
}

// Collects and fills the runs of one contour chain; false on a cancel.
bool fillChainRuns(TinRecord& t, const LiveContours& lines, ConstraintLink& link, RunList& list,
                   ThresholdProgress& progress) {
    ChainList& chain = link.chain;
    bool closed = false;
    if (link.kind == 28) {
        bool found = false;
        closed = contourIsClosed(lines, link.subkind, found);
        if (!found) return true;
    }
    list.runStart = -1;
    ChainRecord* lastGood = closed ? preWalkClosed(t, chain, list) : nullptr;
    ChainRecord* recentGood = nullptr;
    chain.beginWalk();
    while (ChainRecord* r = chain.next()) {
        if (!isCandidate(*r) || isHidden(*r)) continue;
        if (!progress.step()) return false;
        if (!isDeferred(*r) && isGood(t, *r)) {
            if (!lastGood) lastGood = r;
            fillRunFromEnds(t, list, list.runStart, *lastGood, *r);
            list.runStart = -1;
            lastGood = recentGood = r;
        } else {
            list.append(r);
        }
    }
    if (list.runStart >= 0) {
        if (recentGood)
            fillRunFromEnds(t, list, list.runStart, *recentGood, *recentGood);
        else
            fillRunByAngles(list, list.runStart, kTwoDegrees, kTwoDegrees);
    }
    list.runStart = -1;
    return true;
}

// Gives the network the normals of the entries, inserting the vertices that
// are not in it yet.
void applyEntries(TinRecord& t, const RunList& list) {
    for (const RunEntry& e : list.entries) {
        ChainRecord& r = *e.record;
        if (r.tinIndex >= 0) {
            if (!validVertex(t, r.tinIndex)) continue;
            TinVertex& v = t.vertices.at(r.tinIndex);
            v.vector = e.normal;
            v.flags |= static_cast<int32_t>(NormalMode::Fixed);
        } else {
            TinVertex v;
            v.x = r.point.x;
            v.y = r.point.y;
            v.z = e.z;
            v.vector = e.normal;
            v.flags = static_cast<int32_t>(NormalMode::Fixed);
            t.extendBounds(v.x, v.y);
            r.tinIndex = t.insertSite(v);
        }
    }
}

// The candidates of a chain that took part in the network: neither hidden
// nor deferred.
template <typename F>
void forEachPlacedCandidate(ChainList& chain, F f) {
    chain.beginWalk();
    while (ChainRecord* r = chain.next())
        if (isCandidate(*r) && !isHidden(*r) && !isDeferred(*r)) f(*r);
}

void copyContourNormalsBack(TinRecord& t, ConstraintSet& c) {
    for (int32_t j = 0; j < c.links._count; ++j) {
        ConstraintLink& link = c.linkAt(j);
        if (!isContourChain(link)) continue;
        forEachPlacedCandidate(link.chain, [&](ChainRecord& r) {
            r.vector = networkNormal(t, r);
            r.flags |= static_cast<int32_t>(NormalMode::Fixed);
        });
    }
}

double sideValue(const TinRecord& t, const ChainRecord& r) {
    const Point3D n = networkNormal(t, r);
    return r.vector.y * n.x - r.vector.x * n.y;
}

void alignChain(TinRecord& t, ChainList& chain) {
    int32_t nPos = 0, nNeg = 0;
    chain.beginWalk();
    while (ChainRecord* r = chain.next()) {
        if (!isCandidate(*r) || isHidden(*r) || isDeferred(*r)) continue;
        // A duplicate point has no vertex of its own: it leaves the chain.
        if (r->tinIndex < 0) {
            chain.unlinkCurrent();
            continue;
        }
        (sideValue(t, *r) > 0.0 ? nPos : nNeg)++;
    }
    const int side = majoritySide(nPos, nNeg);
    if (side == 0) return;
    const double limit = std::sin(kTwoDegrees);
    forEachPlacedCandidate(chain, [&](ChainRecord& r) {
        const double c = sideValue(t, r);
        if ((side > 0 && c > limit) || (side < 0 && c < -limit) || !validVertex(t, r.tinIndex)) return;
        t.vertices.at(r.tinIndex).vector = normalWithTilt(r.vector.x, r.vector.y, side * kTwoDegrees);
    });
}

}  // namespace

bool isContourChain(const ConstraintLink& link) {
    return link.kind == 28 || (link.kind == 37 && link.subkind == 28);
}

Point3D normalWithTilt(double dx, double dy, double tilt) {
    const double s = std::sin(tilt);
    return Point3D{dy * s, -dx * s, std::cos(tilt)};
}

double tiltOf(double dx, double dy, const Point3D& normal) {
    const double sine = dy * normal.x - dx * normal.y;
    if (std::isnan(sine)) return 0.0;
    return std::asin(std::clamp(sine, -1.0, 1.0));
}

int majoritySide(int32_t nPos, int32_t nNeg) {
    if (nPos > nNeg)
        return (nNeg == 0 || 3 * static_cast<int64_t>(nNeg) < 2 * static_cast<int64_t>(nPos)) ? 1 : 0;
    return (nPos == 0 || 3 * static_cast<int64_t>(nPos) < 2 * static_cast<int64_t>(nNeg)) ? -1 : 0;
}

int32_t interpolateContourRuns(TinRecord& t, ConstraintSet& c, double from, double to) {
    return interpolateContourRuns(t, c, from, to, c.countRecords());
}

int32_t interpolateContourRuns(TinRecord& t, ConstraintSet& c, double from, double to, int32_t records) {
    RunList list;
    ThresholdProgress progress(from, (to - from) * 0.05, static_cast<double>(records), 0.05);
    const LiveContours lines;
    for (int32_t j = 0; j < c.links._count; ++j) {
        ConstraintLink& link = c.linkAt(j);
        if (!isContourChain(link)) continue;
        link.chain.store = &c.chains;
        if (!fillChainRuns(t, lines, link, list, progress)) return 0;
    }
    applyEntries(t, list);
    t.refreshEdgeProfiles();
    return 1;
}

void alignContourNormalSides(TinRecord& t, ConstraintSet& c) {
    for (int32_t j = 0; j < c.links._count; ++j) {
        ConstraintLink& link = c.linkAt(j);
        if (!isContourChain(link)) continue;
        link.chain.store = &c.chains;
        alignChain(t, link.chain);
    }
    copyContourNormalsBack(t, c);
    t.refreshEdgeProfiles();
}
