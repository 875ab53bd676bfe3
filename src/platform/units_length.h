#pragma once
// Lengths, areas and volumes in the user's units.
//
// Every length is stored in metres. These routines turn a length into the text
// of a document's length unit, read typed text back into metres, and convert
// between metres and the value of a unit for the numeric fields of dialogs.
//
// Text buffers: every formatting routine takes the buffer and its size in
// bytes. A text that does not fit whole is not cut (a cut number would show a
// wrong value): the buffer is left empty and the routine returns false.
// kUnitTextSize holds every length up to the huge value 1e101 with up to 100
// decimals.
#include <cstdint>

// A document's length unit code.
//   0 mm, 1 cm, 3 m, 6 km, 10 decimal feet, 11 decimal inches,
//   12 feet and decimal inches, 13 feet, inches and fractions,
//   14 inches and fractions, 15 points.
// Codes 2, 4, 5, 7, 8 and 9 are not units.
using LengthUnitType = std::int32_t;

// The unit systems: mm, cm, m and km are metric; the foot and inch codes
// 10 to 14 imperial; points and the codes that are no units neither.
constexpr bool isMetricLengthUnit(LengthUnitType type) {
    return type == 0 || type == 1 || type == 3 || type == 6;
}
constexpr bool isImperialLengthUnit(LengthUnitType type) { return type >= 10 && type <= 14; }

inline constexpr int kUnitTextSize = 256;
// Typed texts are read through a work buffer of this many characters
// (terminator included); longer texts are refused.
inline constexpr int kUnitWorkBufferSize = 256;

// The unit and format choices of a document that formatting and parsing read.
// The defaults are the factory choices of a new document.
struct UnitChoices {
    LengthUnitType lengthUnitType = 3;
    std::int32_t fractionDenominator = 4;  // inch fractions of codes 13 and 14
    std::int32_t lengthDecimals = 2;
    std::int32_t angleType = 0;
    std::int32_t angleDecimals = 2;
    std::uint8_t metricFlag = 1;  // 1: square and cubic metres
};

// The decimal character shown in numbers and accepted in typed numbers: the
// first character of string 9005, stored by the program's start-up.
extern char decimalCharacter;

// Formats a length in metres in the unit; decimals -1 means the document's
// length decimals. An unknown unit code writes an empty text and returns false.
// The forms without choices use the current document's (defined with them in
// app/document_units.cpp).
bool formatLength(double metres, char* text, int size, LengthUnitType type, int decimals);
bool formatLength(const UnitChoices& doc, double metres, char* text, int size, LengthUnitType type,
                  int decimals);

// The same forms for a value already in the unit's own value (millimetres,
// centimetres, metres, kilometres, feet for code 10, inches for 11 to 14,
// points); always with the document's length decimals.
bool formatUnitValue(double value, char* text, int size, LengthUnitType type);
bool formatUnitValue(const UnitChoices& doc, double value, char* text, int size, LengthUnitType type);

// Reads typed text into metres. Always returns 1; text that cannot be read
// gives 0 m. Results at or beyond +-1e101 are clamped to +-(1e101 - 1).
int parseLengthText(double* metres, const char* text, LengthUnitType type);

// Reads typed text into the unit's own value (feet for code 10, inches for 11
// to 14). Always returns 1; text that cannot be read gives 0.
int parseFeetInchText(double* value, const char* text, LengthUnitType type);

// Metres to the unit's value and back; false (output untouched) for a code
// that is not a unit.
bool metresToUnit(double metres, double* value, LengthUnitType type);
bool unitToMetres(double* metres, double value, LengthUnitType type);

// Reads feet-and-inch text ("5'-6 1/2\"", "6 1/2\"", "5'") into inches; false
// when the text breaks the grammar or has no defined value.
bool parseFeetInchGrammar(const char* text, double* inches);

// Areas and volumes in the document's units: square and cubic metres when the
// metric flag is 1, otherwise square and cubic yards. The value is returned
// converted and the unit text (strings 9058/9059 and 9050/9051) is loaded
// into unitText.
double areaForDisplay(double squareMetres, bool metric, char* unitText, int size);
double volumeForDisplay(double cubicMetres, bool metric, char* unitText, int size);

// "%.2f %s" of an area with its unit text.
bool formatAreaText(double squareMetres, bool metric, char* text, int size);

// Reads a decimal number at the start of text as the C library's "%lg" reads
// decimal text: leading white space, an optional sign, digits with an optional
// decimal point and an optional exponent. Hexadecimal, "inf" and "nan" are not
// numbers here. Returns the count of characters used, 0 when there is no number.
int scanDecimalNumber(const char* text, double* value);
