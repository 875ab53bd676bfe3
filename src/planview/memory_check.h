#pragma once
// The start-up check of the computer's memory: a warning only, the program
// always goes on.
#include <cstdint>

// Below this much physical memory (in MiB) the program warns at start-up.
constexpr double kMinimumMemoryMiB = 63.0;
// The figure the warning names.
constexpr int kMinimumMemoryShownMB = 64;

// The total physical memory of the computer in bytes; 0 when unknown.
std::uint64_t totalPhysicalMemory();

// Warns (text 8056, OK, warning icon) when the computer has less than 63 MiB
// of physical memory. An unknown size warns of nothing.
void checkMinimumMemory();
// The same check for a given memory size in bytes.
void checkMinimumMemoryOf(std::uint64_t bytes);
