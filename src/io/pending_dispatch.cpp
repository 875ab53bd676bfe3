#include "io/pending_dispatch.h"

// Placeholder: no exchange-format reader exists yet.
int importAndRefit(const char*, int) { return -1; }

// Placeholder: no exchange-format writer exists yet.
bool exportDocumentFile(int, const char*, int) { return false; }
