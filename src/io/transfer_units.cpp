/*
 * Translates between a document's length unit code, a factor in metres and a drawing unit code.
 * One global factor holds the unit of the running transfer; it is computed from the current
 * document when the setter is called and does not follow a later change of document or unit. The
 * way back from a factor to a drawing unit searches the same table that the forward lookup
 * indexes.
 */
#include "io/transfer_units.h"

#include "database/document_record.h"
#include "platform/alerts.h"

double metresPerUnit = 1.0;

namespace {

// Only codes whose factor differs from 1 are named; the rest reach the default of the switch.
constexpr int kUnitMillimetre = 0;
constexpr int kUnitCentimetre = 1;
constexpr int kUnitKilometre = 6;
constexpr int kUnitDecimalFeet = 10;
constexpr int kUnitDecimalInches = 11;
constexpr int kUnitFeetAndInches = 12;
constexpr int kUnitFeetInchesFractions = 13;
constexpr int kUnitInchesFractions = 14;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMetresPerInch = 0.0254;
// About 0.3048006 m, two parts per million longer than kMetresPerFoot: over 1,000,000 feet the two
// differ by some 0.6 m.
constexpr double kMetresPerUsSurveyFoot = 1200.0 / 3937.0;

// Metres per drawing unit, by $INSUNITS code.
constexpr double kMetresPerDrawingUnit[kDrawingUnitLast + 1] = {
    0.0,                           // unitless
    kMetresPerInch,                // inches
    kMetresPerFoot,                // feet
    1609.344,                      // miles
    0.001,                         // millimetres
    0.01,                          // centimetres
    1.0,                           // metres
    1000.0,                        // kilometres
    0.0254e-6,                     // microinches
    0.0254e-3,                     // mils
    0.9144,                        // yards
    1e-10,                         // angstroms
    1e-9,                          // nanometres
    1e-6,                          // microns
    0.1,                           // decimetres
    10.0,                          // decametres
    100.0,                         // hectometres
    1e9,                           // gigametres
    149597870700.0,                // astronomical units
    9460730472580800.0,            // light years
    30856775814913673.0,           // parsecs
    kMetresPerUsSurveyFoot,        // US survey feet
    kMetresPerUsSurveyFoot / 12,   // US survey inches
    kMetresPerUsSurveyFoot * 3,    // US survey yards
    kMetresPerUsSurveyFoot * 5280  // US survey miles
};

// The drawing units of a document's length units.
constexpr int kDrawingInches = 1;
constexpr int kDrawingFeet = 2;
constexpr int kDrawingMillimetres = 4;
constexpr int kDrawingCentimetres = 5;
constexpr int kDrawingMetres = 6;
constexpr int kDrawingKilometres = 7;

// "unitless\rinches\rfeet ...": the names of the drawing units by code.
constexpr int kTextDrawingUnitNames = 8178;

}  // namespace

double metresPerUnitOfLengthUnit(int lengthUnit) {
    switch (lengthUnit) {
    case kUnitMillimetre:
        return 0.001;
    case kUnitCentimetre:
        return 0.01;
    case kUnitKilometre:
        return 1000.0;
    case kUnitDecimalFeet:
    case kUnitFeetAndInches:
    case kUnitFeetInchesFractions:
        return kMetresPerFoot;
    case kUnitDecimalInches:
    case kUnitInchesFractions:
        return kMetresPerInch;
    default:
        return 1.0;
    }
}

void setMetresPerUnitFromDocument() {
    metresPerUnit = currentDocument ? metresPerUnitOfLengthUnit(currentDocument->settings.unitWords[0]) : 1.0;
}

Point2D exportOrigin() {
    return currentDocument ? Point2D{currentDocument->originX, currentDocument->originY} : Point2D{};
}

double metresPerDrawingUnit(int drawingUnit) {
    // Keeps the index inside the table. The 0 returned here must be tested for before dividing by
    // the result.
    if (drawingUnit < 0 || drawingUnit > kDrawingUnitLast) return 0.0;
    return kMetresPerDrawingUnit[drawingUnit];
}

// The comparison is exact, which holds for factors from metresPerUnitOfLengthUnit because they are
// the same constants as in the table. A computed factor that is off in its last bit gives
// unitless, as does the US survey foot. The six factors differ, so their order does not affect the
// result.
int drawingUnitOfMetresPerUnit(double metres) {
    // The units of a document, metres first.
    for (const int unit : {kDrawingMetres, kDrawingMillimetres, kDrawingCentimetres, kDrawingKilometres,
                           kDrawingFeet, kDrawingInches})
        if (kMetresPerDrawingUnit[unit] == metres) return unit;
    return kDrawingUnitless;
}

// Skips one carriage return per code: for 2 in "unitless\rinches\rfeet" start moves from 0 to 9 to
// 16, where "feet" begins.
std::string drawingUnitName(int drawingUnit) {
    if (drawingUnit < 0) return {};
    const std::string names = editionString(kTextDrawingUnitNames);
    std::size_t start = 0;
    for (int i = 0; i < drawingUnit; ++i) {
        start = names.find('\r', start);
        // The list holds fewer names than the code asks for.
        if (start == std::string::npos) return {};
        ++start;
    }
    // The last name has no return after it; find then gives npos, and substr cuts the oversized
    // count at the end of the text.
    return names.substr(start, names.find('\r', start) - start);
}
