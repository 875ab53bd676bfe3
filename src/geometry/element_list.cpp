/*
 * Gathers item records into a list, extends or thins it along their links, and then inserts,
 * deletes, marks or renumbers them together. An item belongs to an owner when its ownerKind is the
 * owner's kind and both share a linkId; collecting, dropping and marking follow this pair
 * recursively. Dropping releases an entry's record but keeps the entry, so positions stay stable
 * and loops have to expect an empty held(). The kinds appended add up in kindMask_, which dropping
 * does not reduce and from which the feature refresh after a write is chosen.
 */
#include "geometry/element_list.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "contours/section_recalculation.h"
#include "database/blocks.h"
#include "geometry/block_contents.h"
#include "database/document_record.h"
#include "database/feature_refresh.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "geometry/item_extents.h"
#include "plateaus/plateau_rebuild.h"

namespace {

// Tolerance per axis when the ends of a dimension are compared with outline corners.
constexpr double kEps = 1e-8;

// Sub-kind bits of section lines, section drawings' fills and attached
// dimensions.
constexpr std::uint32_t kSectionLineFlag = 0x10000;
constexpr std::uint32_t kSectionFillFlag = 0x20000;
// Bit 0x20000 occurs in four of these masks and means something else for each kind of item, so a
// mask is tested only together with the kind.
constexpr std::uint32_t kHiddenPlateauFlags = 0x20000 | 0x40000;
constexpr std::uint32_t kComputedContourFlag = 0x20000;
constexpr std::uint32_t kAttachedDimensionFlags = 0x10000 | 0x20000 | 0x80000 | 0x100000;
constexpr std::uint32_t kFeatureDimensionFlags = 0x80000 | 0x100000;

// The item tables in the order of the selection walk (roads and paths are
// never collected).
constexpr ItemTable kCollectOrder[] = {
    ItemTable::Points,          ItemTable::Lines,       ItemTable::Dimensions, ItemTable::Circles,
    ItemTable::Texts,           ItemTable::VertexLists, ItemTable::Hatches,    ItemTable::SectionDrawings,
    ItemTable::BlockReferences, ItemTable::BlockModels, ItemTable::HousePlots, ItemTable::Plateaus,
    ItemTable::Contours,        ItemTable::Boundaries,  ItemTable::Lanes,      ItemTable::Crossings,
};

// The order of the tables becomes the order of the list, and insertAll writes in list order.
template <class F>
void walkCollectOrder(F&& visit) {
    for (ItemTable t : kCollectOrder) forEachRecord(t, visit);
}

// Block references, blocks and lane segments are answered with 0 without asking for a property
// block, so every flag test fails for them.
std::uint32_t flagsOf(const ItemHeader* record) {
    const PropertyBlock* props = record->kind == Kind::BlockReference || record->kind == Kind::Block ||
                                         record->kind == Kind::LaneSegment
                                     ? nullptr
                                     : getItemPropPtr(record);
    return props ? props->flags : 0;
}

// The boundary table also keeps area records, which are no items.
bool isItemRecord(const ItemHeader& h) { return elementKindMask(h.kind) != 0; }

// Restores the insertion switches on every way out of an element-list write.
class InsertSwitches {
public:
    // The automatic refresh is off while a list is written, because insertAll refreshes once
    // itself after the last item.
    InsertSwitches() : draw_(drawOnInsert), refresh_(autoRefreshFeatures) {
        drawOnInsert = true;
        autoRefreshFeatures = false;
    }
    ~InsertSwitches() {
        drawOnInsert = draw_;
        autoRefreshFeatures = refresh_;
    }
    // A copy would restore the saved values a second time, perhaps over a later setting.
    InsertSwitches(const InsertSwitches&) = delete;
    InsertSwitches& operator=(const InsertSwitches&) = delete;

private:
    bool draw_;
    bool refresh_;
};

// The side effects of an insertion or deletion of site features that the
// refresh needs first: the 3D views rebuild their site model after roads and
// the boundary changed, the plateau table follows plateaus and house plots.
void prepareFeatureRefresh(std::uint32_t mask, std::int32_t featureKind) {
    if ((featureKind == Kind::Road || featureKind == Kind::SiteBoundary) && currentDocument)
        currentDocument->views3DRebuild = 1;
    // The mask is used here because featureKind names only one kind: a list with a road and a
    // plateau yields Road, yet the plateau table still has to follow.
    if (mask & (elementKindMask(Kind::Plateau) | elementKindMask(Kind::HousePlot))) {
        rebuildPlateauTable();
        refreshPlateauRecords(1);
    }
}

}  // namespace

ElementList::ElementList(int capacity, int step) {
    setDelta(step);
    setSize(capacity, step);
}

// An empty entry is appended first and then filled in place; assign reports the kind's bit for
// kindMask_. The index is the record's place in its table, or -1 for a record that is in none,
// such as a block member. False means a null record or a list that could not grow.
bool ElementList::appendRecord(const ItemHeader* record, std::int32_t index) {
    if (!record || !append(ElementRef())) return false;
    std::uint32_t bit = 0;
    elementAt(_count - 1)->assign(record, index, &bit);
    kindMask_ |= bit;
    return true;
}

// The order of the kinds is their priority: the first one present wins, and 0 means that the list
// has had no feature. Kinds of released entries still count.
std::int32_t ElementList::featureKindOfMask() const {
    for (std::int32_t kind :
         {Kind::SiteBoundary, Kind::Road, Kind::Plateau, Kind::HousePlot, Kind::BlockModel, Kind::Path})
        if (kindMask_ & elementKindMask(kind)) return kind;
    return 0;
}

// ------------------------------------------------------------------ writing

int ElementList::insertAll(bool newOperation, bool deleteFirst, bool refresh) {
    if (!hasStorage()) return 0;
    // The new serial comes before the deletion, so that deleting the old records and inserting the
    // new ones fall into one operation.
    if (newOperation) newOperationSerial();
    InsertSwitches switches;
    if (deleteFirst) {
        int code = 0;
        // No refresh here, as the one at the end of the insertion covers both steps.
        if (!deleteAll(code, false)) return 0;
    }
    int inserted = 0;
    bool sectionLine = false;
    for (int i = 0; i < _count; ++i) {
        ElementRef* e = elementAt(i);
        const ItemHeader* h = e->held();
        if (!h) continue;
        // Read before the insertion, so it describes the record as it was held; it counts only if
        // the insertion succeeds.
        const bool isSectionLine = h->kind == Kind::Line && (flagsOf(h) & kSectionLineFlag);
        if (e->insertIntoDatabase(false, false) < 0) continue;
        ++inserted;
        sectionLine = sectionLine || isSectionLine;
    }
    // One recalculation after the loop serves all section lines inserted.
    if (sectionLine) recalculateAllSections();
    if (refresh) {
        const std::int32_t featureKind = featureKindOfMask();
        prepareFeatureRefresh(kindMask_, featureKind);
        // The second argument is 1 after an insertion and 2 after a deletion. On a result of 2 the
        // operation is rolled back only if it was begun here; otherwise that is left to the caller
        // who began it. The count of insertions is returned in either case.
        if (refreshAfterFeatureEdit(featureKind, 1) == 2 && newOperation) rollbackOperation();
    }
    return inserted;
}

bool ElementList::deleteAll(int& code, bool refresh) {
    // The code ends as 0 without storage, 1 when done (an empty list included) and 2 when the
    // refresh returned 2. In the last case the records are already deleted and nothing is rolled
    // back here.
    code = 0;
    if (!hasStorage()) return false;
    code = 1;
    if (_count == 0) return true;
    for (int i = 0; i < _count; ++i) elementAt(i)->deleteFromDatabase(true);
    const std::int32_t featureKind = featureKindOfMask();
    // Runs without regard to the refresh argument, so also for the deletion that precedes an
    // insertion.
    if (featureKind == Kind::Path || featureKind == Kind::BlockModel || featureKind == Kind::HousePlot ||
        featureKind == Kind::SiteBoundary)
        recutContoursAroundFeatures(-1);
    if (refresh) {
        prepareFeatureRefresh(kindMask_, featureKind);
        if (refreshAfterFeatureEdit(featureKind, 2) == 2) {
            code = 2;
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------ lookup

int ElementList::find(std::int32_t kind, std::int32_t itemId) const {
    // For entries added through appendRecord a cleared bit proves that the kind is absent and
    // saves the scan. A set bit proves nothing, since releasing an entry leaves it set.
    if (!(kindMask_ & elementKindMask(kind))) return -1;
    for (int i = 0; i < _count; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (h && h->kind == kind && h->itemId == itemId) return i;
    }
    return -1;
}

bool ElementList::contains(std::int32_t kind, std::int32_t itemId) const {
    for (int i = 0; i < _count; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (h && h->kind == kind && h->itemId == itemId) return true;
    }
    return false;
}

// ------------------------------------------------------------------ collecting

void ElementList::collectSelection() {
    if (!hasStorage()) return;
    walkCollectOrder([&](ItemHeader& h, int index) {
        if (h.state != StateSelected || !isItemRecord(h)) return;
        // Block references skip the layer test, so a selected one is collected whatever its layer.
        if (h.kind != Kind::BlockReference) {
            const PropertyBlock* props = getItemPropPtr(&h);
            if (props && isLayerLocked(props->layerId)) return;
        }
        if (h.kind == Kind::Plateau && (flagsOf(&h) & kHiddenPlateauFlags)) return;
        appendRecord(&h, index);
    });
}

// The order matters. Labels and attached dimensions are dropped first, and addLinkedItems brings
// back those whose owner is in the list: a contour selected with its label keeps the label, a
// label selected alone goes. The section drawings come before addLinkedItems so that their own
// dependents are found too.
void ElementList::collectSelectionForEdit() {
    collectSelection();
    dropDependentItems();
    addSectionDrawingsOfFills();
    addLinkedItems();
}

bool ElementList::addBlockMembers(const BlockItem* block) {
    if (!hasStorage() || !block) return false;
    // Points, lines, circles and arcs, fills, vertex-list items, block
    // references, roads, paths, block models, plateaus, house plots, contour
    // lines, lane segments, lanes, crossings, dimensions, texts.
    static const int order[] = {1, 2, 4, 6, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 7, 3};
    bool ok = true;
    // One pass per number keeps the members grouped in this order. appendRecord stands before "&&
    // ok" so that later members are still tried after a failure; false means that at least one is
    // missing.
    for (int number : order)
        forEachBlockMember(block, {number},
                           [&](const ItemHeader& member, int) { ok = appendRecord(&member, -1) && ok; });
    return ok;
}

// Adds the live items owned by the given kind and link, then repeats the walk with each found item
// as owner under the same link. It does not add the owner itself.
void ElementList::collectConnected(std::int32_t ownerKind, std::int32_t linkId) {
    if (!hasStorage()) return;
    walkCollectOrder([&](ItemHeader& h, int index) {
        if (h.state <= 0 || h.linkId != linkId || h.ownerKind != ownerKind || !isItemRecord(h)) return;
        if (h.kind == Kind::SectionDrawing && ownerKind == Kind::Line) return;
        if (contains(h.kind, h.itemId)) return;
        // Only an item that really entered the list is followed. Two items that own each other
        // would otherwise recurse without end, because contains would not become true.
        if (!appendRecord(&h, index)) return;
        collectConnected(h.kind, linkId);
    });
}

namespace {

// The casts to unsigned keep a negative id from spreading its sign into the kind: kind 3 with id
// -1 gives 0x00000003FFFFFFFF.
std::uint64_t kindAndId(std::int32_t kind, std::int32_t itemId) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(kind)) << 32 |
           static_cast<std::uint32_t>(itemId);
}

}  // namespace

// What collectConnected finds for many links at once: the live items of
// the database by link id, each link's in the order of the walk, and the
// kinds and ids of the list's records.  The database does not change while
// the list collects, so the index answers as the walk would.
struct ElementList::LinkedItemIndex {
    struct Entry {
        // Points at the record handed out by the walk, so the index may be used only while the
        // tables stay unchanged.
        ItemHeader* header;
        int index;
    };
    std::unordered_map<std::int32_t, std::vector<Entry>> byLink;
    std::unordered_set<std::uint64_t> inList;
};

// The recursion keeps the link id, so the links of the list's original entries are the only keys
// needed.
void ElementList::collectConnectedIndexed(std::int32_t ownerKind, std::int32_t linkId, LinkedItemIndex& index) {
    const auto found = index.byLink.find(linkId);
    if (found == index.byLink.end()) return;
    for (const LinkedItemIndex::Entry& entry : found->second) {
        const ItemHeader& h = *entry.header;
        if (h.ownerKind != ownerKind) continue;
        if (h.kind == Kind::SectionDrawing && ownerKind == Kind::Line) continue;
        if (index.inList.count(kindAndId(h.kind, h.itemId)) != 0) continue;
        if (!appendRecord(&h, entry.index)) continue;
        // Entered before the recursion, so that a cycle of owners meets its own item here and
        // stops.
        index.inList.insert(kindAndId(h.kind, h.itemId));
        collectConnectedIndexed(h.kind, linkId, index);
    }
}

// collectConnected for every element with a link: the tables are walked
// once for all of them, and the list's records are looked up by kind and id,
// so that a selection of thousands of labelled contours costs in proportion
// to the selection and the tables, not their product.
void ElementList::addLinkedItems() {
    if (!hasStorage()) return;
    // Items appended below need no turn of their own, since the recursion has already followed
    // them.
    const int n = _count;
    LinkedItemIndex index;
    for (int i = 0; i < n; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (!h) continue;
        index.inList.insert(kindAndId(h->kind, h->itemId));
        // Only the key is created here. The walk then stores items just for these links and
        // ignores the rest, and a link that occurs twice keeps its one vector.
        if (h->linkId > 0) index.byLink.emplace(h->linkId, std::vector<LinkedItemIndex::Entry>());
    }
    if (index.byLink.empty()) return;
    walkCollectOrder([&](ItemHeader& h, int i) {
        if (h.state <= 0 || !isItemRecord(h)) return;
        const auto found = index.byLink.find(h.linkId);
        if (found != index.byLink.end()) found->second.push_back({&h, i});
    });
    for (int i = 0; i < n; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (!h || h->linkId <= 0) continue;
        const std::int32_t kind = h->kind, link = h->linkId;
        collectConnectedIndexed(kind, link, index);
    }
}

void ElementList::addSectionDrawingsOfFills() {
    // Goes from the owned fill up to its section drawing, a direction that collectConnected does
    // not take.
    const int n = _count;
    for (int i = 0; i < n; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (!h || h->kind != Kind::Hatch || h->linkId <= 0 || h->ownerKind != Kind::SectionDrawing) continue;
        const std::int32_t link = h->linkId;
        forEachRecord(ItemTable::SectionDrawings, [&](ItemHeader& s, int index) {
            if (s.state > 0 && s.linkId == link && !contains(s.kind, s.itemId)) appendRecord(&s, index);
        });
    }
}

void ElementList::addSectionPartners() {
    const int n = _count;
    for (int i = 0; i < n; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (!h || h->linkId <= 0) continue;
        const std::int32_t link = h->linkId;
        const std::uint32_t flags = flagsOf(h);
        // A section line brings the drawings with its link, a drawing brings the lines, and a
        // flagged fill brings both. A fill without the flag brings nothing, and the added partners
        // are not followed further.
        const bool fill = h->kind == Kind::Hatch && (flags & kSectionFillFlag);
        const bool drawings = (h->kind == Kind::Line && (flags & kSectionLineFlag)) || fill;
        const bool lines = h->kind == Kind::SectionDrawing || fill;
        auto bring = [&](ItemHeader& p, int index) {
            if (p.state > 0 && p.linkId == link && !contains(p.kind, p.itemId)) appendRecord(&p, index);
        };
        if (drawings) forEachRecord(ItemTable::SectionDrawings, bring);
        if (lines) forEachRecord(ItemTable::Lines, bring);
    }
}

// ------------------------------------------------------------------ dropping

void ElementList::dropDependentItems() {
    for (int i = 0; i < _count; ++i) {
        ElementRef* e = elementAt(i);
        const ItemHeader* h = e->held();
        if (!h) continue;
        // A text without a positive link is kept even if it names a contour line as owner, because
        // no owner could bring it back.
        const bool label = h->kind == Kind::Text && h->ownerKind == Kind::ContourLine && h->linkId >= 1;
        const bool attached = h->kind == Kind::Dimension && (flagsOf(h) & kAttachedDimensionFlags);
        if (label || attached) e->release();
    }
}

void ElementList::dropConnected(std::int32_t ownerKind, std::int32_t linkId) {
    for (int i = 0; i < _count; ++i) {
        ElementRef* e = elementAt(i);
        const ItemHeader* h = e->held();
        if (!h || h->linkId != linkId || h->ownerKind != ownerKind) continue;
        // The kind is saved because the record is gone after release. Releasing before the
        // recursion also ends it when items own each other, as a released entry is no longer
        // found.
        const std::int32_t kind = h->kind;
        e->release();
        dropConnected(kind, linkId);
    }
}

template <class Pick>
void ElementList::dropWithDependents(Pick&& pick) {
    for (int i = 0; i < _count; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (!h || !pick(*h)) continue;
        const std::int32_t kind = h->kind, link = h->linkId;
        // Links below 1 are not followed: unlinked items share the value 0, and following it would
        // drop items that have nothing to do with this one.
        if (link >= 1) dropConnected(kind, link);
        elementAt(i)->release();
    }
}

namespace {
bool siteItem(const ItemHeader& h) {
    // Contour lines that carry the computed flag do not count as site items and stay in the list.
    return (h.kind == Kind::ContourLine && !(flagsOf(&h) & kComputedContourFlag)) ||
           h.kind == Kind::SiteBoundary || h.kind == Kind::Lane || h.kind == Kind::Crossing;
}
}  // namespace

void ElementList::dropSectionAndSiteItems() {
    dropWithDependents([](const ItemHeader& h) { return h.kind == Kind::SectionDrawing || siteItem(h); });
}

void ElementList::dropSiteItems() { dropWithDependents(siteItem); }

// Plain lines stay; only those flagged as section lines go, together with whatever is linked to
// them.
void ElementList::dropSectionAndRoadItems() {
    dropWithDependents([](const ItemHeader& h) {
        return (h.kind == Kind::Line && (flagsOf(&h) & kSectionLineFlag)) || h.kind == Kind::SectionDrawing ||
               h.kind == Kind::Lane || h.kind == Kind::Crossing;
    });
}

void ElementList::dropBoundaryAndCrossings() {
    dropWithDependents(
        [](const ItemHeader& h) { return h.kind == Kind::SiteBoundary || h.kind == Kind::Crossing; });
}

// Adds the dependents of the listed items, so that they are turned along with their owners.
void ElementList::completeForRotate() { addLinkedItems(); }

void ElementList::completeForMirror() { addLinkedItems(); }

void ElementList::prepareCopy() {
    dropWithDependents([](const ItemHeader& h) { return h.kind == Kind::SiteBoundary; });
}

// ------------------------------------------------------------------ marking

void ElementList::markDeleted() {
    // Negating keeps the old value readable, 2 becoming -2. States of 0 or below are left alone,
    // so a second call does not bring an item back to life.
    for (int i = 0; i < _count; ++i)
        if (ItemHeader* h = elementAt(i)->held(); h && h->state > 0) h->state = -h->state;
}

// Looks only at the list, not at the tables, and does not mark the owner unless the links lead
// back to it.
void ElementList::markConnectedDeleted(std::int32_t ownerKind, std::int32_t linkId) {
    for (int i = 0; i < _count; ++i) {
        ItemHeader* h = elementAt(i)->held();
        // Only a state that is negated here is followed, so two items that
        // name each other as owners end the recursion.
        if (!h || h->linkId != linkId || h->ownerKind != ownerKind || h->state <= 0) continue;
        h->state = -h->state;
        markConnectedDeleted(h->kind, linkId);
    }
}

// ------------------------------------------------------------------ ids and links

int ElementList::renumberLinks() {
    // Gives each group of entries sharing a link a fresh one and clears links that only one entry
    // has. With links 7, 7, 9, 0 and nextLinkId 20 the result is 20, 20, 0, 0, a return value of 1
    // and nextLinkId 21.
    DocumentRecord* doc = currentDocument;
    if (!doc || !hasStorage()) return 0;
    std::vector<std::uint8_t> visited(static_cast<std::size_t>(_count), 0);
    int groups = 0;
    for (int i = 0; i < _count; ++i) {
        ItemHeader* first = elementAt(i)->held();
        if (visited[i] || !first || first->linkId <= 0) continue;
        const std::int32_t old = first->linkId;
        std::int32_t fresh = 0;
        for (int j = i + 1; j < _count; ++j) {
            ItemHeader* other = elementAt(j)->held();
            // The visited marks keep new ids apart from equal old ones: with links 7, 20, 7, 20
            // and nextLinkId 20 the third entry becomes 20 and must not join the old group 20,
            // which becomes 21.
            if (visited[j] || !other || other->linkId != old) continue;
            if (fresh == 0) {
                fresh = doc->nextLinkId++;
                ++groups;
            }
            other->linkId = fresh;
            visited[j] = 1;
        }
        first->linkId = fresh;
    }
    return groups;
}

void ElementList::assignNewIds() {
    for (int i = 0; i < _count; ++i) {
        ElementRef* e = elementAt(i);
        if (ItemHeader* h = e->held()) assignItemId(h);
        // The entry no longer stands for a place in a table, as with records taken from a block.
        e->setIndex(-1);
    }
}

// Hands the dimensions attached to one feature over to whichever of the given features has the
// measured edge in its outline. Although the list of features is const, their records can change,
// because held() gives access to them.
void ElementList::relinkFeatureDimensions(const ElementRef& feature, const ElementList& features) {
    const ItemHeader* x = feature.held();
    DocumentRecord* doc = currentDocument;
    if (!x || x->linkId == 0 || !doc) return;
    if (x->kind != Kind::BlockModel && x->kind != Kind::Plateau && x->kind != Kind::HousePlot &&
        x->kind != Kind::SiteBoundary)
        return;
    // One handle serves all outlines and is disposed of once at the end, so a return from inside
    // the loops would leak it.
    Handle outline = nullptr;
    for (int i = 0; i < _count; ++i) {
        ItemHeader* h = elementAt(i)->held();
        if (!h || h->kind != Kind::Dimension || h->linkId != x->linkId || h->ownerKind != x->kind ||
            !(flagsOf(h) & kFeatureDimensionFlags))
            continue;
        auto* dim = reinterpret_cast<DimensionRecord*>(h);
        const Point3D& a = dim->p3;
        const Point3D& b = dim->p4;
        auto same = [](const Point3D& p, const Point2D& q) {
            return std::fabs(p.x - q.x) <= kEps && std::fabs(p.y - q.y) <= kEps;
        };
        bool matched = false;
        for (int f = 0; f < features.count() && !matched; ++f) {
            ItemHeader* fh = features.elementAt(f)->held();
            std::int32_t n = 0;
            if (!fh || fh->state <= 0 || !featureOutline2D(fh, outline, n)) continue;
            const Point2D* p = handleData<Point2D>(outline);
            // Only neighbouring points form an edge, so n points give n - 1 of them; the closing
            // edge counts only if the outline repeats its first point. Both directions are
            // accepted.
            for (int e = 0; e + 1 < n && !matched; ++e) {
                if (!((same(a, p[e]) && same(b, p[e + 1])) || (same(a, p[e + 1]) && same(b, p[e])))) continue;
                // Called before the link is copied, so that the dimension takes the value the
                // feature has afterwards.
                assignLinkId(fh->linkId);
                dim->header.linkId = fh->linkId;
                matched = true;
            }
        }
        // A dimension whose edge is found nowhere is marked as deleted in the same way as in
        // markDeleted.
        if (!matched && dim->header.state > 0) dim->header.state = -dim->header.state;
    }
    disposeHandle(outline);
}

// ------------------------------------------------------------------ queries

bool ElementList::bounds(Point3D& outMin, Point3D& outMax, bool selectedOnly) const {
    // Without a matching item the result is false and the outputs stay untouched. Only x and y are
    // widened over the items; z remains that of the first box.
    bool any = false;
    for (int i = 0; i < _count; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (!h || (selectedOnly && h->state != StateSelected)) continue;
        Point3D lo, hi;
        GetItemBox(h, lo, hi);
        if (!any) {
            outMin = lo;
            outMax = hi;
            any = true;
            continue;
        }
        outMin.x = std::fmin(outMin.x, lo.x);
        outMin.y = std::fmin(outMin.y, lo.y);
        outMax.x = std::fmax(outMax.x, hi.x);
        outMax.y = std::fmax(outMax.y, hi.y);
    }
    return any;
}

int ElementList::singleSelectedIndex() const {
    int found = -1;
    for (int i = 0; i < _count; ++i) {
        const ItemHeader* h = elementAt(i)->held();
        if (!h || h->state != StateSelected) continue;
        // A second selected item ends the search, so -1 stands both for none and for several. The
        // result is a position in this list, not in a table.
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}
