// The ground of the current cell of a model run (modes 0 and 2) and the
// foot of the features' side slopes on it.
//
// The ground of a cell is the pair of planar triangles its corners make at
// the grid's heights, split along the diagonal that bends the cell the way
// the terrain bends at its centre: the surface a cell without features
// shows.  The designed terrain is that ground with the side slopes that
// reach it; a feature's foot is where the two differ.  The cell builders
// place their vertices on the designed terrain and cut the terrain's faces
// along the diagonal and along the foot, so that outside every foot the
// model shows the ground of a site without the features.
#pragma once

#include <vector>

#include "platform/value_records.h"

// Takes the cell of these corners (polygon order, C0 lower left, C1 upper
// left, C2 upper right, C3 lower right) with the grid's heights at them;
// `on` false leaves no cell taken (a volume run keeps its own surface).
void setCellGround(const Point3D corners[4], const double terrain[4], bool on);
// Whether a cell is taken.
bool cellGroundOn();
// Whether a slope face may reach the taken cell: without, the designed
// terrain there is the ground.
bool slopesReachCell();
// The ground of the taken cell at (x, y).
double cellGroundAt(double x, double y);
// The designed terrain there: the ground with the side slopes that reach
// the point.
double cellDesignedAt(double x, double y);
// Whether (x, y) lies in a feature's foot: the designed terrain differs
// from the ground there.
bool inFeatureFoot(double x, double y);
// The two corners the cell's ground is split between.
void cellGroundDiagonal(Point3D& a, Point3D& b);

// The points strictly inside the plan segment p-q where it crosses the
// diagonal, where it passes into or out of a foot or where it touches the
// ground between two stretches of feet, in order
// from p, each on the designed terrain.  They depend on the segment alone
// (not on its direction), so two cells that share a side split it alike.
void groundBreaksAlong(const Point3D& p, const Point3D& q, std::vector<Point3D>& out);
// The corners of the feet inside the cell: where a foot's edge passes from
// one slope face to the next (at a hip or a valley between them), on the
// designed terrain.
void footCornersInCell(std::vector<Point3D>& out);
// Where the segment from `outside` (not in a foot) to `inside` (in one)
// first enters a foot, on the designed terrain; false when that is at
// `outside` itself.
bool footEntryAlong(const Point3D& outside, const Point3D& inside, Point3D& at);
