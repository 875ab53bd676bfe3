#include "io/transfer_units.h"

#include "database/document_record.h"

double metresPerUnit = 1.0;

namespace {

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
