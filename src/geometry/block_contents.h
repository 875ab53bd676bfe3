// The member lists of a block record treated as one body: emptying them,
// releasing what the members own, the nearest snap point and the nearest
// point or intersection among the members, and the block's tile mask.
//
// The seventeen lists are numbered 1 to 17 in the comments (points, lines,
// texts, circles and arcs, vertex-list items, hatches, dimensions, block
// references, roads, paths, block models, plateaus, house plots, contour
// lines, lane segments, lanes, crossings); BlockItem::lists holds them from
// index 0.  A member whose flags word carries ItemFlag::BlockMemberNoPick
// takes no part in the searches (block references are never tested for it).
//
// The tile filter: with `filterOn` a member takes part only when word
// `tileWord` (0 or 1) of its tile mask shares a bit with `tileMask`, so a
// search near the cursor skips every member off the cursor's tile with one
// bit test.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "database/blocks.h"
#include "records/item_records.h"
#include "geometry/item_snap_points.h"
#include "platform/value_records.h"

struct DrawingTile;

// Sets all seventeen counts and handles to 0 without releasing anything
// (for fresh storage that a block copy is about to fill).
void clearBlockMemberLists(BlockItem* block);

// Releases the owned storage of every member and each list's storage; every
// count becomes 0 and every handle null.  A second call does nothing.
void releaseBlockMembers(BlockItem* block);

// Distance from the point to the nearest snap point among the members
// (every list but the texts); the point becomes that snap point.  1e101 and
// the point unchanged when no member has one.
double nearestBlockSnapPoint(const BlockItem* block, Point2D& point, bool filterOn, int tileWord,
                             std::uint32_t tileMask);

// What snapInsideBlock found: the nearest member (within the pick radius)
// and the nearest intersection of a member with the reference hit.
struct BlockSnapResult {
    bool found = false;
    double bestDistance = kHugeValue;  // in/out: distance of the nearest member
    Point2D nearest{};
    bool intersectionFound = false;
    double bestIntersectionDistance = kHugeValue;  // in/out
    Point2D intersection{};
};

// Walks lists 2 and 4 to 17 (not points, not texts).  Each member within the
// pick radius of the point is intersected with the reference hit when one is
// present (kind not 0): an intersection nearer than both the best
// intersection distance and the radius becomes the best intersection, and the
// member becomes the nearest item only when it is nearer than the best
// distance.  Without a reference hit the member becomes the nearest item at
// once.  Becoming the nearest item sets `found`, copies the member's hit into
// the reference hit and stores its nearest point and distance.
void snapInsideBlock(const BlockItem* block, const Point2D& point, double pickRadius, ItemHit& referenceHit,
                     BlockSnapResult& result, bool filterOn, int tileWord, std::uint32_t tileMask);

// Recomputes and stores the tile mask of every member against the tiles and
// sets the block's mask to the union of its members' masks.
void computeBlockTileMask(BlockItem* block, const DrawingTile* tiles);

// The flags word of a member record: the property block's, a lane segment's
// own word, 0 for kinds without one (block references, blocks).
std::uint32_t memberFlagsWord(const ItemHeader* record);

// Calls visit(ItemHeader&, index in its list) for every member of the
// listed lists (1-based numbers) in the order given; lists whose records the
// block does not keep are passed over.
template <class F>
void forEachBlockMember(const BlockItem* block, std::initializer_list<int> lists, F&& visit) {
    if (!block) return;
    for (int number : lists) {
        const int k = number - 1;
        const int size = blockMemberMemorySize(k);
        const int room = blockListCapacity(block, k);
        const BlockMemberList& list = block->lists[k];
        auto* bytes = handleData<unsigned char>(list.members);
        const int n = list.count < room ? list.count : room;
        for (int i = 0; size > 0 && bytes && i < n; ++i)
            visit(*reinterpret_cast<ItemHeader*>(bytes + static_cast<std::size_t>(i) * size), i);
    }
}
