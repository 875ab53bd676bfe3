// Placeholders for the record-stream writers of the road network's lanes
// (tag 1001) and crossings (tag 1004), which the block writer reaches through
// serializeNetworkObject and writeNetworkObject before the road subsystem
// provides them.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Pass 1 for one lane or crossing: reserves its heads in `block` from
// `offset` (moving it on) and adds the object's total to `total`.
// Placeholders: reserve nothing, add 0 and return true.
bool serializeLaneObject(const void* lane, Handle block, std::int32_t& offset, bool quiet, std::int32_t& total);
bool serializeCrossingObject(const void* crossing, Handle block, std::int32_t& offset, bool quiet,
                             std::int32_t& total);
// Pass 2 for one lane or crossing: copies its heads from `block` at `offset`
// (moving it on) and writes its payload.
// Placeholders: write nothing and return true.
bool writeLaneObject(const void* lane, Handle block, std::int32_t& offset, std::int32_t fileRef);
bool writeCrossingObject(const void* crossing, Handle block, std::int32_t& offset, std::int32_t fileRef);
