#include "app/pending_tables.h"

// Placeholder until start-up measures the machine: the slowest class.
int machineSpeedClass() { return 4; }
