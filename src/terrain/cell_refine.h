// The faces of a terrain piece of the current cell in a model run (modes 0
// and 2).
#pragma once

#include "platform/value_records.h"
#include "terrain/site_model.h"

// Triangulates the piece bounded by the loop `outline` with its holes as
// terrain faces (body 1, facing up, kind surface, `group` the cell's
// number), then cuts every triangle along the cell's diagonal and along the
// foot of the features' side slopes (cell_ground.h): outside a foot the
// faces lie on the cell's ground, inside it they carry the designed
// terrain.  The loop's and the holes' edges are never split (the cell
// builders split them where the diagonal or a foot crosses them), so the
// piece keeps the edges it shares with its neighbours.  A cell of four
// corners without holes is split along the ground's diagonal.  The result
// is that of triangulateOutline.
int refineCellFaces(IntList outline, int holeCount, const IntList* holes, int group);
