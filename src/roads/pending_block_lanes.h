// Placeholders for the road network's object readers of lanes (tag 1001) and
// crossings (tag 1004), which the block reader calls for the last member
// lists of a current block.  Until they are built each passes over one
// object by its total length, so the read goes on; the block keeps no
// members of these kinds.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Placeholder: passes over one lane object.
bool readLaneObject(std::int32_t file, Handle recordBuffer);
// Placeholder: passes over one crossing object.
bool readCrossingObject(std::int32_t file, Handle recordBuffer);
