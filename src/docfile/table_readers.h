// Readers of the item tables of the record stream and of the item records
// nested in them: the drafting tables (points, lines, arcs and circles,
// texts, vertex-list items, block references), the fills, section drawings
// and dimensions and the block table with its member lists.
//
// Every reader starts on the first byte of its record and leaves the file
// on the byte after it; false stops the read.  Each table record replaces
// the table's count and reuses its storage.  Counts and byte counts from the
// file are checked against the bytes of the stream and the storage they fill
// before anything is allocated or read.
#pragma once

#include <cstdint>

#include "records/contour_line.h"
#include "database/item_insertion.h"
#include "records/item_records.h"
#include "database/text_records.h"
#include "platform/memory.h"

// The largest element count a table or nested list may have: the limit
// insertion keeps to.
inline constexpr std::int32_t kMaxTableCount = kMaxTableRecords;

// The reader of a record type read by this group (the tables, the change
// lists and the obsolete records of older files), or null.
using StreamRecordReader = bool (*)(std::int32_t file, Handle recordBuffer);
StreamRecordReader tableRecordReader(std::int16_t type);

// ---- the drafting tables ----------------------------------------------------------------------

bool readPointTable(std::int32_t file, Handle recordBuffer);
bool readLineTable(std::int32_t file, Handle recordBuffer);
bool readArcTable(std::int32_t file, Handle recordBuffer);
bool readBlockRefTable(std::int32_t file, Handle recordBuffer);
bool readTextTable(std::int32_t file, Handle recordBuffer);
bool readDinamicTable(std::int32_t file, Handle recordBuffer);
bool readFillTable(std::int32_t file, Handle recordBuffer);
bool readSectionDrawingTable(std::int32_t file, Handle recordBuffer);
bool readDimensionTable(std::int32_t file, Handle recordBuffer);
bool readBlockTable(std::int32_t file, Handle recordBuffer);

// ---- nested item records, also members of blocks -------------------------------------------

// One type-226 text into a constructed text.
bool readTextItem(std::int32_t file, Handle recordBuffer, DBText& text);
// One vertex-list item (227, or the older 27 and 127) with its vertices.
bool readDinamicItem(std::int32_t file, Handle recordBuffer, VertexListItem& item);
// One fill (228, or the older 28 and 128) with its two point lists.
bool readFillItem(std::int32_t file, Handle recordBuffer, HatchItem& item);
// One section drawing (229, or the older 29 and 129) with its member lists.
bool readSectionDrawingItem(std::int32_t file, Handle recordBuffer, SectionDrawingItem& item);
// One dimension (330) with its text.
bool readDimensionItem(std::int32_t file, Handle recordBuffer, DimensionRecord& item);
// One block (332, 232, 132 or 32) with its member lists.
bool readBlockItem(std::int32_t file, Handle recordBuffer, BlockItem& block);
