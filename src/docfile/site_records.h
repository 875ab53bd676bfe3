// The second record group of the stream and its closing records, as the two
// passes of the writer walk them.
#pragma once

#include <cstdint>

#include "database/document_record.h"
#include "docfile/stream_writers.h"

// Records 26 to 52 of the order (between the drafting tables and the owner
// record).
bool serializeSiteRecords(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeSiteRecords(DocumentRecord& doc, StreamPass2& p);
// Records 54 to 57 (behind the owner record, closing the stream).
bool serializeClosingRecords(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeClosingRecords(DocumentRecord& doc, StreamPass2& p);
