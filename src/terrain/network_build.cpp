#include "terrain/network_build.h"

#include <vector>

#include "terrain/build_progress.h"
#include "terrain/constraint_stores.h"
#include "terrain/contour_normals.h"
#include "terrain/normal_estimation.h"
#include "terrain/tin_record.h"

namespace {


template <typename F>
void forEachChainRecord(ConstraintSet& c, F f) {
    for (int32_t j = 0; j < c.links._count; ++j) {
        ChainList& chain = c.linkAt(j).chain;
        chain.store = &c.chains;
        for (int32_t i = chain.head; i >= 0; i = c.chains.at(i).next) f(c.chains.at(i));
    }
}

TinVertex vertexOf(const ChainRecord& r, int32_t flags) {
    TinVertex v;
    v.x = r.point.x;
    v.y = r.point.y;
    v.z = r.point.z;
    v.vector = r.vector;
    v.flags = flags;
    return v;
}

bool entersFirstLoop(const ChainRecord& r) { return !(r.flags & (ChainFlag::Hidden | ChainFlag::Deferred)); }

// A deferred record that enters after the estimation at the height of the
// surface.
bool entersLate(const ChainRecord& r) {
    return (r.flags & ChainFlag::Deferred) && !(r.flags & ChainFlag::Hidden) &&
           (r.flags & ChainFlag::NormalModeMask) != static_cast<int32_t>(NormalMode::DirectionGiven);
}

// The progress of the pass over the records of insertDeferredPoints.
ThresholdProgress deferredPassProgress(int32_t records, double from, double to) {
    return ThresholdProgress(from, (to - from) * 0.025, static_cast<double>(records), 0.05);
}

// The reports of insertDeferredPoints over records that hold no late one.
int32_t reportDeferredPass(int32_t records, double from, double to) {
    ThresholdProgress progress = deferredPassProgress(records, from, to);
    for (int32_t i = 0; i < records; ++i)
        if (!progress.step()) return 0;
    return 1;
}

bool anyContourChain(ConstraintSet& c) {
    for (int32_t j = 0; j < c.links._count; ++j)
        if (isContourChain(c.linkAt(j))) return true;
    return false;
}

// What the first walk over the chains found.
// The vertices the first estimation of a build gives a normal (those of
// normal mode 0 before it) and the size of the network then.
struct FirstEstimation {
    std::vector<int32_t> free;
    int32_t vertices = 0;
    // Those still holding the normal it gave wait for a new one.
    void waitAgain(TinRecord& t) const {
        for (const int32_t k : free) {
            TinVertex& v = t.vertices.at(k);
            if ((v.flags & TinFlag::NormalModeMask) == static_cast<int32_t>(NormalMode::Estimated))
                v.flags &= ~TinFlag::NormalModeMask;
        }
    }
};

FirstEstimation firstEstimationOf(const TinRecord& t) {
    FirstEstimation first;
    first.vertices = t.vertexCount();
    for (int32_t k = 3; k < t.vertexCount(); ++k)
        if ((t.vertex(k).flags & TinFlag::NormalModeMask) == static_cast<int32_t>(NormalMode::Free))
            first.free.push_back(k);
    return first;
}

struct ChainSurvey {
    int32_t records = 0;       // in all chains
    bool lateRecords = false;  // any that entersLate
};

// The visible, non-deferred chain records in chain order as the input of a
// bulk insertion, read where they lie: a cursor steps through the chains as
// the passes of the insertion advance, so no copy of the points is made.
class ChainRecordSource : public BulkInsertSource {
public:
    // Indices are not written back once *discard is set: a cancelled build
    // leaves the records numbered for the network that stays current.
    ChainRecordSource(ConstraintSet& c, int32_t count, const bool* discard)
        : c_(c), count_(count), discard_(discard) {}
    int32_t size() const override { return count_; }
    TinVertex point(int32_t i) override {
        const ChainRecord& r = recordAt(i);
        return vertexOf(r, r.flags & ChainFlag::NormalModeMask);
    }
    void setIndex(int32_t i, int32_t index) override {
        if (!*discard_) recordAt(i).tinIndex = index;
    }

private:
    ConstraintSet& c_;
    int32_t count_;
    const bool* discard_;
    int32_t position_ = -1;  // the source index of the record under the cursor
    int32_t link_ = 0;
    int32_t record_ = -1;

    // Record i: the next one after the cursor, or the first one again.
    ChainRecord& recordAt(int32_t i) {
        if (i == 0 || i < position_) {
            position_ = -1;
            link_ = 0;
            record_ = -1;
        }
        while (position_ < i) {
            advance();
            ++position_;
        }
        return c_.chains.at(record_);
    }
    void advance() {
        record_ = record_ >= 0 ? c_.chains.at(record_).next : c_.linkAt(link_).chain.head;
        while (true) {
            while (record_ < 0) record_ = c_.linkAt(++link_).chain.head;
            if (entersFirstLoop(c_.chains.at(record_))) return;
            record_ = c_.chains.at(record_).next;
        }
    }
};

// Step 3 of the build: the visible, non-deferred records in chain order,
// inserted in one bulk insertion. The bar advances by 2 % of the range each
// time another tenth of all records has been passed. The survey receives
// what the walk over all records found.
int32_t insertChainRecords(TinRecord& t, ConstraintSet& c, double from, double unit, ChainSurvey& survey) {
    // One walk counts all records and the ones that enter.
    int32_t all = 0;
    int64_t count = 0;
    survey.lateRecords = false;
    forEachChainRecord(c, [&](ChainRecord& r) {
        ++all;
        if (!entersFirstLoop(r)) {
            survey.lateRecords = survey.lateRecords || entersLate(r);
            return;
        }
        ++count;
        t.extendBounds(r.point.x, r.point.y);
    });
    survey.records = all;
    const double total = static_cast<double>(all);
    if (count > kMaxNetworkPoints) return BuildResult::TooLarge;
    const auto m = static_cast<int32_t>(count);
    double threshold = 0.0;
    int reports = 0;
    bool cancelled = false;
    // The records passed so far, counted over all records (hidden and
    // deferred ones too) in proportion to the points inserted.
    auto progress = [&](int64_t done, int64_t) {
        const double visited = m > 0 ? 1.0 + static_cast<double>(done) * total / m : total;
        while (visited > threshold) {
            threshold += total * 0.1;
            if (!reportProgress(from + unit * reports++)) {
                cancelled = true;
                return false;
            }
        }
        return true;
    };
    if (!progress(0, m)) return BuildResult::Cancelled;
    // The bulk insertion polls every few thousand points; the reports its
    // polls did not reach are made when it is done.
    ChainRecordSource source(c, m, &cancelled);
    if (t.insertSites(source, progress) == BulkInsertResult::Cancelled || !progress(m, m))
        return BuildResult::Cancelled;
    return BuildResult::Complete;
}

// The deferred records that enter late take the height of the surface so
// far and become ordinary free records (as a saved model holds them); they
// are listed in chain order. False on a cancel.
bool settleLateRecords(TinRecord& t, ConstraintSet& c, ThresholdProgress& progress,
                       std::vector<ChainRecord*>& list) {
    list.reserve(512);
    bool cancelled = false;
    forEachChainRecord(c, [&](ChainRecord& r) {
        if (cancelled) return;
        if (!progress.step()) {
            cancelled = true;
            return;
        }
        if (!entersLate(r)) return;
        // An ordinary free vertex at the height of the surface so far.
        r.flags &= ~(ChainFlag::Deferred | ChainFlag::NormalModeMask);
        r.point.z = t.heightAt(r.point.x, r.point.y);
        list.push_back(&r);
    });
    return !cancelled;
}

// The deferred points enter; then the vertices waiting for a normal get
// one. With the build's first estimation at hand, the vertices it gave a
// normal wait again whenever the network has grown since: their rings and
// the spacing the weights are bounded by have changed.
int32_t insertLatePoints(TinRecord& t, ConstraintSet& c, double from, double to, const FirstEstimation* first) {
    ThresholdProgress progress = deferredPassProgress(c.countRecords(), from, to);
    std::vector<ChainRecord*> list;
    if (!settleLateRecords(t, c, progress, list)) return 0;
    for (ChainRecord* r : list) {
        t.extendBounds(r->point.x, r->point.y);
        r->tinIndex = t.insertSite(vertexOf(*r, 0));
    }
    if (first && t.vertexCount() != first->vertices)
        first->waitAgain(t);
    else if (list.empty())
        return 1;
    return t.estimateNormals((from + to) / 2.0, to) ? 1 : 0;
}

// The vertices whose normals the heights of the surface at the late
// records read, each by an edge out of it: the corners of every triangle
// that may hold one of them (all triangles round the corners of the one it
// lies in, so that one on a side or at a corner is covered too). Each
// search walks from where the one before ended: the late records of a
// chain lie near each other.
std::vector<DirectedEdge> cornersAroundLateRecords(TinRecord& t, ConstraintSet& c) {
    std::vector<DirectedEdge> out;
    const DirectedEdge start = t.startEdge;
    forEachChainRecord(c, [&](ChainRecord& r) {
        if (!entersLate(r)) return;
        const DirectedEdge face = t.locate(Point2D{r.point.x, r.point.y});
        if (face == kNoEdge) return;
        t.startEdge = face;
        DirectedEdge side = face;
        for (int k = 0; k < 3; ++k, side = t.lnext(side)) {
            out.push_back(side);
            DirectedEdge d = side;
            for (int32_t guard = 0; guard < t.edgeRecordCount() + 4; ++guard) {
                out.push_back(t.sym(d));
                d = t.onext(d);
                if (d == side) break;
            }
        }
    });
    t.startEdge = start;
    return out;
}

// Steps 3 to 6 over the chains as they stand, between from and to.
int32_t triangulateChains(TinRecord& t, ConstraintSet& c, double from, double to);

// With late records: their heights come from the network of the others,
// and the network is then made again from the chains as they now stand
// (the late records ordinary ones among the others, in chain order). That
// is what an open of the saved model makes, vertex numbering and edge
// order included; inserting them into the network at hand would give the
// same triangles numbered otherwise.
int32_t rebuildWithLateRecords(TinRecord& t, ConstraintSet& c, double from, double to, int32_t records) {
    const double middle = (from + to) / 2.0;
    ThresholdProgress progress = deferredPassProgress(records, from, middle);
    std::vector<ChainRecord*> list;
    if (!settleLateRecords(t, c, progress, list)) return BuildResult::Cancelled;
    if (!t.setUp()) return BuildResult::TooLarge;
    return triangulateChains(t, c, middle, to);
}

int32_t triangulateChains(TinRecord& t, ConstraintSet& c, double from, double to) {
    const double r = to - from;
    // Neither the insertion nor the estimation adds or drops records.
    ChainSurvey survey;
    int32_t result = insertChainRecords(t, c, from, r * 0.02, survey);
    // Contours without late records: their duplicates may leave the
    // network grown after the first estimation.
    const bool contourChains = anyContourChain(c);
    const bool contours = !survey.lateRecords && contourChains;
    const FirstEstimation first = contours ? firstEstimationOf(t) : FirstEstimation{};
    if (result == BuildResult::Complete && survey.lateRecords && !contourChains) {
        // This network serves only the heights of the late records: the
        // normals those read are all it needs.
        estimateNormalsAt(t, cornersAroundLateRecords(t, c));
        if (!reportProgress(from + 0.4 * r)) result = BuildResult::Cancelled;
    } else if (result == BuildResult::Complete && !t.estimateNormals(from + 0.2 * r, from + 0.4 * r)) {
        result = BuildResult::Cancelled;
    }
    if (result == BuildResult::Complete &&
        interpolateContourRuns(t, c, from + 0.4 * r, from + 0.6 * r, survey.records) != 1)
        result = BuildResult::Cancelled;
    if (result != BuildResult::Complete) return result;
    alignContourNormalSides(t, c);
    if (survey.lateRecords) return rebuildWithLateRecords(t, c, from + 0.6 * r, to, survey.records);
    // Without contours (whose duplicates leave their chains above) and
    // without late records, the pass over the records would find nothing:
    // only its reports are made.
    const int32_t late = contours ? insertLatePoints(t, c, from + 0.6 * r, to, &first)
                                  : reportDeferredPass(survey.records, from + 0.6 * r, to);
    return late == 1 ? BuildResult::Complete : BuildResult::Cancelled;
}

}  // namespace

int32_t buildTinFromChains(TinRecord& t, ConstraintSet& c, double from, double to) {
    const int32_t result = t.setUp() ? triangulateChains(t, c, from, to) : BuildResult::TooLarge;
    // The closing report: a cancel seen here ends the build too.
    if (!reportProgress(to) && result == BuildResult::Complete) return BuildResult::Cancelled;
    return result;
}

int32_t insertDeferredPoints(TinRecord& t, ConstraintSet& c, double from, double to) {
    return insertLatePoints(t, c, from, to, nullptr);
}
