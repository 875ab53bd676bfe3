// Passing over a nested record that has no reader yet.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/memory.h"

// Peeks one of the types and moves past the record by its total length (at
// least its 8-byte head, within the stream).  False when another record
// stands next.
bool skipNestedRecord(std::int32_t file, Handle recordBuffer, std::initializer_list<std::int16_t> types);
