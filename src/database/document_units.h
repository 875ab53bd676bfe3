#pragma once
// The unit and format choices of the current document (length unit type,
// fraction denominator, length decimals, angle type and decimals, metric
// flag), read from its settings record; the factory choices while no
// document is open.
#include "platform/units_length.h"

UnitChoices currentDocumentUnitChoices();
