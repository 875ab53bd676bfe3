#include "roads/pending_block_lanes.h"

#include "docfile/nested_skip.h"

// Placeholder: passes over its object by length.
bool readCrossingObject(std::int32_t file, Handle buffer) { return skipNestedRecord(file, buffer, {1004}); }
