/*
 * Both searches and the mask update reach the members through forEachBlockMember, which hands each
 * record over as a plain ItemHeader. takesPart drops members by tile bit and no-pick flag before
 * any distance is computed; a switch on the kind then picks the routine that measures the rest.
 * The tile filter reads the masks stored in the members, so computeBlockTileMask has to run before
 * a filtered search whenever members or tiles have changed.
 */
#include "geometry/block_contents.h"

#include "database/blocks.h"
#include "database/tile_index.h"
#include "geometry/item_intersections.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Every list but the texts, for the snap points.
constexpr std::initializer_list<int> kSnapLists = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
// Every list but the points and the texts, for the nearest points.
constexpr std::initializer_list<int> kNearestLists = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// Any tileWord other than 0 selects the high word. With mask 0b0100 a word of 0b0110 passes and
// 0b1010 fails; a member whose word is 0 fails every filtered search.
bool passesTileFilter(const ItemHeader& member, bool filterOn, int tileWord, std::uint32_t tileMask) {
    if (!filterOn) return true;
    const std::uint32_t word = tileWord == 0 ? member.tileMaskLow : member.tileMaskHigh;
    return (word & tileMask) != 0;
}

// Whether the member takes part in a block search at all.
bool takesPart(const ItemHeader& member, bool filterOn, int tileWord, std::uint32_t tileMask) {
    if (!passesTileFilter(member, filterOn, tileWord, tileMask)) return false;
    if (member.kind == Kind::BlockReference) return true;
    return (memberFlagsWord(&member) & ItemFlag::BlockMemberNoPick) == 0;
}

// The casts rely on the kind matching the record's real type. The point may be moved to the snap
// point, so callers pass a copy.
double memberSnapDistance(const ItemHeader& member, Point2D& point) {
    switch (member.kind) {
    case Kind::LaneSegment:
        return reinterpret_cast<const DBLaneSegment*>(&member)->distanceTo(point);
    case Kind::Lane:
        return reinterpret_cast<const DBLane*>(&member)->distanceTo(point);
    case Kind::Crossing:
        return reinterpret_cast<const DBCrossing*>(&member)->distanceTo(point);
    default:
        return nearestItemSnapPoint(&member, point, false);
    }
}

// Lane segments have no case here, unlike in memberSnapDistance, and take the default route.
double memberNearestPoint(const ItemHeader& member, Point2D& point, ItemHit& hit) {
    switch (member.kind) {
    case Kind::Lane:
        return reinterpret_cast<const DBLane*>(&member)->nearestPoint(point, hit, 0);
    case Kind::Crossing:
        return reinterpret_cast<const DBCrossing*>(&member)->nearestPoint(point, hit, 0);
    default:
        return nearestPointOnItemDefault(&member, point, hit);
    }
}

}  // namespace

std::uint32_t memberFlagsWord(const ItemHeader* record) {
    if (!record) return 0;
    switch (record->kind) {
    case Kind::LaneSegment:
        return reinterpret_cast<const DBLaneSegment*>(record)->props.flags;
    case Kind::BlockReference:
    case Kind::Block:
        return 0;
    default: {
        // A record without a property block reads as 0, so it counts as pickable.
        const PropertyBlock* props = getItemPropPtr(record);
        return props ? props->flags : 0;
    }
    }
}

void clearBlockMemberLists(BlockItem* block) {
    if (!block) return;
    // Overwriting drops the old handles, so a filled block would leak its lists here.
    for (BlockMemberList& list : block->lists) list = BlockMemberList{};
}

void releaseBlockMembers(BlockItem* block) {
    // Releases every member's buffers, then disposes each list (null handle,
    // count 0); a block already released has nothing left to release.
    freeBlockRecord(block);
}

double nearestBlockSnapPoint(const BlockItem* block, Point2D& point, bool filterOn, int tileWord,
                             std::uint32_t tileMask) {
    double best = kHugeValue;
    Point2D bestPoint = point;
    forEachBlockMember(block, kSnapLists, [&](const ItemHeader& member, int) {
        if (!takesPart(member, filterOn, tileWord, tileMask)) return;
        // A fresh copy each time keeps every member measured from the original point, not from an
        // earlier member's snap point.
        Point2D candidate = point;
        const double d = memberSnapDistance(member, candidate);
        // The strict test keeps the earlier member on a tie: of distances 5, 3, 3 the second wins.
        if (d < best) {
            best = d;
            bestPoint = candidate;
        }
    });
    point = bestPoint;
    return best;
}

void snapInsideBlock(const BlockItem* block, const Point2D& point, double pickRadius, ItemHit& referenceHit,
                     BlockSnapResult& result, bool filterOn, int tileWord, std::uint32_t tileMask) {
    forEachBlockMember(block, kNearestLists, [&](const ItemHeader& member, int) {
        if (!takesPart(member, filterOn, tileWord, tileMask)) return;
        ItemHit hit;
        Point2D nearest = point;
        const double d = memberNearestPoint(member, nearest, hit);
        if (d >= pickRadius) return;
        bool becomesNearest = true;
        // The reference hit changes during the walk, so later members are intersected with the
        // nearest item so far. With radius 10, no initial reference and distances 6, 8, 4, the
        // second is only intersected with the first, while the third is intersected with it and
        // then replaces it.
        if (referenceHit.kind != 0) {
            Point2D crossing = point;
            const double di = nearestIntersectionOfItems(hit, referenceHit, crossing);
            if (di < result.bestIntersectionDistance && di < pickRadius) {
                result.intersectionFound = true;
                result.bestIntersectionDistance = di;
                result.intersection = crossing;
            }
            becomesNearest = result.bestDistance > d;
        }
        if (!becomesNearest) return;
        result.found = true;
        // This must follow the intersection test, or the member would be intersected with itself.
        referenceHit = hit;
        result.nearest = nearest;
        result.bestDistance = d;
    });
}

void computeBlockTileMask(BlockItem* block, const DrawingTile* tiles) {
    if (!block) return;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // Points and texts count here too, although the nearest-point search skips them.
    forEachBlockMember(block, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
                       [&](ItemHeader& member, int) {
                           computeTileMask(&member, tiles);
                           low |= member.tileMaskLow;
                           high |= member.tileMaskHigh;
                       });
    // Masks 0b001 and 0b100 give 0b101, so a filter that misses the block's mask misses every
    // member. An empty block gets 0 in both words.
    block->header.tileMaskLow = low;
    block->header.tileMaskHigh = high;
}
