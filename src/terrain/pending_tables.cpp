#include "terrain/pending_tables.h"

// Placeholder until the terrain model exists: no model.
TerrainModel* newTerrainModel() { return nullptr; }

// Placeholder until the terrain model exists: nothing to free.
void deleteTerrainModel(TerrainModel*) {}

// Placeholder: no terrain model holds elements yet.
void terrainRemoveOperation(TerrainModel*, bool) {}
