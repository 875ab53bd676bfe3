#pragma once
// The import of DXF drawings (type 3) into the current document through the
// drawing-exchange kit: layers and dashed line types into the document's
// tables, block definitions into block records that INSERTs explode, every
// model-space entity into drawing items or, after Yes to the 3D question,
// into 3D points and contour lines. DWG drawings (type 5) are not read.
#include <string>

// Reads the drawing at path into the current document; true when no step
// failed. A drawing that names its unit ($INSUNITS) is read in that unit,
// and the user is told when it is not the document's; one that names none
// is read in the document's unit. A drawing that cannot be loaded is named
// to the user with the kit's reason (the line of the file) and nothing is
// read; a drawing of which entities were skipped keeps what was read and
// says how many.
bool DwgImport(const char* path, int type);

// Starts the kit; false when it cannot start.
bool startDwgKit();

// Entities of the last import that made no item because they were unusable
// (a polyline of fewer than two vertices, a spline without fit points, a
// block nested too deep, an item the document refused).
int lastImportSkippedCount();
