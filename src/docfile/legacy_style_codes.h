// Conversion of the style codes that documents older than version 50080
// kept in the style word of their items into the sub-kind flag bits of
// current documents.  One converter per family of item kinds; each replaces
// the word with the flag word and returns true when the code was known.
// Code 0 gives 0.  A negative or unknown code gives 0 and false, with a note
// to the trace sink.
#pragma once

#include <cstdint>

bool convertPointStyleCode(std::int32_t& style);      // 3D points
bool convertLineStyleCode(std::int32_t& style);       // lines, hatch line words, block lines
bool convertDinamicStyleCode(std::int32_t& style);    // vertex-list items, hatch curve words
bool convertHatchStyleCode(std::int32_t& style);      // the fill style of hatches
bool convertEmptyStyleCode(std::int32_t& style);      // arcs, circles, texts, blocks
bool convertDimensionStyleCode(std::int32_t& style);  // dimensions
