// Placeholders for the terrain services that the post-load pass of the
// document reader calls before the terrain subsystem builds them.  Each does
// nothing and gives the neutral result stated with it.
#pragma once

#include <cstdint>

class TerrainModel;
struct BoundaryItem;

// Phase 1 of a surface build over a chain that holds only the interpreter
// used after loading (its mode set to the file version) and, for the oldest
// files, the grid boundary made from their height grid; 1 when built.
// Placeholder: builds nothing and returns 0.
int buildSurfacePhase1(TerrainModel* model, std::int32_t interpreterMode, const BoundaryItem* gridBoundary);
