#include "plateaus/pending_records.h"

#include <cmath>

#include "database/document_record.h"

// Placeholder: no slope faces are built.
void buildFeatureSlopeFaces(ItemHeader*, int) {}

// Placeholder: the test against the current document's world window.
bool isOnWorldBorder(const Point3D& p) {
    if (!currentDocument) return false;
    const double* w = currentDocument->worldWindow;
    return std::fabs(p.x - w[0]) < 1e-8 || std::fabs(p.x - w[2]) < 1e-8 || std::fabs(p.y - w[1]) < 1e-8 ||
           std::fabs(p.y - w[3]) < 1e-8;
}

// Placeholder: an empty plateau outline table.
int plateauRecordCount() { return 0; }
