#include "database/feature_conversion.h"

#include <cstdint>
#include <vector>

#include "database/document_record.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "database/table_walk.h"
#include "geometry/element_list.h"
#include "records/feature_records.h"
#include "roads/element_sets.h"

namespace {

// Plateaus made at the ends of roads and paths and from their lanes carry
// one of these bits; plain plateaus carry neither.
constexpr std::uint32_t kRoadOrPathPlateauBits = 0x60000;

// Appends the first plateau with the item id whose state is 0 or more (and,
// with `bits`, that carries one of them), unless the set holds a plateau
// with that id already or is full.
void appendAttachedPlateau(ElementList& set, std::int32_t itemId, std::uint32_t bits) {
    if (set.contains(Kind::Plateau, itemId) || set.count() >= 9999) return;
    bool appended = false;
    forEachRecord(ItemTable::Plateaus, [&](ItemHeader& h, int index) {
        if (appended || h.itemId != itemId || h.state < 0) return;
        if (bits && !(reinterpret_cast<const PlateauItem&>(h).props.flags & bits)) return;
        appended = set.appendRecord(&h, index);
    });
}

// The lane item id a road or path records; 0 for other kinds.
std::int32_t laneIdOf(const ItemHeader* h) {
    if (h->kind == Kind::Road) return reinterpret_cast<const RoadItem*>(h)->reservedWord1;
    if (h->kind == Kind::Path) return reinterpret_cast<const PathItem*>(h)->word1;
    return 0;
}

}  // namespace

bool addAttachedPlateaus(ElementList& set) {
    for (int i = 0; i < set.count(); ++i) {
        // Appending may move the elements: the links are copied out first.
        const ItemHeader* h = set.at(i)->held();
        if (!h) continue;
        if (h->kind == Kind::Road || h->kind == Kind::Path) {
            const bool road = h->kind == Kind::Road;
            const auto* r = reinterpret_cast<const RoadItem*>(h);
            const auto* p = reinterpret_cast<const PathItem*>(h);
            const EdgeLink ends[2] = {road ? r->endLink1 : p->endLink1, road ? r->endLink2 : p->endLink2};
            for (const EdgeLink& link : ends)
                if (link.kind == Kind::Plateau) appendAttachedPlateau(set, link.itemId, 0);
        } else if (h->kind == Kind::Plateau) {
            const auto* plateau = reinterpret_cast<const PlateauItem*>(h);
            std::vector<EdgeLink> edges;
            for (int e = 0; plateau->nodeCount >= 2 && e + 1 < plateau->nodeCount; ++e) {
                edges.emplace_back();
                getPlateauEdgeLink(plateau, edges.back(), e);
            }
            for (const EdgeLink& link : edges)
                if (link.kind == Kind::Plateau) appendAttachedPlateau(set, link.itemId, kRoadOrPathPlateauBits);
        }
    }
    return true;
}

void removeConvertedFeatures() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    ElementList set(5);
    const bool refresh = autoRefreshFeatures;
    autoRefreshFeatures = false;

    auto appendLive = [&set](ItemTable table, bool plainOnly) {
        forEachRecord(table, [&](ItemHeader& h, int index) {
            if (h.state <= 0) return;
            if (plainOnly && (reinterpret_cast<const PlateauItem&>(h).props.flags & kRoadOrPathPlateauBits))
                return;
            set.appendRecord(&h, index);
        });
    };
    if (doc->convertPlateaus) appendLive(ItemTable::Plateaus, true);
    if (doc->convertHousePlots) appendLive(ItemTable::HousePlots, false);
    if (doc->convertRoads) appendLive(ItemTable::Roads, false);
    if (doc->convertPaths) appendLive(ItemTable::Paths, false);
    addAttachedPlateaus(set);

    // The lanes of the roads and paths in the set, each once.
    const int features = set.count();
    forEachRecord(ItemTable::Lanes, [&](ItemHeader& lane, int index) {
        if (lane.state <= 0) return;
        for (int i = 0; i < features; ++i) {
            const ItemHeader* h = set.at(i)->held();
            if (!h || h->state <= 0 || laneIdOf(h) == 0 || laneIdOf(h) != lane.itemId) continue;
            set.appendRecord(&lane, index);
            return;
        }
    });

    set.addLinkedItems();
    set.markDeleted();
    insertElements(set);
    autoRefreshFeatures = refresh;
}
