#include "database/record_access.h"

#include "database/document_record.h"
#include "database/pending_records.h"

namespace {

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

bool headerServed(ItemKind k) {
    switch (k) {
        case 1: case 2: case 5: case 6: case 8: case 9: case 10: case 11: case 27: case 14: case 15:
        case 17: case 22: case 23: case 24: case 25: case 26: case 28: case 30:
            return true;
        default:
            return false;
    }
}

bool propertiesServed(ItemKind k) {
    switch (k) {
        case 1: case 2: case 3: case 30: case 4: case 5: case 6: case 8: case 9: case 10: case 11:
        case 14: case 22: case 23: case 24: case 25: case 26: case 28:
            return true;
        default:
            return false;
    }
}

}  // namespace

ItemHeader* itemRecordPtr(ItemKind kind, int index) {
    if (kind == Kind::BoundaryAlias) return nullptr;
    return documentRecordHeader(kind, index);
}

ItemHeader* getItemHeader(ItemHeader& out, ItemKind kind, int index) {
    out = absentHeader();
    if (!headerServed(kind)) return &out;
    lockKindTable(kind);
    if (const ItemHeader* h = documentRecordHeader(kind, index)) out = *h;
    unlockKindTable(kind);
    return &out;
}

PropertyBlock* getItemProperties(PropertyBlock& out, ItemKind kind, int index) {
    out = emptyPropertyBlock();
    if (!propertiesServed(kind)) return &out;
    const ItemKind tableKind = kind == Kind::BoundaryAlias ? Kind::SiteBoundary : kind;
    lockKindTable(tableKind);
    if (const ItemHeader* h = documentRecordHeader(tableKind, index))
        if (const PropertyBlock* p = getItemPropPtr(h)) out = *p;
    unlockKindTable(tableKind);
    return &out;
}

int findItemByKey(ItemKind kind, std::int32_t key, bool includeDeleted) {
    if (kind == Kind::VertexListPlain) return key;
    ItemKind tableKind = kind;
    switch (kind) {
        case Kind::BoundaryAlias: tableKind = Kind::SiteBoundary; break;
        case Kind::SiteBoundary: case Kind::Dimension: case Kind::Road: case Kind::Path:
        case Kind::BlockModel: case Kind::Plateau: case Kind::HousePlot: case Kind::ContourLine:
            break;
        default:
            return -1;  // lanes and crossings are not searched yet; other kinds are not keyed
    }
    DocumentRecord* doc = currentDocument;
    if (!doc) return -1;
    lockKindTable(tableKind);
    int found = -1;
    for (int i = 0;; ++i) {
        const ItemHeader* h = documentRecordHeader(tableKind, i);
        if (!h) break;
        if ((h->state > 0 || includeDeleted) && h->itemId == key) {
            found = i;
            break;
        }
    }
    unlockKindTable(tableKind);
    return found;
}

int getItemKey(ItemKind kind, int index) {
    if (kind == Kind::BoundaryAlias) return 0;
    if (kind == Kind::VertexListPlain) return index;
    if (kind < Kind::Road || kind > Kind::HousePlot) return -1;
    const ItemHeader* h = documentRecordHeader(kind, index);
    return h && h->state > 0 ? h->itemId : -1;
}

void lockKindTable(ItemKind kind) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (kind == Kind::Point) doc->points.storage.lock();
    else if (kind == Kind::Text) doc->texts.storage.lock();
    else if (kind == Kind::ContourLine) doc->contours.storage.lock();
}

void unlockKindTable(ItemKind kind) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (kind == Kind::Point) doc->points.storage.unlock();
    else if (kind == Kind::Text) doc->texts.storage.unlock();
    else if (kind == Kind::ContourLine) doc->contours.storage.unlock();
}

int selectionCategoryOfKind(ItemKind kind) {
    switch (kind) {
        case 1: return 4;
        case 2: return 15;
        case 4: case 5: case 10: return 17;
        case 6: case 21: return 21;
        case 9: return 16;
        case 11: return 19;
        case 14: return 22;
        case 15: case 16: return 23;
        case 17: return 3;
        case 22: return 10;
        case 23: return 11;
        case 24: return 13;
        case 25: return 8;
        case 26: return 9;
        case 27: return 20;
        case 28: return 5;
        case 30: return 2;
        case 34: return 12;
        default: return 0;
    }
}
