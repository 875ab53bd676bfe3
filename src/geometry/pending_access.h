// Placeholder for the block-member tile mask of the item geometry, which the
// tile index calls for the document's paste block before it exists.
#pragma once

struct BlockItem;
struct DrawingTile;

// Clears the block's tile mask, recomputes the mask of every member against
// the tile grid and ORs the members' masks into the block's mask.
// Placeholder: does nothing (the block and its members keep their masks).
void computeBlockTileMask(BlockItem* block, const DrawingTile* tiles);
