/*
 * Stores the document's plateau records, answers queries about them and draws their pieces on
 * screen. Queries take the table from the current document, lock its record storage, read one
 * record or scan them all, and copy the answer out, so callers keep no pointers into the table. A
 * count of -1 means there is no valid table: indexed lookups then give their fallback and scans
 * find nothing. Invalidating sets that count but leaves the storage allocated, while releasing
 * also frees what the records own. Drawing turns piece edges into temporary line items, with
 * properties looked up from the item each piece names.
 */
#include "plateaus/plateau_table.h"

#include <vector>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "records/item_records.h"
#include "database/record_access.h"

// ---------------------------------------------------------------------------
// PlateauRecord and PlateauTable.

void PlateauRecord::reset() {
    // -1 in both words means no parent; getPlateauRecordItem tests the first of them.
    parentRecord = -1;
    parentOutline = -1;
    pieces.reset();
    rings.reset();
    spare.reset();
    resetLinks();
}

void PlateauRecord::releaseLinks() {
    linkCount = 0;
    disposeHandle(links);
}

// Empties the list but keeps its handle at size zero, or creates one if there is none, so a reset
// record has a handle to grow.
void PlateauRecord::resetLinks() {
    linkCount = 0;
    if (links)
        setHandleSize(links, 0);
    else
        links = newHandle(0);
}

void PlateauRecord::appendLink(const PlateauLink& link) {
    if (!links) links = newHandle(0);
    // The handle grows by one entry before the write, and the data pointer is fetched after the
    // resize because resizing may move the block. With linkCount 2 there is room for three
    // entries, the new link goes to index 2 and the count becomes 3.
    setHandleSize(links, static_cast<int32_t>((linkCount + 1) * sizeof(PlateauLink)));
    handleData<PlateauLink>(links)[linkCount++] = link;
}

// Leaves the links alone: freeAll calls releaseLinks separately for each record.
void PlateauRecord::release() {
    parentRecord = -1;
    parentOutline = -1;
    pieces.release();
    rings.release();
    spare.release();
}

PlateauTable::~PlateauTable() { freeAll(); }

void PlateauTable::freeAll() {
    // Walks the allocated slots rather than count, because invalidatePlateauTable sets count to -1
    // while the slots still own their handles.
    const int32_t n = records._limit;
    if (n > 0 && records._data.data) {
        records.lock();
        for (int32_t i = 0; i < n; ++i) {
            PlateauRecord& r = *records.elementAt(i);
            r.releaseLinks();
            // The edge arrays hang off the ring entries, so they must go before release drops the
            // ring list that leads to them.
            for (int32_t j = 0; j < r.rings.count(); ++j) r.rings.at(j).releaseEdgeArrays();
            r.release();
        }
        records.unlock();
    }
    // Storage that is still locked by someone else is left in place, since a reader may hold a
    // pointer into it.
    if (records._data.lockCount == 0) {
        records.release();
        records.setCount(0);
    }
    count = -1;
}

// ---------------------------------------------------------------------------
// Accessors.

namespace {

PlateauTable* table() { return currentDocument ? &currentDocument->plateauTable : nullptr; }

// Record i of the current table while it is locked: the reader runs with
// the storage's lock count raised, so that nothing resizes it meanwhile.
template <typename Reader>
auto readRecord(int i, Reader reader, decltype(reader(std::declval<PlateauRecord&>())) fallback) {
    PlateauTable* t = table();
    // With count at -1, i >= count holds for any index, so an invalid table ends here as well.
    if (!t || i < 0 || i >= t->count) return fallback;
    t->records.lock();
    auto result = reader(*t->records.elementAt(i));
    t->records.unlock();
    return result;
}

// A flat copy of entry j of one of the record's lists.
bool copyListEntry(LevelPolylineList& list, int j, LevelPolyline& out) {
    list.lock();
    const bool ok = list.getEntry(out, j);
    list.unlock();
    return ok;
}

}  // namespace

int plateauRecordCount() {
    const PlateauTable* t = table();
    return t ? t->count : -1;
}

// Returns false for a record without a parent, yet still writes both words then; a bad index
// leaves them untouched.
bool getPlateauRecordItem(int i, int32_t& parentRecord, int32_t& parentOutline) {
    return readRecord(
        i,
        [&](PlateauRecord& r) {
            parentRecord = r.parentRecord;
            parentOutline = r.parentOutline;
            return r.parentRecord != -1;
        },
        false);
}

namespace {

// Calls f(index) for every record whose parent words equal (record, outline)
// until f returns false.
template <typename F>
void forEachChild(int record, int outline, F f) {
    PlateauTable* t = table();
    if (!t || t->count <= 0) return;
    t->records.lock();
    for (int i = 0; i < t->count; ++i) {
        const PlateauRecord& r = *t->records.elementAt(i);
        // Leaves by break rather than return, so that the unlock below still runs.
        if (r.parentRecord == record && r.parentOutline == outline && !f(i)) break;
    }
    t->records.unlock();
}

}  // namespace

int countPlateauRecords(int record, int outline) {
    int n = 0;
    forEachChild(record, outline, [&](int) {
        ++n;
        return true;
    });
    return n;
}

// Gives the index of the match numbered n, counting from 0: with matches at records 2, 5 and 7, n
// = 1 gives 5. The result is also 0 when there is no such match, so compare n with
// countPlateauRecords first.
int findPlateauRecord(int record, int outline, int n) {
    int found = 0;
    int seen = 0;
    forEachChild(record, outline, [&](int i) {
        if (seen++ == n) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

int plateauOutlineCount(int i) {
    return readRecord(
        i, [](PlateauRecord& r) { return r.pieces.count(); }, 0);
}

bool getPlateauOutline(int i, int j, LevelPolyline& out) {
    return readRecord(
        i, [&](PlateauRecord& r) { return copyListEntry(r.pieces, j, out); }, false);
}

bool getPlateauBaseOutline(int i, LevelPolyline& out) {
    return readRecord(
        i, [&](PlateauRecord& r) { return copyListEntry(r.rings, 0, out); }, false);
}

// Ring 0 is the base outline and the rest are sections, so three rings mean two sections and
// section 0 is ring 1.
int plateauSectionCount(int i) {
    return readRecord(
        i, [](PlateauRecord& r) { return r.rings.count() > 0 ? r.rings.count() - 1 : 0; }, 0);
}

bool getPlateauSection(int i, int j, LevelPolyline& out) {
    return readRecord(
        i,
        [&](PlateauRecord& r) {
            // Without the lower bound, j = -1 would return the base outline as a section.
            if (j < 0 || j >= r.rings.count() - 1) return false;
            return copyListEntry(r.rings, j + 1, out);
        },
        false);
}

int plateauLinkCount(int i) {
    return readRecord(
        i, [](PlateauRecord& r) { return r.linkCount; }, 0);
}

bool getPlateauLinkSegment(int i, int j, PlateauLink& link, Point3D& p1, Point3D& p2, double& upperLevel) {
    return readRecord(
        i,
        [&](PlateauRecord& r) {
            if (j < 0 || j >= r.linkCount || !r.links) return false;
            const PlateauLink l = handleData<PlateauLink>(r.links)[j];
            LevelPolyline a, b;
            if (!copyListEntry(r.pieces, l.a, a) || !copyListEntry(r.pieces, l.b, b)) return false;
            // The link names an edge by its start point k on piece a, so the segment runs from
            // point k to k + 1 of that piece, whichever piece is higher.
            if (!a.getPoint(p1, l.k) || !a.getPoint(p2, l.k + 1)) return false;
            link = l;
            const bool bHigher = b.level > a.level;
            // Both ends get the lower of the two levels: with a at 2 and b at 5, z is 2 and
            // upperLevel is 5.
            p1.z = p2.z = bHigher ? a.level : b.level;
            upperLevel = bHigher ? b.level : a.level;
            return true;
        },
        false);
}

// Overwrites an existing entry and cannot extend the list; a, b and k are stored unchecked.
bool setPlateauLinkEntry(int i, int j, const PlateauLink& link) {
    return readRecord(
        i,
        [&](PlateauRecord& r) {
            if (j < 0 || j >= r.linkCount || !r.links) return false;
            handleData<PlateauLink>(r.links)[j] = link;
            return true;
        },
        false);
}

// ---------------------------------------------------------------------------
// Life cycle.

void invalidatePlateauTable() {
    if (!currentDocument) return;
    currentDocument->plateauTable.count = -1;
    currentDocument->featuresChanged = 0;
}

void releasePlateauTable() {
    if (!currentDocument) return;
    DocumentRecord& doc = *currentDocument;
    // The records have no entries in any cell index (the boundary grid holds
    // the site boundary alone), so they are freed without being taken out.
    doc.plateauTable.freeAll();
    doc.featuresChanged = 1;
}

namespace {

// The property block the pieces are erased with.
PropertyBlock erasingProperties() {
    PropertyBlock p;
    p.penWidth = 0.0;
    p.layerId = 14;
    p.colour = 1;
    p.lineStyle = 0;
    p.flags = 0;
    return p;
}

// Draws every edge of the piece as a line item carrying the properties
// (all but their flags word).
void drawLevelPolyline(const LevelPolyline& piece, int drawMode, const PropertyBlock& properties) {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.header.kind = Kind::Line;
    // The line keeps the flags it got from the defaults, so they are saved before the whole block
    // is overwritten.
    const std::uint32_t ownFlags = line.props.flags;
    line.props = properties;
    line.props.flags = ownFlags;
    // Draws count - 1 edges, and none for fewer than two points. No closing edge is added, so the
    // last point must repeat the first for a closed outline.
    for (int32_t k = 0; k + 1 < piece.count; ++k) {
        line.start = piece.pointData()[k];
        line.end = piece.pointData()[k + 1];
        redrawItem(&line.header, drawMode, 0.05);
    }
}

}  // namespace

void refreshPlateauRecord(int i, int mode) {
    PlateauTable* t = table();
    if (!t || i < 0 || i >= t->count) return;
    // Modes 3 to 5 draw like 0 to 2 but skip the highlights; 0 erases. The tests on mode itself
    // matter: 2 is limited to selected items, while 5 draws all pieces in draw mode 2.
    const int drawMode = mode % 3;
    std::vector<std::pair<ItemKind, int>> marked;
    t->records.lock();
    LevelPolylineList& pieces = t->records.elementAt(i)->pieces;
    for (int32_t j = pieces.count() - 1; j >= 0; --j) {
        LevelPolyline piece;
        if (!copyListEntry(pieces, j, piece)) continue;
        PropertyBlock properties = erasingProperties();
        if (drawMode != 0) {
            // The stored kind may be negative; its absolute value is the item kind to search.
            const ItemKind kind = static_cast<ItemKind>(piece.kind < 0 ? -piece.kind : piece.kind);
            const int index = findItemByKey(kind, piece.tag, false);
            getItemProperties(properties, kind, index);
            ItemHeader header;
            const bool selected = index >= 0 && getItemHeader(header, kind, index)->state == StateSelected;
            if (mode == 2 && !selected) continue;
            if (drawMode == 1 && selected) {
                const std::pair<ItemKind, int> key{kind, index};
                bool known = false;
                // Several pieces can come from one item, which should be highlighted once.
                for (const auto& m : marked) known = known || m == key;
                if (!known) marked.push_back(key);
            }
        }
        drawLevelPolyline(piece, drawMode, properties);
    }
    t->records.unlock();
    // Highlights wait until the record's pieces are drawn and its storage is unlocked.
    if (mode < 3)
        for (const auto& m : marked) drawItemHighlight(m.first, m.second);
}

void refreshPlateauRecords(int mode) {
    // A count of -1 makes the loop run zero times.
    const int n = plateauRecordCount();
    for (int i = 0; i < n; ++i) refreshPlateauRecord(i, mode);
}
