// The element records of the site features (272 plateau, 268 road, 169
// path, 70 block model, 71 house plot, 88 site boundary, with the nested
// slope faces 45 and polyline lists 1017/1016), their table records (77, 73,
// 75, 74, 76, 89) and the contour line record 81 with its pieces 83.  The
// element writers and readers also serve the members of a block.
#pragma once

#include <cstdint>

#include "records/contour_line.h"
#include "database/document_record.h"
#include "docfile/stream_writers.h"

// Element writers: pass 1 adds the element's total to `total`.
bool serializePlateauElement(const PlateauItem& item, StreamPass1& p, std::int32_t& total);
bool writePlateauElement(const PlateauItem& item, StreamPass2& p);
bool serializeRoadElement(const RoadItem& item, StreamPass1& p, std::int32_t& total);
bool writeRoadElement(const RoadItem& item, StreamPass2& p);
bool serializePathElement(const PathItem& item, StreamPass1& p, std::int32_t& total);
bool writePathElement(const PathItem& item, StreamPass2& p);
bool serializeBlockModelElement(const BlockModelItem& item, StreamPass1& p, std::int32_t& total);
bool writeBlockModelElement(const BlockModelItem& item, StreamPass2& p);
bool serializeHousePlotElement(const HousePlotItem& item, StreamPass1& p, std::int32_t& total);
bool writeHousePlotElement(const HousePlotItem& item, StreamPass2& p);
bool serializeBoundaryElement(const BoundaryItem& item, StreamPass1& p, std::int32_t& total);
bool writeBoundaryElement(const BoundaryItem& item, StreamPass2& p);

// Record 81 with its 83 pieces.  The serial is written as 0 unless
// `keepSerial`.
bool serializeContourLineRecord(const ContourLine& line, StreamPass1& p, std::int32_t& total, bool keepSerial);
bool writeContourLineRecord(const ContourLine& line, StreamPass2& p);

// The feature tables 77, 73, 75, 74 and 76 (one pair per table), and 89.
bool serializePlateauTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writePlateauTable(DocumentRecord& doc, StreamPass2& p);
bool serializeRoadTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeRoadTable(DocumentRecord& doc, StreamPass2& p);
bool serializeBlockModelTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeBlockModelTable(DocumentRecord& doc, StreamPass2& p);
bool serializePathTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writePathTable(DocumentRecord& doc, StreamPass2& p);
bool serializeHousePlotTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeHousePlotTable(DocumentRecord& doc, StreamPass2& p);
bool serializeBoundaryTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeBoundaryTable(DocumentRecord& doc, StreamPass2& p);

// Element readers: read one element (any accepted form) at the file position
// into a record the caller has initialised (its buffers are replaced).
bool readPlateauElement(std::int32_t file, Handle buffer, PlateauItem& item);
bool readRoadElement(std::int32_t file, Handle buffer, RoadItem& item);
bool readPathElement(std::int32_t file, Handle buffer, PathItem& item);
bool readBlockModelElement(std::int32_t file, Handle buffer, BlockModelItem& item);
bool readHousePlotElement(std::int32_t file, Handle buffer, HousePlotItem& item);
bool readBoundaryElement(std::int32_t file, Handle buffer, BoundaryItem& item);
// Record 81 into an initialised contour line (its pieces replaced).
bool readContourLineRecord(std::int32_t file, Handle buffer, ContourLine& line);

// Table readers, called by the stream reader when the type turns up.
bool readPlateauTableRecord(std::int32_t file, Handle buffer);
bool readRoadTableRecord(std::int32_t file, Handle buffer);
bool readBlockModelTableRecord(std::int32_t file, Handle buffer);
bool readPathTableRecord(std::int32_t file, Handle buffer);
bool readHousePlotTableRecord(std::int32_t file, Handle buffer);
bool readBoundaryTableRecord(std::int32_t file, Handle buffer);
