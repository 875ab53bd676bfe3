/*
 * Keeps the current document's layer records in one growable block and answers whether layers and
 * items are visible or locked. findLayer turns an id into a record pointer through layerIndexById,
 * and the switches and record setters build on it; exchangeLayerState searches for itself because
 * it must also reach removed records. Adding a layer may resize the block, so a record pointer
 * taken earlier must be fetched again afterwards. Changing the terrain-model layer's switches can
 * carry over to the point and contour layers and back, and redrawItemsOnLayer then brings the
 * drawing up to date.
 */
#include "database/layers.h"

#include <cstring>
#include <utility>

#include "database/document_record.h"
#include "database/item_drawing.h"
#include "database/table_walk.h"
#include "platform/alerts.h"
#include "plateaus/plateau_table.h"

namespace {

LayerRecord* records(LayerTable* t) { return t ? handleData<LayerRecord>(t->table) : nullptr; }

int capacity(const LayerTable* t) {
    return t && t->table ? getHandleSize(t->table) / static_cast<int>(sizeof(LayerRecord)) : 0;
}

void ensureTable(LayerTable* t) {
    if (!t->table) t->table = newHandle(kLayerTableGrowth * static_cast<int>(sizeof(LayerRecord)));
}

LayerRecord* findLayer(std::int32_t id) {
    LayerTable* t = currentLayerTable();
    const int i = layerIndexById(id);
    return i < 0 ? nullptr : records(t) + i;
}

// Copies the record to position count keeping its id; the table grows by 50
// records when it is then full.
void appendKeepingId(LayerTable* t, const LayerRecord& record) {
    // The record is read after the block may have been resized, so it must not lie inside this
    // table; appendLayer passes a local copy for that reason.
    ensureTable(t);
    if (capacity(t) <= t->count)
        setHandleSize(t->table, (t->count + kLayerTableGrowth) * static_cast<int>(sizeof(LayerRecord)));
    records(t)[t->count] = record;
    ++t->count;
    // Growing as soon as the last slot is taken leaves room behind the records: with 50 slots, the
    // 50th append brings the capacity to 100.
    if (capacity(t) == t->count)
        setHandleSize(t->table, t->count * static_cast<int>(sizeof(LayerRecord)) +
                                    kLayerTableGrowth * static_cast<int>(sizeof(LayerRecord)));
}

}  // namespace

LayerTable* currentLayerTable() { return currentDocument ? &currentDocument->layers : nullptr; }

void initLayerRecord(LayerRecord* record) {
    if (record) *record = LayerRecord{};
}

void appendLayer(const LayerRecord* record) {
    LayerTable* t = currentLayerTable();
    if (!t || !record) return;
    LayerRecord copy = *record;
    copy.id = t->nextId;
    ++t->nextId;
    appendKeepingId(t, copy);
}

void insertLayerAt(const LayerRecord* record, int p) {
    LayerTable* t = currentLayerTable();
    if (!t || !record || p < 0 || p > t->count) return;
    LayerRecord* r = records(t);
    // The new id must lie strictly between prev and next. At the front 110 stands in for a
    // neighbour, so 111 is the lowest id possible there; at the end nextId + 1 lets nextId itself
    // be used.
    const std::int32_t prev = p == 0 ? 110 : r[p - 1].id;
    const std::int32_t next = p == t->count ? t->nextId + 1 : r[p].id;
    // No whole number fits between neighbours such as 111 and 112. The test also refuses
    // neighbours in descending order, as between default layers 113 and 100.
    if (prev + 1 >= next) return;
    LayerRecord copy = *record;
    // An id that already fits the gap is kept; otherwise the middle is taken, for example 113
    // between 111 and 115.
    if (!(copy.id > prev && copy.id < next)) copy.id = (prev + next) / 2;
    ensureTable(t);
    if (capacity(t) <= t->count + 1)
        setHandleSize(t->table, (t->count + 1 + kLayerTableGrowth) * static_cast<int>(sizeof(LayerRecord)));
    // The pointer is fetched again because creating or resizing the table may have changed where
    // the records are.
    r = records(t);
    // Source and destination overlap by all but one record, which memmove allows and memcpy does
    // not. With p equal to count nothing is moved.
    std::memmove(static_cast<void*>(r + p + 1), static_cast<const void*>(r + p),
                 static_cast<std::size_t>(t->count - p) * sizeof(LayerRecord));
    r[p] = copy;
    ++t->count;
}

void mergeLayers(int count, const LayerRecord* list) {
    // The table is kept in creation order and a loaded list need not be
    // sorted, so every loaded record is matched by id: a live layer with
    // its id takes over the loaded record (name, visible and locked state);
    // any other is appended with its own id, which the items refer to.
    LayerTable* t = currentLayerTable();
    if (!t || !list || count <= 0) return;
    // The lookup runs afresh for each entry, so a live id that occurs twice in the list is
    // appended once and then overwritten by the later entry.
    for (int i = 0; i < count; ++i) {
        const int j = layerIndexById(list[i].id);
        if (j >= 0)
            records(t)[j] = list[i];
        else
            appendKeepingId(t, list[i]);
    }
}

void createDefaultLayers() {
    struct DefaultLayer {
        int stringId;
        int fixedId;  // 0: the next layer id
    };
    static const DefaultLayer defaults[] = {
        {12002, 0}, {12004, 0}, {12005, 0},   {12009, 100}, {12006, 0}, {12010, 101},
        {12007, 0}, {12008, 0}, {12003, 102}, {12019, 103}, {12011, 0}, {12012, 0},
        {12013, 0}, {12014, 0}, {12015, 0},   {12016, 0},   {12017, 0}, {12018, 0},
    };
    LayerTable* t = currentLayerTable();
    if (!t) return;
    LayerRecord work;
    initLayerRecord(&work);
    for (const DefaultLayer& d : defaults) {
        // The buffer is shared by all the defaults, so it is emptied to keep the end of a longer
        // name out of the next record.
        std::memset(work.name, 0, sizeof(work.name));
        loadEditionString(d.stringId, work.name, LayerNameBytes);
        if (d.fixedId != 0) {
            work.visible = 0;
            appendLayer(&work);
            // appendLayer has just used up a running id. It is given back before the record gets
            // its fixed one, so the running ids stay without gaps: 111, 112, 113, then 100, then
            // 114.
            --t->nextId;
            records(t)[t->count - 1].id = d.fixedId;
            work.visible = 1;
        } else {
            appendLayer(&work);
        }
    }
    // On a new table the fourteen defaults without a fixed id take 111 to 124, so this is the
    // value already reached; on another table it is forced.
    t->nextId = 125;
}

int layerIndexById(std::int32_t id) {
    LayerTable* t = currentLayerTable();
    const LayerRecord* r = records(t);
    // A null record pointer also covers a missing document, so t is not read before this test.
    if (!r) return -1;
    for (int i = 0; i < t->count; ++i)
        if (r[i].id == id && r[i].state != -1) return i;
    return -1;
}

bool getLayerAt(LayerRecord* out, int index) {
    LayerTable* t = currentLayerTable();
    if (!t || !out || index < 0 || index >= t->count || !records(t)) return false;
    if (records(t)[index].state == -1) return false;
    *out = records(t)[index];
    return true;
}

bool getLayerName(char* out, std::int32_t id) {
    const LayerRecord* r = findLayer(id);
    if (!r || !out) return false;
    std::memcpy(out, r->name, LayerNameBytes);
    // The buffer must hold LayerNameBytes; the last byte is overwritten so that even a completely
    // filled name ends.
    out[LayerNameBytes - 1] = '\0';
    return true;
}

// The id and state are replaced along with the rest, so the caller's record must carry the right
// id or the layer can no longer be found under the old one.
bool setLayerRecord(const LayerRecord* record, std::int32_t id) {
    LayerRecord* r = findLayer(id);
    if (!r || !record) return false;
    *r = *record;
    return true;
}

bool exchangeLayerState(std::int32_t id, std::int32_t* state) {
    LayerTable* t = currentLayerTable();
    LayerRecord* r = records(t);
    if (!r || !state) return false;
    for (int i = t->count - 1; i >= 0; --i) {
        if (r[i].id != id) continue;
        // Swapping makes the call its own reverse: with -1 passed in, a live layer is removed and
        // the caller receives its old state, which a second call puts back.
        std::swap(r[i].state, *state);
        return true;
    }
    return false;
}

std::int32_t layerIdByName(const char* name) {
    LayerTable* t = currentLayerTable();
    const LayerRecord* r = records(t);
    if (!r || !name) return -1;
    for (int i = 0; i < t->count; ++i)
        if (std::strncmp(r[i].name, name, LayerNameBytes) == 0) return r[i].id;
    return -1;
}

bool isLayerVisible(std::int32_t id) {
    const LayerRecord* r = findLayer(id);
    return r ? r->visible != 0 : true;
}

bool isLayerLocked(std::int32_t id) {
    const LayerRecord* r = findLayer(id);
    return r ? r->locked != 0 : false;
}

bool isItemVisible(const PropertyBlock* props) {
    if (!props) return false;
    if (props->flags & ItemFlag::Hidden) return false;
    return isLayerVisible(props->layerId);
}

// Despite the name, the layer's own visible byte is not consulted; only the item's hidden bit and
// the document's option decide.
bool isLayerShownForItem(const ItemHeader* record) {
    const PropertyBlock* props = getItemPropPtr(record);
    if (!props) return false;
    if ((props->flags & ItemFlag::HiddenItem) == 0) return true;
    return currentDocument && currentDocument->showHiddenItems != 0;
}

bool isItemPickableByOption(const ItemHeader* record) { return isLayerShownForItem(record); }

bool setLayerVisible(bool visible, std::int32_t id) {
    LayerRecord* r = findLayer(id);
    if (!r) return false;
    r->visible = visible ? 1 : 0;
    if (id == kTerrainModelLayer && !visible) {
        // Both results are taken before they are combined, since a direct && would leave the
        // contour layer visible if the point layer were missing. The nested calls match neither
        // branch and so go no deeper.
        const bool a = setLayerVisible(false, kPointLayer);
        const bool b = setLayerVisible(false, kContourLayer);
        return a && b;
    }
    if ((id == kPointLayer || id == kContourLayer) && visible) {
        LayerRecord* terrain = findLayer(kTerrainModelLayer);
        // The redraw is tied to a real change, so showing a point or contour layer while the
        // terrain layer is already visible costs nothing extra.
        if (terrain && terrain->visible == 0) {
            terrain->visible = 1;
            redrawItemsOnLayer(kTerrainModelLayer);
        }
        return true;
    }
    return true;
}

bool setLayerLocked(bool locked, std::int32_t id) {
    LayerRecord* r = findLayer(id);
    if (!r) return false;
    r->locked = locked ? 1 : 0;
    if (id == kTerrainModelLayer && locked) {
        const bool a = setLayerLocked(true, kPointLayer);
        const bool b = setLayerLocked(true, kContourLayer);
        return a && b;
    }
    // Unlocking one of the two layers releases the terrain layer but not its sibling: unlocking
    // 113 leaves 114 locked. The result is false if layer 112 is missing.
    if ((id == kPointLayer || id == kContourLayer) && !locked) return setLayerLocked(false, kTerrainModelLayer);
    return true;
}

void freeLayers() {
    LayerTable* t = currentLayerTable();
    if (!t) return;
    disposeHandle(t->table);
    // As a new table: the ids a document read set start again.
    *t = LayerTable{};
}

void redrawItemsOnLayer(int layerId) {
    const auto redrawLive = [](ItemHeader& h) {
        redrawItem(&h, kDrawNormal, kRedrawStep);
        // The highlight is drawn after the item so that the redraw does not cover it.
        if (h.state == StateSelected) drawItemHighlight(&h);
    };
    for (ItemTable table :
         {ItemTable::Dimensions, ItemTable::Texts, ItemTable::Points, ItemTable::Lines, ItemTable::Circles,
          ItemTable::VertexLists, ItemTable::SectionDrawings, ItemTable::Hatches, ItemTable::Contours}) {
        forEachRecord(table, [&](ItemHeader& h, int) {
            const PropertyBlock* p = getItemPropPtr(&h);
            if (h.state > 0 && p && p->layerId == layerId) redrawLive(h);
        });
    }
    // From here on the item's own layer id is not compared; for the terrain-model layer each live
    // record of these tables is redrawn.
    if (layerId != kTerrainModelLayer) return;
    for (ItemTable table :
         {ItemTable::Roads, ItemTable::Paths, ItemTable::BlockModels, ItemTable::Boundaries}) {
        forEachRecord(table, [&](ItemHeader& h, int) {
            if (h.state > 0) redrawLive(h);
        });
    }
    refreshPlateauRecords(kPlateauDraw);
}
