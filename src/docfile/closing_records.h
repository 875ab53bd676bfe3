// Writer pairs and readers of the records of the second group that are not
// feature tables: the feature defaults, the blocks, the contour-line table,
// the contour levels, the view record, the lane table, the drawing grid, the project notes,
// the change lists and the contour label settings; and the
// dispatch of the stream's reader to them.
#pragma once

#include <cstdint>

#include "database/document_record.h"
#include "docfile/stream_writers.h"

// The defaults of the second group: 79, 286, 164, 65, 267 and 66 (records 32
// to 37 of the order), 80 and 87, and 1005, 1006, 1007 and 1010.
bool serializeFeatureDefaults(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeFeatureDefaults(DocumentRecord& doc, StreamPass2& p);
bool serializeContourDefault(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeContourDefault(DocumentRecord& doc, StreamPass2& p);
bool serializeBoundaryDefault(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeBoundaryDefault(DocumentRecord& doc, StreamPass2& p);
bool serializeLaneDefaults(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeLaneDefaults(DocumentRecord& doc, StreamPass2& p);
bool serializeHotspotDefault(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeHotspotDefault(DocumentRecord& doc, StreamPass2& p);

// 242 with one 332 per block.
bool serializeBlockTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeBlockTable(DocumentRecord& doc, StreamPass2& p);
// One block record 332 (any state); members keep their serials in a quiet
// save only.
bool serializeBlockRecord(const BlockItem& block, StreamPass1& p, std::int32_t& total);
bool writeBlockRecord(const BlockItem& block, StreamPass2& p);

// 82: written in a normal save only.
bool serializeContourTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeContourTable(DocumentRecord& doc, StreamPass2& p);
// 1011 with its levels 1012: written in a normal save only.
bool serializeContourLevels(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeContourLevels(DocumentRecord& doc, StreamPass2& p);
// 63.
bool serializeViewRecord(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeViewRecord(StreamPass2& p);
// 1008: the lane table with one lane object per stored lane.
bool serializeLaneTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeLaneTable(DocumentRecord& doc, StreamPass2& p);
bool readLaneTableRecord(std::int32_t file, Handle buffer);
// 1009: the crossing table with one crossing object per stored crossing.
bool serializeCrossingTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeCrossingTable(DocumentRecord& doc, StreamPass2& p);
bool readCrossingTableRecord(std::int32_t file, Handle buffer);
// 1013: the drawing grid's settings.
bool serializeGridRecord(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeGridRecord(StreamPass2& p);
bool readGridRecord(std::int32_t file, Handle buffer);
// 1014: the project notes.
bool serializeNotesRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeNotesRecord(StreamPass2& p);
bool readNotesRecord(std::int32_t file, Handle buffer);
// 1028 and 1029, each only when its list holds entries to write: a quiet
// save writes every entry, a normal save the live ones.
bool serializeChangeLists(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeChangeLists(DocumentRecord& doc, StreamPass2& p);
// 1030.
bool serializeLabelSettingsRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeLabelSettingsRecord(StreamPass2& p);

// Readers of these records (and of the feature tables).
bool readContourTableRecord(std::int32_t file, Handle buffer);
bool readLabelSettingsRecord(std::int32_t file, Handle buffer);
using SiteRecordReader = bool (*)(std::int32_t file, Handle buffer);
// The reader of a record type of the second group; null for other types.
SiteRecordReader siteRecordReader(std::int16_t type);

// The closing step of a stream that carried no contour lines (every quiet
// save): the contours are found and drawn again, without a cancel.
void findContoursAfterLoading();
