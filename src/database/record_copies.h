// Deep copies of item records and the refill of a reusable feature record.
//
// A record's buffers (vertex lists, point lists, slope faces with their
// points, text strings and line lists, block member lists, contour pieces)
// are never shared by a copy: after copyItemRecord or replaceFeatureRecord
// the source may be released without disturbing the copy, and the other way
// round.
#pragma once

#include "records/item_records.h"

// Copies the record by the source's kind into the destination.
//  - kinds 1, 2, 4, 5, 12: the record's bytes;
//  - kinds 6, 21 (texts): assignment; a zero-filled destination is
//    constructed first; copying a text onto itself changes nothing;
//  - kinds 8-11, 27, 13, 14, 17, 22-26, 30: construct-copy; the destination's
//    own buffers are overwritten, not released (pass a record that owns
//    nothing);
//  - kinds 15, 16 (dimensions): assignment;
//  - kind 28 (the destination a constructed ContourLine): the scalar fields,
//    then a piece array of exactly the source's piece count holding copies
//    of its pieces (a locked destination array gets the scalars only);
//  - kinds 31 (lane segment), 32 (lane) and 33 (crossing): assignment into a
//    constructed DBLaneSegment, DBLane or DBCrossing; its lists are reused
//    when their capacities match, and lists are copied with at most 9999
//    entries;
//  - kinds 3, 7, 18, 19, 20, 29 and codes outside 1 to 33: nothing.
// A destination that is the source itself is left as it is.
void copyItemRecord(ItemHeader* destination, const ItemHeader* source);

// Refills the caller's record (a constructed road, path, block model,
// plateau, house plot, lane or crossing: every buffer exists, possibly
// empty) with a deep copy of record `index` of the table of its kind, reusing
// the caller's plain buffers (resized in place; lanes and crossings are
// assigned, their lists kept where the capacities match).  Returns the table
// record's state; the copy is made only when it is above 0.  0 for an index
// outside the table or another kind (site boundaries included); the caller's
// record is then untouched.
int replaceFeatureRecord(ItemHeader& caller, int index);

// Copies the text record source into target (constructed first when it is
// zero-filled storage): settings, box, font and a copy of its string and lines.
// Copying a record onto itself changes nothing.
struct DBText;
void copyTextRecord(DBText* target, const DBText& source);
