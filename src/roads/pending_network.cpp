#include "roads/pending_network.h"

// Stand-in: no crossing has an outline yet.
bool exportCrossings(const DBCrossing&, ElementList&) { return true; }
