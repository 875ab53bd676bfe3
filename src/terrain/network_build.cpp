#include "terrain/network_build.h"

#include <vector>

#include "terrain/build_progress.h"
#include "terrain/constraint_stores.h"
#include "terrain/contour_normals.h"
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

// Step 3 of the build: the visible, non-deferred records in chain order,
// inserted in one bulk insertion. The bar advances by 2 % of the range each
// time another tenth of all records has been passed.
int32_t insertChainRecords(TinRecord& t, ConstraintSet& c, double from, double unit) {
    const double total = static_cast<double>(c.countRecords());
    std::vector<ChainRecord*> records;
    std::vector<TinVertex> points;
    forEachChainRecord(c, [&](ChainRecord& r) {
        if (r.flags & (ChainFlag::Hidden | ChainFlag::Deferred)) return;
        records.push_back(&r);
    });
    if (static_cast<int64_t>(records.size()) > kMaxNetworkPoints) return BuildResult::TooLarge;
    points.reserve(records.size());
    for (ChainRecord* r : records) {
        points.push_back(vertexOf(*r, r->flags & ChainFlag::NormalModeMask));
        t.extendBounds(r->point.x, r->point.y);
    }
    const auto m = static_cast<int32_t>(points.size());
    std::vector<int32_t> indices(points.size());
    double threshold = 0.0;
    int reports = 0;
    // The records passed so far, counted over all records (hidden and
    // deferred ones too) in proportion to the points inserted.
    auto progress = [&](int64_t done, int64_t) {
        const double visited = m > 0 ? 1.0 + static_cast<double>(done) * total / m : total;
        while (visited > threshold) {
            threshold += total * 0.1;
            if (!reportProgress(from + unit * reports++)) return false;
        }
        return true;
    };
    if (!progress(0, m)) return BuildResult::Cancelled;
    // The bulk insertion polls every few thousand points; the reports its
    // polls did not reach are made when it is done.
    if (t.insertSites(points.data(), m, indices.data(), progress) == BulkInsertResult::Cancelled ||
        !progress(m, m))
        return BuildResult::Cancelled;
    for (int32_t i = 0; i < m; ++i) records[static_cast<size_t>(i)]->tinIndex = indices[static_cast<size_t>(i)];
    return BuildResult::Complete;
}

}  // namespace

int32_t buildTinFromChains(TinRecord& t, ConstraintSet& c, double from, double to) {
    const double r = to - from;
    int32_t result = BuildResult::TooLarge;
    if (t.setUp()) {
        result = insertChainRecords(t, c, from, r * 0.02);
        if (result == BuildResult::Complete && !t.estimateNormals(from + 0.2 * r, from + 0.4 * r))
            result = BuildResult::Cancelled;
        if (result == BuildResult::Complete &&
            interpolateContourRuns(t, c, from + 0.4 * r, from + 0.6 * r) != 1)
            result = BuildResult::Cancelled;
        if (result == BuildResult::Complete) {
            alignContourNormalSides(t, c);
            if (insertDeferredPoints(t, c, from + 0.6 * r, to) != 1) result = BuildResult::Cancelled;
        }
    }
    // The closing report: a cancel seen here ends the build too.
    if (!reportProgress(to) && result == BuildResult::Complete) result = BuildResult::Cancelled;
    return result;
}

int32_t insertDeferredPoints(TinRecord& t, ConstraintSet& c, double from, double to) {
    const double total = static_cast<double>(c.countRecords());
    ThresholdProgress progress(from, (to - from) * 0.025, total, 0.05);
    std::vector<ChainRecord*> list;
    list.reserve(512);
    bool cancelled = false;
    forEachChainRecord(c, [&](ChainRecord& r) {
        if (cancelled) return;
        if (!progress.step()) {
            cancelled = true;
            return;
        }
        const bool deferred = (r.flags & ChainFlag::Deferred) && !(r.flags & ChainFlag::Hidden);
        if (!deferred ||
            (r.flags & ChainFlag::NormalModeMask) == static_cast<int32_t>(NormalMode::DirectionGiven))
            return;
        // An ordinary free vertex at the height of the surface so far.
        r.flags &= ~(ChainFlag::Deferred | ChainFlag::NormalModeMask);
        r.point.z = t.heightAt(r.point.x, r.point.y);
        list.push_back(&r);
    });
    if (cancelled) return 0;
    if (list.empty()) return 1;
    for (ChainRecord* r : list) {
        t.extendBounds(r->point.x, r->point.y);
        r->tinIndex = t.insertSite(vertexOf(*r, 0));
    }
    return t.estimateNormals((from + to) / 2.0, to) ? 1 : 0;
}
