/*
 * Gives uniform access to the records of many item kinds by kind number and index: as a pointer, a
 * full copy, a header or a property block, and by key. Each accessor first checks its own list of
 * served kinds, then reads through tableHeader, with the copying ones and the key search holding a
 * TableLock meanwhile. A kind or record that cannot be served yields a null, 0, -1 or blank
 * result. The last functions map kinds to selection categories and answer geometric questions
 * about site features.
 */
#include "database/record_access.h"

#include <initializer_list>

#include "database/document_record.h"
#include "database/item_drawing.h"
#include "database/plateau_records.h"
#include "database/record_copies.h"
#include "database/site_boundary.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/plateau_table.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// The state of -1 makes this header fail every test for a live record, and the ids of -1 keep it
// from looking linked.
ItemHeader absentHeader() {
    ItemHeader h;
    h.kind = 0;
    h.state = -1;
    h.serial = 0;
    h.reserved1 = 0;
    h.ownerKind = 0;
    h.linkId = -1;
    h.itemId = -1;
    h.tileMaskLow = 0;
    h.tileMaskHigh = 0;
    h.reserved2 = 0;
    return h;
}

// True when the kind is one of the listed kind numbers.
bool kindIn(ItemKind k, std::initializer_list<int> kinds) {
    for (int listed : kinds)
        if (k == listed) return true;
    return false;
}

bool pointerServed(ItemKind k) {
    return kindIn(k, {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 27, 12, 13,
                      14, 15, 16, 17, 22, 23, 24, 25, 26, 28, 30, 32, 33});
}

// The same kinds as in pointerServed except 7. The four lists differ on purpose of their accessor,
// so a new kind has to be considered for each one separately.
bool recordServed(ItemKind k) {
    return kindIn(k, {1,  2,  4,  5,  6,  8,  9,  10, 11, 27, 12, 13, 14,
                      15, 16, 17, 22, 23, 24, 25, 26, 28, 30, 32, 33});
}

bool headerServed(ItemKind k) {
    return kindIn(k, {1, 2, 5, 6, 8, 9, 10, 11, 27, 14, 15, 17, 22, 23, 24, 25, 26, 28, 30, 32, 33});
}

bool propertiesServed(ItemKind k) {
    return kindIn(k, {1, 2, 3, 30, 4, 5, 6, 8, 9, 10, 11, 14, 22, 23, 24, 25, 26, 28, 32, 33});
}

// Record `index` of the kind's table, lanes and crossings included; null
// when absent.  Kind 7 shares the vertex-list table.
ItemHeader* tableHeader(ItemKind kind, int index) {
    if (kind == Kind::VertexListScratch) kind = Kind::VertexListPlain;
    return documentRecordHeader(kind, index);
}

// Raises the lock count of the kind's array table for the life of the guard.
struct TableLock {
    explicit TableLock(ItemKind k) : kind(k) { lockKindTable(kind); }
    ~TableLock() { unlockKindTable(kind); }
    // A copied guard would unlock the same table a second time when destroyed.
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    ItemKind kind;
};

bool insideOutline(double x, double y, Handle points, int count) {
    return pointInPolygonXY(x, y, points, count) > 0;
}

}  // namespace

// No lock is held on return. A caller that keeps the pointer while the table may change has to
// lock the kind itself with lockKindTable.
ItemHeader* itemRecordPtr(ItemKind kind, int index) {
    if (!pointerServed(kind)) return nullptr;
    return tableHeader(kind, index);
}

// The destination must be an object of the kind's full record type, because more than the header
// is written. On failure only its kind has been set. A deleted record is copied as well and its
// own state returned, so only a result above 0 means a live record.
int getItemRecord(ItemHeader* destination, ItemKind kind, int index) {
    if (!destination) return 0;
    destination->kind = kind;
    if (!recordServed(kind)) return 0;
    TableLock lock(kind);
    const ItemHeader* source = tableHeader(kind, index);
    if (!source) return 0;
    const ItemState state = source->state;
    // Lanes and crossings are copied by their own assign; the other served kinds go through the
    // general record copy.
    if (kind == Kind::Lane)
        reinterpret_cast<DBLane*>(destination)->assign(*reinterpret_cast<const DBLane*>(source));
    else if (kind == Kind::Crossing)
        reinterpret_cast<DBCrossing*>(destination)->assign(*reinterpret_cast<const DBCrossing*>(source));
    else
        copyItemRecord(destination, source);
    return state;
}

// The result is never null, so callers recognise a missing record by the state of -1 in the
// header.
ItemHeader* getItemHeader(ItemHeader& out, ItemKind kind, int index) {
    out = absentHeader();
    if (!headerServed(kind)) return &out;
    TableLock lock(kind);
    if (const ItemHeader* h = tableHeader(kind, index)) out = *h;
    return &out;
}

PropertyBlock* getItemProperties(PropertyBlock& out, ItemKind kind, int index) {
    out = emptyPropertyBlock();
    if (!propertiesServed(kind)) return &out;
    // The alias has no table of its own here and is answered from the site boundary's, after the
    // kind as given has passed the check.
    const ItemKind tableKind = kind == Kind::BoundaryAlias ? Kind::SiteBoundary : kind;
    TableLock lock(tableKind);
    if (const ItemHeader* h = tableHeader(tableKind, index))
        if (const PropertyBlock* p = getItemPropPtr(h)) out = *p;
    return &out;
}

int findItemByKey(ItemKind kind, std::int32_t key, bool includeDeleted) {
    // For this kind the key is the index itself, so it goes back unchecked, without a look at the
    // table.
    if (kind == Kind::VertexListPlain) return key;
    ItemKind tableKind = kind;
    switch (kind) {
    case Kind::BoundaryAlias:
        tableKind = Kind::SiteBoundary;
        break;
    case Kind::SiteBoundary:
    case Kind::Dimension:
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::ContourLine:
    case Kind::Lane:
    case Kind::Crossing:
        break;
    default:
        return -1;
    }
    if (!currentDocument) return -1;
    TableLock lock(tableKind);
    // The search ends at the first index without a record, and the lowest matching slot wins. If
    // slot 3 is deleted and slot 8 live, both with key 42, the result is 8, or 3 when deleted
    // records are included.
    for (int i = 0;; ++i) {
        const ItemHeader* h = tableHeader(tableKind, i);
        if (!h) break;
        if ((h->state > 0 || includeDeleted) && h->itemId == key) return i;
    }
    return -1;
}

int getItemKey(ItemKind kind, int index) {
    if (kind == Kind::BoundaryAlias) return 0;
    if (kind == Kind::VertexListPlain) return index;
    // The range test depends on the numeric order of the kinds: one numbered between Road and
    // HousePlot counts as keyed.
    const bool keyed = (kind >= Kind::Road && kind <= Kind::HousePlot) || kind == Kind::Lane ||
                       kind == Kind::Crossing;
    if (!keyed) return -1;
    const ItemHeader* h = tableHeader(kind, index);
    return h && h->state > 0 ? h->itemId : -1;
}

// Only points, texts and contours have a lock to raise; for other kinds this does nothing, so a
// TableLock can be made for any kind.
void lockKindTable(ItemKind kind) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (kind == Kind::Point)
        doc->points.storage.lock();
    else if (kind == Kind::Text)
        doc->texts.storage.lock();
    else if (kind == Kind::ContourLine)
        doc->contours.storage.lock();
}

// The current document is looked up again here, so it must not change between lock and unlock, or
// the count of another document's table would drop.
void unlockKindTable(ItemKind kind) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (kind == Kind::Point)
        doc->points.storage.unlock();
    else if (kind == Kind::Text)
        doc->texts.storage.unlock();
    else if (kind == Kind::ContourLine)
        doc->contours.storage.unlock();
}

// Categories and kinds are separate numberings that overlap: kind 2 gives category 15, while kind
// 15 gives 23. Several kinds may share a category, and 0 stands for a kind without one.
int selectionCategoryOfKind(ItemKind kind) {
    switch (kind) {
    case 1:
        return 4;
    case 2:
        return 15;
    case 4:
    case 5:
    case 10:
        return 17;
    case 6:
    case 21:
        return 21;
    case 9:
        return 16;
    case 11:
        return 19;
    case 14:
        return 22;
    case 15:
    case 16:
        return 23;
    case 17:
        return 3;
    case 22:
        return 10;
    case 23:
        return 11;
    case 24:
        return 13;
    case 25:
        return 8;
    case 26:
        return 9;
    case 27:
        return 20;
    case 28:
        return 5;
    case 30:
        return 2;
    case 34:
        return 12;
    default:
        return 0;
    }
}

bool pointInSiteFeature(const Point3D& point, ItemKind kind, int index) {
    switch (kind) {
    case Kind::BoundaryAlias:
        return pointInsideBoundary(point.x, point.y);
    case Kind::VertexListPlain: {
        // A record of the plateau outline table: inside its base outline
        // and inside none of its sections (the holes of the cluster).
        if (index < 0 || index >= plateauRecordCount()) return false;
        LevelPolyline base;
        getPlateauBaseOutline(index, base);
        // A point outside the base outline is settled here, before any section is fetched.
        if (!insideOutline(point.x, point.y, base.points, base.count)) return false;
        const int sections = plateauSectionCount(index);
        for (int j = 0; j < sections; ++j) {
            LevelPolyline section;
            getPlateauSection(index, j, section);
            if (insideOutline(point.x, point.y, section.points, section.count)) return false;
        }
        return true;
    }
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary: {
        // The record's state is not examined, so a caller interested only in live features checks
        // that itself.
        const ItemHeader* h = tableHeader(kind, index);
        FeatureOutlineRef outline;
        if (!h || !featureOutlineOf(h, outline)) return false;
        return insideOutline(point.x, point.y, outline.nodes, outline.count);
    }
    default:
        return false;
    }
}

void featureNodeOffsetAt(EdgeLink& out, ItemKind kind, int index, int node) {
    // Resetting first means that other kinds and absent records leave a default link instead of
    // the caller's old values.
    out = EdgeLink{};
    if (kind == Kind::Plateau) {
        if (const ItemHeader* h = tableHeader(kind, index))
            getPlateauEdgeLink(reinterpret_cast<const PlateauItem*>(h), out, node);
    } else if (kind == Kind::HousePlot) {
        if (const ItemHeader* h = tableHeader(kind, index))
            getHousePlotEdgeLink(reinterpret_cast<const HousePlotItem*>(h), out, node);
    }
}
