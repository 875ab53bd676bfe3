#pragma once
// Placeholder for the start of the paste tool, which shows the document's
// paste block, lets the user drag it and inserts its items; the paste tool's
// code replaces it.
#include <cstdint>

// Placeholder for startPasteDrag: hands the filled paste block to the paste
// tool. Starts nothing: the items stay in the paste block where pasted, and
// the result is 0.
std::int32_t startPasteDrag();
