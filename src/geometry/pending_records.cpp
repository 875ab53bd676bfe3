#include "geometry/pending_records.h"

// Placeholder: the empty box until item extents exist.
void GetItemBox(const ItemHeader*, Point3D& outMin, Point3D& outMax) {
    outMin = Point3D{1e101, 1e101, 1e101};
    outMax = Point3D{-1e101, -1e101, -1e101};
}
