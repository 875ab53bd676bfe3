/*
 * Answers questions about the current selection without changing it: how many items of a kind are
 * selected, which property panel fits them, whether an item's owner is selected, and where a live
 * item with a given link id sits. The counts by kind and the panel choice walk tables and test
 * state plus a flag, kind or owner, while the overall count and the last item come from
 * rememberedLastSelected. recordSingleSelection is the one that writes, storing a lone selected
 * item's kind and index in the document.
 */
#include "database/selection_queries.h"

#include <optional>

#include "database/item_index.h"
#include "database/document_record.h"
#include "database/table_walk.h"
#include "roads/lane_records.h"

namespace {

constexpr std::uint32_t OrdinaryPoint = 0x70000;
constexpr std::uint32_t Hotspot = 0x400000;
constexpr std::uint32_t SectionLine = 0x10000;
constexpr std::uint32_t FreehandSpline = 0x20000;
// Covers the bits from 0x10000 to 0x800000 except 0x400000. A flags word of 0x410000 is therefore
// reduced to 0x10000 and counts under that sub-kind.
constexpr std::uint32_t DimensionSubKindMask = 0xbf0000;


std::uint32_t flagsOf(const ItemHeader& h) {
    const PropertyBlock* p = getItemPropPtr(&h);
    return p ? p->flags : 0;
}

// The first lane segment's road (0x1000000) or path (0x2000000) flag.
std::uint32_t laneSegmentKind(const ItemHeader& h) {
    DBLane& lane = const_cast<DBLane&>(recordAs<DBLane>(h));
    if (lane.segments.usedCount() < 1) return 0;
    const DBLaneSegment* first = lane.segments.elementAt(0);
    return first ? first->props.flags & (LaneSegmentFlag::Road | LaneSegmentFlag::Path) : 0;
}

template <class Test>
int countSelected(ItemTable table, Test test) {
    int n = 0;
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (h.state == StateSelected && test(h)) ++n;
    });
    return n;
}

int countSelected(ItemTable table) {
    return countSelected(table, [](const ItemHeader&) { return true; });
}


// The first selected record of a table that passes the test, or null.
template <class Test>
const ItemHeader* firstSelected(ItemTable table, Test test) {
    const ItemHeader* found = nullptr;
    forEachRecord(table, [&](ItemHeader& h, int) {
        // The walk is not cut short after a match, so the !found test is what keeps the first
        // record rather than the last.
        if (!found && h.state == StateSelected && test(h)) found = &h;
    });
    return found;
}

const ItemHeader* firstSelected(ItemTable table) {
    return firstSelected(table, [](const ItemHeader&) { return true; });
}

}  // namespace

// Gives one code per table even where the records' own kinds vary: everything in Circles reports
// as an arc, and every entry of Dimensions as Kind::Dimension. Vertex lists keep their own kind
// because that table mixes polylines, splines and freehand lines.
ItemKind tableKindCode(ItemTable table, const ItemHeader& h) {
    switch (table) {
    case ItemTable::Points:
        return Kind::Point;
    case ItemTable::Lines:
        return Kind::Line;
    case ItemTable::Dimensions:
        return Kind::Dimension;
    case ItemTable::Texts:
        return Kind::Text;
    case ItemTable::Circles:
        return Kind::Arc;
    case ItemTable::VertexLists:
        return h.kind;
    case ItemTable::Hatches:
        return Kind::Hatch;
    case ItemTable::SectionDrawings:
        return Kind::SectionDrawing;
    case ItemTable::Roads:
        return Kind::Road;
    case ItemTable::Paths:
        return Kind::Path;
    case ItemTable::BlockModels:
        return Kind::BlockModel;
    case ItemTable::Plateaus:
        return Kind::Plateau;
    case ItemTable::HousePlots:
        return Kind::HousePlot;
    case ItemTable::Contours:
        return Kind::ContourLine;
    case ItemTable::Boundaries:
        return Kind::SiteBoundary;
    case ItemTable::Lanes:
        return Kind::Lane;
    case ItemTable::Crossings:
        return Kind::Crossing;
    default:
        return h.kind;
    }
}

int selectedItemCount() {
    ItemKind kind = 0;
    int index = -1;
    return rememberedLastSelected(kind, index);
}

int lastSelectedItem(ItemKind& kind, int& index) { return rememberedLastSelected(kind, index); }

void recordSingleSelection() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    int n = 0;
    ItemKind kind = 0;
    int index = -1;
    for (ItemTable t : SelectionCountedTables) {
        forEachRecord(t, [&](ItemHeader& h, int i) {
            if (h.state != StateSelected) return;
            // Kind and index are overwritten at each hit, so they are meaningful only when the
            // count ends at 1.
            ++n;
            kind = tableKindCode(t, h);
            index = i;
        });
    }
    // With none or several selected, the previously stored kind and index stay in the document.
    if (n != 1) return;
    doc->singleSelectionKind = kind;
    doc->singleSelectionIndex = index;
}

// Maps the kind to a table and a test. subKind narrows the count only for dimensions, contour
// lines and lanes, with a different meaning for each. An unknown kind gives 0.
int selectedCountOfKind(int kind, std::uint32_t subKind) {
    auto kindIs = [kind](const ItemHeader& h) { return h.kind == kind; };
    switch (kind) {
    case Kind::Point:
        return countSelected(ItemTable::Points,
                             [](const ItemHeader& h) { return (flagsOf(h) & OrdinaryPoint) != 0; });
    case Kind::Hotspot:
        return countSelected(ItemTable::Points,
                             [](const ItemHeader& h) { return (flagsOf(h) & Hotspot) != 0; });
    case Kind::Line:
        return countSelected(ItemTable::Lines);
    case Kind::Arc:
        return countSelected(ItemTable::Circles);
    case Kind::Text:
        return countSelected(ItemTable::Texts,
                             [](const ItemHeader& h) { return h.ownerKind != Kind::ContourLine; });
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        return countSelected(ItemTable::VertexLists, kindIs);
    case Kind::Hatch:
        return countSelected(ItemTable::Hatches);
    case Kind::Dimension: {
        switch (subKind) {
        case 0x10000:
        case 0x20000:
        case 0x40000:
        case 0x80000:
        case 0x100000:
        case 0x200000:
        case 0x800000:
            // The masked bits must equal subKind exactly: a dimension with both 0x10000 and
            // 0x20000 masks to 0x30000 and is counted under neither.
            return countSelected(ItemTable::Dimensions, [subKind](const ItemHeader& h) {
                return (flagsOf(h) & DimensionSubKindMask) == subKind;
            });
        // The mask strips this bit, so the comparison above could not match it.
        case 0x400000:
            return 0;
        default:
            return countSelected(ItemTable::Dimensions);
        }
    }
    case Kind::SectionDrawing:
        return countSelected(ItemTable::SectionDrawings);
    case Kind::Road:
        // Roads and paths are counted as lanes, by the first segment's flag, and not in the Roads
        // and Paths tables.
        return countSelected(ItemTable::Lanes,
                             [](const ItemHeader& h) { return laneSegmentKind(h) == LaneSegmentFlag::Road; });
    case Kind::Path:
        return countSelected(ItemTable::Lanes,
                             [](const ItemHeader& h) { return laneSegmentKind(h) == LaneSegmentFlag::Path; });
    case Kind::BlockModel:
        return countSelected(ItemTable::BlockModels);
    case Kind::Plateau:
        return countSelected(ItemTable::Plateaus);
    case Kind::HousePlot:
        return countSelected(ItemTable::HousePlots);
    case Kind::ContourLine:
        // Any shared bit is enough here, unlike the exact match used for dimensions.
        return countSelected(ItemTable::Contours, [subKind](const ItemHeader& h) {
            return subKind == 0 || (flagsOf(h) & subKind) != 0;
        });
    case Kind::SiteBoundary:
        return countSelected(ItemTable::Boundaries);
    case Kind::Lane: {
        // For lanes subKind holds a kind code, not a flag bit, and is translated first. Anything
        // other than road or path gives 0, which counts every selected lane.
        const std::uint32_t wanted = subKind == static_cast<std::uint32_t>(Kind::Road)   ? LaneSegmentFlag::Road
                                     : subKind == static_cast<std::uint32_t>(Kind::Path) ? LaneSegmentFlag::Path
                                                                                         : 0;
        return countSelected(ItemTable::Lanes, [wanted](const ItemHeader& h) {
            return wanted == 0 || laneSegmentKind(h) == wanted;
        });
    }
    case Kind::Crossing:
        return countSelected(ItemTable::Crossings);
    default:
        return 0;
    }
}

// Runs down the tables in a fixed order; each later step is guarded by id == 0, so the earliest
// table with a deciding item wins. An ordinary line and a hatch selected together give 5013, not
// 5018. The result is 0 when nothing decides.
int selectionPanelId() {
    int id = 0;
    bool plainPointMet = false;
    // 1. 3D points: the first selected one decides, a point of neither
    // sub-kind lets the search go on.
    if (const ItemHeader* p = firstSelected(ItemTable::Points)) {
        const std::uint32_t f = flagsOf(*p);
        if (f & OrdinaryPoint)
            id = 5004;
        else if (f & Hotspot)
            id = 5010;
        else
            plainPointMet = true;
    }
    if (id == 0) {
        if (const ItemHeader* l = firstSelected(ItemTable::Lines))
            id = (flagsOf(*l) & SectionLine) ? 5002 : 5013;
    }
    if (id == 0) {
        // A contour label asks for 5021, the panel of contours, unless a plain point was met
        // first, in which case it gets 5017 like other text.
        if (const ItemHeader* t = firstSelected(ItemTable::Texts))
            id = t->ownerKind == Kind::ContourLine && !plainPointMet ? 5021 : 5017;
    }
    if (id == 0 && firstSelected(ItemTable::Circles)) id = 5015;
    if (id == 0) {
        if (const ItemHeader* v = firstSelected(ItemTable::VertexLists)) {
            switch (v->kind) {
            case Kind::Polyline:
                id = 5014;
                break;
            case Kind::ArcPolyline:
                id = 5015;
                break;
            case Kind::Spline:
                // A spline with this bit shares panel 5012 with freehand lines.
                id = (flagsOf(*v) & FreehandSpline) ? 5012 : 5016;
                break;
            case Kind::Freehand:
                id = 5012;
                break;
            // The id stays 0, so the later tables still get their turn.
            default:
                break;
            }
        }
    }
    if (id == 0 && firstSelected(ItemTable::Hatches)) id = 5018;
    if (id == 0 && firstSelected(ItemTable::SectionDrawings)) id = 5002;
    if (id == 0 && firstSelected(ItemTable::Dimensions)) id = 5019;
    if (id == 0) {
        // Lanes without a road or path flag are passed over in favour of a later lane that has
        // one, so an undecided lane never sets the panel.
        if (const ItemHeader* lane = firstSelected(ItemTable::Lanes,
                                                   [](const ItemHeader& h) { return laneSegmentKind(h) != 0; }))
            id = laneSegmentKind(*lane) == LaneSegmentFlag::Road ? 5008 : 5009;
    }
    const std::pair<ItemTable, int> rest[] = {{ItemTable::BlockModels, 5011},
                                              {ItemTable::Plateaus, 5006},
                                              {ItemTable::HousePlots, 5007},
                                              {ItemTable::Contours, 5021},
                                              {ItemTable::Boundaries, 5001}};
    for (const auto& [table, panel] : rest)
        if (id == 0 && firstSelected(table)) id = panel;
    return id;
}

int selectedBoundaryCount(int kind) {
    if (kind != Kind::BoundaryAlias && kind != Kind::SiteBoundary) return 0;
    return countSelected(ItemTable::Boundaries);
}

int findLiveItemByLinkId(ItemKind kind, std::int32_t linkId) {
    int count = 0;
    const ItemKind tableKind = kind == Kind::Hotspot ? Kind::Point : kind;
    // The call for index 0 serves to fill count. A null first record ends the search only when the
    // table is empty as well; otherwise the loop still runs.
    if (!kindRecordHeader(tableKind, 0, count) && count == 0) return -1;
    for (int i = 0; i < count; ++i) {
        int n = 0;
        const ItemHeader* h = kindRecordHeader(tableKind, i, n);
        // Requires a positive state, so normal and selected records match while deleted ones,
        // whose states are negative, do not.
        if (h && h->state > 0 && h->linkId == linkId) return i;
    }
    return -1;
}

// Bits are tested in a fixed order and the first one set decides. 0x50000 gives false because
// 0x10000 is met before 0x40000, while 0x410000 gives true at the first test. With none of these
// bits the result is false.
bool dimensionSubKindTest(std::uint32_t flags) {
    if (flags & 0x400000) return true;
    if (flags & (0x10000 | 0x20000)) return false;
    if (flags & 0x40000) return true;
    if (flags & (0x80000 | 0x100000)) return false;
    if (flags & 0x200000) return true;
    return (flags & 0x800000) != 0;
}

namespace {

// Kinds stored together share a table, such as circles and arcs. An owner kind without a case,
// section drawings among them, gives nullopt, and isOwnerSelected then returns false.
std::optional<ItemTable> ownerTable(int ownerKind) {
    switch (ownerKind) {
    case Kind::Line:
        return ItemTable::Lines;
    case Kind::Circle:
    case Kind::Arc:
        return ItemTable::Circles;
    case Kind::Polyline:
    case Kind::ArcPolyline:
        return ItemTable::VertexLists;
    case Kind::Hatch:
        return ItemTable::Hatches;
    case Kind::BlockModel:
        return ItemTable::BlockModels;
    case Kind::Plateau:
        return ItemTable::Plateaus;
    case Kind::HousePlot:
        return ItemTable::HousePlots;
    case Kind::SiteBoundary:
        return ItemTable::Boundaries;
    case Kind::Lane:
        return ItemTable::Lanes;
    case Kind::Crossing:
        return ItemTable::Crossings;
    default:
        return std::nullopt;
    }
}

}  // namespace

bool isOwnerSelected(const ItemHeader* item) {
    if (!item) return false;
    const std::optional<ItemTable> table = ownerTable(item->ownerKind);
    if (!table) return false;
    bool found = false;
    forEachRecord(*table, [&](ItemHeader& h, int) {
        // The owner is identified by link id within its table; its exact kind is not compared.
        if (h.state == StateSelected && h.linkId == item->linkId) found = true;
    });
    return found;
}
