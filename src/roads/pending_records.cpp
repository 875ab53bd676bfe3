#include "roads/pending_records.h"

// Placeholder: no centre-line height yet.
double roadHeightAtXY(const ItemHeader*, double, double) { return 0.0; }

// Placeholder: no designed surface yet; a level normal.
double roadSurfacePointAt(const ItemHeader*, double, double, Point3D& normal) {
    normal = Point3D{0.0, 0.0, 1.0};
    return 0.0;
}

// Placeholder: no crossing plateau.
bool plateauCrossingLink(const PlateauItem*, std::int32_t link[4]) {
    link[0] = -1;
    link[1] = -1;
    link[2] = 0;
    link[3] = 0;
    return false;
}
