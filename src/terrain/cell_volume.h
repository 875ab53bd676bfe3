// Closing one grid cell of the site model: the cell's edge list
// (cellEdgeList, site_model_open.h) is walked into closed loops, the loops
// are nested, and either their prism volumes are summed (mode 1) or the
// terrain pieces are covered with faces (modes 0 and 2).  The roads' prism
// volume is summed once per run.
#pragma once

#include <functional>
#include <vector>

#include "geometry/kernel/point_lists.h"
#include "platform/value_records.h"
#include "terrain/site_model.h"

// The closed polygon of a loop of edges (closing point repeated): from the
// first edge's start, edge to edge through shared plan positions, until the
// start is reached again.  Point z: a path's wall elevation for kind 23, z for
// kind 26, else the vertex's.  Returns the point count, 0 when the edges do
// not close.
int loopToPolygon(int kind, int feature, IntList edges, double z, std::vector<Point3D>& out);

// Walks cellEdgeList into loops (each edge taken leaves the list), nests
// them and in mode 1 writes the cell's volume: the sum over the loops of
// |area| x mean corner height, added on even nesting levels and taken off on
// odd ones.  Other modes cover the even levels with faces.  Always true.
bool cellVolumeOrFaces(int mode, double& volume, int cellNumber);

// The volume of a whole cell under the terrain, as cellVolumeOrFaces finds
// it for the cell's one loop (corners in polygon order, then the first
// again): |area| x mean corner height.
double wholeCellVolume(const Point3D corners[4]);

// Releases the loop tables (the model is closed).
void releaseCellLoops();

// How many loops the last cellVolumeOrFaces kept.
int cellLoopCount();

// The site boundary's ring, taken once, for measuring the part of a
// feature's plan that lies in the site.
class SiteBoundaryArea {
public:
    SiteBoundaryArea();
    ~SiteBoundaryArea();
    SiteBoundaryArea(const SiteBoundaryArea&) = delete;
    SiteBoundaryArea& operator=(const SiteBoundaryArea&) = delete;
    // The plan area of the closed polygon (closing point included) inside
    // the site; the whole area when there is no boundary.
    double areaInside(const std::vector<Point3D>& polygon) const;
    // How the closed polygon lies to the site: wholly inside it (also when
    // there is no boundary), wholly outside, or in pieces.  For pieces,
    // `ring` (when set) is called with each closed ring of the part inside
    // the site, sign +1 for an outline and -1 for a hole.
    enum class Part { kWhole, kNone, kPieces };
    Part clip(const std::vector<Point3D>& polygon,
              const std::function<void(const std::vector<Point3D>& ring, int sign)>& ring) const;

private:
    PointBuffer ring_;
};

// The prism volume of one road outline: |shoelace area| x mean height of its
// nodeCount - 1 distinct nodes (the last node closes the ring); 0 for fewer
// than two nodes.  With a site, only the part inside it counts: a road cut
// by the boundary is split into triangles of its nodes and the heights over
// each triangle's part inside the site are integrated.
double roadOutlineVolume(const Point3D* nodes, int nodeCount, const SiteBoundaryArea* site = nullptr);
// The sum over the current document's live roads, each inside the site.
double roadVolume();
