// Placeholders for the terrain model's life cycle, which the document tables
// call before the terrain subsystem provides it.
#pragma once

class TerrainModel;

// A new, empty terrain model for a document.
// Placeholder: returns null (no model) until the terrain model exists.
TerrainModel* newTerrainModel();
// Destroys and frees a terrain model; null is passed over.
// Placeholder: does nothing (no model is ever made).
void deleteTerrainModel(TerrainModel* model);

// Placeholder for TerrainModel::removeOperation (restore): toggles the
// model's elements stamped with the current operation serial (removed on the
// first call, restored on the next).  Does nothing (no model is ever made).
void terrainRemoveOperation(TerrainModel* model, bool restore);
