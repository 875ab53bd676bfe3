// The obsolete terrain records of older files (the height grid 3, the
// boundary nodes 4, the outline list 5 with its entries 6, the feature list
// 7 with its entries 8, and the unused records 9 and 10) and the lists the
// reader keeps of them until the post-load pass has used them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/value_records.h"
#include "platform/memory.h"

// One slope face of an outline entry.
struct LegacySlopeFace {
    std::uint8_t flag = 0;
    std::vector<Point3D> points;
    double values[5] = {0, 0, 0, 0, 0};
};

// One entry of the outline list (record 5) or of the feature list (7).
struct LegacyOutline {
    std::int32_t subKind = 0;  // 1 house plot, 2 plateau, 3 deleted, 4 road, 5 path, 6 block model
    std::vector<Point3D> points;
    std::vector<double> values;       // one per point
    std::vector<std::uint8_t> flags;  // one per point
    std::vector<LegacySlopeFace> faces[2];
    std::vector<double> sixDoubles;  // six per entry
    double doubles[2] = {0, 0};
    std::int32_t ints[7] = {0, 0, 0, 0, 0, 0, 0};
};

// The reader-held lists of one read.
struct LegacyLists {
    bool gridSeen = false;
    std::int32_t gridInts[6] = {0, 0, 0, 0, 0, 0};  // A, B, nx, ny, E, F
    std::vector<double> gridHeights;                // (nx + 2) rows of ny + 2 values
    bool boundarySeen = false;
    std::vector<Point3D> boundaryNodes;
    std::vector<LegacyOutline> outlines;  // record 5
    std::vector<LegacyOutline> features;  // record 7, read and dropped
};
LegacyLists& legacyLists();
// Drops everything the lists hold.
void releaseLegacyLists();

bool readLegacyGridRecord(std::int32_t file, Handle recordBuffer);
bool readLegacyBoundaryRecord(std::int32_t file, Handle recordBuffer);
bool readLegacyOutlineListRecord(std::int32_t file, Handle recordBuffer);
bool readLegacyFeatureListRecord(std::int32_t file, Handle recordBuffer);
bool readObsoleteRecord9(std::int32_t file, Handle recordBuffer);
bool readObsoleteRecord10(std::int32_t file, Handle recordBuffer);
// Reads `count` type-45 slope-face records into the faces.
bool readSlopeFaceList(std::int32_t file, Handle recordBuffer, std::int32_t count,
                       std::vector<LegacySlopeFace>& faces);
// Moves forward n bytes and the fill bytes of n.
bool skipRecordData(std::int32_t file, std::int32_t n);

// The reader of an obsolete record type, or null.
using LegacyRecordReader = bool (*)(std::int32_t file, Handle recordBuffer);
LegacyRecordReader legacyRecordReader(std::int16_t type);
