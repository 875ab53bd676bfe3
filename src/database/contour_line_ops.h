// Construction, reset, copy and assignment of contour line records and their
// pieces.  An assigned record owns its own pieces and vertices: releasing
// the source afterwards leaves the copy intact.
#pragma once

#include "records/contour_line.h"

// Sets the constructor's field values (kind 28, default header and property
// block, smooth 0, level 0, empty box, piece count 0, an empty piece array)
// on a record whose storage it does not own (after a raw copy): nothing is
// released.
void resetContourLine(ContourLine* line);
// Header, property block, smooth flag, level, box and piece count; the
// pieces are not touched.
void copyContourScalars(ContourLine* target, const ContourLine& source);
// Full copy: the scalars plus a deep copy of every constructed piece of the
// source (its piece limit, at most 1,000,000).  A target whose piece array is
// locked gets the scalars only.  When storage cannot be had the target's
// piece array is left empty.  Returns the target.
ContourLine* assignContourLine(ContourLine* target, const ContourLine& source);

// Frees the piece's vertex storage; the vertex array is left empty.
void destroyContourPiece(ContourPiece* piece);
// Geometry 0, reserved bytes 0, both words -1, vertex count 0; the vertex
// storage stays.
void zeroContourPieceScalars(ContourPiece* piece);
// Frees the vertex storage; limit 0.
void releaseContourPiecePoints(ContourPiece* piece);
// The eight geometry doubles and the vertex count.
void copyContourPieceScalars(ContourPiece* target, const ContourPiece& source);
// Full copy: the scalars plus the constructed vertices of the source (at
// most 1,000,000).  A locked target keeps everything but the scalars.
ContourPiece* assignContourPiece(ContourPiece* target, const ContourPiece& source);

// For the contour records first to end - 1 of a contour array: piece count 0,
// every piece destroyed while the storage is locked, the piece storage freed
// and the piece container reset.
void destroyContourRange(DDynArray<ContourLine>& contours, int first, int end);

// Selects the labels of every contour one of whose labels is selected: the
// link ids of the selected texts with owner kind 28 are collected, and every
// normal text with owner kind 28 and one of those link ids becomes selected
// and highlighted; with alsoContours the normal contour lines with one of
// those link ids as well.  Returns the number of labels selected.
int collectSelectedContourLabels(bool alsoContours);
