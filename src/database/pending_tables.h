// Placeholders for document fields that the tables, layers, line styles and area
// labels need before their owners provide them.  Each is marked with the
// result it gives until then.
#pragma once

#include <cstdint>

#include "database/item_records.h"

struct DocumentRecord;
struct LayerTable;
struct LineStyleTable;

// The document's area-unit flag: 1 square metres, otherwise square yards.
// Placeholder: 1 until the document keeps the flag.
int documentAreaUnitFlag();

// The layer table and the line-style table of the current document (null
// without a document).
// Placeholder: until the document record holds them, each document's tables
// are kept here, made empty on first use; forgetDocumentTables drops the
// entry of a document whose tables were freed.
LayerTable* documentLayerTable();
LineStyleTable* documentLineStyleTable();
void forgetDocumentTables(DocumentRecord* document);
