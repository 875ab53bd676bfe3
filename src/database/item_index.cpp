#include "database/item_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "database/document_record.h"
#include "database/selection_queries.h"

namespace {

constexpr int kTableCount = static_cast<int>(ItemTable::Crossings) + 1;

// Bumped by every reported change; what was built at another value is stale.
std::uint64_t changeEpoch = 1;

}  // namespace

// What one walk found, with what it was found for: the change epoch, the
// table counts and the tile grid.
struct WalkKey {
    std::uint64_t epoch = 0;
    std::array<int, kTableCount> counts{};
    DrawingTile tiles[TileCount];
};

struct RememberedSelection {
    WalkKey key;
    int count = 0;
    ItemKind lastKind = 0;
    int lastIndex = -1;
};

struct RememberedTiles {
    WalkKey key;
    std::array<std::array<std::vector<int>, TileCount>, kTableCount> onTile;
};

struct DocumentIndexes {
    std::unique_ptr<RememberedSelection> selection;
    std::unique_ptr<RememberedTiles> tiles;
};

namespace {

int tableCount(const DocumentRecord& d, ItemTable t) {
    switch (t) {
    case ItemTable::Points:
        return d.points.count;
    case ItemTable::Lines:
        return d.lines.count;
    case ItemTable::Dimensions:
        return d.dimensions.count;
    case ItemTable::Circles:
        return d.circles.count;
    case ItemTable::Texts:
        return d.texts.count;
    case ItemTable::VertexLists:
        return d.vertexLists.count;
    case ItemTable::Hatches:
        return d.hatches.count;
    case ItemTable::SectionDrawings:
        return d.sectionDrawings.count;
    case ItemTable::BlockReferences:
        return d.blockReferences.count;
    case ItemTable::Roads:
        return d.roads.count;
    case ItemTable::Paths:
        return d.paths.count;
    case ItemTable::BlockModels:
        return d.blockModels.count;
    case ItemTable::Plateaus:
        return d.plateaus.count;
    case ItemTable::HousePlots:
        return d.housePlots.count;
    case ItemTable::Contours:
        return d.contours.count;
    case ItemTable::Boundaries:
        return d.boundaries.count;
    case ItemTable::Lanes:
        return d.lanes.count;
    case ItemTable::Crossings:
        return d.crossings.count;
    }
    return 0;
}

std::array<int, kTableCount> tableCounts(const DocumentRecord& d) {
    std::array<int, kTableCount> out{};
    for (int t = 0; t < kTableCount; ++t) out[t] = tableCount(d, static_cast<ItemTable>(t));
    return out;
}

WalkKey currentKey(const DocumentRecord& d) {
    WalkKey key;
    key.epoch = changeEpoch;
    key.counts = tableCounts(d);
    std::memcpy(key.tiles, d.tiles, sizeof key.tiles);
    return key;
}

bool stillHolds(const WalkKey& key, const DocumentRecord& d) {
    return key.epoch == changeEpoch && key.counts == tableCounts(d) &&
           std::memcmp(key.tiles, d.tiles, sizeof key.tiles) == 0;
}

DocumentIndexes& indexesOf(DocumentRecord& d) {
    if (!d.indexes) d.indexes = std::make_shared<DocumentIndexes>();
    return *d.indexes;
}

const RememberedSelection* currentSelection() {
    DocumentRecord* d = currentDocument;
    if (!d) return nullptr;
    std::unique_ptr<RememberedSelection>& x = indexesOf(*d).selection;
    if (x && stillHolds(x->key, *d)) return x.get();
    x = std::make_unique<RememberedSelection>();
    x->key = currentKey(*d);
    forEachRecord(SelectionCountedTables, [&](ItemHeader& h, int i) {
        if (h.state != StateSelected) return;
        ++x->count;
        x->lastKind = h.kind;
        x->lastIndex = i;
    });
    return x.get();
}

const RememberedTiles* currentTiles() {
    DocumentRecord* d = currentDocument;
    if (!d) return nullptr;
    std::unique_ptr<RememberedTiles>& x = indexesOf(*d).tiles;
    if (x && stillHolds(x->key, *d)) return x.get();
    x = std::make_unique<RememberedTiles>();
    x->key = currentKey(*d);
    for (int t = 0; t < kTableCount; ++t) {
        forEachRecord(static_cast<ItemTable>(t), [&](ItemHeader& h, int i) {
            std::uint64_t mask = (static_cast<std::uint64_t>(h.tileMaskHigh) << 32) | h.tileMaskLow;
            while (mask != 0) {
                const int tile = std::countr_zero(mask);
                mask &= mask - 1;
                if (tile < TileCount) x->onTile[t][tile].push_back(i);
            }
        });
    }
    return x.get();
}

}  // namespace

void noteItemTablesChanged() { ++changeEpoch; }

int rememberedLastSelected(ItemKind& kind, int& index) {
    const RememberedSelection* x = currentSelection();
    if (!x || x->count == 0) return 0;
    kind = x->lastKind;
    index = x->lastIndex;
    return x->count;
}

namespace {

template <class T>
ItemHeader* arrayHeader(GrowableTable<T>& table, int index) {
    if (index >= std::min(table.count, table.storage._limit)) return nullptr;
    T* record = table.storage.elementAt(index);
    return record ? &record->header : nullptr;
}

template <class T>
ItemHeader* handleHeader(Handle storage, int count, int index) {
    T* record = storedRecordAt<T>(storage, count, index);
    return record ? &record->header : nullptr;
}

}  // namespace

ItemHeader* tableRecordHeader(ItemTable table, int index) {
    DocumentRecord* d = currentDocument;
    if (!d || index < 0) return nullptr;
    switch (table) {
    case ItemTable::Points:
        return arrayHeader(d->points, index);
    case ItemTable::Texts:
        return arrayHeader(d->texts, index);
    case ItemTable::Contours:
        return arrayHeader(d->contours, index);
    case ItemTable::Lines:
        return handleHeader<LineItem>(d->lines.storage, d->lines.count, index);
    case ItemTable::Dimensions:
        return handleHeader<DimensionRecord>(d->dimensions.storage, d->dimensions.count, index);
    case ItemTable::Circles:
        return handleHeader<CircleItem>(d->circles.storage, d->circles.count, index);
    case ItemTable::VertexLists:
        return handleHeader<VertexListItem>(d->vertexLists.storage, d->vertexLists.count, index);
    case ItemTable::Hatches:
        return handleHeader<HatchItem>(d->hatches.storage, d->hatches.count, index);
    case ItemTable::SectionDrawings:
        return handleHeader<SectionDrawingItem>(d->sectionDrawings.storage, d->sectionDrawings.count, index);
    case ItemTable::BlockReferences:
        return handleHeader<BlockReferenceItem>(d->blockReferences.storage, d->blockReferences.count, index);
    case ItemTable::Roads:
        return handleHeader<RoadItem>(d->roads.storage, d->roads.count, index);
    case ItemTable::Paths:
        return handleHeader<PathItem>(d->paths.storage, d->paths.count, index);
    case ItemTable::BlockModels:
        return handleHeader<BlockModelItem>(d->blockModels.storage, d->blockModels.count, index);
    case ItemTable::Plateaus:
        return handleHeader<PlateauItem>(d->plateaus.storage, d->plateaus.count, index);
    case ItemTable::HousePlots:
        return handleHeader<HousePlotItem>(d->housePlots.storage, d->housePlots.count, index);
    case ItemTable::Boundaries:
        return handleHeader<BoundaryItem>(d->boundaries.storage, d->boundaries.count, index);
    case ItemTable::Lanes:
        return handleHeader<DBLane>(d->lanes.storage, d->lanes.count, index);
    case ItemTable::Crossings:
        return handleHeader<DBCrossing>(d->crossings.storage, d->crossings.count, index);
    }
    return nullptr;
}

const std::vector<int>* recordsOnTile(ItemTable table, TileBit tile) {
    if (tile.bit == 0 || tile.word < 0 || tile.word > 1) return nullptr;
    const int n = tile.word * 32 + std::countr_zero(tile.bit);
    if (n >= TileCount) return nullptr;
    const RememberedTiles* x = currentTiles();
    if (!x) return nullptr;
    return &x->onTile[static_cast<int>(table)][n];
}
