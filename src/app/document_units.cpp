#include "app/document_units.h"

#include "database/document_record.h"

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
