// Site items shared by the tool benchmarks: the rolling terrain their 3D
// points, contours and plateaus lie on, and a square plateau at a level.
#pragma once

#include <cmath>

#include "database/item_insertion.h"
#include "database/plateau_records.h"

// The terrain height at (x, y): gentle hills with a slight tilt.
inline double benchTerrainAt(double x, double y) {
    return 20.0 * std::sin(x / 97.0) * std::cos(y / 131.0) + 0.01 * x;
}

// A square plateau of the side at the level, its first corner at `corner`.
inline void insertBenchPlateau(const Point2D& corner, double size, double level) {
    PlateauItem p;
    p.header.kind = Kind::Plateau;
    initPlateauRecord(&p);
    const Point2D offsets[5] = {{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}};
    for (int i = 0; i < 5; ++i)
        setPlateauNode(&p, Point3D{corner.x + offsets[i].x, corner.y + offsets[i].y, level}, i);
    p.level = level;
    insertItem(&p.header);
    freePlateauRecord(&p);
}
