// Building crossings where a new lane meets itself or the stored lanes:
// the meeting points of the centre lines, their grouping into crossings, the
// merge of crossings that cover the same stretch of a lane segment, and the
// marks the lane segments get for the crossings they end or pass in.
#pragma once

#include <cstdint>

#include "roads/crossing_lists.h"
#include "roads/lane_records.h"

class ElementList;

// Flags-word bits of a crossing used while crossings are created and merged.
namespace CrossingFlag {
constexpr std::uint32_t Created = 0x10000;        // made by crossing creation
constexpr std::uint32_t KeepElevation = 0x20000;  // a rebuild keeps the crossing's height
constexpr std::uint32_t Rebuilding = 0x40000;     // its lanes are being taken out
constexpr std::uint32_t FallbackMerge = 0x80000;  // merged without a side order
constexpr std::uint32_t TakenIn = 0x800000;       // a stored crossing taken into a new one
}  // namespace CrossingFlag

// Builds the crossings of the lane (stored at `index`, -1 for a lane not yet
// stored) with itself and the live stored lanes, merges them with the stored
// crossings they overlap, marks and writes back the lanes concerned and
// inserts the crossings.  The lane is updated in place.  True when nothing
// failed (also when the lane meets nothing); roadErrorCode holds the code.
bool createCrossings(DBLane& lane, std::int32_t index);

// Appends the lane to `lanes`, then every meeting point of its centre
// pieces with each other and with the centre pieces of the live stored
// lanes near it (those lanes appended to `lanes`), and the pairs at points
// where several pieces start.  The number of meeting points; -1 when a
// meeting point or its lane did not fit into the lists.
std::int32_t collectLaneMeetingPoints(const DBLane& lane, std::int32_t index, EdgeList& points,
                                      ElementList& lanes);

// Groups the meeting points into crossings (with `takeStored`, a point of a
// live stored crossing made by creation takes that crossing in and marks it
// CrossingFlag::TakenIn) and drops the crossings whose sides cannot be
// worked out.  The number of crossings in the array; 0 at once for points
// without storage or records, or an exclusion list with a count below 1.
std::int32_t buildCrossingsFromPoints(const EdgeList& points, CrossingArray& crossings, ElementList& lanes,
                                      bool takeStored, const std::int32_t* excluded = nullptr,
                                      std::int32_t excludedCount = 0);

// True when the two crossings occupy overlapping stretches (more than a
// touch) of the centre piece of one lane segment.
bool crossingsOverlap(const DBCrossing& a, const DBCrossing& b, const ElementList& lanes);

// Builds in `result` one crossing of a and b, the one with more meeting
// points (b on a tie) as the base.  Codes in roadErrorCode: 0 success, 1 a
// failed step, 2 a and b are one crossing, 4 a without sides or b without
// sides or points, 5 a without points, 12 one segment would end twice in it.
// A merge without a side order sets CrossingFlag::FallbackMerge.
bool mergeCrossings(DBCrossing& result, const DBCrossing& a, const DBCrossing& b, ElementList& lanes,
                    bool buildCorners);

// Marks in the lanes of the list which segment ends are free lane ends and
// which lie at the crossings of the array or at stored crossings of those
// lanes, then releases the entries of stored lanes that did not change.
// False when a list has no storage.
bool updateLaneCrossingMarks(const CrossingArray& crossings, ElementList& lanes);

// Rebuilds every live stored crossing without the lanes with these ids: the
// array (reset to 5 empty crossings) receives the crossings of their other
// meeting points, the lane list (reset to 5) the lanes whose segments
// change, and the lanes' crossing marks are brought up to date.  Each
// replaced stored crossing is marked CrossingFlag::Rebuilding; on failure
// every such mark is cleared again and nothing else has changed.
bool prepareLaneRemoval(CrossingArray& rebuilt, ElementList& lanes, const std::int32_t* laneIds,
                        std::int32_t count);

// Takes the lanes with these ids out of the network in the current
// operation: every stored crossing is rebuilt without them (the crossings of
// its other meeting points replace it), the lanes and the replaced crossings
// are deleted and the changed lanes stored again (with `resolve` through the
// element-set insertion, which builds their crossings; otherwise directly,
// the rebuilt crossings inserted as they are).  False, nothing changed, for
// no ids or when a crossing cannot be rebuilt.
bool removeLanesFromNetwork(const std::int32_t* laneIds, std::int32_t count, bool resolve);
