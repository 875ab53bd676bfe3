#pragma once
// Angles in the user's units, and the direction function of the whole program.
//
// Angles are counter-clockwise from the positive x axis (east), so 90 degrees
// is north. The user sees and types them as decimal degrees, degrees-minutes-
// seconds, grads, radians, surveyor's bearings or percent slope.
#include <cstdint>

#include "platform/units_length.h"

// A document's angle type:
//   0 decimal degrees, 1 degrees-minutes-seconds, 2 grads, 3 radians,
//   5 bearing, 23 percent slope. Other codes are not angle types.
using AngleType = std::int32_t;

// The compass letters of bearings (strings 9025 "N", 9024 "S", 9026 "E",
// 9027 "W"), buffers of 5 characters, filled by loadUnitLabels.
extern char compassNorth[5];
extern char compassSouth[5];
extern char compassEast[5];
extern char compassWest[5];

// Formats an angle in degrees. Decimals below 0 mean the document's angle
// decimals; withMarks adds the unit marks. A code that is not an angle type
// leaves the buffer untouched and returns false. A percent slope of a
// vertical angle (90 or 270 degrees) has no value: empty text, false. A text
// that does not fit whole leaves the buffer empty and returns false. This form
// uses the current document's choices (defined in app/document_units.cpp).
bool formatAngle(double degrees, char* text, int size, AngleType type, int decimals, bool withMarks);
bool formatAngle(const UnitChoices& doc, double degrees, char* text, int size, AngleType type, int decimals,
                 bool withMarks);

// Whole degrees, minutes and rounded seconds ("30° 15' 0\"" or "30 15 0").
bool formatDegMinSec(char* text, int size, double degrees, const char* degreeSign, bool withMarks);

// Reads typed text into degrees. Returns 0 when type 0 or a code that is not
// an angle type finds no acceptable number (output untouched), else 1.
// Texts longer than the 256-character work buffer are refused (0, untouched).
int parseAngleText(double* degrees, const char* text, AngleType type);

// Reads degrees, minutes and seconds from text + *position and moves the
// position behind the seconds digits.
void parseDegMinSec(double* degrees, const char* text, int* position);

// The direction of (x, y) in radians in (-pi, pi]; 0 when both |y| and |x| are
// at most 1e-8.
double safeAtan2(double y, double x);
