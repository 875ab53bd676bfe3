#include "ui/feature_settings_dialogs.h"

#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "editing/selection_apply.h"
#include "editing/selection_settings.h"
#include "records/feature_records.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "ui/dialog_launchers.h"
#include "ui/item_settings_fields.h"
#include "ui/selection_attribute_record.h"

void setCurrentElevation(double z) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    s->valueZ = z;
    if (inputControl) inputControl->showField(kBarFieldZ, true);
}

namespace {

// What tells the colour dialogs of the site features apart: the template,
// its event level, the item kind and where the optional fields are.
struct FeatureDialogForm {
    int dialogId;
    int level;
    int kind;
    int levelField;  // elevation or base level; 0: none
    int layerList;   // 0: none
    int modeLabel;
};

constexpr int kColourField = 108;
constexpr FeatureDialogForm kPointForm{1006, 3, Kind::Point, 111, 0, 113};
constexpr FeatureDialogForm kBoundaryForm{1000, 3, Kind::SiteBoundary, 0, 0, 110};
constexpr FeatureDialogForm kHousePlotForm{1014, 2, Kind::HousePlot, 111, 0, 113};
constexpr FeatureDialogForm kHotspotForm{1020, 2, Kind::Hotspot, 0, 112, 113};

// The attributes these dialogs edit: colour and layer, and the elevation of
// a 3D point or the base level of a house plot (metres).
struct FeatureAttributes {
    CommonSettings common;
    FlaggedValue<double> level;

    void clearFlags() {
        common.clearFlags();
        level.set = false;
    }
};

struct FeatureDialogState {
    FeatureAttributes gathered;
    FeatureAttributes apply;
    bool selectionMode = false;
    int kind = 0;  // the kind OK applies to
};
FeatureDialogState g_feature;

// The shared attributes of the selected items of the kind; false when none
// is selected.
bool gatherFeatures(int kind, FeatureAttributes& a) {
    a.clearFlags();
    if (kind == Kind::Point) {
        PointSettings s;
        if (!gatherSelectionSettings(kind, s)) return false;
        a.common = s.common;
        a.level = {s.elevationEqual, s.elevation};
        return true;
    }
    if (kind == Kind::HousePlot) {
        HousePlotSettings s;
        if (!gatherSelectionSettings(kind, s)) return false;
        a.common = s.common;
        a.level = {s.baseLevelEqual, s.baseLevel};
        return true;
    }
    return gatherSelectionSettings(kind, a.common);
}

// The default record of a kind these dialogs edit, in the kind's own struct.
union FeatureDefault {
    PointItem point;  // 3D points and hotspots
    BoundaryItem boundary;
    HousePlotItem housePlot;
    FeatureDefault() : point() {}
};

// The level a default record carries; null for the kinds without one.
double* levelOf(int kind, FeatureDefault& r) {
    if (kind == Kind::Point) return &r.point.position.z;
    if (kind == Kind::HousePlot) return &r.housePlot.baseLevel;
    return nullptr;
}

void showFeatureFields(int dialog, const FeatureDialogForm& form, const FeatureAttributes& a) {
    showPenOrMixed(dialog, kColourField, a.common.colourEqual, a.common.colour);
    if (form.levelField) showLengthField(dialog, form.levelField, a.level.set, a.level.value);
    if (form.layerList)
        fillDialogLayerList(dialog, form.layerList - 100, a.common.layerEqual ? a.common.layer : 0);
}

void initFeatureDialog(int dialog, const FeatureDialogForm& form) {
    g_feature.selectionMode = gatherFeatures(form.kind, g_feature.gathered);
    showSelectionCount(dialog, form.modeLabel - 100, form.kind);
    if (g_feature.selectionMode) {
        showFeatureFields(dialog, form, g_feature.gathered);
        return;
    }
    FeatureDefault record;
    initItemFromDefaults(form.kind, &record.point.header, false);
    const PropertyBlock& props = *getItemPropPtr(&record.point.header);
    FeatureAttributes shown;
    shown.common.colourEqual = shown.common.layerEqual = true;
    shown.common.colour = props.colour;
    shown.common.layer = props.layerId;
    if (const double* level = levelOf(form.kind, record)) shown.level = {true, *level};
    showFeatureFields(dialog, form, shown);
    releaseItemBuffers(&record.point.header);
}

// OK with items selected: the change record of what the user set; 1 keeps
// the dialog open after a correction.
int featureOkOnSelection(int dialog, const FeatureDialogForm& form) {
    const FeatureAttributes& g = g_feature.gathered;
    FeatureAttributes& a = g_feature.apply;
    a.clearFlags();
    a.common.colourEqual = readPenNumber(dialog, kColourField, &a.common.colour);
    if (form.layerList) {
        const std::int32_t layer = dialogLayerSelection(dialog, form.layerList - 100);
        if (layer > 0 && checkLayerBeforePlacing(layer, 1)) {
            a.common.layerEqual = true;
            a.common.layer = layer;
        }
    }
    bool corrected = false;
    if (form.levelField) corrected = !readLevelField(dialog, form.levelField, g.level, &a.level);
    dropUnchangedCommon(a.common, g.common);
    dropUnchanged(a.level, g.level);
    return corrected ? 1 : 0;
}

// OK with nothing selected: the fields become the defaults of the kind
// unless a field had to be corrected. An empty or unusable colour keeps the
// default colour.
int featureOkOnDefaults(int dialog, const FeatureDialogForm& form) {
    dialogCancelled = 1;
    FeatureDefault record;
    initItemFromDefaults(form.kind, &record.point.header, false);
    PropertyBlock& props = *getItemPropPtr(&record.point.header);
    readPenNumber(dialog, kColourField, &props.colour);
    if (form.layerList) {
        const std::int32_t layer = dialogLayerSelection(dialog, form.layerList - 100);
        if (layer > 0) props.layerId = layer;
    }
    int result = 0;
    if (double* level = levelOf(form.kind, record)) {
        FlaggedValue<double> typed;
        if (!readLevelField(dialog, form.levelField, {true, *level}, &typed)) {
            result = 1;
        } else if (typed.set) {
            if (typed.value != *level) setCurrentElevation(typed.value);
            *level = typed.value;
        }
    }
    if (result == 0) setDefaultsFromItem(&record.point.header);
    releaseItemBuffers(&record.point.header);
    return result;
}

int featureDialogProc(int dialog, DialogEvent* e, const FeatureDialogForm& form) {
    return settingsDialogEvent(
        dialog, e, [&](int d) { initFeatureDialog(d, form); },
        [&](int d) {
            return g_feature.selectionMode ? featureOkOnSelection(d, form) : featureOkOnDefaults(d, form);
        });
}

void clearFeatureChanges() { g_feature.apply.clearFlags(); }

// The selected items of the dialog's kind take what OK changed, as one
// operation. An OK that changed nothing starts no operation.
void applyFeatureChanges() {
    const FeatureAttributes& a = g_feature.apply;
    const int kind = g_feature.kind;
    if (!a.common.anyFlagSet() && !a.level.set) return;
    if (kind == Kind::Point) {
        PointSettings s;
        s.common = a.common;
        s.elevationEqual = a.level.set;
        s.elevation = a.level.value;
        applySettingsToSelection(kind, s, true);
    } else if (kind == Kind::HousePlot) {
        HousePlotSettings s;
        s.common = a.common;
        s.baseLevelEqual = a.level.set;
        s.baseLevel = a.level.value;
        applySettingsToSelection(kind, s, true);
    } else {
        applySettingsToSelection(kind, a.common, true);
    }
}

int runFeatureDialog(const FeatureDialogForm& form, DialogProcedure procedure) {
    g_feature.kind = form.kind;
    return runItemSettingsDialog(form.dialogId, form.level, procedure, clearFeatureChanges,
                                 applyFeatureChanges);
}

}  // namespace

int point3DSettingsProc(int dialog, DialogEvent* e) { return featureDialogProc(dialog, e, kPointForm); }
int boundarySettingsProc(int dialog, DialogEvent* e) { return featureDialogProc(dialog, e, kBoundaryForm); }
int housePlotSettingsProc(int dialog, DialogEvent* e) { return featureDialogProc(dialog, e, kHousePlotForm); }
int hotspotSettingsProc(int dialog, DialogEvent* e) { return featureDialogProc(dialog, e, kHotspotForm); }

int run3DPointSettingsDialog() { return runFeatureDialog(kPointForm, point3DSettingsProc); }
int runBoundarySettingsDialog() { return runFeatureDialog(kBoundaryForm, boundarySettingsProc); }
int runHousePlotSettingsDialog() { return runFeatureDialog(kHousePlotForm, housePlotSettingsProc); }
int runHotspotSettingsDialog() { return runFeatureDialog(kHotspotForm, hotspotSettingsProc); }
