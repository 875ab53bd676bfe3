#pragma once
// The export of the current document as a DXF drawing of version AC1009:
// the plan (type 3) with the document's layers, line styles and dimension
// styles, its items and site features; the 3D site model (type 4). DWG
// (types 5 and 11) is not written: the kit has no DWG writer, so those
// exports fail.
#include "records/item_records.h"

struct DimensionRecord;

// Writes the drawing at path; true when no step failed. A failed step does
// not stop the export, so a file may exist although false is returned.
bool DwgExport(const char* path, int exportType);
// Whether the user cancelled the last DwgExport (it then wrote no file).
bool dwgExportCancelled();
// Whether the last DwgExport found nothing to draw (it then wrote no file
// and returned false).
bool dwgExportFoundNothing();

// Writes an item that a dimension draws into the open export block (a text
// item, kind 6, as its lines of text; a line or arc as one entity); false
// when no export block is open.
bool exportItemToDrawing(const ItemHeader* item, ItemKind kind);
