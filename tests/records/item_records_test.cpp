/*
 * Checks how a record's kind number decides its layout: where the property block sits, what an
 * empty record holds, how large it is in a file and whether it carries a feature extension. Raw
 * buffers stamped with a kind give the byte offset for any number, valid or not; typed records
 * then confirm that the same lookup lands on their own member.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "records/feature_records.h"
#include "records/item_records.h"

namespace {

// A record-sized buffer whose first word is the kind.
struct alignas(8) RawRecord {
    unsigned char bytes[600] = {};
    ItemHeader* header(ItemKind kind) {
        auto* h = reinterpret_cast<ItemHeader*>(bytes);
        h->kind = kind;
        return h;
    }
};

// The offset is the distance in bytes from the start of the buffer to the returned block, and a
// null block becomes -1. Apart from the kind the buffer is zeroed, so nothing else in it can steer
// the result.
int propertyOffset(RawRecord& raw, ItemKind kind) {
    ItemHeader* h = raw.header(kind);
    PropertyBlock* p = getItemPropPtr(h);
    if (!p) return -1;
    return static_cast<int>(reinterpret_cast<unsigned char*>(p) - raw.bytes);
}

TEST(ItemRecords, PropertyBlockOffsetByKind) {
    struct Case {
        ItemKind kind;
        int offset;  // -1: no block
    };
    // The kinds expected at offset 48 are the ones FeatureExtensionKinds expects to have an
    // extension (22 to 26, 30, 32, 33), so the two tables must change together.
    const Case cases[] = {
        {1, 40},  {2, 40},  {3, -1},  {4, 40},  {5, 40},  {6, 40},  {7, 40},  {8, 40},  {9, 40},  {10, 40},
        {11, 40}, {12, -1}, {13, -1}, {14, 40}, {15, 40}, {16, 40}, {17, 40}, {18, -1}, {19, -1}, {20, -1},
        {21, -1}, {22, 48}, {23, 48}, {24, 48}, {25, 48}, {26, 48}, {27, 40}, {28, 40}, {29, -1}, {30, 48},
        {31, -1}, {32, 48}, {33, 48}, {34, 40}, {0, -1},  {35, -1}, {-5, -1},
    };
    for (const Case& c : cases) {
        RawRecord raw;
        EXPECT_EQ(propertyOffset(raw, c.kind), c.offset) << "kind " << c.kind;
    }
    // The cast picks one overload, since the lookup takes const and plain headers alike.
    EXPECT_EQ(getItemPropPtr(static_cast<ItemHeader*>(nullptr)), nullptr);
}

TEST(ItemRecords, PropertyBlockOfTypedRecordsIsTheirPropsMember) {
    PointItem hotspot;
    hotspot.header.kind = Kind::Point;
    hotspot.props.flags = ItemFlag::HotspotFlag;
    EXPECT_EQ(getItemPropPtr(&hotspot.header), &hotspot.props);
    RoadItem road;
    road.header.kind = Kind::Road;
    EXPECT_EQ(getItemPropPtr(&road.header), &road.props);
    PlateauItem plateau;
    plateau.header.kind = Kind::Plateau;
    const ItemHeader* constHeader = &plateau.header;
    EXPECT_EQ(getItemPropPtr(constHeader), &plateau.props);
    BlockReferenceItem ref;
    ref.header.kind = Kind::BlockReference;
    EXPECT_EQ(getItemPropPtr(&ref.header), nullptr);
}

TEST(ItemRecords, EmptyHeaderAndPropertyBlock) {
    const ItemHeader h = emptyItemHeader();
    EXPECT_EQ(h.kind, 0);
    EXPECT_EQ(h.state, 1);
    EXPECT_EQ(h.serial, 0);
    EXPECT_EQ(h.itemId, 0);
    EXPECT_EQ(h.linkId, 0);
    // An empty block is not all zero: layer 111 and colour 1 are the starting values.
    const PropertyBlock p = emptyPropertyBlock();
    EXPECT_EQ(p.penWidth, 0.0);
    EXPECT_EQ(p.layerId, 111);
    EXPECT_EQ(p.colour, 1);
    EXPECT_EQ(p.lineStyle, 0);
    EXPECT_EQ(p.flags, 0u);
}

TEST(ItemRecords, FileSizesOfTheKinds) {
    // Indexed by kind, so position 7 holds 96. Zero marks a kind with no file record, which
    // differs from having no property block: kind 12 has no block yet takes 184 bytes.
    const int sizes[35] = {0, 88, 120, 0,   112, 112, 264, 96,  96,  96, 96,  96, 184, 264, 152, 512, 512, 128,
                           0, 0,  0,   264, 224, 184, 168, 152, 104, 96, 136, 0,  184, 552, 128, 216, 88};
    for (int k = 0; k <= 34; ++k) EXPECT_EQ(itemRecordFileSize(k), sizes[k]) << "kind " << k;
    EXPECT_EQ(itemRecordFileSize(35), 0);
    EXPECT_EQ(blockMemberRecordSize(1), 88);
    // Block members have a numbering of their own, 1 to 17: member kind 7 takes 512 bytes, item
    // kind 7 takes 96.
    EXPECT_EQ(blockMemberRecordSize(7), 512);
    EXPECT_EQ(blockMemberRecordSize(17), 216);
    EXPECT_EQ(blockMemberRecordSize(0), 0);
    EXPECT_EQ(blockMemberRecordSize(18), 0);
}

TEST(ItemRecords, FeatureExtensionKinds) {
    for (int k = -1; k <= 35; ++k) {
        const bool expected = (k >= 22 && k <= 26) || k == 30 || k == 32 || k == 33;
        EXPECT_EQ(hasFeatureExtension(k), expected) << "kind " << k;
    }
}

}  // namespace
