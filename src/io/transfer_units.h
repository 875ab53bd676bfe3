#pragma once
// The length unit of a file transfer: every coordinate read from a text
// format is multiplied by metresPerUnit, every coordinate written is divided
// by it. The open and export dispatchers set it before each transfer.
#include <string>

#include "platform/value_records.h"

// Metres per unit of the current transfer.
extern double metresPerUnit;

// Metres per unit of a length unit code: 0 mm, 1 cm, 3 m, 6 km, 10, 12 and 13
// the foot units, 11 and 14 the inch units; any other code counts as metres.
double metresPerUnitOfLengthUnit(int lengthUnit);

// Sets metresPerUnit from the current document's length unit (1 without a
// current document).
void setMetresPerUnitFromDocument();

// What was taken off a far-off drawing as it was read (the current
// document's origin; zero without a document): every export adds it to the
// x and y it writes, so that the files carry the coordinates read.
Point2D exportOrigin();

// Drawing units of DXF files ($INSUNITS): 0 unitless, 1 inches, 2 feet, 3
// miles, 4 millimetres, 5 centimetres, 6 metres, 7 kilometres ... 24 US survey
// miles.
inline constexpr int kDrawingUnitless = 0;
inline constexpr int kDrawingUnitLast = 24;

// Metres per unit of a drawing unit; 0 for unitless and any code past the
// known ones.
double metresPerDrawingUnit(int drawingUnit);

// The drawing unit whose numbers a transfer with that many metres per unit
// writes: metres, millimetres, centimetres, kilometres, feet or inches;
// unitless for any other value.
int drawingUnitOfMetresPerUnit(double metres);

// The name of a drawing unit in the texts of the messages ("millimetres").
std::string drawingUnitName(int drawingUnit);
