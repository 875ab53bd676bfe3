#include "contours/contour_drivers.h"
#include "database/item_index.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "contours/contour_line_builder.h"
#include "contours/contour_items.h"
#include "database/contour_breaks.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/document_tables.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/record_copies.h"
#include "terrain/region_grids.h"
#include "database/site_boundary.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "geometry/spline_items.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "database/change_records.h"
#include "database/engine_services.h"

namespace {

constexpr double kLevelTolerance = 1e-8;
constexpr double kSmallestExtent = 0.01;  // of the site diagonal
constexpr double kMaxLevels = 1000000.0;
constexpr int kCalculatingContoursText = 6004;
constexpr int kDrawingContoursText = 6009;
// Contours that the user entered as site features carry this flag and are
// surface input, never generated.

// The finder's polylines as read from the buffers, each checked against the
// points that are really there.
class PolylineList {
public:
    PolylineList(Handle points, std::int32_t pointCount, std::int32_t polylineCount, Handle levels,
                 Handle ends) {
        const std::int32_t storedPoints =
            points ? getHandleSize(points) / static_cast<std::int32_t>(sizeof(Point2D)) : 0;
        pointCount_ = std::min(std::max(pointCount, 0), storedPoints);
        const std::int32_t storedLevels =
            levels ? getHandleSize(levels) / static_cast<std::int32_t>(sizeof(double)) : 0;
        const std::int32_t storedEnds =
            ends ? getHandleSize(ends) / static_cast<std::int32_t>(sizeof(std::int32_t)) : 0;
        count_ = std::min({std::max(polylineCount, 0), storedLevels, storedEnds});
        points_ = pointCount_ > 0 ? handleData<Point2D>(points) : nullptr;
        levels_ = count_ > 0 ? handleData<double>(levels) : nullptr;
        ends_ = count_ > 0 ? handleData<std::int32_t>(ends) : nullptr;
    }
    std::int32_t count() const { return count_; }
    double level(std::int32_t k) const { return levels_[k]; }
    // The first and last point index of polyline k; false when they do not
    // lie in the points in that order.
    bool range(std::int32_t k, std::int32_t& first, std::int32_t& last) const {
        first = k == 0 ? 0 : endOf(k - 1) + 1;
        last = endOf(k);
        return first >= 0 && last >= first && last < pointCount_;
    }
    const Point2D& point(std::int32_t i) const { return points_[i]; }

private:
    std::int64_t endOfWide(std::int32_t k) const { return std::llabs(static_cast<std::int64_t>(ends_[k])); }
    std::int32_t endOf(std::int32_t k) const {
        const std::int64_t e = endOfWide(k);
        return e > pointCount_ ? pointCount_ : static_cast<std::int32_t>(e);
    }

    std::int32_t pointCount_ = 0;
    std::int32_t count_ = 0;
    const Point2D* points_ = nullptr;
    const double* levels_ = nullptr;
    const std::int32_t* ends_ = nullptr;
};

// The smoothing of one polyline: a spline through its points with smoothed
// tangents, rebuilt with fewer nodes within the terrain's tolerance.
class PolylineSmoother {
public:
    PolylineSmoother() {
        initItemFromDefaults(Kind::Spline, &traced_.header, false);
        initItemFromDefaults(Kind::Spline, &rebuilt_.header, false);
    }
    ~PolylineSmoother() {
        freeVertexList(&traced_);
        freeVertexList(&rebuilt_);
    }
    PolylineSmoother(const PolylineSmoother&) = delete;
    PolylineSmoother& operator=(const PolylineSmoother&) = delete;

    // The smoothed line of points first..last at z, or false when it is
    // dropped (no node left, or smaller than minExtent).
    bool smooth(const PolylineList& list, std::int32_t first, std::int32_t last, double z, double minExtent,
                ContourLine& out);

private:
    VertexListItem traced_;
    VertexListItem rebuilt_;
    ContourLineBuilder builder_;
};

bool PolylineSmoother::smooth(const PolylineList& list, std::int32_t first, std::int32_t last, double z,
                              double minExtent, ContourLine& out) {
    const std::int32_t n = last - first + 1;
    if (n < 2) return false;
    clearVertexList(&traced_);
    for (std::int32_t i = n - 2; i >= 0; --i) {
        const Point2D& a = list.point(first + i);
        const Point2D& b = list.point(first + i + 1);
        CurveNode node{};
        node.start = Point3D{a.x, a.y, z};
        node.end = Point3D{b.x, b.y, z};
        setCurveVertex(&traced_, &node, i);
    }
    removeZeroLengthNodes(traced_);
    updateSplineTangents(traced_, true);
    const double tolerance = terrainSplineStep(traced_);
    clearVertexList(&rebuilt_);
    buildSplineItem(traced_, rebuilt_, tolerance, nullptr);
    return builder_.build(rebuilt_, z, minExtent, out);
}

// Whether the range and interval give a countable number of levels.
bool levelRangeUsable(double minZ, double maxZ, double interval) {
    if (!(interval > 0.0) || !std::isfinite(interval) || !std::isfinite(minZ) || !std::isfinite(maxZ))
        return false;
    return std::fabs(maxZ - minZ) / interval <= kMaxLevels;
}

// The slots of the contour and text tables around a contour run, so that a
// run that is cancelled or fails can take back what it inserted and put back
// the computed contours and labels deleted before it, within the running
// operation.
class ContourItemsSnapshot {
public:
    // Before the old contours are deleted.  Records of the running
    // operation are copied whole: deleting them frees their slots, which the
    // run may then reuse.
    void takeBefore(const DocumentRecord& doc) {
        before_.contours = headersOf(doc.contours);
        before_.texts = headersOf(doc.texts);
        for (std::size_t i = 0; i < before_.contours.size(); ++i)
            if (ownedByRunningOperation(doc, before_.contours[i])) {
                auto copy = std::make_unique<ContourLine>();
                copyItemRecord(&copy->header, &doc.contours.storage.elementAt(static_cast<int>(i))->header);
                savedContours_.push_back({static_cast<int>(i), std::move(copy)});
            }
        for (std::size_t i = 0; i < before_.texts.size(); ++i)
            if (ownedByRunningOperation(doc, before_.texts[i])) {
                auto copy = std::make_unique<DBText>();
                copyItemRecord(&copy->header, &doc.texts.storage.elementAt(static_cast<int>(i))->header);
                savedTexts_.push_back({static_cast<int>(i), std::move(copy)});
            }
    }
    // After the deletion, before the run.
    void takeAfterDelete(const DocumentRecord& doc) {
        after_.contours = headersOf(doc.contours);
        after_.texts = headersOf(doc.texts);
    }
    void restore(DocumentRecord& doc) {
        removeInserted(doc.contours, after_.contours, true);
        removeInserted(doc.texts, after_.texts, false);
        putBack(doc, doc.contours, savedContours_, before_.contours, after_.contours);
        putBack(doc, doc.texts, savedTexts_, before_.texts, after_.texts);
    }
    ~ContourItemsSnapshot() {
        for (auto& s : savedContours_) releaseItemBuffers(&s.record->header);
        for (auto& s : savedTexts_) releaseItemBuffers(&s.record->header);
    }

private:
    struct SlotState {
        std::int32_t state = 0;
        std::int32_t serial = 0;
    };
    struct Tables {
        std::vector<SlotState> contours;
        std::vector<SlotState> texts;
    };
    template <class T>
    struct Saved {
        int index;
        std::unique_ptr<T> record;
    };

    template <class T>
    static std::vector<SlotState> headersOf(const GrowableTable<T>& table) {
        std::vector<SlotState> out;
        for (int i = 0; i < table.count; ++i) {
            const T* r = table.storage.elementAt(i);
            out.push_back(r ? SlotState{r->header.state, r->header.serial} : SlotState{});
        }
        return out;
    }
    static bool ownedByRunningOperation(const DocumentRecord& doc, const SlotState& s) {
        return s.state > 0 && s.serial == doc.currentSerial;
    }
    static bool liveIn(const std::vector<SlotState>& slots, int i) {
        return i < static_cast<int>(slots.size()) && slots[i].state > 0;
    }

    // Deletes what the run made: records live now that were not live after
    // the deletion.
    template <class T>
    static void removeInserted(GrowableTable<T>& table, const std::vector<SlotState>& afterDelete,
                               bool contours) {
        for (int i = 0; i < table.count; ++i) {
            T* r = table.storage.elementAt(i);
            if (!r || r->header.state <= 0 || liveIn(afterDelete, i)) continue;
            if (contours) deleteLinkedLabels(&r->header, true);
            deleteItem(r->header.kind, i, true);
        }
    }

    // Brings back the records that the deletion took: a deleted record of an
    // older operation gets its state and serial again; one of the running
    // operation, whose slot was freed, gets its saved copy.
    template <class T>
    void putBack(const DocumentRecord& doc, GrowableTable<T>& table, std::vector<Saved<T>>& saved,
                 const std::vector<SlotState>& before, const std::vector<SlotState>& afterDelete) {
        for (int i = 0; i < static_cast<int>(before.size()) && i < table.count; ++i) {
            if (before[i].state <= 0 || liveIn(afterDelete, i)) continue;
            T* r = table.storage.elementAt(i);
            if (!r) continue;
            if (before[i].serial == doc.currentSerial) {
                auto it = std::find_if(saved.begin(), saved.end(),
                                       [i](const Saved<T>& s) { return s.index == i; });
                if (it == saved.end()) continue;
                releaseItemBuffers(&r->header);
                copyItemRecord(&r->header, &it->record->header);
            }
            r->header.state = before[i].state;
            noteItemTablesChanged();
            stampRecordSerial(r->header, before[i].serial);
            redrawItem(&r->header, 1, 0.05);
        }
    }

    Tables before_, after_;
    std::vector<Saved<ContourLine>> savedContours_;
    std::vector<Saved<DBText>> savedTexts_;
};

}  // namespace

void traceContoursAtLevel(ContourLevel& level, double z, double siteDiagonal, Handle points,
                          std::int32_t pointCount, std::int32_t polylineCount, Handle levels, Handle ends) {
    level.resetLinesToOne();
    const PolylineList list(points, pointCount, polylineCount, levels, ends);
    PolylineSmoother smoother;
    for (std::int32_t k = 0; k < list.count(); ++k) {
        const double lk = list.level(k);
        if (lk < z - kLevelTolerance) continue;
        if (lk > z + kLevelTolerance) break;  // the polylines are sorted by level
        std::int32_t first = 0, last = 0;
        if (!list.range(k, first, last)) continue;
        ContourLine line;
        if (smoother.smooth(list, first, last, z, kSmallestExtent * siteDiagonal, line)) level.appendLine(line);
    }
}

void calculateContours(Handle points, std::int32_t pointCount, std::int32_t polylineCount, Handle levels,
                       Handle ends) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    ContourLevel scratch;
    keepContourLevelsForUndo(*doc);
    doc->contourSet.clear();

    double x0, y0, z0, x1, y1, z1;
    std::int32_t n1 = 0, n2 = 0;
    if (!siteExtentCorners(x0, y0, z0, x1, y1, z1) || !boundaryDerivedOutlineA(n1, n2)) return;
    const double interval = contourInterval();
    if (!levelRangeUsable(z0, z1, interval)) return;
    double first = 0.0;
    const int count = gridStepRange(z0, z1, interval, first);
    const double diagonal = std::hypot(x0 - x1, y0 - y1);

    scratch.resetToOneLine();
    inputBarClearPrompt();
    inputBarShowProgressText(kCalculatingContoursText);
    inputBarBeginProgress();
    for (int i = 0; i < count; ++i) {
        // The smoothing always runs to the end: cancel is honoured before
        // (by the finder) and after it (by the item building).
        (void)checkCancel(count, i);
        const double z = i * interval + first;
        scratch.setZ(z);
        traceContoursAtLevel(scratch, z, diagonal, points, pointCount, polylineCount, levels, ends);
        doc->contourSet.appendLevel(scratch);
    }
    inputBarEndProgress();
    inputBarClearPrompt();
    scratch.invalidate();
}

int drawContours() {
    DocumentRecord* doc = currentDocument;
    ContourItemsSnapshot snapshot;
    if (doc) snapshot.takeBefore(*doc);
    deleteAllContours(true, false);
    if (doc) snapshot.takeAfterDelete(*doc);

    double x0, y0, x1, y1, minZ, maxZ, cx0, cy0, cz0, cx1, cy1, cz1;
    std::int32_t n1 = 0, n2 = 0;
    if (!siteExtentWithElevations(x0, y0, x1, y1, minZ, maxZ) ||
        !siteExtentCorners(cx0, cy0, cz0, cx1, cy1, cz1) || !boundaryDerivedOutlineA(n1, n2)) {
        if (doc) stampContourChanges(doc->changedContours);
        return DrawContoursResult::Done;
    }
    inputBarClearPrompt();
    inputBarShowProgressText(kDrawingContoursText);
    inputBarBeginProgress();
    const int built = computeContours();
    if (built) updateBoundaryStamps();
    inputBarEndProgress();
    inputBarClearPrompt();
    if (!built) {
        if (doc) snapshot.restore(*doc);
        return DrawContoursResult::Failed;
    }
    if (doc) stampContourChanges(doc->changedContours);
    return DrawContoursResult::Done;
}
