// The tops of the plateau-table records after the cell walk of the earth
// balance: each outline of a record is a flat top at its level, with holes
// where nested records stand on it.  In mode 1 the records' volume (level x
// net top area) is summed into plateauRecordVolume; in modes 0 and 2 the
// tops are covered with faces.
#pragma once

#include "geometry/records.h"
#include "view3d/site_model.h"

// The volume the records of the current run added (cubic metres).
double plateauRecordVolume();
void resetPlateauRecordVolume();

// The tops of record `record` and, recursively, of the records nested on
// it.  `outlineEdges` are the record's outline edges the cell walk
// collected; an empty list (a record outside the site) returns 1 at once.
// Result 1 done.
int buildPlateauRecordFaces(int record, IntList outlineEdges, int mode);

// Whether an edge of the list has its ends at the two plan points.
bool edgeWithEndsInList(const Point3D& a, const Point3D& b, IntList list);
