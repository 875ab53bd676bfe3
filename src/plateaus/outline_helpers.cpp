#include "plateaus/outline_helpers.h"

#include <cmath>

#include "database/document_record.h"

bool isOnWorldBorder(const Point3D& p) {
    if (!currentDocument) return false;
    const double* w = currentDocument->worldWindow;
    return std::fabs(p.x - w[0]) < 1e-8 || std::fabs(p.x - w[2]) < 1e-8 || std::fabs(p.y - w[1]) < 1e-8 ||
           std::fabs(p.y - w[3]) < 1e-8;
}
