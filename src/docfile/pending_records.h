// Placeholders for the records of the stream whose writers are not built
// yet: the crossing table.  Each pair
// writes nothing: pass 1 adds 0 to the total and pass 2 writes no byte, so
// the stream stays consistent without them.
#pragma once

#include <cstdint>

#include "docfile/stream_writers.h"

// The records that are not written yet.
enum class PendingRecord {
    Crossings,  // 1009
};

// Placeholder: writes no head; the total is unchanged.  Returns true.
bool serializePendingRecord(PendingRecord record, StreamPass1& p, std::int32_t& total);
// Placeholder: writes nothing.  Returns true.
bool writePendingRecord(PendingRecord record, StreamPass2& p);
