// Readers of the records that carry contour lines and 3D points nested in
// them (see contour_readers.cpp).
#pragma once

#include <cstdint>

#include "database/contour_line.h"
#include "database/item_records.h"
#include "docfile/table_readers.h"
#include "platform/memory.h"

// One contour-line record 81 with its pieces into the line (a constructed
// contour line; its piece list is grown or shrunk to fit).
bool readContourLineRecord(std::int32_t file, Handle recordBuffer, ContourLine& line);
// One piece record 83 with its vertices.
bool readContourPieceRecord(std::int32_t file, Handle recordBuffer, ContourPiece& piece);
// One 3D-point copy 223.
bool readPointCopyRecord(std::int32_t file, Handle recordBuffer, PointItem& point);
// The 80-byte payload of record 1013 (seven doubles, four int32) into the
// destination, in the program's byte order.
bool readBlock80Record(std::uint8_t (&destination)[80], std::int32_t file, Handle recordBuffer);

// The reader of the change lists 1028 and 1029, or null for other types.
StreamRecordReader contourRecordReader(std::int16_t type);
