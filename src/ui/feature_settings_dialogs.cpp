#include "ui/feature_settings_dialogs.h"

#include <cstring>
#include <string>

#include "app/tool_palette.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "editing/selection_apply.h"
#include "editing/selection_settings.h"
#include "records/contour_line.h"
#include "records/feature_records.h"
#include "tools/input_wcontrol.h"
#include "database/tool_input_state.h"
#include "ui/dialog_launchers.h"
#include "ui/font_lists.h"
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
        const FlaggedValue<std::int32_t> layer = readLayerChoice(dialog, form.layerList, true);
        a.common.layerEqual = layer.set;
        a.common.layer = layer.value;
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
        if (const FlaggedValue<std::int32_t> layer = readLayerChoice(dialog, form.layerList, false); layer.set)
            props.layerId = layer.value;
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
    if (!currentDocument) return 0;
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

// ---- Contour lines ------------------------------------------------------------------------

namespace {

namespace contour {
constexpr int kDialogId = 1010;
constexpr int kColour = 108;
constexpr int kElevation = 111;
constexpr int kModeLabel = 113;
constexpr int kFont = 114;
constexpr int kLabelColour = 118;
constexpr int kLabelSize = 122;
constexpr int kSizeUnit = 123;
constexpr int kLevel = 3;
constexpr double kSmallestSize = 0.1, kLargestSize = 100.0;  // millimetres on paper
constexpr int kFaceLength = 31;
}  // namespace contour

// What the contour dialog edits: the contours' colour and elevation, and the
// face, colour and size (millimetres) of their labels.
struct ContourAttributes {
    CommonSettings common;
    FlaggedValue<double> elevation;
    FlaggedValue<std::string> face;
    FlaggedValue<int> labelColour;
    FlaggedValue<double> labelSize;

    void clearFlags() {
        common.clearFlags();
        elevation.set = face.set = labelColour.set = labelSize.set = false;
    }
};

struct ContourDialogState {
    ContourAttributes gathered;
    ContourAttributes apply;
    bool selectionMode = false;
    bool elevationShown = true;  // the selection holds contours whose elevation may change
    bool labelsShown = true;     // the selection holds labelled contours
    int sizeUnit = 0;
};
ContourDialogState g_contour;

ContourAttributes contourAttributesOf(const ContourSettings& s) {
    ContourAttributes a;
    a.common = s.common;
    a.elevation = {s.elevationEqual, s.elevation};
    a.face = {s.labelFaceEqual && s.labelFace[0] != '\0',
              std::string(s.labelFace, strnlen(s.labelFace, kFaceBytes))};
    // Label colour 0 is no colour of the palette: it shows as mixed.
    a.labelColour = {s.labelColourEqual && s.labelColour > 0, s.labelColour};
    a.labelSize = {s.labelSizeEqual, s.labelSize};
    return a;
}

// The defaults: the default contour's colour and elevation, and the
// document's contour label settings.
ContourAttributes contourDefaults() {
    ContourAttributes a;
    ContourLine record;
    initItemFromDefaults(Kind::ContourLine, &record.header, false);
    a.common.colourEqual = true;
    a.common.colour = record.props.colour;
    a.elevation = {true, record.level};
    releaseItemBuffers(&record.header);
    const ContourLabelDefaults& label = currentDocument->contourLabelDefaults;
    a.face = {label.face[0] != '\0', std::string(label.face, strnlen(label.face, sizeof label.face))};
    a.labelColour = {label.colour > 0, label.colour};
    a.labelSize = {true, label.fontHeight};
    return a;
}

void showContourFields(int dialog, const ContourAttributes& a) {
    showPenOrMixed(dialog, contour::kColour, a.common.colourEqual, a.common.colour);
    showLengthField(dialog, contour::kElevation, a.elevation.set, a.elevation.value);
    showFontChoice(dialog, contour::kFont, a.face.set, a.face.value);
    showPenOrMixed(dialog, contour::kLabelColour, a.labelColour.set, a.labelColour.value);
    showMillimetres(dialog, contour::kLabelSize, a.labelSize.set, a.labelSize.value, g_contour.sizeUnit);
}

void initContourDialog(int dialog) {
    fillFontCombo(dialog, contour::kFont - 100);
    g_contour.sizeUnit = showSizeUnit(dialog, contour::kSizeUnit);
    ContourSettings gathered;
    gathered.clearFlags();
    g_contour.selectionMode = gatherSelectionSettings(Kind::ContourLine, gathered);
    showSelectionCount(dialog, contour::kModeLabel - 100, Kind::ContourLine);
    g_contour.elevationShown = g_contour.labelsShown = true;
    if (!g_contour.selectionMode) {
        showContourFields(dialog, contourDefaults());
        return;
    }
    g_contour.gathered = contourAttributesOf(gathered);
    g_contour.elevationShown = (gathered.kindsPresent & ContourKindsPresent::Editable) != 0;
    g_contour.labelsShown = (gathered.kindsPresent & ContourKindsPresent::Labelled) != 0;
    showContourFields(dialog, g_contour.gathered);
    enableItem(dialog, contour::kElevation, g_contour.elevationShown);
    for (int id : {contour::kFont, contour::kLabelColour, contour::kLabelColour + 1, contour::kLabelSize})
        enableItem(dialog, id, g_contour.labelsShown);
}

// What OK reads: the fields the dialog has enabled; corrected when the
// elevation or the label size had to be put right (with one beep).
struct ContourFields {
    ContourAttributes a;
    bool corrected = false;
};

ContourFields readContourFields(int dialog, const ContourAttributes& shown) {
    ContourFields f;
    ContourAttributes& a = f.a;
    a.common.colourEqual = readPenNumber(dialog, contour::kColour, &a.common.colour);
    if (g_contour.elevationShown)
        f.corrected = !readLevelField(dialog, contour::kElevation, shown.elevation, &a.elevation);
    if (!g_contour.labelsShown) return f;
    std::string face;
    if (selectedComboText(dialog, contour::kFont, &face) && !face.empty())
        a.face = {true, face.substr(0, contour::kFaceLength)};
    a.labelColour.set = readPenNumber(dialog, contour::kLabelColour, &a.labelColour.value);
    if (!readPaperSize(dialog, contour::kLabelSize, g_contour.sizeUnit, !f.corrected, contour::kSmallestSize,
                       contour::kLargestSize, shown.labelSize.value, &a.labelSize))
        f.corrected = true;
    return f;
}

int contourOkOnSelection(int dialog) {
    const ContourAttributes& g = g_contour.gathered;
    ContourFields f = readContourFields(dialog, g);
    ContourAttributes& a = f.a;
    dropUnchangedCommon(a.common, g.common);
    dropUnchanged(a.elevation, g.elevation);
    dropUnchanged(a.face, g.face);
    dropUnchanged(a.labelColour, g.labelColour);
    dropUnchanged(a.labelSize, g.labelSize);
    g_contour.apply = a;
    return f.corrected ? 1 : 0;
}

// The document's contour label settings: those the file keeps and those
// the labelling reads.
void storeContourLabelSettings(const ContourAttributes& a) {
    DocumentRecord& doc = *currentDocument;
    ContourLabelDefaults& label = doc.contourLabelDefaults;
    if (a.face.set) {
        std::memset(doc.settings.contourLabelFace, 0, sizeof doc.settings.contourLabelFace);
        std::memcpy(doc.settings.contourLabelFace, a.face.value.data(), a.face.value.size());
        copyFontFace(label.face, a.face.value.c_str());
    }
    if (a.labelColour.set) doc.settings.contourLabelColour = label.colour = a.labelColour.value;
    if (a.labelSize.set) doc.settings.contourLabelHeight = label.fontHeight = a.labelSize.value;
}

// OK with nothing selected: the default contour and the document's label
// settings, none of them when a field had to be corrected.
int contourOkOnDefaults(int dialog) {
    dialogCancelled = 1;
    const ContourAttributes shown = contourDefaults();
    const ContourFields f = readContourFields(dialog, shown);
    if (f.corrected) return 1;
    ContourLine record;
    initItemFromDefaults(Kind::ContourLine, &record.header, false);
    if (f.a.common.colourEqual) record.props.colour = f.a.common.colour;
    if (f.a.elevation.set) {
        if (f.a.elevation.value != record.level) setCurrentElevation(f.a.elevation.value);
        record.level = f.a.elevation.value;
    }
    setDefaultsFromItem(&record.header);
    releaseItemBuffers(&record.header);
    storeContourLabelSettings(f.a);
    return 0;
}

void clearContourChanges() { g_contour.apply.clearFlags(); }

// The selected contours (and their labels) take what OK changed, as one
// operation. An OK that changed nothing starts no operation.
void applyContourChanges() {
    const ContourAttributes& a = g_contour.apply;
    if (!a.common.anyFlagSet() && !a.elevation.set && !a.face.set && !a.labelColour.set && !a.labelSize.set)
        return;
    ContourSettings s;
    s.common = a.common;
    s.elevationEqual = a.elevation.set;
    s.elevation = a.elevation.value;
    s.labelFaceEqual = a.face.set;
    copyFontFace(s.labelFace, a.face.value.c_str());
    s.labelColourEqual = a.labelColour.set;
    s.labelColour = a.labelColour.value;
    s.labelSizeEqual = a.labelSize.set;
    s.labelSize = a.labelSize.value;
    applySettingsToSelection(Kind::ContourLine, s, true);
}

}  // namespace

int contourSettingsProc(int dialog, DialogEvent* e) {
    if (!currentDocument) return 0;
    return settingsDialogEvent(dialog, e, initContourDialog, [](int d) {
        return g_contour.selectionMode ? contourOkOnSelection(d) : contourOkOnDefaults(d);
    });
}

int runContourSettingsDialog() {
    // A selected label brings its contour (and the contour's other labels)
    // into the selection.
    collectSelectedContourLabels(true);
    return runItemSettingsDialog(contour::kDialogId, contour::kLevel, contourSettingsProc, clearContourChanges,
                                 applyContourChanges);
}

// ---- The scan label ---------------------------------------------------------------------

namespace {

namespace scan {
constexpr int kDialogId = 1004;
constexpr int kLevel = 3;
constexpr int kDecimals = 115;
constexpr int kShowZ = 113;
constexpr int kShowXYZ = 114;
constexpr int kMostDecimals = 2;
constexpr int kScanLabelFamily = 6;
constexpr int kZState = 1, kXYZState = 2;
}  // namespace scan

void initScanLabelDialog(int dialog) {
    const DocumentRecord& doc = *currentDocument;
    const int link = getControlLink(dialog, scan::kDecimals);
    // The decimals menu offers up to 4; the scan label shows at most 2.
    for (int index = comboItemCount(dialog, link) - 1; index > scan::kMostDecimals; --index)
        deleteComboItem(dialog, link, index);
    const bool shown = doc.readoutDecimals >= 0 && doc.readoutDecimals <= scan::kMostDecimals;
    selectListItem(dialog, link, shown ? doc.readoutDecimals : -1);
    setRadioButton(dialog, scan::kShowXYZ, doc.readoutShowXY == 1);
    setRadioButton(dialog, scan::kShowZ, doc.readoutShowXY != 1);
}

// OK: the decimals and what the label shows into the document; the scan
// label's palette button shows "Z" or "XYZ" as chosen.
int scanLabelOk(int dialog) {
    DocumentRecord& doc = *currentDocument;
    const int decimals = getListSelection(dialog, getControlLink(dialog, scan::kDecimals));
    if (decimals >= 0 && decimals <= scan::kMostDecimals) doc.readoutDecimals = decimals;
    const bool xyz = getCheck(dialog, scan::kShowXYZ) == 1;
    doc.readoutShowXY = xyz ? 1 : 0;
    if (toolPalette && toolPalette->currentId == scan::kScanLabelFamily)
        toolPalette->selectChild(scan::kScanLabelFamily, xyz ? scan::kXYZState : scan::kZState, false);
    return 0;
}

}  // namespace

int scanLabelProc(int dialog, DialogEvent* e) {
    if (!currentDocument) return 0;
    return settingsDialogEvent(dialog, e, initScanLabelDialog, scanLabelOk);
}

int runScanLabelDialog() {
    return runItemSettingsDialog(scan::kDialogId, scan::kLevel, scanLabelProc, nullptr, nullptr);
}
