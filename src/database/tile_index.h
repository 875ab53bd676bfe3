// The tile index: the shown part of the drawing is divided into 48
// overlapping tiles (8 columns, 6 rows, tile = 8 * row + column, row 0 at the
// bottom) and every item carries a two-word mask of the tiles it touches.
#pragma once

#include <cstdint>

#include "records/item_records.h"

struct DrawingTile {
    double xmin = 0.0;
    double ymin = 0.0;
    double xmax = 0.0;
    double ymax = 0.0;
    double centreX = 0.0;
    double centreY = 0.0;
    std::int32_t reserved = 0;
};

constexpr int TileColumns = 8;
constexpr int TileRows = 6;
constexpr int TileCount = 48;

// Mask word (0 for tiles 0-31, 1 for tiles 32-47) and the single bit.
struct TileBit {
    int word = 0;
    std::uint32_t bit = 0;
};

struct DocumentRecord;

// The 48 tiles of the current document's shown extent (every document keeps
// its own, so a view change in one window does not disturb the masks and
// picking of another); without a current document, one program-wide set.
DrawingTile* documentTiles();
// Sets the document's 48 tiles to zero (a new document's tile index).
void resetDocumentTiles(DocumentRecord* doc);

// Lays the 48 tiles over the extent (x0, y0)-(x1, y1).
void buildTileGrid(double x0, double y0, double x1, double y1, DrawingTile* tiles);

// buildTileGrid over documentTiles(), then applyTileMasks.
void rebuildTiles(double x0, double y0, double x1, double y1);

// buildTileGrid over documentTiles() for a document just read: the masks
// its items were saved with stay, and an item saved without one (written
// while the tiles lay elsewhere) gets its mask from the new tiles.
void tileReadDocument(double x0, double y0, double x1, double y1);

// Index of the tile whose centre is nearest (by |dx| * |dy|) among those
// containing the point, the lowest index on ties; -1 when none contains it.
int tileOfPoint(double x, double y, const DrawingTile* tiles);

// The mask word and bit of the tile under (x, y) in documentTiles().  A point
// outside every tile gets word 0 with no bit set, so it matches no mask.
TileBit tileBitOfPoint(double x, double y);

// The tile test of the searches: the item's tile mask has the bit of the
// cursor's tile.
bool touchesTile(const ItemHeader& item, const TileBit& tile);

// Recomputes the item's mask from the tiles and stores it in its header.
// Whoever changes an item's geometry calls it: the tile lists take the new
// mask and box from it.
void computeTileMask(ItemHeader* item, const DrawingTile* tiles);

// The plan box of the geometry of a point, a line, a circle or arc (the
// whole circle) or a polyline (its vertices); false for the other kinds and
// for an item with a coordinate that is not a number.
bool itemGeometryBox(const ItemHeader* item, double& xmin, double& ymin, double& xmax, double& ymax);

// Recomputes the masks of the live items (and of those touched by the current
// operation) of every table of the current document, lanes and crossings
// last, then the masks of the paste block's members.  With onlyUnmasked
// just the items whose mask is empty are given one.
void applyTileMasks(const DrawingTile* tiles, bool onlyUnmasked = false);
