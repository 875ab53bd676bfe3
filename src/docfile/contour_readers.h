// Readers of the records that carry contour lines and 3D points nested in
// them (see contour_readers.cpp).
#pragma once

#include <cstdint>

#include "records/contour_line.h"
#include "records/item_records.h"
#include "docfile/feature_records.h"
#include "docfile/table_readers.h"
#include "platform/memory.h"

// One 3D-point copy 223.
bool readPointCopyRecord(std::int32_t file, Handle recordBuffer, PointItem& point);

// The reader of the change lists 1028 and 1029, or null for other types.
StreamRecordReader contourRecordReader(std::int16_t type);
