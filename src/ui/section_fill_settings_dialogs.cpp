// The settings dialogs of section drawings (1002) and fills (1112).
#include <iterator>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/selection.h"
#include "editing/selection_apply.h"
#include "editing/selection_settings.h"
#include "ui/dialog_launchers.h"
#include "ui/feature_settings_dialogs.h"
#include "ui/item_settings_fields.h"
#include "ui/selection_attribute_record.h"

// ---- Section drawings ---------------------------------------------------------------------

namespace {

namespace section {
constexpr int kDialogId = 1002;
constexpr int kLevel = 2;
constexpr int kAlign = 106;
constexpr int kScale = 108;
// The three anchor buttons need consecutive ids, because the code reaches them as kFirstAnchor + i
// and pairs button i with anchorMode i + 1.
constexpr int kFirstAnchor = 109;  // 109..111: anchor 1..3
constexpr int kAnchorLabel = 112;
constexpr int kDistortion = 114;
constexpr int kColour = 116;
// readLayerChoice takes this id as it stands, while fillDialogLayerList takes it less 100, that is
// 19. kModeLabel is passed less 100 in the same way.
constexpr int kLayerList = 119;
constexpr int kModeLabel = 122;
constexpr int kAnchorCount = 3;
// This has to stay the index of the 0.0 in kScaleFactors. Both scaleEntry and chosenScale test for
// it, so that 0.0 is neither shown nor read as a factor.
constexpr int kSeparator = 4;
}  // namespace section

// The factor of each entry of the scale menus; entry 4 is the separator.
constexpr double kScaleFactors[] = {1.0, 0.5, 0.2, 0.1, 0.0, 2.0, 5.0, 10.0};

// The entry that shows the factor: the one whose factor equals it exactly,
// else the first.
int scaleEntry(double factor) {
    // Exact comparison is enough for factors that came from this table. For example 2.0 gives
    // entry 5, since the separator takes up index 4, while 0.25 matches nothing and falls through
    // to entry 0, which stands for 1.0.
    for (int i = 0; i < static_cast<int>(std::size(kScaleFactors)); ++i)
        if (i != section::kSeparator && kScaleFactors[i] == factor) return i;
    return 0;
}

// What the section dialog edits: colour and layer, the horizontal scale and
// the vertical distortion.
struct SectionAttributes {
    // What a set flag means depends on where the record is used. In gathered the selected items
    // share the value, after reading the controls a usable value was found, and in apply the value
    // is to be written to the items.
    CommonSettings common;
    FlaggedValue<double> scale;
    FlaggedValue<double> distortion;

    // Only the flags are reset. The values stay behind and mean nothing until their flag is set
    // again.
    void clearFlags() {
        common.clearFlags();
        scale.set = distortion.set = false;
    }
};

// The state that opening the dialog, OK and the final apply step share. gathered is filled only in
// selection mode and serves as the baseline for finding what changed; apply holds what is left
// after that comparison.
struct SectionDialogState {
    SectionAttributes gathered;
    SectionAttributes apply;
    bool selectionMode = false;
    // Whether the user chose an entry of a scale menu: a menu that only
    // shows a factor it has no entry for changes nothing.
    bool scaleChosen = false;
    bool distortionChosen = false;
};
// The callbacks are plain functions that get at most the dialog number, so their common state
// lives here. It outlasts a run of the dialog, which is why the chosen marks and the apply flags
// are reset explicitly.
SectionDialogState g_section;

// When the selected drawings differ in the factor, -1 is passed instead of an entry, so the menu
// does not suggest a value they do not share.
void showScaleChoice(int dialog, int comboId, const FlaggedValue<double>& factor) {
    selectListItem(dialog, getControlLink(dialog, comboId), factor.set ? scaleEntry(factor.value) : -1);
}

void showSectionFields(int dialog, const SectionAttributes& a) {
    showPenOrMixed(dialog, section::kColour, a.common.colourEqual, a.common.colour);
    // Layer 0 stands for a selection whose layers differ.
    fillDialogLayerList(dialog, section::kLayerList - 100, a.common.layerEqual ? a.common.layer : 0);
    showScaleChoice(dialog, section::kScale, a.scale);
    showScaleChoice(dialog, section::kDistortion, a.distortion);
}

// The document's alignment of new sections: shown always, editable only
// without a selection.
void showSectionAlignment(int dialog, bool editable) {
    const DocumentSettings& s = currentDocument->settings;
    setCheck(dialog, section::kAlign, s.alignSections != 0);
    for (int i = 0; i < section::kAnchorCount; ++i) {
        // anchorMode counts from 1 and the buttons from 0, so mode 2 marks button 110.
        setRadioButton(dialog, section::kFirstAnchor + i, s.anchorMode == i + 1);
        enableItem(dialog, section::kFirstAnchor + i, editable);
    }
    enableItem(dialog, section::kAlign, editable);
    enableItem(dialog, section::kAnchorLabel, editable);
}

// The defaults are read by filling a temporary record from them. The numbers are copied out before
// releaseItemBuffers, which has to be called for each record set up this way.
SectionAttributes sectionDefaults() {
    SectionDrawingItem record;
    initItemFromDefaults(Kind::SectionDrawing, &record.header, false);
    SectionAttributes a;
    // A single record cannot disagree with itself, so every field counts as shared and is shown
    // with its value.
    a.common.colourEqual = a.common.layerEqual = true;
    a.common.colour = record.props.colour;
    a.common.layer = record.props.layerId;
    a.scale = {true, record.horizontalScale};
    a.distortion = {true, record.verticalDistortion};
    releaseItemBuffers(&record.header);
    return a;
}

void initSectionDialog(int dialog) {
    // The marks from an earlier run must go before the user can touch a menu; otherwise OK would
    // read an entry that was merely shown.
    g_section.scaleChosen = g_section.distortionChosen = false;
    SectionSettings gathered;
    gathered.clearFlags();
    // The mode is settled once, here. The alignment controls, the layer reading and the choice of
    // OK handler all follow this flag afterwards.
    g_section.selectionMode = gatherSelectionSettings(Kind::SectionDrawing, gathered);
    showSelectionCount(dialog, section::kModeLabel - 100, Kind::SectionDrawing);
    showSectionAlignment(dialog, !g_section.selectionMode);
    if (!g_section.selectionMode) {
        showSectionFields(dialog, sectionDefaults());
        return;
    }
    // Kept beyond this function because sectionOkOnSelection compares the fields with it.
    SectionAttributes& g = g_section.gathered;
    g.common = gathered.common;
    g.scale = {gathered.scaleEqual, gathered.scale};
    g.distortion = {gathered.distortionEqual, gathered.distortion};
    showSectionFields(dialog, g);
}

// The factor of the chosen entry, when the user chose one.
FlaggedValue<double> chosenScale(int dialog, int comboId, bool chosen) {
    // A stored factor of 0.25 is shown as entry 0. Without this test, an OK meant for the colour
    // alone would read that entry and turn 0.25 into 1.0.
    if (!chosen) return {};
    const int entry = getListSelection(dialog, getControlLink(dialog, comboId));
    // A mixed menu may have no entry selected, and the separator's 0.0 is no factor. Both come
    // back unset, as does an index past the table, which would otherwise read beyond the array.
    if (entry < 0 || entry >= static_cast<int>(std::size(kScaleFactors)) || entry == section::kSeparator)
        return {};
    return {true, kScaleFactors[entry]};
}

// Reads the controls without judging whether anything changed. In selection mode the caller still
// has to drop the values that equal the gathered ones.
SectionAttributes readSectionFields(int dialog) {
    SectionAttributes a;
    a.common.colourEqual = readPenNumber(dialog, section::kColour, &a.common.colour);
    const FlaggedValue<std::int32_t> layer = readLayerChoice(dialog, section::kLayerList,
                                                             g_section.selectionMode);
    a.common.layerEqual = layer.set;
    a.common.layer = layer.value;
    a.scale = chosenScale(dialog, section::kScale, g_section.scaleChosen);
    a.distortion = chosenScale(dialog, section::kDistortion, g_section.distortionChosen);
    return a;
}

// Nothing is written to the items here; the changes wait in g_section.apply for
// applySectionChanges. If the drawings share the scale 0.5 and the user picks 2.0, the scale stays
// set with 2.0. If the user picks 0.5 again it is dropped as unchanged.
int sectionOkOnSelection(int dialog) {
    const SectionAttributes& g = g_section.gathered;
    SectionAttributes a = readSectionFields(dialog);
    dropUnchangedCommon(a.common, g.common);
    dropUnchanged(a.scale, g.scale);
    dropUnchanged(a.distortion, g.distortion);
    g_section.apply = a;
    return 0;
}

// OK with nothing selected: the default section drawing, and the document's
// alignment of new sections.
int sectionOkOnDefaults(int dialog) {
    // This path stores its results itself and leaves g_section.apply alone, so it gives
    // applySectionChanges nothing to hand to a selection.
    dialogCancelled = 1;
    const SectionAttributes a = readSectionFields(dialog);
    SectionDrawingItem record;
    // The record starts from the present defaults because setDefaultsFromItem takes a whole item.
    // A field that gave no value, such as a scale menu the user left alone, thus keeps its old
    // default.
    initItemFromDefaults(Kind::SectionDrawing, &record.header, false);
    if (a.common.colourEqual) record.props.colour = a.common.colour;
    if (a.common.layerEqual) record.props.layerId = a.common.layer;
    if (a.scale.set) record.horizontalScale = a.scale.value;
    if (a.distortion.set) record.verticalDistortion = a.distortion.value;
    setDefaultsFromItem(&record.header);
    releaseItemBuffers(&record.header);
    DocumentSettings& s = currentDocument->settings;
    s.alignSections = getCheck(dialog, section::kAlign) == 1 ? 1 : 0;
    // Button 0 stores mode 1 and button 2 stores mode 3. With no button marked, anchorMode keeps
    // its value.
    for (int i = 0; i < section::kAnchorCount; ++i)
        if (getCheck(dialog, section::kFirstAnchor + i) == 1) s.anchorMode = i + 1;
    return 0;
}

// g_section survives from one run to the next, so flags left by an earlier OK would otherwise have
// their values applied again.
void clearSectionChanges() { g_section.apply.clearFlags(); }

// The selected section drawings take what OK changed, as one operation. An
// OK that changed nothing starts no operation.
void applySectionChanges() {
    const SectionAttributes& a = g_section.apply;
    if (!a.common.anyFlagSet() && !a.scale.set && !a.distortion.set) return;
    SectionSettings s;
    s.common = a.common;
    // The Equal flags change their meaning here: when gathering they say that the items agree, and
    // when applying they say which values to write.
    s.scaleEqual = a.scale.set;
    s.scale = a.scale.value;
    s.distortionEqual = a.distortion.set;
    s.distortion = a.distortion.value;
    applySettingsToSelection(Kind::SectionDrawing, s, true);
}

}  // namespace

// Notes the menu choices first and then passes the event on to the shared handler. Without a
// document it returns at once, since filling the fields reads currentDocument->settings.
int sectionSettingsProc(int dialog, DialogEvent* e) {
    if (!currentDocument) return 0;
    // The menus pass an event only for an entry the user chose (never for
    // the separator).
    if (e->kind == DialogEventKind::Item && e->itemId == section::kScale) g_section.scaleChosen = true;
    if (e->kind == DialogEventKind::Item && e->itemId == section::kDistortion)
        g_section.distortionChosen = true;
    // The lambda captures nothing and looks up selectionMode when it is called, so OK uses the
    // mode that initSectionDialog found.
    return settingsDialogEvent(dialog, e, initSectionDialog, [](int d) {
        return g_section.selectionMode ? sectionOkOnSelection(d) : sectionOkOnDefaults(d);
    });
}

// The selection must be complete before the dialog opens, because initSectionDialog gathers from
// it and picks the mode by it.
int runSectionSettingsDialog() {
    // A selected section line brings its drawings into the selection.
    selectSectionsOfSelectedLines();
    return runItemSettingsDialog(section::kDialogId, section::kLevel, sectionSettingsProc, clearSectionChanges,
                                 applySectionChanges);
}

// ---- Fills ---------------------------------------------------------------------------------

namespace {

namespace fill {
constexpr int kDialogId = 1112;
constexpr int kLevel = 2;
constexpr int kFillColour = 107;
constexpr int kLines = 108;
constexpr int kSolid = 109;
constexpr int kFramed = 110;
constexpr int kUnframed = 111;
constexpr int kAreaText = 114;
constexpr int kDistance = 117;
constexpr int kAngle = 118;
constexpr int kSizeUnit = 122;
constexpr int kFrameColour = 124;
constexpr int kLayerList = 130;
constexpr int kModeLabel = 132;
constexpr double kSmallestDistance = 0.1, kLargestDistance = 100.0;  // millimetres on paper
// The area text is one bit of props.flags in the item, while the dialog works with 0 or 1. The
// code converts at both ends.
constexpr std::uint32_t kAreaTextBit = 0x100000;
}  // namespace fill

// What the fill dialog edits: the layer, the fill and frame colours, the
// fill style (0 lines, 1 colour), the frame choice (0 framed, 1 not), the
// area text, and the hatch lines' distance (millimetres) and angle (degrees).
struct FillAttributes {
    // Only the layer part is used for fills. The two colours have fields of their own below, so
    // the common colour is neither shown nor read.
    CommonSettings common;
    FlaggedValue<int> fillColour;
    FlaggedValue<int> frameColour;
    FlaggedValue<int> fillMode;
    FlaggedValue<int> frameMode;
    FlaggedValue<int> areaText;  // 0 or 1
    FlaggedValue<double> distance;
    FlaggedValue<double> angle;

    // A field added to this struct also needs its place here, in the comparison of
    // fillOkOnSelection and in the test and copy of applyFillChanges.
    void clearFlags() {
        common.clearFlags();
        fillColour.set = frameColour.set = fillMode.set = frameMode.set = areaText.set = false;
        distance.set = angle.set = false;
    }
};

struct FillDialogState {
    FillAttributes gathered;
    FillAttributes apply;
    bool selectionMode = false;
    // The unit found when the dialog opened. Showing and reading the distance both use it, so a
    // typed number is converted by the same unit in which it was displayed.
    int sizeUnit = 0;
};
FillDialogState g_fill;

// Modes and the area text are reduced to 0 or 1 to match what the controls return. An area text
// held as 0x100000 becomes 1 and so compares equal to a ticked box.
FillAttributes fillAttributesOf(const FillSettings& s) {
    FillAttributes a;
    a.common = s.common;
    a.fillColour = {s.fill.colourEqual, s.fill.colour};
    a.frameColour = {s.frame.colourEqual, s.frame.colour};
    a.fillMode = {s.fillModeEqual, s.fillMode != 0 ? 1 : 0};
    a.frameMode = {s.frameModeEqual, s.frameMode != 0 ? 1 : 0};
    a.areaText = {s.areaTextEqual, s.areaText != 0 ? 1 : 0};
    a.distance = {s.distanceEqual, s.distance};
    a.angle = {s.angleEqual, s.angle};
    return a;
}

FillAttributes fillDefaults() {
    HatchItem record;
    initItemFromDefaults(Kind::Hatch, &record.header, false);
    FillAttributes a;
    a.common.layerEqual = true;
    a.common.layer = record.props.layerId;
    a.fillColour = {true, record.hatchProps.colour};
    a.frameColour = {true, record.outlineProps.colour};
    a.fillMode = {true, record.fillMode != 0 ? 1 : 0};
    // outlineOff is a negative flag: nonzero means no frame, which is choice 1 and the kUnframed
    // button.
    a.frameMode = {true, record.outlineOff != 0 ? 1 : 0};
    a.areaText = {true, (record.props.flags & fill::kAreaTextBit) != 0 ? 1 : 0};
    a.distance = {true, record.spacing};
    a.angle = {true, record.angle};
    releaseItemBuffers(&record.header);
    return a;
}

// An unset choice leaves both buttons clear, which is how a selection with differing styles
// appears.
void showRadioPair(int dialog, int first, int second, const FlaggedValue<int>& choice) {
    setRadioButton(dialog, first, choice.set && choice.value == 0);
    setRadioButton(dialog, second, choice.set && choice.value == 1);
}

void showFillFields(int dialog, const FillAttributes& a) {
    fillDialogLayerList(dialog, fill::kLayerList - 100, a.common.layerEqual ? a.common.layer : 0);
    showPenOrMixed(dialog, fill::kFillColour, a.fillColour.set, a.fillColour.value);
    showPenOrMixed(dialog, fill::kFrameColour, a.frameColour.set, a.frameColour.value);
    showRadioPair(dialog, fill::kLines, fill::kSolid, a.fillMode);
    showRadioPair(dialog, fill::kFramed, fill::kUnframed, a.frameMode);
    if (a.areaText.set)
        setCheck(dialog, fill::kAreaText, a.areaText.value != 0);
    else
        setItemFromClass(dialog, fill::kAreaText);
    showMillimetres(dialog, fill::kDistance, a.distance.set, a.distance.value, g_fill.sizeUnit);
    showAngleField(dialog, fill::kAngle, a.angle.set, a.angle.value);
}

void initFillDialog(int dialog) {
    // This has to come before showFillFields, which converts the distance with g_fill.sizeUnit.
    g_fill.sizeUnit = showSizeUnit(dialog, fill::kSizeUnit);
    FillSettings gathered;
    gathered.clearFlags();
    g_fill.selectionMode = gatherSelectionSettings(Kind::Hatch, gathered);
    showSelectionCount(dialog, fill::kModeLabel - 100, Kind::Hatch);
    if (!g_fill.selectionMode) {
        showFillFields(dialog, fillDefaults());
        return;
    }
    g_fill.gathered = fillAttributesOf(gathered);
    showFillFields(dialog, g_fill.gathered);
}

// What OK reads; corrected when the distance or the angle had to be put
// right (with one beep).
struct FillFields {
    FillAttributes a;
    bool corrected = false;
};

// shown holds the values the fields started from. Its distance and angle are handed to the number
// readers along with the field, and a false result from either reader is recorded as corrected.
FillFields readFillFields(int dialog, const FillAttributes& shown) {
    FillFields f;
    FillAttributes& a = f.a;
    const FlaggedValue<std::int32_t> layer = readLayerChoice(dialog, fill::kLayerList, g_fill.selectionMode);
    a.common.layerEqual = layer.set;
    a.common.layer = layer.value;
    a.fillColour.set = readPenNumber(dialog, fill::kFillColour, &a.fillColour.value);
    a.frameColour.set = readPenNumber(dialog, fill::kFrameColour, &a.frameColour.value);
    // The choice counts from 0 in the order of the buttons, so Solid gives 1, which is also the
    // stored fill mode. A negative result means that neither button is marked, and the mode stays
    // unset.
    if (const int style = getRadioPairChoice(dialog, fill::kLines - 100, fill::kSolid - 100); style >= 0)
        a.fillMode = {true, style};
    if (const int frame = getRadioPairChoice(dialog, fill::kFramed - 100, fill::kUnframed - 100); frame >= 0)
        a.frameMode = {true, frame};
    // The mixed (indeterminate) box changes nothing.
    if (const int areaText = getCheck(dialog, fill::kAreaText); areaText == 0 || areaText == 1)
        a.areaText = {true, areaText};
    f.corrected = !readPaperSize(dialog, fill::kDistance, g_fill.sizeUnit, true, fill::kSmallestDistance,
                                 fill::kLargestDistance, shown.distance.value, &a.distance);
    // After a corrected distance the angle is not read in this pass and stays unset, so one OK
    // deals with one wrong field at a time.
    if (!f.corrected) f.corrected = !readFreeAngleField(dialog, fill::kAngle, shown.angle, &a.angle);
    return f;
}

int fillOkOnSelection(int dialog) {
    const FillAttributes& g = g_fill.gathered;
    FillFields f = readFillFields(dialog, g);
    FillAttributes& a = f.a;
    dropUnchangedCommon(a.common, g.common);
    dropUnchanged(a.fillColour, g.fillColour);
    dropUnchanged(a.frameColour, g.frameColour);
    dropUnchanged(a.fillMode, g.fillMode);
    dropUnchanged(a.frameMode, g.frameMode);
    dropUnchanged(a.areaText, g.areaText);
    dropUnchanged(a.distance, g.distance);
    dropUnchanged(a.angle, g.angle);
    // The whole record is replaced at each OK, so a repeated OK after a correction starts afresh
    // and does not add to the earlier reading.
    g_fill.apply = a;
    return f.corrected ? 1 : 0;
}

// OK with nothing selected: the default fill, unless a field had to be
// corrected.
int fillOkOnDefaults(int dialog) {
    dialogCancelled = 1;
    const FillFields f = readFillFields(dialog, fillDefaults());
    // This return comes before the record is set up, so the defaults stay as they were and there
    // are no buffers to release.
    if (f.corrected) return 1;
    const FillAttributes& a = f.a;
    HatchItem record;
    initItemFromDefaults(Kind::Hatch, &record.header, false);
    if (a.common.layerEqual) record.props.layerId = a.common.layer;
    if (a.fillColour.set) record.hatchProps.colour = a.fillColour.value;
    if (a.frameColour.set) record.outlineProps.colour = a.frameColour.value;
    if (a.fillMode.set) record.fillMode = a.fillMode.value;
    if (a.frameMode.set) record.outlineOff = a.frameMode.value;
    if (a.areaText.set) {
        // Only this bit may change, because the other flags belong to the default item. Clearing
        // it in 0x100001, for example, leaves 0x000001.
        if (a.areaText.value != 0)
            record.props.flags |= fill::kAreaTextBit;
        else
            record.props.flags &= ~fill::kAreaTextBit;
    }
    if (a.distance.set) record.spacing = a.distance.value;
    if (a.angle.set) record.angle = a.angle.value;
    setDefaultsFromItem(&record.header);
    releaseItemBuffers(&record.header);
    return 0;
}

// Does for fills what clearSectionChanges does for sections: it keeps the flags of a former run
// from being applied again.
void clearFillChanges() { g_fill.apply.clearFlags(); }

// The selected fills take what OK changed, as one operation. An OK that
// changed nothing starts no operation.
void applyFillChanges() {
    const FillAttributes& a = g_fill.apply;
    if (!a.common.anyFlagSet() && !a.fillColour.set && !a.frameColour.set && !a.fillMode.set &&
        !a.frameMode.set && !a.areaText.set && !a.distance.set && !a.angle.set)
        return;
    FillSettings s;
    s.common = a.common;
    s.fill.colourEqual = a.fillColour.set;
    s.fill.colour = a.fillColour.value;
    s.frame.colourEqual = a.frameColour.set;
    s.frame.colour = a.frameColour.value;
    s.fillModeEqual = a.fillMode.set;
    s.fillMode = a.fillMode.value;
    s.frameModeEqual = a.frameMode.set;
    s.frameMode = a.frameMode.value;
    s.areaTextEqual = a.areaText.set;
    // The settings record takes the area text as the flag bit itself, so the dialog's 1 goes out
    // as 0x100000.
    s.areaText = a.areaText.value != 0 ? static_cast<std::int32_t>(fill::kAreaTextBit) : 0;
    s.distanceEqual = a.distance.set;
    s.distance = a.distance.value;
    s.angleEqual = a.angle.set;
    s.angle = a.angle.value;
    applySettingsToSelection(Kind::Hatch, s, true);
}

}  // namespace

// Fills need no marks for chosen entries, so events go straight to the shared handler, and OK
// follows the mode that initFillDialog found.
int fillSettingsProc(int dialog, DialogEvent* e) {
    if (!currentDocument) return 0;
    return settingsDialogEvent(dialog, e, initFillDialog, [](int d) {
        return g_fill.selectionMode ? fillOkOnSelection(d) : fillOkOnDefaults(d);
    });
}

int runFillSettingsDialog() {
    return runItemSettingsDialog(fill::kDialogId, fill::kLevel, fillSettingsProc, clearFillChanges,
                                 applyFillChanges);
}
