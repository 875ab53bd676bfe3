// Item kinds, the common item header, the property block and the in-memory
// records of the drafting kinds.
//
// Every drawing item and site feature of a document is a fixed-size record
// that opens with an ItemHeader.  In memory the records are plain structs with
// natural 64-bit layouts (a Handle is a full pointer); their byte layouts in the
// document file are produced by the codecs of item_codecs.h.  The header, the
// property block and the site-feature extension keep the same offsets in memory
// as in the file, so getItemPropPtr works on both views of a record.
//
// The site-feature records (roads, paths, block models, plateaus, house plots,
// the site boundary) live in feature_records.h, the contour line in
// contour_line.h, the text and dimension records in text_records.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

// ------------------------------------------------------------------ kinds

// Kind code that opens every record (1 to 34).
using ItemKind = std::int32_t;

namespace Kind {
constexpr ItemKind Point = 1;          // 3D point, hotspot and origin point by flag
constexpr ItemKind Line = 2;           // line, section line by flag
constexpr ItemKind BoundaryAlias = 3;  // other name of the site boundary in feature queries
constexpr ItemKind Circle = 4;
constexpr ItemKind Arc = 5;
constexpr ItemKind Text = 6;
constexpr ItemKind VertexListScratch = 7;  // vertex-list code, never inserted
constexpr ItemKind VertexListPlain = 8;    // vertex-list code without defaults
constexpr ItemKind Polyline = 9;
constexpr ItemKind ArcPolyline = 10;
constexpr ItemKind Spline = 11;
constexpr ItemKind BlockReference = 12;
constexpr ItemKind Block = 13;
constexpr ItemKind Hatch = 14;
constexpr ItemKind Dimension = 15;
constexpr ItemKind DimensionVariant = 16;
constexpr ItemKind SectionDrawing = 17;
constexpr ItemKind IndexTriples = 18;  // element code of working lists
constexpr ItemKind MarkedPoints = 19;  // element code of working lists
constexpr ItemKind Unused20 = 20;
constexpr ItemKind TextVariant = 21;
constexpr ItemKind Road = 22;
constexpr ItemKind Path = 23;
constexpr ItemKind BlockModel = 24;
constexpr ItemKind Plateau = 25;
constexpr ItemKind HousePlot = 26;
constexpr ItemKind Freehand = 27;
constexpr ItemKind ContourLine = 28;
constexpr ItemKind Unused29 = 29;
constexpr ItemKind SiteBoundary = 30;
constexpr ItemKind LaneSegment = 31;
constexpr ItemKind Lane = 32;
constexpr ItemKind Crossing = 33;
constexpr ItemKind Hotspot = 34;  // kind of the hotspot default only
constexpr ItemKind First = 1;
constexpr ItemKind Last = 34;
}  // namespace Kind

// Byte size of a record of the kind in the document file; 0 for the codes that
// have no record (3, 18 to 20, 29 and anything outside 1 to 34).
int itemRecordFileSize(ItemKind kind);

// True for the site-feature kinds whose header carries the 8 extension bytes
// (22 to 26, 30, 32 and 33).
bool hasFeatureExtension(ItemKind kind);

// ------------------------------------------------------------------ states

// State of a record: 0 free slot, 1 normal, 2 selected, negative when deleted.
using ItemState = std::int32_t;
constexpr ItemState StateFree = 0;
constexpr ItemState StateNormal = 1;
constexpr ItemState StateSelected = 2;
constexpr ItemState StateDeleted = -1;

// ------------------------------------------------------------------ header

// The first 40 bytes of every record (same layout in memory and in the file).
struct ItemHeader {
    ItemKind kind = 0;
    ItemState state = 1;
    std::int32_t serial = 0;  // last operation that touched the record; 0 in the file
    std::int32_t reserved1 = 0;
    std::int32_t ownerKind = 0;                // kind of the item a dependent item belongs to
    std::int32_t linkId = 0;                   // shared by items that belong together
    std::int32_t itemId = 0;                   // number of the record within its kind
    std::uint32_t tileMaskLow = 0xffffffffu;   // tiles 0-31
    std::uint32_t tileMaskHigh = 0xffffffffu;  // tiles 32-47
    std::int32_t reserved2 = 0;
};
static_assert(sizeof(ItemHeader) == 40);

// The empty header every default record starts from: kind 0, state 1, tile
// mask all ones, everything else 0.
inline ItemHeader emptyItemHeader() { return ItemHeader{}; }

// The 8 bytes that follow the header of the site-feature kinds: one word and
// the three processed flags of the consumer slots 0 to 2.
struct FeatureExtension {
    std::int16_t word = 0;
    std::int16_t processed[3] = {0, 0, 0};
};
static_assert(sizeof(FeatureExtension) == 8);

// ------------------------------------------------------------------ property block

// Flag bits of the property block's flags word that the database core reads.
namespace ItemFlag {
constexpr std::uint32_t BlockMemberNoPick = 0x1;
constexpr std::uint32_t FeedbackBold = 0x2;
constexpr std::uint32_t FeedbackDashed = 0x4;
constexpr std::uint32_t ShowHandles = 0x8;
constexpr std::uint32_t Hidden = 0x20;
constexpr std::uint32_t UnderConstruction = 0x200;
constexpr std::uint32_t PointSubKind1 = 0x10000;  // also: section line
constexpr std::uint32_t PointSubKind2 = 0x20000;  // also: pond-only hatch, hidden plateau
constexpr std::uint32_t HiddenItem = 0x20000;     // shown only with the hidden-item option
constexpr std::uint32_t PointSubKind3 = 0x40000;
constexpr std::uint32_t AppendOnly = 0x80000;
constexpr std::uint32_t OriginPoint = 0x100000;  // also: fill with area label
constexpr std::uint32_t LargeMarker = 0x200000;
constexpr std::uint32_t HotspotFlag = 0x400000;
constexpr std::uint32_t SpotElevation = 0x800000;
}  // namespace ItemFlag

// 24-byte block of drawing settings (same layout in memory and in the file).
struct PropertyBlock {
    double penWidth = 0.0;
    std::int32_t layerId = 111;
    std::int32_t colour = 1;
    std::int32_t lineStyle = 0;
    std::uint32_t flags = 0;
};
static_assert(sizeof(PropertyBlock) == 24);

// The empty property block: pen width 0, layer 111, colour 1, line style 0, flags 0.
inline PropertyBlock emptyPropertyBlock() { return PropertyBlock{}; }

// Address of the record's property block by its kind: offset 40 for the kinds
// 1, 2, 4 to 11, 14 to 17, 27, 28 and 34; offset 48 for 22 to 26, 30, 32 and
// 33; null for a lane segment (31), for the kinds without a block (3, 12, 13,
// 18 to 21, 29, after a trace message), for codes outside 1 to 34 and for a
// null record.
PropertyBlock* getItemPropPtr(ItemHeader* record);
const PropertyBlock* getItemPropPtr(const ItemHeader* record);

// ------------------------------------------------------------------ drafting records

// Kind 1 (and the hotspot default, kind field 1): 88 bytes in the file.
struct PointItem {
    ItemHeader header;
    PropertyBlock props;
    Point3D position{};
};

// Kind 2: 120 bytes in the file.
struct LineItem {
    ItemHeader header;
    PropertyBlock props;
    Point3D start{};
    Point3D end{};
    std::int32_t sectionLabelRepeat = 0;  // label letter written count + 1 times
    char sectionLabelLetter = 0;
};

// Kinds 4 and 5: 112 bytes in the file.  Angles in degrees.
struct CircleItem {
    ItemHeader header;
    PropertyBlock props;
    Point3D centre{};
    double startAngle = 0.0;
    double endAngle = 0.0;
    double radius = 0.0;
};

// Kinds 7 to 11 and 27: 96 bytes in the file.  The vertex buffer holds
// Point3D (9), ArcVertex (10) or CurveNode (11, 27) elements; see vertex_lists.h.
struct VertexListItem {
    ItemHeader header;
    PropertyBlock props;
    std::int32_t vertexCount = 0;
    std::int32_t closed = 0;      // 1 closes the list back to its first vertex
    std::int32_t startWidth = 1;  // pen widths inside block references
    std::int32_t endWidth = 1;
    Handle vertices = nullptr;
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
};

constexpr int BlockReferenceNameBytes = 52;

// Kind 12: 184 bytes in the file; no property block.
struct BlockReferenceItem {
    ItemHeader header;
    std::int32_t reserved[2] = {0, 0};
    Point3D insertion{};
    double scaleX = 0.0;
    double scaleY = 0.0;
    double scaleZ = 0.0;
    double spacingX = 0.0;  // between copies along the reference's x direction
    double spacingY = 0.0;
    double rotation = 0.0;  // degrees
    std::int32_t word = 0;
    std::int32_t copiesX = 0;
    std::int32_t copiesY = 0;
    char blockName[BlockReferenceNameBytes] = {};  // zero-terminated
};

// One member list of a block: member count and the Handle of the records.
struct BlockMemberList {
    std::int32_t count = 0;
    Handle members = nullptr;
};

constexpr int BlockNameBytes = 56;
constexpr int BlockMemberListCount = 17;

// Kind 13: 264 bytes in the file; no property block.  The seventeen member
// lists hold, in this order: points, lines, texts, circles and arcs,
// vertex-list items, hatches, dimensions, block references, roads, paths,
// block models, plateaus, house plots, contour lines, lane segments, lanes
// and crossings.
struct BlockItem {
    ItemHeader header;
    char name[BlockNameBytes] = {};  // zero-terminated
    Point3D base{};
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
    BlockMemberList lists[BlockMemberListCount];
};

// Byte size of one member record of member list `list` (1 to 17); 0 outside.
int blockMemberRecordSize(int list);

// Kind 14: 152 bytes in the file.
struct HatchItem {
    ItemHeader header;
    PropertyBlock props;
    std::int32_t fillMode = 0;  // 0 hatch lines, other values a solid fill
    std::int32_t outlineCount = 0;
    std::int32_t hatchPointCount = 0;  // two points per hatch line
    std::int32_t outlineOff = 0;       // non-zero: no outline around a solid fill
    PropertyBlock outlineProps;
    PropertyBlock hatchProps;
    double spacing = 0.0;
    double angle = 0.0;           // degrees
    Handle outline = nullptr;     // Point3D
    Handle hatchLines = nullptr;  // Point3D
};

// Kind 17: 128 bytes in the file.
struct SectionDrawingItem {
    ItemHeader header;
    PropertyBlock props;
    Point3D anchorPoint{};            // distance 0 and elevation 0 of the drawing (z unused)
    double horizontalScale = 0.0;     // drawing units per metre along the line
    double verticalDistortion = 0.0;  // extra factor for elevations, on top of the scale
    std::int32_t textCount = 0;
    Handle texts = nullptr;  // 264-byte text records
    std::int32_t lineCount = 0;
    Handle lines = nullptr;  // 120-byte line records
    std::int32_t curveCount = 0;
    Handle curves = nullptr;  // 96-byte spline records
};

static_assert(offsetof(PointItem, props) == 40);
static_assert(offsetof(LineItem, props) == 40);
static_assert(offsetof(CircleItem, props) == 40);
static_assert(offsetof(VertexListItem, props) == 40);
static_assert(offsetof(HatchItem, props) == 40);
static_assert(offsetof(SectionDrawingItem, props) == 40);
