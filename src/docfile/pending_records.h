// Placeholders for the records of the stream whose writers are not built
// yet: blocks, site-feature tables and defaults, contour lines and levels,
// the view settings, the raster template, lanes, crossings, the drawing grid,
// the project notes, the change lists and the contour
// label settings.  Each pair writes nothing: pass 1 adds 0 to the total and
// pass 2 writes no byte, so the stream stays consistent without them.
#pragma once

#include <cstdint>

#include "docfile/stream_writers.h"

// The records that are not written yet, in the order of the stream.
enum class PendingRecord {
    Blocks,                // 242
    Plateaus,              // 77
    Roads,                 // 73
    BlockModels,           // 75
    Paths,                 // 74
    HousePlots,            // 76
    FreehandDefault,       // 79
    RoadDefault,           // 286
    PathDefault,           // 164
    BlockModelDefault,     // 65
    PlateauDefault,        // 267
    HousePlotDefault,      // 66
    ContourLines,          // 82
    ContourDefault,        // 80
    Boundaries,            // 89
    BoundaryDefault,       // 87
    ViewSettings,          // 63
    RasterTemplate,        // 190
    LaneSegmentDefault,    // 1005
    LaneDefault,           // 1006
    CrossingDefault,       // 1007
    Lanes,                 // 1008
    Crossings,             // 1009
    CrossingPartDefault,   // 1010
    ContourLevels,         // 1011
    DrawingGrid,           // 1013
    ProjectNotes,          // 1014
    ChangedContours,       // 1028
    ChangedPoints,         // 1029
    ContourLabelSettings,  // 1030
};

// Placeholder: writes no head; the total is unchanged.  Returns true.
bool serializePendingRecord(PendingRecord record, StreamPass1& p, std::int32_t& total);
// Placeholder: writes nothing.  Returns true.
bool writePendingRecord(PendingRecord record, StreamPass2& p);
