// The writers of the document's changed-point and changed-contour lists:
// an edit that moves a 3D point or changes the elevation of a point or a
// contour line hands over the version it replaces, and the list keeps one
// live entry per item id. A moved 3D point carries the 0x40000 sub-kind
// bit and is not recorded again, so its entry stays the point as it was
// before its first change; a contour drawn by hand (0x20000) is never
// recorded. The surface build reads the lists, the document files keep
// them and undo flips them with the operation serials.
//
// Both lists grow by five entries at a time up to 1,000,000; a record that
// finds a full list is refused and the list stays as it was.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "records/contour_line.h"
#include "records/item_records.h"
#include "platform/containers.h"

// The growth step of both lists.
constexpr int kChangeListStep = 5;

// Keeps the point record (a version that an edit replaces) in the current
// document's changed-point list under the current operation serial: a live
// entry with its item id that this operation made is overwritten; one of an
// earlier operation is retired under this one (Undo brings it back) and a
// new entry appended, as when there is none. False when refused (a point
// already marked moved, a record that is not live, a list that cannot grow,
// no document).
bool recordPointChange(const PointItem* record);

// The same for a contour record, copied with its pieces; the entry takes
// the current operation serial. Refused for hand-drawn contours (0x20000).
bool recordContourChange(const ContourLine* record);

// The contour drawing's stamp of the list: every live entry not yet marked
// (0x80000) is marked; an entry of an earlier operation is retired (state
// -1) under the current serial and a marked copy of it appended instead, so
// that undoing the current operation brings the unmarked entry back.
void stampContourChanges(DDynArray<ContourLine>& list);

// Records many point versions in one go (a move of the whole selection):
// the live entries are found through an index by item id built once, so a
// move of n points costs n lookups, not n scans of the list.
class PointChangeBatch {
public:
    bool record(const PointItem& record);

private:
    void buildIndex();

    std::unordered_map<std::int32_t, int> liveEntries_;
    bool indexed_ = false;
    int scans_ = 0;
};
