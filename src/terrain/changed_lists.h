#pragma once
// The changed-point and changed-contour lists of a document: the copy of a
// 3D point or contour line as it was before its first change since the last
// surface build, looked up by item id. Removing a copy follows the undo rule
// of operation serials: a copy of an earlier operation is only marked
// deleted (so that undoing the current operation brings it back), one made
// by the current operation goes for good, a newer one stays.

#include <cstdint>

#include "records/contour_line.h"
#include "records/item_records.h"
#include "platform/containers.h"

// Index of the first live copy (state 1 or more) with the item id; -1 when
// none.
int findPointRecordByKey(std::int32_t key, DDynArray<PointItem>& list);
int findContourLineByKey(std::int32_t key, DDynArray<ContourLine>& list);

// Removes copy index under the current document's operation serial; an index
// outside the list or a list without usable storage changes nothing.
void deletePointRecord(int index, DDynArray<PointItem>& list);
// The same; a copy removed for good releases its contour pieces.
void deleteContourLine(int index, DDynArray<ContourLine>& list);

// Deleting an item from the drawing discards its copy in the document's list.
void discardChangedPointCopy(std::int32_t itemId);
void discardChangedContourCopy(std::int32_t itemId);
