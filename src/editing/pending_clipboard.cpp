#include "editing/pending_clipboard.h"

#include "platform/alerts.h"

// Placeholder: no clipboard format can be read back into the drawing yet.
void pasteFromClipboard() { beepTimes(1); }
