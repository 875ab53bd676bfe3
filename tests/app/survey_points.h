// 3D points stored straight into the document, as the surface tests feed
// Build Surface.
#pragma once

#include "database/item_insertion.h"
#include "database/item_records.h"

// A live 3D point on layer 113 with the 3D-point flag; its table index.
inline int addSurveyPoint(double x, double y, double z) {
    PointItem p;
    p.header.kind = Kind::Point;
    p.header.state = 1;
    p.props.layerId = 113;
    p.props.flags = 0x40000;
    p.position = Point3D{x, y, z};
    return static_cast<int>(insertItem(&p.header));
}
