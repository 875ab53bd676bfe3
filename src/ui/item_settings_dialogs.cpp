#include "ui/item_settings_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/document_units.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/text_records.h"
#include "editing/selection_apply.h"
#include "database/selection_attributes.h"
#include "editing/selection_settings.h"
#include "tools/tool_input.h"
#include "ui/dialog_launchers.h"
#include "ui/item_settings_fields.h"
#include "ui/selection_attribute_record.h"

namespace {

constexpr int kPenField = 109;
constexpr int kLineTypeCombo = 107;
constexpr double kSmallestRadius = 0.01;
constexpr double kLargestRadius = 10000.0;
constexpr double kDefaultRadius = 1.0;

// What tells the line-family dialogs apart: the template, the item kind and
// where the controls that move in the radius dialog are.
struct LineDialogForm {
    int dialogId;
    int kind;
    int layerList;  // control ids
    int modeLabel;
    int radiusField;  // 0: the dialog has none
    bool appliesRadius;
};

constexpr LineDialogForm kFreehandForm{1100, Kind::Freehand, 112, 114, 0, false};
constexpr LineDialogForm kLineForm{1102, Kind::Line, 112, 114, 0, false};
constexpr LineDialogForm kPolylineForm{1104, Kind::Polyline, 112, 114, 0, false};
constexpr LineDialogForm kCircleForm{1105, Kind::Arc, 112, 114, 0, false};
constexpr LineDialogForm kArcRadiusForm{1106, Kind::Arc, 114, 116, 111, true};
constexpr LineDialogForm kSplineForm{1108, Kind::Spline, 112, 114, 0, false};

// The records of the dialog that runs: they live from its init event until
// its launcher has applied the change.
struct LineDialogState {
    ArcSettings gathered;
    ArcSettings apply;
    bool selectionMode = false;
    int kind = 0;  // the kind OK applies to
};
LineDialogState g_line;

// A record of any line-like kind, made from and stored into the defaults.
union DefaultRecord {
    LineItem line;
    CircleItem circle;
    VertexListItem vertexList;
    DefaultRecord() : line() {}
};

int lineTypeLink(int dialog) { return getControlLink(dialog, kLineTypeCombo); }

void showLineAttributes(int dialog, const LineDialogForm& form, const PropertyBlock& props, bool penShown,
                        bool lineTypeShown, bool layerShown) {
    showPenOrMixed(dialog, kPenField, penShown, props.colour);
    selectListItem(dialog, lineTypeLink(dialog), lineTypeShown ? lineTypeToIndex(props.lineStyle) : -1);
    fillDialogLayerList(dialog, form.layerList - 100, layerShown ? props.layerId : 0);
}

void initLineDialog(int dialog, const LineDialogForm& form) {
    g_line.gathered.clearFlags();
    g_line.selectionMode = form.kind == Kind::Arc ? gatherSelectionSettings(form.kind, g_line.gathered)
                                                  : gatherSelectionSettings(form.kind, g_line.gathered.common);
    showSelectionCount(dialog, form.modeLabel - 100, form.kind);
    if (g_line.selectionMode) {
        const CommonSettings& c = g_line.gathered.common;
        PropertyBlock shared;
        shared.colour = c.colour;
        shared.lineStyle = c.lineStyle;
        shared.layerId = c.layer;
        showLineAttributes(dialog, form, shared, c.colourEqual, c.lineStyleEqual, c.layerEqual);
        if (form.radiusField)
            showLengthField(dialog, form.radiusField, g_line.gathered.radiusEqual, g_line.gathered.radius);
        return;
    }
    DefaultRecord record;
    initItemFromDefaults(form.kind, &record.line.header, false);
    showLineAttributes(dialog, form, record.line.props, true, true, true);
    if (form.radiusField) showLengthField(dialog, form.radiusField, true, record.circle.radius);
    releaseItemBuffers(&record.line.header);
}

// The radius field read and bounded; false (corrected, beeped) when it had
// to be put right. present says whether it holds a radius at all.
bool readRadius(int dialog, const LineDialogForm& form, bool* present, double* radius) {
    return validateLengthField(dialog, form.radiusField - 100, true, present, kSmallestRadius, kLargestRadius,
                               kDefaultRadius, radius);
}

// OK with items selected: the change record of what the user set.
int lineDialogOkOnSelection(int dialog, const LineDialogForm& form) {
    ArcSettings& apply = g_line.apply;
    apply.clearFlags();
    CommonSettings& c = apply.common;
    c.colourEqual = readPenNumber(dialog, kPenField, &c.colour);
    const int index = getListSelection(dialog, lineTypeLink(dialog));
    if (index >= 0) {
        c.lineStyleEqual = true;
        c.lineStyle = indexToLineType(index);
    }
    const std::int32_t layer = dialogLayerSelection(dialog, form.layerList - 100);
    if (layer > 0 && checkLayerBeforePlacing(layer, 1)) {
        c.layerEqual = true;
        c.layer = layer;
    }
    bool corrected = false;
    if (form.radiusField) {
        bool present = false;
        double radius = 0.0;
        // A corrected value is the one the field now shows.
        corrected = !readRadius(dialog, form, &present, &radius);
        apply.radiusEqual = present && form.appliesRadius;
        apply.radius = radius;
    }
    dropUnchangedCommon(apply.common, g_line.gathered.common);
    if (apply.radiusEqual && g_line.gathered.radiusEqual &&
        std::fabs(apply.radius - g_line.gathered.radius) <= 1e-8)
        apply.radiusEqual = false;
    return corrected && form.appliesRadius ? 1 : 0;
}

// OK with nothing selected: the fields become the defaults of the kind (and
// of circles for the arc dialogs). An empty pen field keeps the default pen.
int lineDialogOkOnDefaults(int dialog, const LineDialogForm& form) {
    dialogCancelled = 1;
    DefaultRecord record;
    initItemFromDefaults(form.kind, &record.line.header, false);
    PropertyBlock& props = record.line.props;
    int pen = 0;
    if (readPenNumber(dialog, kPenField, &pen)) props.colour = pen;
    const int index = getListSelection(dialog, lineTypeLink(dialog));
    if (index >= 0) props.lineStyle = indexToLineType(index);
    const std::int32_t layer = dialogLayerSelection(dialog, form.layerList - 100);
    if (layer > 0) props.layerId = layer;
    int result = 0;
    if (form.appliesRadius) {
        bool present = false;
        double radius = record.circle.radius;
        if (!readRadius(dialog, form, &present, &radius)) result = 1;
        if (present) record.circle.radius = radius;
    }
    if (result == 0) {
        setDefaultsFromItem(&record.line.header);
        if (form.kind == Kind::Arc) {
            record.line.header.kind = Kind::Circle;
            setDefaultsFromItem(&record.line.header);
            record.line.header.kind = Kind::Arc;
        }
    }
    releaseItemBuffers(&record.line.header);
    return result;
}

int lineDialogProc(int dialog, DialogEvent* e, const LineDialogForm& form) {
    return settingsDialogEvent(
        dialog, e, [&](int d) { initLineDialog(d, form); },
        [&](int d) {
            return g_line.selectionMode ? lineDialogOkOnSelection(d, form) : lineDialogOkOnDefaults(d, form);
        });
}

void clearLineChanges() { g_line.apply.clearFlags(); }

// The selected items of the dialog's kind take what OK changed, as one
// operation; arcs and circles their radius too. An OK that changed nothing
// starts no operation.
void applyLineChanges() {
    const ArcSettings& a = g_line.apply;
    const int kind = g_line.kind;
    if (!a.common.anyFlagSet() && !a.radiusEqual) return;
    if (kind == Kind::Arc) {
        applySettingsToSelection(kind, a, true);
    } else {
        applySettingsToSelection(kind, a.common, true);
    }
}

int runLineFamilyDialog(const LineDialogForm& form, DialogProcedure procedure) {
    g_line.kind = form.kind;
    return runItemSettingsDialog(form.dialogId, 2, procedure, clearLineChanges, applyLineChanges);
}

}  // namespace

int freehandSettingsProc(int dialog, DialogEvent* e) { return lineDialogProc(dialog, e, kFreehandForm); }
int lineSettingsProc(int dialog, DialogEvent* e) { return lineDialogProc(dialog, e, kLineForm); }
int polylineSettingsProc(int dialog, DialogEvent* e) { return lineDialogProc(dialog, e, kPolylineForm); }
int circleSettingsProc(int dialog, DialogEvent* e) { return lineDialogProc(dialog, e, kCircleForm); }
int arcRadiusSettingsProc(int dialog, DialogEvent* e) { return lineDialogProc(dialog, e, kArcRadiusForm); }
int splineSettingsProc(int dialog, DialogEvent* e) { return lineDialogProc(dialog, e, kSplineForm); }

int runFreehandSettingsDialog() { return runLineFamilyDialog(kFreehandForm, freehandSettingsProc); }
int runLineSettingsDialog() { return runLineFamilyDialog(kLineForm, lineSettingsProc); }
int runPolylineSettingsDialog() { return runLineFamilyDialog(kPolylineForm, polylineSettingsProc); }
int runCircleSettingsDialog() { return runLineFamilyDialog(kCircleForm, circleSettingsProc); }
int runArcRadiusSettingsDialog() { return runLineFamilyDialog(kArcRadiusForm, arcRadiusSettingsProc); }
int runSplineSettingsDialog() { return runLineFamilyDialog(kSplineForm, splineSettingsProc); }
