#include "roads/pending_block_lanes.h"

#include "docfile/nested_skip.h"

// Placeholders: each passes over its object by length.
bool readLaneObject(std::int32_t file, Handle buffer) { return skipNestedRecord(file, buffer, {1001}); }
bool readCrossingObject(std::int32_t file, Handle buffer) { return skipNestedRecord(file, buffer, {1004}); }
