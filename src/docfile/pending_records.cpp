#include "docfile/pending_records.h"

// Placeholder until the record's writer exists: no head, total unchanged.
bool serializePendingRecord(PendingRecord, StreamPass1&, std::int32_t&) { return true; }

// Placeholder until the record's writer exists: nothing written.
bool writePendingRecord(PendingRecord, StreamPass2&) { return true; }
