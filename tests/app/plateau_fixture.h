// Plateaus for the frame tests of the plateau dialogs and the slants tool:
// rectangles on the 10-unit grid inserted as the outline tools insert them,
// their slope-face angles per edge, and their selection.
#pragma once

#include <cmath>
#include <vector>

#include "app/frame_fixture.h"
#include "database/item_defaults.h"
#include "database/item_index.h"
#include "database/plateau_records.h"
#include "records/vertex_lists.h"
#include "terrain/object_insertion.h"
#include "plateaus/outline_tests.h"
#include "tools/outline_tools.h"

namespace plateau_test {

constexpr double kPi = 3.14159265359;

// The angle of a percent slope, in degrees.
inline double slopeAngle(double percent) { return std::atan(percent / 100.0) * 180.0 / kPi; }

struct PlateauSpec {
    double x0, y0, x1, y1;  // the rectangle's corners
    double level;
    int colour;
    double down;  // the slants of every edge, degrees
    double up;
};

// Inserts the plateau (its edges with the given slants) and gives its table
// index; selected or not.
inline int addPlateau(const PlateauSpec& p, bool selected) {
    VertexListItem outline;
    initItemFromDefaults(Kind::Polyline, &outline.header, false);
    const Point3D corners[] = {
        {p.x0, p.y0, 0}, {p.x1, p.y0, 0}, {p.x1, p.y1, 0}, {p.x0, p.y1, 0}, {p.x0, p.y0, 0}};
    for (int i = 0; i < 5; ++i) setCurveVertex(&outline, &corners[i], i);
    sizeSlantLists(5);
    for (double& a : outlineSlopeProfiles(0)) a = p.down;
    for (double& a : outlineSlopeProfiles(1)) a = p.up;
    int status = kInsertionDone;
    const int index = InsertObjectToDBase(status, &outline, Kind::Plateau, p.level, 0, nullptr, -1);
    freeVertexList(&outline);
    EXPECT_GE(index, 0);
    PlateauItem* item = plateauRecordAt(index);
    item->props.colour = p.colour;
    item->header.state = selected ? StateSelected : StateNormal;
    noteItemStatesChanged();
    return index;
}

// The live plateaus in table order.
inline std::vector<const PlateauItem*> livePlateaus() {
    std::vector<const PlateauItem*> out;
    for (int i = 0; i < plateauCount(); ++i)
        if (const PlateauItem* p = plateauRecordAt(i); p && p->header.state > 0) out.push_back(p);
    return out;
}

// The magnitudes of the face angles of a side, edge by edge.
inline std::vector<double> faceAngles(const PlateauItem* p, int side) {
    std::vector<double> out;
    for (int i = 0; i < p->facesPerSide; ++i) {
        SlopeFace face;
        initSlopeFace(&face);
        if (getPlateauSlopeFace(p, face, i, side)) out.push_back(std::fabs(face.angle));
        freeSlopeFace(&face);
    }
    return out;
}

// The index of the edge of the plateau from a to b (either way), -1 when
// none.
inline int edgeIndex(const PlateauItem* p, Point2D a, Point2D b) {
    for (int i = 0; i + 1 < p->nodeCount; ++i) {
        Point3D s{}, e{};
        getPlateauNode(p, s, i);
        getPlateauNode(p, e, i + 1);
        const bool forward = s.x == a.x && s.y == a.y && e.x == b.x && e.y == b.y;
        const bool backward = s.x == b.x && s.y == b.y && e.x == a.x && e.y == a.y;
        if (forward || backward) return i;
    }
    return -1;
}

// Every value near the expected one (1e-9).
inline void expectAngles(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << "edge " << i;
}

}  // namespace plateau_test
