#include "view3d/pending_site_model.h"

// Placeholder: no site model yet, nothing is computed.
int computeEarthBalance(int, double*) { return 0; }
