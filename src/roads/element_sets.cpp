// The insertion of an element set: resolution passes, cuts, the write into
// the tables and the refreshes that follow it, all under the current
// operation serial.

#include "roads/element_sets.h"

#include <array>
#include <cmath>
#include <vector>

#include "contours/section_recalculation.h"
#include "database/contour_breaks.h"
#include "database/feature_refresh.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "database/dimension_records.h"
#include "geometry/element_list.h"
#include "platform/alerts.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "roads/crossing_creation.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Property flags: a section line; an input contour, which is not broken at
// the site features.
constexpr std::uint32_t kSectionLine = 0x10000;
constexpr std::uint32_t kUnbrokenContour = 0x20000;
// The resolution gives up after this many pulls.
constexpr int kMaxPulls = 4;

bool marksStoredItem(PairList& pairs) {
    for (int k = 0; k < pairs.count(); ++k)
        for (const PairHalf& h : pairs.at(k)->halves)
            if ((h.flags & PairFlag::Stored) && (h.flags & PairFlag::ToCut)) return true;
    return false;
}

// The passes that settle which elements stay and which are cut; false when
// no stable set was found.  `quiet` for trial runs.
bool resolveSet(ElementList& set, PairList& pairs, bool quiet) {
    int pulls = 0;
    for (;;) {
        while (!findElementPairs(set, pairs, quiet)) {
        }
        const LaneCutCheck cuts = checkLaneCuts(set, pairs, quiet);
        if (cuts == LaneCutCheck::Released) continue;
        if (cuts == LaneCutCheck::Stuck) return false;
        pullMarkedItems(set, pairs);
        pairs.empty();
        if (++pulls == kMaxPulls) return false;
        if (!findElementPairs(set, pairs, quiet)) continue;
        // A stored item marked only now must join the set before it is cut.
        if (marksStoredItem(pairs)) continue;
        return true;
    }
}

// The boxes of the set's lanes and of the stored lanes they replace.
void noteLaneBoxes(const ElementList& set, std::vector<std::array<double, 4>>& boxes) {
    for (int i = 0; i < set.count(); ++i) {
        const ElementRef* e = set.at(i);
        const ItemHeader* h = e->held();
        if (!h || h->kind != Kind::Lane) continue;
        const auto* lane = reinterpret_cast<const DBLane*>(h);
        boxes.push_back({lane->bounds[0], lane->bounds[1], lane->bounds[2], lane->bounds[3]});
        int count = 0;
        const auto* stored = e->index() >= 0 ? reinterpret_cast<const DBLane*>(
                                                   kindRecordHeader(Kind::Lane, e->index(), count))
                                             : nullptr;
        if (stored)
            boxes.push_back({stored->bounds[0], stored->bounds[1], stored->bounds[2], stored->bounds[3]});
    }
}

// Lanes are always inserted as new items: the stored lanes they replace
// and the lanes deleted leave the network first.
void releaseReplacedLanes(ElementList& set) {
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < set.count(); ++i) {
            ElementRef* e = set.at(i);
            const ItemHeader* h = e->held();
            if (!h || h->kind != Kind::Lane) continue;
            if (pass == 0 && e->index() != -1 && h->state > 0) {
                ids.push_back(getItemKey(Kind::Lane, e->index()));
                e->setIndex(-1);
            } else if (pass == 1 && h->state < 0) {
                ids.push_back(h->itemId);
                e->setIndex(-1);
            }
        }
        if (ids.empty()) continue;
        // The lanes go even when their crossings cannot be rebuilt without
        // them: the set brings their new versions.
        if (!removeLanesFromNetwork(ids.data(), static_cast<std::int32_t>(ids.size()), false)) {
            for (const std::int32_t id : ids) {
                const int index = findItemByKey(Kind::Lane, id, false);
                if (index >= 0) deleteItem(Kind::Lane, index, true);
            }
        }
    }
}

// Deletes the element's stored item with erasing.  A selected item loses its
// highlight first and stays deleted-while-selected, so that Undo brings it
// back selected (points, block models and contours take their highlight off
// themselves).
void deleteStoredItem(ElementRef& e) {
    const ItemKind kind = e.kind();
    int count = 0;
    const ItemHeader* stored = kindRecordHeader(kind, e.index(), count);
    const bool selected = stored && stored->state == StateSelected;
    const bool unhighlightsItself = kind == Kind::Point || kind == Kind::BlockModel ||
                                    kind == Kind::ContourLine;
    if (selected && !unhighlightsItself) drawItemHighlight(kind, e.index());
    e.deleteFromDatabase(true);
    if (selected) keepDeletedSelected(kind, e.index());
}

// Restores the automatic feature refresh on every way out.
class RefreshSwitch {
public:
    RefreshSwitch() : wasOn_(autoRefreshFeatures) { autoRefreshFeatures = false; }
    ~RefreshSwitch() { autoRefreshFeatures = wasOn_; }
    bool wasOn() const { return wasOn_; }

private:
    bool wasOn_;
};

// An input contour keeps the breaks it brings, except those at its labels:
// a rotated or mirrored contour is rebuilt without any, and its labels went
// with it.  They are made again, as Undo and Redo make them when the
// labels come back.
void breakInputContourAtLabels(int index) {
    ContourLine* contour = currentDocument->contours.storage.elementAt(index);
    if (!contour || contour->header.state <= 0) return;
    redrawItem(Kind::ContourLine, index, kDrawErase, kRedrawStep);
    renewContourLabelBreaks(contour);
    redrawItem(Kind::ContourLine, index, kDrawNormal, kRedrawStep);
}

// Whether the element's stored item is still the record inserted for it:
// the feature refresh after the insertion may have deleted it since (the
// contours found again replace the contours of the set) and given its slot
// to another record.  A record gone has nothing left to refresh, and
// touching its slot would stamp a freed slot with the operation's serial,
// so that Undo would bring it back.
bool stillInserted(const ElementRef& e) {
    const ItemHeader* h = e.held();
    if (!h || e.index() < 0 || h->state <= 0) return false;
    int count = 0;
    const ItemHeader* stored = kindRecordHeader(h->kind, e.index(), count);
    return stored && stored->state > 0 && stored->itemId == h->itemId;
}

void refreshInsertedItems(ElementList& set) {
    for (int i = 0; i < set.count(); ++i) {
        ElementRef* e = set.at(i);
        if (!stillInserted(*e)) continue;
        const ItemHeader* h = e->held();
        const PropertyBlock* props = getItemPropPtr(h);
        const std::uint32_t flags = props ? props->flags : 0;
        if (h->kind == Kind::Line && (flags & kSectionLine)) recalculateSection(e->index());
        if (h->kind == Kind::Dimension && (flags & DimensionSubKind::Elevation))
            refreshElevationDimension(e->index());
        if (h->kind == Kind::ContourLine && !(flags & kUnbrokenContour)) rebreakContour(e->index());
        if (h->kind == Kind::ContourLine && (flags & kUnbrokenContour) && h->linkId != 0)
            breakInputContourAtLabels(e->index());
        if (h->state == StateSelected) drawItemHighlight(h->kind, e->index());
    }
}

// Dimension flags: measures between the midpoint of its two measured points
// (mode 2) or at its second point (mode 5).
constexpr std::uint32_t kMeasuresMidpoint = 0x80000;
constexpr std::uint32_t kMeasuresSecondPoint = 0x20000;

bool samePoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < 1e-8 && std::fabs(a.y - b.y) < 1e-8;
}

// The link id of a live lane or crossing of the current operation that the
// dimension measures, 0 when none (the matching item gets a link id when it
// has none).
std::int32_t newOwnerLink(const DimensionRecord& d, ItemKind ownerKind, std::int32_t serial) {
    int mode = 0;
    Point2D reference{};
    if (d.props.flags & kMeasuresMidpoint) {
        mode = 2;
        reference = {(d.p3.x + d.p4.x) / 2, (d.p3.y + d.p4.y) / 2};
    } else if (d.props.flags & kMeasuresSecondPoint) {
        mode = 5;
        reference = {d.p4.x, d.p4.y};
    } else {
        return 0;
    }
    int count = 0;
    kindRecordHeader(ownerKind, 0, count);
    for (int i = 0; i < count; ++i) {
        ItemHeader* h = kindRecordHeader(ownerKind, i, count);
        if (!h || h->state <= 0 || h->serial != serial) continue;
        Point2D p = reference;
        ItemHit hit;
        const double distance = ownerKind == Kind::Lane
                                    ? reinterpret_cast<const DBLane*>(h)->nearestPoint(p, hit, mode)
                                    : reinterpret_cast<const DBCrossing*>(h)->nearestPoint(p, hit, mode);
        const bool match = mode == 5 ? distance < 1e-8
                                     : (samePoint(hit.start, d.p3) && samePoint(hit.end, d.p4)) ||
                                           (samePoint(hit.start, d.p4) && samePoint(hit.end, d.p3));
        if (!match) continue;
        if (h->linkId == 0) h->linkId = currentDocument->nextLinkId++;
        return h->linkId;
    }
    return 0;
}

// Dimensions of the lanes and crossings the operation replaced follow the
// new lane or crossing they still measure, or are deleted.
void reattachDimensions() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const std::int32_t serial = doc->currentSerial;
    auto ownerGone = [&](ItemKind kind, std::int32_t linkId) {
        int count = 0;
        kindRecordHeader(kind, 0, count);
        for (int i = 0; i < count; ++i) {
            const ItemHeader* h = kindRecordHeader(kind, i, count);
            if (h && h->state < 0 && h->serial == serial && h->linkId == linkId) return true;
        }
        return false;
    };
    ElementList dimensions(5, 5);
    int count = 0;
    kindRecordHeader(Kind::Dimension, 0, count);
    for (int i = 0; i < count; ++i) {
        const ItemHeader* h = kindRecordHeader(Kind::Dimension, i, count);
        if (!h || h->state <= 0 || (h->ownerKind != Kind::Lane && h->ownerKind != Kind::Crossing)) continue;
        if (h->linkId != 0 && ownerGone(h->ownerKind, h->linkId)) dimensions.appendRecord(h, i);
    }
    for (int k = 0; k < dimensions.count(); ++k) {
        ElementRef* e = dimensions.at(k);
        auto* d = reinterpret_cast<DimensionRecord*>(e->held());
        if (!(d->props.flags & (kMeasuresMidpoint | kMeasuresSecondPoint))) continue;
        const std::int32_t link = newOwnerLink(*d, d->header.ownerKind, serial);
        e->deleteFromDatabase(true);
        if (link == 0) continue;
        d->header.linkId = link;
        insertItem(&d->header);
    }
}

}  // namespace

int insertElementsResolved(ElementList& set, int& status) {
    status = 1;
    PairList pairs;
    if (!resolveSet(set, pairs, false)) {
        status = 2;
        return 0;
    }
    cutMarkedElements(pairs, set);

    RefreshSwitch refresh;
    // Overlap marks can change only near the lanes the set removes or adds.
    std::vector<std::array<double, 4>> laneBoxes;
    noteLaneBoxes(set, laneBoxes);
    releaseReplacedLanes(set);

    ItemKind refreshKind = 0;
    bool plateauTable = false;
    bool lanes = false;
    for (int i = 0; i < set.count(); ++i) {
        ElementRef* e = set.at(i);
        const ItemHeader* h = e->held();
        if (!h) continue;
        const ItemKind k = h->kind;
        if (k == Kind::SiteBoundary)
            refreshKind = k;
        else if (k == Kind::Plateau && refreshKind != Kind::SiteBoundary)
            refreshKind = k;
        else if (k == Kind::HousePlot && refreshKind != Kind::Plateau && refreshKind != Kind::SiteBoundary)
            refreshKind = k;
        plateauTable = plateauTable || k == Kind::Plateau || k == Kind::HousePlot;
        lanes = lanes || k == Kind::Lane;
        if (e->index() >= 0) deleteStoredItem(*e);
    }

    int inserted = 0;
    for (int i = 0; i < set.count(); ++i) {
        ElementRef* e = set.at(i);
        ItemHeader* h = e->held();
        if (!h || h->state <= 0) continue;
        if (h->kind == Kind::Lane) {
            auto* lane = reinterpret_cast<DBLane*>(h);
            if (lane->segments.usedCount() == 0) continue;
            lane->calcBounds();
            for (int s = 0; s < lane->segments.usedCount(); ++s) lane->segments.elementAt(s)->releaseLinks();
            // The crossings name the lane by its id: a new lane gets it now.
            if (lane->header.itemId == 0) assignItemId(&lane->header);
            if (!createCrossings(*lane, -1)) {
                beepTimes(2);
                continue;
            }
        }
        ++inserted;
        long flag = 1;
        const long index = DBaseInsert(h, flag);
        if (flag == 2) {
            // Nothing of a half-written set may stay: the operation goes
            // back, deleted items return.
            rollbackOperation();
            status = 2;
            return inserted;
        }
        e->setIndex(static_cast<std::int32_t>(index));
    }

    if (lanes) {
        noteLaneBoxes(set, laneBoxes);
        markOverlappingSegments(&laneBoxes);
    }
    if (plateauTable) {
        refreshPlateauRecords(3);
        rebuildPlateauTable();
        refreshPlateauRecords(4);
    }
    if (refresh.wasOn() && refreshKind != 0) {
        autoRefreshFeatures = true;
        status = refreshAfterFeatureEdit(refreshKind, 1);
    }
    refreshInsertedItems(set);
    reattachDimensions();
    return inserted;
}

void insertElements(ElementList& set) {
    int status = 0;
    insertElementsResolved(set, status);
}

int insertItemChecked(ItemHeader* record, int dbIndex, int& status) {
    status = 2;
    if (!record) return -1;
    const ItemKind kind = record->kind;
    ElementList set(5, 5);
    if (!set.appendRecord(record, dbIndex)) return -1;
    insertElementsResolved(set, status);
    if (status == 2) return -1;
    int found = -1;
    int n = 0;
    for (int i = 0; i < set.count(); ++i) {
        const ElementRef* e = set.at(i);
        if (e->kind() != kind || e->index() == -1) continue;
        found = e->index();
        ++n;
    }
    if (n > 1) return -1 - n;
    return found;
}

int insertItemChecked(ItemHeader* record, int dbIndex) {
    int status = 0;
    return insertItemChecked(record, dbIndex, status);
}

bool canInsertElement(const ItemHeader* record) {
    if (!record) return false;
    ElementList set(2, 2);
    if (!set.appendRecord(record, -1)) return false;
    PairList pairs(2, 2);
    if (!findElementPairs(set, pairs, true)) return false;
    return checkLaneCuts(set, pairs, true) == LaneCutCheck::Consistent;
}

bool checkNewBoundary(const BoundaryItem* boundary) {
    if (!boundary) return false;
    int count = 0;
    int stored = -1;
    kindRecordHeader(Kind::SiteBoundary, 0, count);
    for (int i = 0; i < count && stored < 0; ++i) {
        const ItemHeader* h = kindRecordHeader(Kind::SiteBoundary, i, count);
        if (h && h->state > 0) stored = i;
    }
    ElementList set(5, 5);
    if (!set.appendRecord(&boundary->header, stored)) return false;
    PairList pairs;
    return resolveSet(set, pairs, true);
}
