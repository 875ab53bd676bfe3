// In-memory records of the site features: roads (22), paths (23), block
// models (24), plateaus (25), house plots (26) and the site boundary (30),
// with the small records they embed (slope faces, edge links, lists of point
// lists).
//
// Every feature record opens with the ItemHeader, the FeatureExtension and the
// PropertyBlock at 48 (bytes 0 to 71, the same in memory and in the file).  The
// fields after it hold Handles as full pointers in memory; the file layouts
// (sizes and offsets of the 32-bit format) are produced by item_codecs.h.
#pragma once

#include <cstdint>

#include "records/item_records.h"

// 56 bytes in memory and in the file: a slope face along one side of a
// feature outline.  The face plane is a x + b y + c z + d = 0.
struct SlopeFace {
    std::uint8_t active = 0;  // non-zero: takes part in height queries
    std::uint8_t reserved[3] = {0, 0, 0};
    std::int32_t pointCount = 0;
    Handle points = nullptr;  // Point3D, pointCount entries
    double angle = 45.0;      // degrees; side 0 negative, side 1 positive
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
};
static_assert(sizeof(SlopeFace) == 56);

// 16 bytes: the feature that shares an outline edge or joins a road end.
struct EdgeLink {
    std::int32_t kind = 0;  // item kind of the other feature, 0 for none
    std::int32_t itemId = 0;
    std::int32_t word = 0;   // written 0 by every linking step
    std::int32_t spare = 0;  // never read
};
static_assert(sizeof(EdgeLink) == 16);

// One entry of a list of point lists (16 bytes in the file).
struct PointListEntry {
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    Handle points = nullptr;  // Point3D
    std::int32_t spare = 0;
};

// A list of point lists: capacity, count and the Handle of PointListEntry
// records (12 bytes in the file).
struct PointListList {
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    Handle entries = nullptr;
};

// Capacity of a new list of point lists.
constexpr int PointListListInitialCapacity = 5;

// Kind 22: 224 bytes in the file.
struct RoadItem {
    ItemHeader header;
    FeatureExtension ext;
    PropertyBlock props;
    EdgeLink endLink1;
    EdgeLink endLink2;
    std::int32_t nodeCount = 0;
    Handle nodes = nullptr;  // Point3D, closed outline
    std::int32_t centreCount = 0;
    Handle centreLine = nullptr;  // Point3D
    std::int32_t end1NodeA = 0;
    std::int32_t end1NodeB = 0;
    std::int32_t end2NodeA = 0;
    std::int32_t end2NodeB = 0;
    Handle edgeAngles = nullptr;  // double per node
    Handle edgeFlags = nullptr;   // byte per node
    PointListList sideLists1;
    std::int32_t spare1 = 0;
    PointListList sideLists2;
    std::int32_t spare2 = 0;
    std::int32_t facesPerSide = 0;
    Handle faces0 = nullptr;  // SlopeFace, side 0 (falling)
    Handle faces1 = nullptr;  // SlopeFace, side 1 (rising)
    std::uint8_t makeSlopes = 0;
    double slopeLimit1 = 0.0;
    double slopeLimit2 = 0.0;
    double width = 0.0;
    std::int32_t reservedWord1 = 0;
    std::int32_t reservedWord2 = 0;
};

// Kind 23: 184 bytes in the file.
struct PathItem {
    ItemHeader header;
    FeatureExtension ext;
    PropertyBlock props;
    EdgeLink endLink1;
    EdgeLink endLink2;
    std::int32_t nodeCount = 0;
    Handle nodes = nullptr;
    std::int32_t centreCount = 0;
    Handle centreLine = nullptr;
    std::int32_t valueCount = 0;
    Handle values = nullptr;  // double per entry
    std::int32_t end1NodeA = 0;
    std::int32_t end1NodeB = 0;
    std::int32_t end2NodeA = 0;
    std::int32_t end2NodeB = 0;
    Handle edgeAngles = nullptr;
    Handle edgeFlags = nullptr;
    double slopeLimit1 = 0.0;
    double slopeLimit2 = 0.0;
    double width = 0.0;
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
};

// An interior line of a block model: 48 bytes.
struct BlockModelLine {
    Point3D start{};
    Point3D end{};
};

// Kind 24: 168 bytes in the file.
struct BlockModelItem {
    ItemHeader header;
    FeatureExtension ext;
    PropertyBlock props;
    PropertyBlock props2;
    std::int32_t nodeCount = 0;
    Handle nodes = nullptr;
    Handle edgeAngles = nullptr;
    Handle edgeFlags = nullptr;
    std::int32_t facesPerSide = 0;
    Handle faces0 = nullptr;
    Handle faces1 = nullptr;
    std::int32_t roofType = 0;
    std::int32_t lineCount = 0;
    Handle lines = nullptr;  // BlockModelLine
    double elevation = 0.0;  // eaves elevation
    double wallHeight = 0.0;
    double pitchAngle = 0.0;
    std::int32_t referenceNode = 0;
};

// Kind 25: 152 bytes in the file.
struct PlateauItem {
    ItemHeader header;
    FeatureExtension ext;
    PropertyBlock props;
    std::int32_t nodeCount = 0;
    Handle nodes = nullptr;
    Handle edgeAngles = nullptr;
    Handle edgeFlags = nullptr;
    PointListList lists1;
    std::int32_t spare1 = 0;
    PointListList lists2;
    std::int32_t spare2 = 0;
    std::int32_t facesPerSide = 0;
    Handle faces0 = nullptr;
    Handle faces1 = nullptr;
    Handle edgeLinks = nullptr;  // EdgeLink per node
    double level = 0.0;
    std::int32_t crossingKey = 0;  // item id of the road crossing, 0 for none
    std::uint8_t makeSlopes = 0;
};

// Kind 26: 104 bytes in the file.
struct HousePlotItem {
    ItemHeader header;
    FeatureExtension ext;
    PropertyBlock props;
    std::int32_t nodeCount = 0;
    Handle nodes = nullptr;
    Handle edgeAngles = nullptr;
    Handle edgeFlags = nullptr;
    Handle edgeLinks = nullptr;
    std::int32_t spare = 0;
    double baseLevel = 0.0;
};

// Kind 30 (and the area records of kind 3 in the same table): 184 bytes in
// the file.
struct BoundaryItem {
    ItemHeader header;
    FeatureExtension ext;
    PropertyBlock props;
    std::int32_t nodeCount = 0;
    Handle nodes = nullptr;
    Handle edgeAngles = nullptr;
    Handle edgeFlags = nullptr;
    std::int32_t regionTag = 0;
    std::int32_t regionWord = 0;
    std::int32_t gridBColumns = 0;  // second derived grid (3D site model cells)
    std::int32_t gridBRows = 0;
    std::int32_t gridAColumns = 0;  // first derived grid (contours, ponds, sections)
    std::int32_t gridARows = 0;
    std::int32_t gridCColumns = 0;  // third derived grid (3D mesh view)
    std::int32_t gridCRows = 0;
    Handle gridBData = nullptr;  // double, (columns + 2) x (rows + 2)
    Handle gridAData = nullptr;
    Handle gridCData = nullptr;
    std::int32_t spare = 0;
    Point3D extentMin{};
    Point3D extentMax{};
};

static_assert(offsetof(RoadItem, props) == 48);
static_assert(offsetof(PathItem, props) == 48);
static_assert(offsetof(BlockModelItem, props) == 48);
static_assert(offsetof(PlateauItem, props) == 48);
static_assert(offsetof(HousePlotItem, props) == 48);
static_assert(offsetof(BoundaryItem, props) == 48);

// The closed outline of a site feature (road, path, block model, plateau,
// house plot, site boundary): its node Handle, stored node count and property
// block. False, with 'out' untouched, for any other kind.
struct FeatureOutlineRef {
    Handle nodes = nullptr;
    std::int32_t count = 0;
    const PropertyBlock* props = nullptr;
};

template <class Feature>
inline FeatureOutlineRef featureOutlineRefOf(const ItemHeader* item) {
    const auto* f = reinterpret_cast<const Feature*>(item);
    return {f->nodes, f->nodeCount, &f->props};
}

inline bool featureOutlineOf(const ItemHeader* item, FeatureOutlineRef& out) {
    switch (item->kind) {
    case Kind::Road:
        out = featureOutlineRefOf<RoadItem>(item);
        return true;
    case Kind::Path:
        out = featureOutlineRefOf<PathItem>(item);
        return true;
    case Kind::BlockModel:
        out = featureOutlineRefOf<BlockModelItem>(item);
        return true;
    case Kind::Plateau:
        out = featureOutlineRefOf<PlateauItem>(item);
        return true;
    case Kind::HousePlot:
        out = featureOutlineRefOf<HousePlotItem>(item);
        return true;
    case Kind::SiteBoundary:
        out = featureOutlineRefOf<BoundaryItem>(item);
        return true;
    default:
        return false;
    }
}
