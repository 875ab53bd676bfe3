// Placeholder for the road network's object reader of crossings (tag 1004),
// which the block reader calls for the last member list of a current block.
// Until it is built it passes over one object by its total length, so the
// read goes on; the block keeps no crossing.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Placeholder: passes over one crossing object.
bool readCrossingObject(std::int32_t file, Handle recordBuffer);
