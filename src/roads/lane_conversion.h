// The lanes the user drew turned into the 3D objects the terrain is built
// from: every stretch of a lane segment outside its crossings and outside
// the patches where a lane end runs into a feature becomes a road strip
// (kind 22) or path strip (kind 23) with a 3D centre line and a closed 3D
// outline, and every such patch becomes an end plateau (kind 25).  Nothing
// is inserted here: deep copies go into the caller's lists.
#pragma once

#include <vector>

#include <cstdint>

#include "records/item_records.h"

struct DBLane;
class ElementList;

// Converts every lane of the table that is live, not marked 0x100, has
// segments, is of an enabled kind (a lane of no kind passes) and has no
// current object in the document.  `sampling` is the chord tolerance of
// arcs in the chains of the end plateaus and the arc strips (0: default).
// False when a result list could not take an object (it holds 9999 or
// cannot grow): what was made is then incomplete and the caller must not
// store it.  The lanes whose item ids are in `skippedLanes` are passed over.
bool convertAllLanes(const DBLane* lanes, std::int32_t count, ElementList& roads, ElementList& paths,
                     ElementList& endPlateaus, bool withRoads, bool withPaths, double sampling,
                     const std::vector<std::int32_t>& skippedLanes = {});

// Converts one lane segment by segment.  Pieces and end plateaus that cannot
// be built are skipped; false only when a result list refused an object.
bool convertLane2Road_Path(const DBLane& lane, ElementList& roads, ElementList& paths, ElementList& endPlateaus,
                           double sampling);

// Index of the first lane that is live, has segments and is of an enabled
// kind, and whose object is current in the list or missing from the
// document; -1 when none.
std::int32_t findFirstLaneToConvert(const DBLane* lanes, std::int32_t count, bool withRoads, bool withPaths,
                                    const ElementList& list);

// Copies the closed polygon of `source` (normalised in place first) into
// `target` without repeated vertices (x and y within 1e-8) and with every
// collinear run merged into its two ends.  False for an empty source or an
// empty result.
bool compactOutlineVertices(VertexListItem& source, VertexListItem& target);
