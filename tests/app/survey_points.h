// Survey points for the app tests that build a surface.
#pragma once

#include "database/item_insertion.h"
#include "records/item_records.h"

// Inserts a live 3D point (layer 113, the surface point flag) at (x, y, z);
// its table index, or -1.
inline int addSurveyPoint(double x, double y, double z) {
    PointItem p;
    p.header.kind = Kind::Point;
    p.header.state = 1;
    p.props.layerId = 113;
    p.props.flags = 0x40000;
    p.position = Point3D{x, y, z};
    return static_cast<int>(insertItem(&p.header));
}
