#pragma once
// The rebuild of the document's plateau table from the item tables.
//
// Every live house plot, then every plateau, is inserted in turn (house plots
// before plateaus, each kind by ascending level, ties in table order) and cut
// against the pieces inserted before it, which keep their whole area: where
// outlines overlap the area belongs to the outline processed first. Pieces
// that cross or share edges are grouped into one record; every record gets
// the rings of the union of its pieces, the piece edge each ring edge lies
// on, the links between its pieces and the piece of another record that
// encloses it.
//
// Outlines that cannot be pieces (fewer than three distinct points, no area,
// a point that is not a finite number, or a boundary that crosses or touches
// itself) take no part; the program-wide log names each one. Their items stay
// as they are.

#include <cstdint>

// Rebuilds the current document's table (released first). Does not draw:
// callers erase the pieces before (refreshPlateauRecords(3)) and draw them
// after (refreshPlateauRecords(4)).
void rebuildPlateauTable();
