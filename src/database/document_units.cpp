#include "database/document_units.h"

#include "database/document_record.h"
#include "platform/units_angle.h"

UnitChoices currentDocumentUnitChoices() {
    UnitChoices u;
    const DocumentRecord* doc = currentDocument;
    if (!doc) return u;
    // The settings keep length unit, second word, length decimals, angle
    // decimals, angle unit, sixth word.
    const auto& w = doc->settings.unitWords;
    u.lengthUnitType = w[0];
    u.lengthDecimals = w[2];
    u.angleDecimals = w[3];
    u.angleType = w[4];
    u.metricFlag = doc->settings.metricFlag;
    return u;
}

// The platform layer's formatting in the current document's choices.
bool formatLength(double metres, char* text, int size, LengthUnitType type, int decimals) {
    return formatLength(currentDocumentUnitChoices(), metres, text, size, type, decimals);
}

bool formatUnitValue(double value, char* text, int size, LengthUnitType type) {
    return formatUnitValue(currentDocumentUnitChoices(), value, text, size, type);
}

bool formatAngle(double degrees, char* text, int size, AngleType type, int decimals, bool withMarks) {
    return formatAngle(currentDocumentUnitChoices(), degrees, text, size, type, decimals, withMarks);
}
