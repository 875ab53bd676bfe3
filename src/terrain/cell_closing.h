// Between cutting a cell into pieces (cell_fragments.h) and summing its loops
// (cell_volume.h): the cell's lists are emptied before each cell, the pieces
// of different features are split where they meet, and the visible pieces
// go into the cell's edge list and the outline pieces into the features'
// outline lists.
#pragma once

#include "terrain/site_model.h"

// Empties the cell's edge list and scratch lists, its entries and the cell
// lists of every plateau record, path and road; begins the cell's vertices.
void resetCellLists();

// Splits the outline edges (flag 8) of feature A's piece list where the
// outline edges of feature B (kind, index) meet them, and marks covered
// (flag 64) the parts that run along B or lie inside it.
void splitPiecesAtFeature(IntList aList, int bKind, int bIndex, IntList bList);

// splitPiecesAtFeature for every pair of different features of the cell.
void intersectCellPieces();

// Moves the uncovered feature outline edges into the cell's edge list, the
// outline edges into the features' outline lists, and records the cell's
// vertices and edges for the next cell of the row.  In a model run
// (`model`) a road's or path's outline edges outside the site stay out of
// its list.
void closeCellPieces(int row, bool model = false);
