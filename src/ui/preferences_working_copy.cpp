#include "ui/preferences_working_copy.h"

#include "app/autosave.h"
#include "app/commands.h"
#include "app/default_settings.h"
#include "app/input_window.h"
#include "app/preferences.h"
#include "database/area_labels.h"
#include "database/contour_breaks.h"
#include "database/document_record.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "database/dimension_records.h"
#include "planview/active_view.h"
#include "planview/view_bitmaps.h"
#include "database/view_mapping.h"
#include "app/input_bar_helpers.h"
#include "terrain/earth_balance.h"
#include "tools/mouse_constraints.h"
#include "ui/property_bar.h"

PreferencesWorkingCopy preferencesCopy;

namespace {

// The mesh preview's metafile shows lengths and angles: it is drawn again.
constexpr int kMeshPreviewMode = 4;
// The marker a paint message carries to make the input bar show its values
// again.
constexpr desktop::LPARAM kRepaintValuesMarker = -11111;

void loadDefaultUnits(PreferencesWorkingCopy& c) {
    c.lengthUnit = preferences.i32(pref::LengthUnit);
    c.angleUnit = preferences.i32(pref::AngleUnit);
    c.lengthDecimals = preferences.i32(pref::LengthDecimals);
    c.angleDecimals = preferences.i32(pref::AngleDecimals);
    c.dialogDecimals = preferences.i32(pref::DialogDecimals);
    c.metric = preferences.u8(pref::MetricFlag) != 0;
}

void storeDefaultUnits(const PreferencesWorkingCopy& c) {
    preferences.setI32(pref::LengthUnit, c.lengthUnit);
    preferences.setI32(pref::AngleUnit, c.angleUnit);
    preferences.setI32(pref::LengthDecimals, c.lengthDecimals);
    preferences.setI32(pref::AngleDecimals, c.angleDecimals);
    preferences.setI32(pref::DialogDecimals, c.dialogDecimals);
    preferences.setU8(pref::MetricFlag, c.metric ? 1 : 0);
}

// The controller restarts with the new mode and limits; the block keeps
// them for the next run.
void applyAutosave(const PreferencesWorkingCopy& c) {
    autosaveController.configure(c.autosaveByTime ? kAutosaveByTime : kAutosaveByOperations,
                                 c.autosaveSteps > 0 ? c.autosaveSteps : -1,
                                 c.autosaveSeconds > 0 ? c.autosaveSeconds : -1);
    if (c.autosaveOn)
        autosaveController.restart();
    else
        autosaveController.reset();
    storeAutosavePreferences(preferences, autosaveController);
}


// The dimension unit the document takes: the one the dimensions page gave,
// unless the drawing's length unit moved to the other unit system while the
// dimensions kept a unit of the old one; then the dimensions follow the
// drawing, so that a drawing made metric gets metric dimensions.
LengthUnitType followedDimensionUnit(const DocumentRecord& doc, const PreferencesWorkingCopy& c) {
    const LengthUnitType before = doc.settings.unitWords[0];
    const bool untouched = c.dimLengthUnit == doc.dimensionLengthUnit;
    const bool toMetric = isImperialLengthUnit(before) && isMetricLengthUnit(c.lengthUnit) &&
                          isImperialLengthUnit(c.dimLengthUnit);
    const bool toImperial = isMetricLengthUnit(before) && isImperialLengthUnit(c.lengthUnit) &&
                            isMetricLengthUnit(c.dimLengthUnit);
    return untouched && (toMetric || toImperial) ? c.lengthUnit : c.dimLengthUnit;
}

// Stores the units into the document and relabels and rebuilds what the
// changes call for; true when the view must be drawn again.
bool applyDocumentUnits(DocumentRecord& doc, const PreferencesWorkingCopy& c) {
    std::int32_t* units = doc.settings.unitWords;  // length unit, -, length and angle decimals, angle unit
    bool lengths = false, dimensions = false, redraw = false;
    const LengthUnitType dimensionUnit = followedDimensionUnit(doc, c);
    if (units[0] != c.lengthUnit) {
        deleteViewMetafile(kMeshPreviewMode);
        units[0] = c.lengthUnit;
        lengths = dimensions = redraw = true;
    }
    if (units[4] != c.angleUnit) {
        deleteViewMetafile(kMeshPreviewMode);
        units[4] = c.angleUnit;
        dimensions = redraw = true;
    }
    if (doc.dimensionLengthUnit != dimensionUnit || doc.dimensionLengthDecimals != c.dimLengthDecimals ||
        doc.dimensionAngleUnit != c.dimAngleUnit || doc.dimensionAngleDecimals != c.dimAngleDecimals) {
        doc.dimensionLengthUnit = dimensionUnit;
        doc.dimensionLengthDecimals = c.dimLengthDecimals;
        doc.dimensionAngleUnit = c.dimAngleUnit;
        doc.dimensionAngleDecimals = c.dimAngleDecimals;
        preferences.setI32(pref::DimensionLengthUnit, dimensionUnit);
        preferences.setI32(pref::DimensionLengthDecimals, c.dimLengthDecimals);
        preferences.setI32(pref::DimensionAngleUnit, c.dimAngleUnit);
        preferences.setI32(pref::DimensionAngleDecimals, c.dimAngleDecimals);
        dimensions = redraw = true;
    }
    if (units[2] != c.lengthDecimals) {
        units[2] = c.lengthDecimals;
        lengths = redraw = true;
    }
    if (units[3] != c.angleDecimals) {
        units[3] = c.angleDecimals;
        dimensions = redraw = true;
    }
    doc.dialogDecimals = c.dialogDecimals;
    if (lengths) relabelContours();
    if (dimensions) updateAllDimensionUnits();
    return redraw;
}

}  // namespace

void loadPreferencesWorkingCopy() {
    PreferencesWorkingCopy& c = preferencesCopy;
    DocumentRecord* doc = currentDocument;
    if (!doc) {
        loadDefaultUnits(c);
        return;
    }
    c.makeBackup = preferences.u8(pref::BackupCopy) != 0;
    c.autosaveByTime = autosaveController.mode != kAutosaveByOperations;
    c.autosaveSteps = autosaveController.operationLimit;
    c.autosaveSeconds = autosaveController.interval;
    const int state = autosaveController.state();
    c.autosaveOn = state == kAutosaveRunning || state == kAutosavePaused;
    c.gravityRange = pickTolerance;
    c.planBackground = doc->paper.plan;
    c.background3D = doc->paper.view3D;
    c.hvConstraint = mouseConstraints.hvConstraint;
    c.customAngleOn = mouseConstraints.customAngleOn;
    c.customAngle = mouseConstraints.customAngle;
    c.metric = doc->settings.metricFlag != 0;
    c.lengthUnit = doc->settings.unitWords[0];
    c.lengthDecimals = doc->settings.unitWords[2];
    c.angleDecimals = doc->settings.unitWords[3];
    c.angleUnit = doc->settings.unitWords[4];
    c.dialogDecimals = doc->dialogDecimals;
    c.dimLengthUnit = doc->dimensionLengthUnit;
    c.dimLengthDecimals = doc->dimensionLengthDecimals;
    c.dimAngleUnit = doc->dimensionAngleUnit;
    c.dimAngleDecimals = doc->dimensionAngleDecimals;
}

void applyPreferences() {
    const PreferencesWorkingCopy& c = preferencesCopy;
    const LengthUnitType defaultUnitBefore = preferences.i32(pref::LengthUnit);
    if (DocumentRecord* doc = currentDocument) {
        preferences.setU8(pref::BackupCopy, c.makeBackup ? 1 : 0);
        applyAutosave(c);
        pickTolerance = c.gravityRange;
        if (doc->paper.plan != c.planBackground) {
            setPlanPaperColour(c.planBackground);
            preferences.setI32(pref::PlanPaperColour, c.planBackground);
        }
        if (doc->paper.view3D != c.background3D) {
            set3DPaperColour(c.background3D);
            preferences.setI32(pref::ViewPaperColour, c.background3D);
        }
        refreshPropertyBar();
        mouseConstraints = {c.hvConstraint, c.customAngleOn, c.customAngle};
        const bool metricChanged = (doc->settings.metricFlag != 0) != c.metric;
        if (metricChanged) {
            doc->settings.metricFlag = c.metric ? 1 : 0;
            metricFlagCopy = doc->settings.metricFlag;
            desktop::SendMessage(inputWindowHandle(), desktop::WM_PAINT, 0, kRepaintValuesMarker);
        }
        const bool redraw = applyDocumentUnits(*doc, c);
        if (metricChanged) {
            updateAllAreaLabels();
            showEarthBalance();
        }
        // The relabelled contours, dimensions and area labels were erased
        // and drawn one by one over whatever lay under them: the view is
        // drawn again whole, once every change is made.
        if (redraw || metricChanged) redrawActiveView(1);
    }
    storeDefaultUnits(c);
    followDefaultUnitSystem(preferences, defaultUnitBefore, c.lengthUnit);
}
