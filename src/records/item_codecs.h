// File codecs of the item records: one encoder and one decoder per record
// type, putting and getting every field at its offset of the file layout in
// either byte order (see record_codec.h for the conventions).
//
//   encodeRecord(record, writer)  writes the record at offset 0 of the writer;
//                                 false (nothing written) when the writer is
//                                 shorter than the record.
//   decodeRecord(reader, record)  reads the record from offset 0 of the reader;
//                                 false when the reader is shorter than the
//                                 record or a count is negative, and the record
//                                 is then left unchanged.  Handle fields keep
//                                 their in-memory values (file handle words are
//                                 ignored); character fields come back
//                                 zero-terminated.
//
// The codecs write every field as it stands in memory, the operation serial
// included; a writer that stores serials as 0 clears them in its copy first.
// Owned buffers (vertex lists, member lists, slope faces...) are not part of
// a record: the document file writes them after it, element by element, with
// the element codecs below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/feature_records.h"
#include "records/item_records.h"
#include "records/record_codec.h"

// File sizes of the record types.
constexpr std::size_t ItemHeaderFileSize = 40;
constexpr std::size_t FeatureExtensionFileSize = 8;
constexpr std::size_t PropertyBlockFileSize = 24;
constexpr std::size_t PointItemFileSize = 88;
constexpr std::size_t LineItemFileSize = 120;
constexpr std::size_t CircleItemFileSize = 112;
constexpr std::size_t VertexListItemFileSize = 96;
constexpr std::size_t BlockReferenceItemFileSize = 184;
constexpr std::size_t BlockItemFileSize = 264;
constexpr std::size_t HatchItemFileSize = 152;
constexpr std::size_t SectionDrawingItemFileSize = 128;
constexpr std::size_t RoadItemFileSize = 224;
constexpr std::size_t PathItemFileSize = 184;
constexpr std::size_t BlockModelItemFileSize = 168;
constexpr std::size_t PlateauItemFileSize = 152;
constexpr std::size_t HousePlotItemFileSize = 104;
constexpr std::size_t BoundaryItemFileSize = 184;
constexpr std::size_t SlopeFaceFileSize = 56;
constexpr std::size_t EdgeLinkFileSize = 16;
constexpr std::size_t PointListEntryFileSize = 16;
constexpr std::size_t Point3DFileSize = 24;
constexpr std::size_t ArcVertexFileSize = 88;
constexpr std::size_t CurveNodeFileSize = 96;
constexpr std::size_t CurveSegmentFileSize = 112;
constexpr std::size_t BlockModelLineFileSize = 48;

// Parts shared by every record.  `off` is the offset of the part in the writer.
void putItemHeader(RecordWriter& w, std::size_t off, const ItemHeader& h);
void getItemHeader(RecordReader& r, std::size_t off, ItemHeader& h);
void putFeatureExtension(RecordWriter& w, std::size_t off, const FeatureExtension& e);
void getFeatureExtension(RecordReader& r, std::size_t off, FeatureExtension& e);
void putPropertyBlock(RecordWriter& w, std::size_t off, const PropertyBlock& p);
void getPropertyBlock(RecordReader& r, std::size_t off, PropertyBlock& p);

// Item records.
bool encodeRecord(const PointItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, PointItem& rec);
bool encodeRecord(const LineItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, LineItem& rec);
bool encodeRecord(const CircleItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, CircleItem& rec);
bool encodeRecord(const VertexListItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, VertexListItem& rec);
bool encodeRecord(const BlockReferenceItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, BlockReferenceItem& rec);
bool encodeRecord(const BlockItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, BlockItem& rec);
bool encodeRecord(const HatchItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, HatchItem& rec);
bool encodeRecord(const SectionDrawingItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, SectionDrawingItem& rec);
bool encodeRecord(const RoadItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, RoadItem& rec);
bool encodeRecord(const PathItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, PathItem& rec);
bool encodeRecord(const BlockModelItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, BlockModelItem& rec);
bool encodeRecord(const PlateauItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, PlateauItem& rec);
bool encodeRecord(const HousePlotItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, HousePlotItem& rec);
bool encodeRecord(const BoundaryItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, BoundaryItem& rec);

// Embedded records and buffer elements.
bool encodeRecord(const SlopeFace& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, SlopeFace& rec);
bool encodeRecord(const EdgeLink& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, EdgeLink& rec);
bool encodeRecord(const PointListEntry& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, PointListEntry& rec);
bool encodeRecord(const Point3D& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, Point3D& rec);
bool encodeRecord(const ArcVertex& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, ArcVertex& rec);
bool encodeRecord(const CurveNode& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, CurveNode& rec);
bool encodeRecord(const CurveSegment& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, CurveSegment& rec);
bool encodeRecord(const BlockModelLine& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, BlockModelLine& rec);

// File size of a record type, for the helpers below.
std::size_t recordFileSize(const PointItem&);
std::size_t recordFileSize(const LineItem&);
std::size_t recordFileSize(const CircleItem&);
std::size_t recordFileSize(const VertexListItem&);
std::size_t recordFileSize(const BlockReferenceItem&);
std::size_t recordFileSize(const BlockItem&);
std::size_t recordFileSize(const HatchItem&);
std::size_t recordFileSize(const SectionDrawingItem&);
std::size_t recordFileSize(const RoadItem&);
std::size_t recordFileSize(const PathItem&);
std::size_t recordFileSize(const BlockModelItem&);
std::size_t recordFileSize(const PlateauItem&);
std::size_t recordFileSize(const HousePlotItem&);
std::size_t recordFileSize(const BoundaryItem&);
std::size_t recordFileSize(const SlopeFace&);
std::size_t recordFileSize(const EdgeLink&);
std::size_t recordFileSize(const PointListEntry&);
std::size_t recordFileSize(const Point3D&);
std::size_t recordFileSize(const ArcVertex&);
std::size_t recordFileSize(const CurveNode&);
std::size_t recordFileSize(const CurveSegment&);
std::size_t recordFileSize(const BlockModelLine&);

// Encodes a record into a new byte vector of its file size (empty on failure).
template <class T>
std::vector<std::uint8_t> encodeToBytes(const T& rec, ByteOrder order) {
    std::vector<std::uint8_t> bytes(recordFileSize(rec), 0);
    RecordWriter w(bytes.data(), bytes.size(), order);
    if (!encodeRecord(rec, w)) bytes.clear();
    return bytes;
}

// Decodes a record from a byte vector.
template <class T>
bool decodeFromBytes(const std::vector<std::uint8_t>& bytes, ByteOrder order, T& rec) {
    RecordReader r(bytes.data(), bytes.size(), order);
    return decodeRecord(r, rec);
}
