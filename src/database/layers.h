// The document's layer table: layer records, the default layers, lookups by
// id and name, and the visible and locked switches with the linkage of the
// terrain-model layer (112) to the 3D point (113) and contour (114) layers.
//
// A table position and a layer id are different things: the table stays in
// creation order, and lookups by id skip removed records (state -1).
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "platform/memory.h"

constexpr int LayerNameBytes = 256;

// 280 bytes; the document file stores the records unchanged.
struct LayerRecord {
    char name[LayerNameBytes] = {};
    std::int32_t id = 0;
    std::int32_t state = 0;  // -1 removed, 0 after initialisation, 1 live in the dialog
    std::int32_t reserved[2] = {0, 0};
    std::uint8_t visible = 1;
    std::uint8_t locked = 0;
    std::uint8_t fill[6] = {};
};
static_assert(sizeof(LayerRecord) == 280);

// The layer count, the table (a Handle of records) and the next layer id.
struct LayerTable {
    std::int32_t count = 0;
    Handle table = nullptr;
    std::int32_t nextId = 111;
};

constexpr int kLayerTableGrowth = 50;
constexpr int kGeneralLayer = 111;
constexpr int kTerrainModelLayer = 112;
constexpr int kPointLayer = 113;
constexpr int kContourLayer = 114;

// Empty name, id 0, state 0, reserved 0, visible 1, locked 0.
void initLayerRecord(LayerRecord* record);
// Appends a copy with the next layer id (the record's own id is replaced);
// the table grows by 50 records when it becomes full.
void appendLayer(const LayerRecord* record);
// Inserts a copy at a table position (0 to count) with an id between those of
// its neighbours; nothing is inserted when no id fits.
void insertLayerAt(const LayerRecord* record, int position);
// Merges loaded layer records into the table: a record whose id is in the
// table (not removed) overwrites that record, every other record is appended
// with its own id.  Neither order of the table nor of the list matters.
void mergeLayers(int count, const LayerRecord* records);
// The eighteen default layers; next layer id 125.
void createDefaultLayers();
// Position of the first record with the id that is not removed; -1.
int layerIndexById(std::int32_t id);
// Copies record `index`; false out of range or for a removed record.
bool getLayerAt(LayerRecord* out, int index);
// Copies the name (256 bytes); false for an id not in the table.
bool getLayerName(char* out, std::int32_t id);
// Overwrites the whole record of layer `id`; false for an id not in the table.
bool setLayerRecord(const LayerRecord* record, std::int32_t id);
// Puts *state into the record with the id, a removed one included (the last
// record with it), and that record's state into *state; false when no record
// has the id.
bool exchangeLayerState(std::int32_t id, std::int32_t* state);
// Id of the first record (removed ones included) with exactly that name; -1.
std::int32_t layerIdByName(const char* name);
// The visible byte; true for an id not in the table.
bool isLayerVisible(std::int32_t id);
// The locked byte; false for an id not in the table.
bool isLayerLocked(std::int32_t id);
// False for the never-shown flag 0x20, otherwise isLayerVisible of its layer.
bool isItemVisible(const PropertyBlock* props);
// True when the current document shows hidden items or the record's flags
// word lacks the hidden-item bit 0x20000; false for a record without a
// property block.
bool isLayerShownForItem(const ItemHeader* record);
// Whether picking takes the record: false only when its property block has
// the hidden-item bit 0x20000 and the document does not show hidden items.
bool isItemPickableByOption(const ItemHeader* record);
// Sets the visible byte.  Hiding 112 hides 113 and 114 too; showing 113 or
// 114 shows a hidden 112 again (and redraws its items).
bool setLayerVisible(bool visible, std::int32_t id);
// Sets the locked byte.  Locking 112 locks 113 and 114; unlocking 113 or 114
// unlocks 112.
bool setLayerLocked(bool locked, std::int32_t id);
// Redraws, and highlights when selected, the live items of the layer; layer
// 112 also redraws every road, path, block model and region and the plateaus.
void redrawItemsOnLayer(int layerId);
// Frees the current document's layer table; count 0 and the next layer id
// 111 again, as a new table.
void freeLayers();
// The current document's layer table (null without a document).
LayerTable* currentLayerTable();
