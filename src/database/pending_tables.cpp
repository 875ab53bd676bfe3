#include "database/pending_tables.h"

#include <map>

#include "database/document_record.h"
#include "database/layers.h"
#include "database/line_styles.h"

// Placeholder until the document keeps its area unit: square metres.
int documentAreaUnitFlag() { return 1; }

namespace {
struct DocumentSideTables {
    LayerTable layers;
    LineStyleTable lineStyles;
};
std::map<DocumentRecord*, DocumentSideTables>& sideTables() {
    static std::map<DocumentRecord*, DocumentSideTables> tables;
    return tables;
}
}  // namespace

// Placeholder until the document record holds its layer table.
LayerTable* documentLayerTable() {
    if (!currentDocument) return nullptr;
    return &sideTables()[currentDocument].layers;
}

// Placeholder until the document record holds its line-style table.
LineStyleTable* documentLineStyleTable() {
    if (!currentDocument) return nullptr;
    return &sideTables()[currentDocument].lineStyles;
}

void forgetDocumentTables(DocumentRecord* document) { sideTables().erase(document); }
