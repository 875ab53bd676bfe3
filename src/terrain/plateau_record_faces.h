// The solids of the plateau-table records after the cell walk of the earth
// balance: walls from the ground up to each outline's level along the
// record's outline edges, steps where outlines of different levels meet,
// and each outline's flat top at its level, with holes where nested records
// stand on it.  In mode 1 the records' volume (level x net top area) is
// summed into plateauRecordVolume; in modes 0 and 2 walls, steps and tops
// are covered with faces.
#pragma once

#include "platform/value_records.h"
#include "terrain/site_model.h"

// The volume the records of the current run added (cubic metres).
double plateauRecordVolume();
void resetPlateauRecordVolume();

// Before the records' walls of a model run (modes 0 and 2): finds the sides
// that two records of the table share (of no item, with one outline each;
// the cell walk gave both the same ground edges there).  No wall stands on
// such a side: the lower record's top and the higher record's step down to
// it meet on one edge, and the step between the two levels is the only face
// there.  A volume run forgets them.
void findSharedRecordSides(int mode);

// The walls, steps and tops of record `record` and, recursively, of the
// records nested on it.  `outlineEdges` are the record's outline edges the
// cell walk collected; with an empty list (a record outside the site, or
// one whose outline runs only along cell sides) modes 0 and 2 return 1 at
// once, and a volume run adds the record's tops inside the site.
// Result 1 done, 2 when the user cancelled during the walls (modes 0 and 2;
// a volume run is not cancelled); the call's working lists are released
// either way.
int buildPlateauRecordFaces(int record, IntList outlineEdges, int mode);

// The crossing of segment P (p1, p2) with segment Q (q1, q2) in the vertical
// plane of P's larger plan extent; the third coordinate is interpolated
// along P.  False when they do not cross.
bool verticalSegmentIntersection(const Point3D& p1, const Point3D& p2, const Point3D& q1, const Point3D& q2,
                                 Point3D& out);

// Whether an edge of the list has its ends at the two plan points.
bool edgeWithEndsInList(const Point3D& a, const Point3D& b, IntList list);
