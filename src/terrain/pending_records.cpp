#include "terrain/pending_records.h"

#include "database/document_record.h"

// Placeholder: the document's stored boundary index; -1 without a document.
int getBoundaryItemIndex() { return currentDocument ? currentDocument->boundaryIndex : -1; }
