// The record writer pairs of the stream and the cursor each pass moves
// through the block of heads.  Every pair keeps one rule: the pass-1 writer
// reserves and fills its head (and those of its nested records) and adds its
// total; the pass-2 writer copies the same heads and writes the payload
// chunks whose lengths those heads give.
#pragma once

#include <cstdint>

#include "records/record_codec.h"
#include "docfile/record_stream.h"

struct DocumentRecord;

struct StreamPass1 {
    Handle block = nullptr;
    std::int32_t offset = 0;
    bool quiet = false;
};

struct StreamPass2 {
    std::int32_t fileRef = 0;
    Handle block = nullptr;
    std::int32_t offset = 0;
    bool quiet = false;
};

// Pass 1: reserves `size` head bytes at the cursor and moves past them; the
// head's offset in `headOffset`.  False for a null block.
bool reserveHead(StreamPass1& p, std::int32_t size, std::int32_t& headOffset);
// A writer over `size` bytes of the block at `offset` (valid until the block
// grows again).
RecordWriter blockWriter(Handle block, std::int32_t offset, std::int32_t size);
// Sets the common 8 bytes of the head at `offset`.
void finishHead(Handle block, std::int32_t offset, std::int16_t type, std::int32_t total);

// Pass 2: a reader over the `size` head bytes at the cursor.
RecordReader headReader(const StreamPass2& p, std::int32_t size);
// Copies the `size` head bytes at the cursor to the file and moves past them.
bool copyHead(StreamPass2& p, std::int32_t size);
// One payload chunk with its padding.
bool writeChunk(StreamPass2& p, const void* data, std::int32_t n);

struct DBText;
struct VertexListItem;
struct HatchItem;
struct DimensionRecord;

// The nested records that tables and blocks share: 226 (a text), 227 (a
// vertex-list item), 228 (a fill) and 320/330 (a dimension, `type`).  A
// normal save writes their serials as 0.
bool serializeTextRecord(const DBText& t, StreamPass1& p, std::int32_t& total);
bool writeTextRecord(const DBText& t, StreamPass2& p);
bool serializeVertexListRecord(const VertexListItem& v, StreamPass1& p, std::int32_t& total);
bool writeVertexListRecord(const VertexListItem& v, StreamPass2& p);
bool serializeFillRecord(const HatchItem& f, StreamPass1& p, std::int32_t& total);
bool writeFillRecord(const HatchItem& f, StreamPass2& p);
bool serializeDimensionRecord(const DimensionRecord& d, std::int16_t type, StreamPass1& p, std::int32_t& total);
bool writeDimensionRecord(const DimensionRecord& d, StreamPass2& p);

// Pass 1 of a simple record: the 16-byte head of a `payload`-byte record.
bool serializeSimpleHead(StreamPass1& p, std::int16_t type, std::int32_t payload, std::int32_t& total);

// Record writer pairs.  Pass-1 writers add their total to `total`.
bool serializeHeaderRecord(StreamPass1& p, std::int32_t& total);
bool writeHeaderRecord(StreamPass2& p);
bool serializeSettingsRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeSettingsRecord(StreamPass2& p);
bool serializeLayerRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeLayerRecord(const DocumentRecord& doc, StreamPass2& p);
bool serializeLineStyleRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeLineStyleRecord(const DocumentRecord& doc, StreamPass2& p);
bool serializeOwnerRecord(StreamPass1& p, std::int32_t& total);
bool writeOwnerRecord(StreamPass2& p);

// The item defaults, records 5 to 16 of the order.
bool serializeDefaultRecords(DocumentRecord& doc, StreamPass1& p, std::int32_t& total, bool stepProgress);
bool writeDefaultRecords(DocumentRecord& doc, StreamPass2& p, bool stepProgress);
// The drafting item tables, records 17 to 25 of the order.
bool serializeDraftingTables(DocumentRecord& doc, StreamPass1& p, std::int32_t& total, bool stepProgress);
bool writeDraftingTables(DocumentRecord& doc, StreamPass2& p, bool stepProgress);
