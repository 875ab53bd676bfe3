#pragma once
// Placeholders for services of the document record that the unit formatting
// calls before those document fields exist. Each one does nothing
// and gives the neutral result (no document open); the code that builds the
// frame and the document record replaces them.
#include <cstdint>

#include "platform/units_length.h"

// Placeholder: the unit and format choices of the current document (length
// unit type, fraction denominator, length decimals, angle type and decimals,
// metric flag). Returns the factory choices (UnitChoices{}) while the document
// record does not carry them.
UnitChoices currentDocumentUnitChoices();
