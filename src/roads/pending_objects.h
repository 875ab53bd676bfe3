// Placeholders for the record-stream writers of the road network's
// crossings (tag 1004), which the block writer reaches through
// serializeNetworkObject and writeNetworkObject before the road subsystem
// provides them.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Pass 1 for one crossing: reserves its heads in `block` from `offset`
// (moving it on) and adds the object's total to `total`.
// Placeholder: reserves nothing, adds 0 and returns true.
bool serializeCrossingObject(const void* crossing, Handle block, std::int32_t& offset, bool quiet,
                             std::int32_t& total);
// Pass 2 for one crossing: copies its heads from `block` at `offset`
// (moving it on) and writes its payload.
// Placeholder: writes nothing and returns true.
bool writeCrossingObject(const void* crossing, Handle block, std::int32_t& offset, std::int32_t fileRef);
