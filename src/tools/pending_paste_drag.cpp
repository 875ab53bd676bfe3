#include "tools/pending_paste_drag.h"

// Placeholder: no paste tool yet; the paste block keeps the items.
std::int32_t startPasteDrag() { return 0; }
