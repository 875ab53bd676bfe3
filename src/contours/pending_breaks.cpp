#include "contours/pending_breaks.h"

// Placeholder: no break vertex is inserted.
void insertContourBreaks(ContourLine*, Handle, int, std::int32_t, std::int32_t, int) {}
