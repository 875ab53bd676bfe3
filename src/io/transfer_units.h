#pragma once
// The length unit of a file transfer: every coordinate read from a text
// format is multiplied by metresPerUnit, every coordinate written is divided
// by it. The open and export dispatchers set it before each transfer.

// Metres per unit of the current transfer.
extern double metresPerUnit;

// Metres per unit of a length unit code: 0 mm, 1 cm, 3 m, 6 km, 10, 12 and 13
// the foot units, 11 and 14 the inch units; any other code counts as metres.
double metresPerUnitOfLengthUnit(int lengthUnit);

// Sets metresPerUnit from the current document's length unit (1 without a
// current document).
void setMetresPerUnitFromDocument();
