// The raster template record of the stream (190, read also as 90).
#pragma once

#include <cstdint>

#include "docfile/stream_writers.h"

struct DocumentRecord;

// Pass 1 and pass 2 of the record; nothing is written for a document without
// a template.
bool serializeTemplateRecord(DocumentRecord& doc, StreamPass1& p, std::int32_t& total);
bool writeTemplateRecord(DocumentRecord& doc, StreamPass2& p);
// Reads the record into the current document; a stored shown template is
// expanded into its bitmap. False for a record whose sizes or code length
// the record and the stream cannot hold.
bool readTemplateRecord(std::int32_t file, Handle buffer);
