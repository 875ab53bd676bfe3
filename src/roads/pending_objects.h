// Placeholders for the record-stream writers of the road network's objects
// (lane segments, tag 1000; lanes, tag 1001; crossings, tag 1004), which the
// document writer calls for the lane and crossing members of a block before
// the road subsystem provides them.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Pass 1 for one object: reserves its heads in `block` from `offset` (moving
// it on) and adds the object's total to `total`.
// Placeholder: reserves nothing, adds 0 and returns true.
bool serializeNetworkObject(std::int32_t tag, const void* object, Handle block, std::int32_t& offset,
                            bool quiet, std::int32_t& total);
// Pass 2 for one object: copies its heads from `block` at `offset` (moving
// it on) and writes its payload.
// Placeholder: writes nothing and returns true.
bool writeNetworkObject(std::int32_t tag, const void* object, Handle block, std::int32_t& offset,
                        std::int32_t fileRef);
