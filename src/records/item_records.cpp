/*
 * Answers from a kind code how long the file record is, whether it has the site-feature extension
 * and where its property block lies. The switches and the size table are independent of each
 * other, so a new kind needs an entry in each one that applies to it. Only getItemPropPtr looks at
 * a record, reading its kind and passing that to propertyBlockOffset.
 */
#include "records/item_records.h"

#include "platform/log_stream.h"

int itemRecordFileSize(ItemKind kind) {
    switch (kind) {
    case Kind::Point:
    case Kind::Hotspot:
        return 88;
    case Kind::Line:
        return 120;
    case Kind::Circle:
    case Kind::Arc:
        return 112;
    case Kind::Text:
    case Kind::TextVariant:
        return 264;
    case Kind::VertexListScratch:
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        return 96;
    case Kind::BlockReference:
        return 184;
    case Kind::Block:
        return 264;
    case Kind::Hatch:
        return 152;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return 512;
    case Kind::SectionDrawing:
        return 128;
    case Kind::Road:
        return 224;
    case Kind::Path:
        return 184;
    case Kind::BlockModel:
        return 168;
    case Kind::Plateau:
        return 152;
    case Kind::HousePlot:
        return 104;
    case Kind::ContourLine:
        return 136;
    case Kind::SiteBoundary:
        return 184;
    case Kind::LaneSegment:
        return 552;
    case Kind::Lane:
        return 128;
    case Kind::Crossing:
        return 216;
    default:
        return 0;
    }
}

// The range test relies on Road to HousePlot being consecutive codes. The same eight kinds get
// offset 48 in propertyBlockOffset.
bool hasFeatureExtension(ItemKind kind) {
    return (kind >= Kind::Road && kind <= Kind::HousePlot) || kind == Kind::SiteBoundary ||
           kind == Kind::Lane || kind == Kind::Crossing;
}

int blockMemberRecordSize(int list) {
    static const int sizes[BlockMemberListCount] = {88,  120, 264, 112, 96,  152, 512, 184, 224,
                                                    184, 168, 152, 104, 136, 552, 128, 216};
    if (list < 1 || list > BlockMemberListCount) return 0;
    // list counts from 1 while BlockItem::lists counts from 0: list 9 reads sizes[8], 224, the
    // size of a road.
    return sizes[list - 1];
}

namespace {

// Offset of the property block by kind; 0 when the kind reports none, -1 when
// the kind has none and the request is traced.
int propertyBlockOffset(ItemKind kind) {
    switch (kind) {
    case Kind::Point:
    case Kind::Line:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Text:
    case Kind::VertexListScratch:
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Hatch:
    case Kind::Dimension:
    case Kind::DimensionVariant:
    case Kind::SectionDrawing:
    case Kind::Freehand:
    case Kind::ContourLine:
    case Kind::Hotspot:
        return 40;
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary:
    case Kind::Lane:
    case Kind::Crossing:
        return 48;
    case Kind::LaneSegment:
        return 0;
    default:
        return -1;
    }
}

}  // namespace

const PropertyBlock* getItemPropPtr(const ItemHeader* record) {
    if (!record) return nullptr;
    const int offset = propertyBlockOffset(record->kind);
    // Negative means traced; a lane segment yields 0 and gets its null below without a message.
    if (offset < 0) {
        traceMessage("getItemPropPtr: unsupported item code ", record->kind);
        return nullptr;
    }
    if (offset == 0) return nullptr;
    // The byte cast comes first because adding to an ItemHeader pointer would step 40 bytes per
    // unit.
    return reinterpret_cast<const PropertyBlock*>(reinterpret_cast<const unsigned char*>(record) + offset);
}

PropertyBlock* getItemPropPtr(ItemHeader* record) {
    // The static_cast selects the const overload; without it this function would call itself
    // endlessly. Dropping const again is valid because the caller passed a mutable record.
    return const_cast<PropertyBlock*>(getItemPropPtr(static_cast<const ItemHeader*>(record)));
}
