/*
 * Holds one field list per record part and record type, and turns each list into an encoder, a
 * decoder and a size function. The same template runs in both directions: with a LayoutWriter and
 * a const record it writes, with a LayoutReader and a mutable record it reads, so an offset is
 * stated once for both. An item layout places its shared parts first and then its own fields, at
 * offsets counted from the start of the record. The macro near the end binds type, size and layout
 * to encodeWithLayout and decodeWithLayout. Handles get a four-byte slot, and the buffers behind
 * them are not followed here.
 */
#include "records/item_codecs.h"

#include "records/layout_io.h"

// ------------------------------------------------------------------ shared parts

template <class IO, class H>
static void layoutHeader(IO& io, std::size_t o, H& h) {
    // H deduces to const ItemHeader when writing and to ItemHeader when reading, which lets one
    // list serve both. The ten four-byte fields fill o to o + 39, so whatever follows a header
    // starts at o + 40.
    io.i32(o + 0, h.kind);
    io.i32(o + 4, h.state);
    io.i32(o + 8, h.serial);
    io.i32(o + 12, h.reserved1);
    io.i32(o + 16, h.ownerKind);
    io.i32(o + 20, h.linkId);
    io.i32(o + 24, h.itemId);
    io.u32(o + 28, h.tileMaskLow);
    io.u32(o + 32, h.tileMaskHigh);
    io.i32(o + 36, h.reserved2);
}

// Passes the four 16-bit values one by one, so that the byte order applies to each of them and not
// to the eight bytes as a unit.
template <class IO, class E>
static void layoutExtension(IO& io, std::size_t o, E& e) {
    io.i16(o + 0, e.word);
    io.i16(o + 2, e.processed[0]);
    io.i16(o + 4, e.processed[1]);
    io.i16(o + 6, e.processed[2]);
}

// The double comes first, so the 24 bytes need no padding as long as o is a multiple of 8. The
// layouts below use 40, 48, 72, 80 and 104.
template <class IO, class P>
static void layoutProps(IO& io, std::size_t o, P& p) {
    io.f64(o + 0, p.penWidth);
    io.i32(o + 8, p.layerId);
    io.i32(o + 12, p.colour);
    io.i32(o + 16, p.lineStyle);
    io.u32(o + 20, p.flags);
}

// Wraps the writer in the adapter the templates expect, so a header put on its own goes through
// the same field list as one inside a whole record.
void putItemHeader(RecordWriter& w, std::size_t off, const ItemHeader& h) {
    LayoutWriter io{w};
    layoutHeader(io, off, h);
}
void getItemHeader(RecordReader& r, std::size_t off, ItemHeader& h) {
    LayoutReader io{r};
    layoutHeader(io, off, h);
}
void putFeatureExtension(RecordWriter& w, std::size_t off, const FeatureExtension& e) {
    LayoutWriter io{w};
    layoutExtension(io, off, e);
}
void getFeatureExtension(RecordReader& r, std::size_t off, FeatureExtension& e) {
    LayoutReader io{r};
    layoutExtension(io, off, e);
}
void putPropertyBlock(RecordWriter& w, std::size_t off, const PropertyBlock& p) {
    LayoutWriter io{w};
    layoutProps(io, off, p);
}
void getPropertyBlock(RecordReader& r, std::size_t off, PropertyBlock& p) {
    LayoutReader io{r};
    layoutProps(io, off, p);
}

// Header and property block at 40 (drafting kinds).
template <class IO, class R>
static void layoutCommon40(IO& io, R& r) {
    // The property block ends at 40 + 24 = 64, where each layout built on this part puts its first
    // own field. propertyBlockOffset in item_records.cpp returns the same 40, so the two must move
    // together.
    layoutHeader(io, 0, r.header);
    layoutProps(io, 40, r.props);
}

// Header, extension words and property block at 48 (site-feature kinds).
template <class IO, class R>
static void layoutCommon48(IO& io, R& r) {
    // The extension takes 40 to 47 and pushes the property block to 48, so the kind's own fields
    // start at 48 + 24 = 72.
    layoutHeader(io, 0, r.header);
    layoutExtension(io, 40, r.ext);
    layoutProps(io, 48, r.props);
}

// Takes 12 bytes, not 16; the word at o + 12 belongs to the caller. A road has one list at 144,
// its spare at 156 and the next list at 160.
template <class IO, class L>
static void layoutPointListList(IO& io, std::size_t o, L& l) {
    io.count(o + 0, l.capacity);
    io.count(o + 4, l.count);
    io.handle(o + 8, l.entries);
}

// Sixteen bytes, used for the two links inside road and path records and, at offset 0, for a link
// stored as a buffer element.
template <class IO, class L>
static void layoutEdgeLink(IO& io, std::size_t o, L& l) {
    io.i32(o + 0, l.kind);
    io.i32(o + 4, l.itemId);
    io.i32(o + 8, l.word);
    io.i32(o + 12, l.spare);
}

// ------------------------------------------------------------------ drafting records

template <class IO, class R>
static void layoutPoint(IO& io, R& r) {
    layoutCommon40(io, r);
    io.point3(64, r.position);
}

template <class IO, class R>
static void layoutLine(IO& io, R& r) {
    layoutCommon40(io, r);
    io.point3(64, r.start);
    io.point3(88, r.end);
    // Goes through i32 and not count, so a negative value here does not make decoding fail.
    io.i32(112, r.sectionLabelRepeat);
    io.ch(116, r.sectionLabelLetter);
    // The letter takes only byte 116; these three bytes bring the record to its 120.
    io.zero(117, 3);
}

// Circles and arcs share this layout. Both angles are stored either way, and only the kind in the
// header tells the two apart.
template <class IO, class R>
static void layoutCircle(IO& io, R& r) {
    layoutCommon40(io, r);
    io.point3(64, r.centre);
    io.f64(88, r.startAngle);
    io.f64(96, r.endAngle);
    io.f64(104, r.radius);
}

template <class IO, class R>
static void layoutVertexList(IO& io, R& r) {
    layoutCommon40(io, r);
    io.count(64, r.vertexCount);
    io.i32(68, r.closed);
    io.i32(72, r.startWidth);
    io.i32(76, r.endWidth);
    // A full pointer in memory but four bytes here, which is why word1 follows at 84. The vertices
    // have codecs of their own, chosen by element type.
    io.handle(80, r.vertices);
    io.i32(84, r.word1);
    io.i32(88, r.word2);
    io.zero(92, 4);
}

template <class IO, class R>
static void layoutBlockReference(IO& io, R& r) {
    // Calls layoutHeader directly because this record has no property block; the two reserved
    // words stand at 40 and let the insertion point start at 48.
    layoutHeader(io, 0, r.header);
    io.i32(40, r.reserved[0]);
    io.i32(44, r.reserved[1]);
    io.point3(48, r.insertion);
    io.f64(72, r.scaleX);
    io.f64(80, r.scaleY);
    io.f64(88, r.scaleZ);
    io.f64(96, r.spacingX);
    io.f64(104, r.spacingY);
    io.f64(112, r.rotation);
    io.i32(120, r.word);
    io.i32(124, r.copiesX);
    io.i32(128, r.copiesY);
    // The name fills the rest of the record, 132 + 52 = 184, so changing BlockReferenceNameBytes
    // changes the file size too.
    io.text(132, r.blockName, BlockReferenceNameBytes);
}

template <class IO, class R>
static void layoutBlock(IO& io, R& r) {
    layoutHeader(io, 0, r.header);
    io.text(40, r.name, BlockNameBytes);
    io.point3(96, r.base);
    io.i32(120, r.word1);
    io.i32(124, r.word2);
    // Each list takes eight bytes, count then handle: 128 and 132 for i = 0, 256 and 260 for i =
    // 16, which ends the record at 264. The list order must agree with the size table in
    // blockMemberRecordSize.
    for (int i = 0; i < BlockMemberListCount; ++i) {
        io.count(128 + 8 * i, r.lists[i].count);
        io.handle(132 + 8 * i, r.lists[i].members);
    }
}

template <class IO, class R>
static void layoutHatch(IO& io, R& r) {
    layoutCommon40(io, r);
    io.i32(64, r.fillMode);
    io.count(68, r.outlineCount);
    io.count(72, r.hatchPointCount);
    io.i32(76, r.outlineOff);
    // These two blocks come on top of the item's own at 40, which is the one getItemPropPtr
    // returns.
    layoutProps(io, 80, r.outlineProps);
    layoutProps(io, 104, r.hatchProps);
    io.f64(128, r.spacing);
    io.f64(136, r.angle);
    io.handle(144, r.outline);
    io.handle(148, r.hatchLines);
}

template <class IO, class R>
static void layoutSectionDrawing(IO& io, R& r) {
    layoutCommon40(io, r);
    // The anchor fills 64 to 87 as three doubles; z keeps its place because horizontalScale is
    // fixed at 88.
    io.f64(64, r.anchorPoint.x);
    io.f64(72, r.anchorPoint.y);
    io.f64(80, r.anchorPoint.z);
    io.f64(88, r.horizontalScale);
    io.f64(96, r.verticalDistortion);
    io.count(104, r.textCount);
    io.handle(108, r.texts);
    io.count(112, r.lineCount);
    io.handle(116, r.lines);
    io.count(120, r.curveCount);
    io.handle(124, r.curves);
}

// ------------------------------------------------------------------ site features

template <class IO, class R>
static void layoutRoad(IO& io, R& r) {
    layoutCommon48(io, r);
    layoutEdgeLink(io, 72, r.endLink1);
    layoutEdgeLink(io, 88, r.endLink2);
    io.count(104, r.nodeCount);
    io.handle(108, r.nodes);
    io.count(112, r.centreCount);
    io.handle(116, r.centreLine);
    // The four end-node fields are plain integers, so negative values pass decoding here, unlike
    // in nodeCount.
    io.i32(120, r.end1NodeA);
    io.i32(124, r.end1NodeB);
    io.i32(128, r.end2NodeA);
    io.i32(132, r.end2NodeB);
    io.handle(136, r.edgeAngles);
    io.handle(140, r.edgeFlags);
    layoutPointListList(io, 144, r.sideLists1);
    io.i32(156, r.spare1);
    layoutPointListList(io, 160, r.sideLists2);
    io.i32(172, r.spare2);
    // One count stands for both faces0 and faces1, so code that stores or loads the two buffers
    // has to use the same length for each.
    io.count(176, r.facesPerSide);
    io.handle(180, r.faces0);
    io.handle(184, r.faces1);
    io.u8(188, r.makeSlopes);
    // Fills 189 to 191 so that the doubles after the single flag byte start at 192, a multiple of
    // 8.
    io.zero(189, 3);
    io.f64(192, r.slopeLimit1);
    io.f64(200, r.slopeLimit2);
    io.f64(208, r.width);
    io.i32(216, r.reservedWord1);
    io.i32(220, r.reservedWord2);
}

// Agrees with the road layout up to offset 119. Then valueCount and values take 120 to 127 and
// shift the end nodes from 120 to 128, so the two layouts are not interchangeable.
template <class IO, class R>
static void layoutPath(IO& io, R& r) {
    layoutCommon48(io, r);
    layoutEdgeLink(io, 72, r.endLink1);
    layoutEdgeLink(io, 88, r.endLink2);
    io.count(104, r.nodeCount);
    io.handle(108, r.nodes);
    io.count(112, r.centreCount);
    io.handle(116, r.centreLine);
    io.count(120, r.valueCount);
    io.handle(124, r.values);
    io.i32(128, r.end1NodeA);
    io.i32(132, r.end1NodeB);
    io.i32(136, r.end2NodeA);
    io.i32(140, r.end2NodeB);
    io.handle(144, r.edgeAngles);
    io.handle(148, r.edgeFlags);
    io.f64(152, r.slopeLimit1);
    io.f64(160, r.slopeLimit2);
    io.f64(168, r.width);
    io.i32(176, r.word1);
    io.i32(180, r.word2);
}

template <class IO, class R>
static void layoutBlockModel(IO& io, R& r) {
    layoutCommon48(io, r);
    layoutProps(io, 72, r.props2);
    io.count(96, r.nodeCount);
    io.handle(100, r.nodes);
    // The angle and flag arrays are per node and have no count of their own; nodeCount gives their
    // length.
    io.handle(104, r.edgeAngles);
    io.handle(108, r.edgeFlags);
    io.count(112, r.facesPerSide);
    io.handle(116, r.faces0);
    io.handle(120, r.faces1);
    io.i32(124, r.roofType);
    io.count(128, r.lineCount);
    io.handle(132, r.lines);
    io.f64(136, r.elevation);
    io.f64(144, r.wallHeight);
    io.f64(152, r.pitchAngle);
    io.i32(160, r.referenceNode);
    // referenceNode ends at 164; four more bytes round the record up to 168, again a multiple of
    // 8.
    io.zero(164, 4);
}

// The node group at 72 to 87 (count, nodes, angles, flags) has the same offsets in the house plot
// and the boundary; the fields after it differ.
template <class IO, class R>
static void layoutPlateau(IO& io, R& r) {
    layoutCommon48(io, r);
    io.count(72, r.nodeCount);
    io.handle(76, r.nodes);
    io.handle(80, r.edgeAngles);
    io.handle(84, r.edgeFlags);
    layoutPointListList(io, 88, r.lists1);
    io.i32(100, r.spare1);
    layoutPointListList(io, 104, r.lists2);
    io.i32(116, r.spare2);
    io.count(120, r.facesPerSide);
    io.handle(124, r.faces0);
    io.handle(128, r.faces1);
    io.handle(132, r.edgeLinks);
    io.f64(136, r.level);
    io.i32(144, r.crossingKey);
    io.u8(148, r.makeSlopes);
    io.zero(149, 3);
}

template <class IO, class R>
static void layoutHousePlot(IO& io, R& r) {
    layoutCommon48(io, r);
    io.count(72, r.nodeCount);
    io.handle(76, r.nodes);
    io.handle(80, r.edgeAngles);
    io.handle(84, r.edgeFlags);
    io.handle(88, r.edgeLinks);
    io.i32(92, r.spare);
    io.f64(96, r.baseLevel);
}

template <class IO, class R>
static void layoutBoundary(IO& io, R& r) {
    layoutCommon48(io, r);
    io.count(72, r.nodeCount);
    io.handle(76, r.nodes);
    io.handle(80, r.edgeAngles);
    io.handle(84, r.edgeFlags);
    io.i32(88, r.regionTag);
    io.i32(92, r.regionWord);
    // The grids are stored in the order B, A, C, here and in the handles at 120 to 128. Sorting
    // them by letter would attach sizes and data to the wrong grid.
    io.count(96, r.gridBColumns);
    io.count(100, r.gridBRows);
    io.count(104, r.gridAColumns);
    io.count(108, r.gridARows);
    io.count(112, r.gridCColumns);
    io.count(116, r.gridCRows);
    io.handle(120, r.gridBData);
    io.handle(124, r.gridAData);
    io.handle(128, r.gridCData);
    io.i32(132, r.spare);
    io.point3(136, r.extentMin);
    io.point3(160, r.extentMax);
}

// ------------------------------------------------------------------ embedded records

template <class IO, class R>
static void layoutSlopeFace(IO& io, R& r) {
    // The filler at 1 brings pointCount to 4, and the one at 12 brings the first double to 16.
    io.u8(0, r.active);
    io.zero(1, 3);
    io.count(4, r.pointCount);
    io.handle(8, r.points);
    io.zero(12, 4);
    io.f64(16, r.angle);
    io.f64(24, r.a);
    io.f64(32, r.b);
    io.f64(40, r.c);
    io.f64(48, r.d);
}

template <class IO, class R>
static void layoutEdgeLinkRecord(IO& io, R& r) {
    // Reuses the shared part at offset 0, so a link stored alone and one embedded in a road cannot
    // drift apart.
    layoutEdgeLink(io, 0, r);
}

// Unlike layoutPointListList, this one includes the spare word, which makes the element 16 bytes
// long.
template <class IO, class R>
static void layoutPointListEntry(IO& io, R& r) {
    io.count(0, r.capacity);
    io.count(4, r.count);
    io.handle(8, r.points);
    io.i32(12, r.spare);
}

template <class IO, class R>
static void layoutPoint3D(IO& io, R& r) {
    // The record is itself the point, so it is passed whole instead of member by member.
    io.point3(0, r);
}

template <class IO, class R>
static void layoutArcVertex(IO& io, R& r) {
    io.f64(0, r.radius);
    io.f64(8, r.turn);
    io.point3(16, r.centre);
    io.point3(40, r.point);
    io.point3(64, r.directionPoint);
}

// Each end point is followed by its own tangent, four points of 24 bytes giving 96.
template <class IO, class R>
static void layoutCurveNode(IO& io, R& r) {
    io.point3(0, r.start);
    io.point3(24, r.startTangent);
    io.point3(48, r.end);
    io.point3(72, r.endTangent);
}

template <class IO, class R>
static void layoutCurveSegment(IO& io, R& r) {
    io.i32(0, r.kind);
    // kind needs four bytes, but the points and doubles after it start at 8.
    io.zero(4, 4);
    io.point3(8, r.centre);
    io.point3(32, r.start);
    io.point3(56, r.end);
    io.f64(80, r.radius);
    io.f64(88, r.startAngle);
    io.f64(96, r.endAngle);
    io.i32(104, r.tag);
    io.zero(108, 4);
}

template <class IO, class R>
static void layoutBlockModelLine(IO& io, R& r) {
    io.point3(0, r.start);
    io.point3(24, r.end);
}

// ------------------------------------------------------------------ entry points

#define LUMBRIX_RECORD_CODEC(Type, Size, Layout)                                                       \
    bool encodeRecord(const Type& rec, RecordWriter& w) {                                              \
        return encodeWithLayout(rec, w, Size, [](LayoutWriter& io, const Type& r) { Layout(io, r); }); \
    }                                                                                                  \
    bool decodeRecord(RecordReader& r, Type& rec) {                                                    \
        return decodeWithLayout(r, rec, Size, [](LayoutReader& io, Type& x) { Layout(io, x); });       \
    }                                                                                                  \
    std::size_t recordFileSize(const Type&) { return Size; }

// Each line defines encodeRecord, decodeRecord and recordFileSize for one type. The C++ type picks
// the layout; the kind in the header is not compared with it here. The size must equal the end of
// the last field, for a point 64 + 24 = 88. Item sizes are repeated as literals in
// itemRecordFileSize and blockMemberRecordSize, so a layout change has to reach those as well.
LUMBRIX_RECORD_CODEC(PointItem, PointItemFileSize, layoutPoint)
LUMBRIX_RECORD_CODEC(LineItem, LineItemFileSize, layoutLine)
LUMBRIX_RECORD_CODEC(CircleItem, CircleItemFileSize, layoutCircle)
LUMBRIX_RECORD_CODEC(VertexListItem, VertexListItemFileSize, layoutVertexList)
LUMBRIX_RECORD_CODEC(BlockReferenceItem, BlockReferenceItemFileSize, layoutBlockReference)
LUMBRIX_RECORD_CODEC(BlockItem, BlockItemFileSize, layoutBlock)
LUMBRIX_RECORD_CODEC(HatchItem, HatchItemFileSize, layoutHatch)
LUMBRIX_RECORD_CODEC(SectionDrawingItem, SectionDrawingItemFileSize, layoutSectionDrawing)
LUMBRIX_RECORD_CODEC(RoadItem, RoadItemFileSize, layoutRoad)
LUMBRIX_RECORD_CODEC(PathItem, PathItemFileSize, layoutPath)
LUMBRIX_RECORD_CODEC(BlockModelItem, BlockModelItemFileSize, layoutBlockModel)
LUMBRIX_RECORD_CODEC(PlateauItem, PlateauItemFileSize, layoutPlateau)
LUMBRIX_RECORD_CODEC(HousePlotItem, HousePlotItemFileSize, layoutHousePlot)
LUMBRIX_RECORD_CODEC(BoundaryItem, BoundaryItemFileSize, layoutBoundary)
LUMBRIX_RECORD_CODEC(SlopeFace, SlopeFaceFileSize, layoutSlopeFace)
LUMBRIX_RECORD_CODEC(EdgeLink, EdgeLinkFileSize, layoutEdgeLinkRecord)
LUMBRIX_RECORD_CODEC(PointListEntry, PointListEntryFileSize, layoutPointListEntry)
LUMBRIX_RECORD_CODEC(Point3D, Point3DFileSize, layoutPoint3D)
LUMBRIX_RECORD_CODEC(ArcVertex, ArcVertexFileSize, layoutArcVertex)
LUMBRIX_RECORD_CODEC(CurveNode, CurveNodeFileSize, layoutCurveNode)
LUMBRIX_RECORD_CODEC(CurveSegment, CurveSegmentFileSize, layoutCurveSegment)
LUMBRIX_RECORD_CODEC(BlockModelLine, BlockModelLineFileSize, layoutBlockModelLine)

#undef LUMBRIX_RECORD_CODEC
