// Reading the view record's settings back into the document's view slots.
#pragma once

#include "records/record_codec.h"

// Takes the view mode, slot 0, the active slot (given to all four 3D slots)
// and the document-wide view values from the 344-byte view record; nothing
// changes when the record is short.
void restoreViewSlots(RecordReader& record);
