#pragma once
// Changes of a 3D point's flags word and pen made in place, with the old
// values kept for Undo.  A bulk conversion of the point table (a surface
// build takes in every new point) cannot go through the record journal of
// the operation serials: that keeps the old record beside its replacement,
// so converting a table of n points would need 2n slots.  Restyled records
// keep their slot and serial; the journal of the running operation holds
// the old and new words and is toggled with the operation's Undo and Redo
// and reverted by its rollback.  It lives in memory only: stored files keep
// the records as they stand.

#include <cstddef>
#include <cstdint>
#include <vector>

struct PointRestyle {
    std::int32_t index = 0;   // slot in the point table
    std::int32_t itemId = 0;  // the record's item id, checked before a toggle
    std::uint32_t oldFlags = 0;
    std::uint32_t newFlags = 0;
    std::int32_t oldPen = 0;
    std::int32_t newPen = 0;
};

struct PointRestyleJournal {
    std::int32_t serial = 0;  // the operation the entries belong to
    bool undone = false;      // the old words are in place
    std::vector<PointRestyle> entries;
};

// Gives live point `index` the flags word and pen within the current
// operation, erasing it first and drawing it again while items are drawn as
// they are inserted; false when there is no such live point.
bool restylePoint(int index, std::uint32_t flags, std::int32_t pen);

// Room in the current operation's journal for `more` further restyles, its
// pages mapped in one call: a build that restyles 10^6 points would
// otherwise grow the journal through fresh blocks a page fault at a time.
void reservePointRestyles(std::size_t more);

// Undo and Redo of the operation: the old words go back, or the new ones.
void toggleRestyledPoints(std::int32_t serial);
// Rollback of the failed operation: the old words go back for good.
void rollBackRestyledPoints(std::int32_t serial);
// The journal is dropped: its operation can no longer be undone (a new
// operation began after the one that follows it).
void dropRestyledPoints();
