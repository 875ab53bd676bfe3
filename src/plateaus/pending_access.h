// Placeholders for the read accessors of the document's plateau outline
// table that item record access (kind 8, a record of that table) calls
// before the plateau table exists.  Until then the table holds no record:
// every accessor below finds nothing.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Placeholder for the table's closed outline at one level: only the fields
// the point-in-outline test reads (point count with the closing point, the
// Point3D points, the level).  The table's own outline type replaces it.
struct PendingLevelPolyline {
    std::int32_t count = 0;
    Handle points = nullptr;  // shared with the table: never released by a reader
    double level = 0.0;
};
using LevelPolyline = PendingLevelPolyline;

// Copies ring 0 (the base outline) of table record `record` into out, its
// point Handle shared with the table.
// Placeholder: leaves out unchanged (the table holds no record).
void getPlateauBaseOutline(int record, LevelPolyline& out);

// Number of sections (rings after the base outline) of table record `record`.
// Placeholder: 0.
int plateauSectionCount(int record);

// Copies section j (ring j + 1) of table record `record` into out when
// 0 <= j < plateauSectionCount(record), else nothing.
// Placeholder: leaves out unchanged.
void getPlateauSection(int record, int j, LevelPolyline& out);
