// Crossings as the surface build and the height tools see them: the
// crossing under a point given a new height, and the flat plateaus (kind 25)
// made from crossings for the road build, with the way back from such a
// plateau to its crossing.
#pragma once

#include <vector>

#include <cstdint>

struct DBCrossing;
struct PlateauItem;
class ElementList;

// Bits of a plateau's flags word that the crossing plateaus use.
namespace CrossingPlateauFlag {
constexpr std::uint32_t FromCrossing = 0x20000;  // made by the program from a crossing, hidden from the user
constexpr std::uint32_t NoPlateau = 0x100;       // on a crossing: no plateau is made for it
}  // namespace CrossingPlateauFlag

// Gives the first live crossing that holds (x, y) (inside, at a cut point or
// on its outline) the height z, as one operation: the crossing is replaced
// by a copy at that height and the lanes' slope marks are checked again.
// Nothing changes when the height is already z (within 1e-8).  False when
// no live crossing holds the point.
bool setCrossingElevationAt(double x, double y, double z);

// Table index of the live crossing with that item id; -1 for an id of 0 or
// less or when no live crossing has it.
std::int32_t findCrossingIndexById(std::int32_t itemId);

// What a plateau made from a crossing knows of it.
struct CrossingLink {
    // Bits of `flags`.
    static constexpr std::int32_t Road = 0x1;
    static constexpr std::int32_t Path = 0x2;
    static constexpr std::int32_t NotFound = 0x4;

    std::int32_t crossingId = -1;
    std::int32_t crossingIndex = -1;
    std::int32_t crossingState = 0;
    std::int32_t flags = 0;
};

// For a live plateau made from a crossing: true, with the crossing's id,
// index and state and the road and path bits of plateau and crossing (or
// NotFound when the crossing is gone).  False, the link (-1, -1, 0, 0),
// for any other plateau.
bool getPlateauCrossing(const PlateauItem* plateau, CrossingLink& link);

// Appends a new plateau (not in any table) for every live crossing of the
// table that is not marked NoPlateau, has no current plateau, is a road
// crossing with `roads` or a path crossing with `paths`, and is not both
// unless `mixed`.  `sampling` is the chord tolerance of the rounded corners
// (0: default).  Crossings of a lane whose item id is in `skippedLanes` are
// passed over.  False when a crossing's plateau cannot be made or the list
// cannot take it.
bool makeCrossingPlateaus(const DBCrossing* crossings, std::int32_t count, ElementList& list, bool roads,
                          bool paths, bool mixed, double sampling,
                          const std::vector<std::int32_t>& skippedLanes = {});

// Index of the first live crossing whose plateau is among the plateaus of
// the list or that has no current plateau; -1 when none.
std::int32_t findCrossingNeedingPlateau(const DBCrossing* crossings, std::int32_t count,
                                        const ElementList& list);
