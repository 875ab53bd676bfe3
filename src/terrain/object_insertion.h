// The insertion of the site features that are entered as closed outlines:
// a block model (item code 24), a plateau (25), a house plot (26) or the
// site boundary (30) is built from a closed polyline (kind 9: n points, the
// last repeating the first, so n - 1 edges) and stored in the drawing
// database. The outline tools call it when the user has finished an outline;
// the re-insertion of an edited or pasted feature passes the old record as
// the template, whose settings (and, for a plateau, item id) the new record
// keeps.
//
// The outline is normalised in place: it then starts at its lowest vertex
// and runs counterclockwise. A plateau's edges take their slants from the
// two per-edge slope profiles (outlineSlopeProfiles), re-ordered with it.
#pragma once

#include "records/item_records.h"

// The status word of the insertion.
inline constexpr int kInsertionDone = 1;
inline constexpr int kInsertionFailed = 2;

// Builds the feature of the item code from the outline and inserts it,
// replacing the item at dbIndex (-1: a new item; the site boundary always
// replaces the document's boundary). The level is the plateau level or the
// house plot's base level; anchorIndex the block model's anchor vertex in the
// outline as given; the template may be null (one of another kind counts as
// none). Status starts at kInsertionDone and becomes kInsertionFailed when
// the plateau, house plot or boundary could not be stored, which the caller
// rolls back. The table index of the new record, or -1 when nothing was
// inserted: for the codes 27 to 29 and every code outside 24 to 30, an
// outline of fewer than three distinct points or with a coordinate (or,
// where it counts, a level) that is not finite, an anchor outside the
// outline, or a boundary refused by the intersection check or whose grid
// fill failed.
int InsertObjectToDBase(int& status, VertexListItem* outline, ItemKind code, double level, int anchorIndex,
                        const ItemHeader* templ, int dbIndex);

// InsertObjectToDBase with a status word of its own.
int insertNewObject(VertexListItem* outline, ItemKind code, double level, int anchorIndex,
                    const ItemHeader* templ, int dbIndex);

// True when one of the first n - 1 vertices of the closed outline lies within
// 1e-8 of (x, y) in both coordinates; the first such vertex's index is
// stored. The closing point is never reported.
bool findVertexIndex(const VertexListItem* outline, double x, double y, int& index);

// The document's default slant of a new plateau edge (degrees): side 0 the
// slant down, side 1 the slant up; 45 without a document.
double defaultPlateauSlant(int side);
