// Placeholders for start-up services of the application that the item
// defaults read before the application provides them.
#pragma once

// The machine's speed class (4 to 12), measured at start-up.
// Placeholder: 4, the slowest class, until the start-up measurement exists.
int machineSpeedClass();
