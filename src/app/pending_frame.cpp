#include "app/pending_frame.h"

// Placeholder: there is no frame window yet.
bool frameActive() { return false; }
