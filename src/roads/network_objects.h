// The road network's objects (lane segments, tag 1000; lanes, tag 1001;
// crossings, tag 1004) inside a block record of the document's record
// stream: the two writer passes by tag and the reader of a block's lane
// segments.
#pragma once

#include <cstdint>

#include "platform/memory.h"

struct DBLaneSegment;

// Pass 1 for one object: reserves its heads in `block` from `offset` (moving
// it on) and adds the object's total length to `total`.  False when the
// block cannot grow or the tag is unknown.
bool serializeNetworkObject(std::int32_t tag, const void* object, Handle block, std::int32_t& offset,
                            bool quiet, std::int32_t& total);
// Pass 2 for one object: writes its heads from `block` at `offset` (moving
// it on) and its payload.  False at the first failed write, for a prepared
// record of another type or an unknown tag.
bool writeNetworkObject(std::int32_t tag, const void* object, Handle block, std::int32_t& offset,
                        std::int32_t fileRef);

// Reads one lane-segment object (record 1000 with its two link lists) into
// the segment; false when another record stands next or it cannot be read
// whole.
bool readLaneSegmentObject(std::int32_t file, Handle recordBuffer, DBLaneSegment& segment);
