/*
 * Lets the user edit the attributes of dimensions, either those of the selected dimensions or,
 * with none selected, the defaults for new ones. Initialisation gathers what the selection has in
 * common into g_dim.gathered, or loads a default record, and fills the controls from it. OK reads
 * the controls back; for a selection the differences from the gathered values go to g_dim.apply,
 * and applyDimensionChanges later writes them as one operation. For the defaults, OK writes the
 * record itself. Each attribute travels with a flag, so mixed or untouched values are left alone
 * throughout.
 */
#include <string>

#include "database/document_units.h"

#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "database/dimension_records.h"
#include "editing/selection_apply.h"
#include "geometry/dimension_helpers.h"
#include "platform/units_length.h"
#include "tools/tool_input.h"
#include "ui/controls/groups.h"
#include "ui/dialog_launchers.h"
#include "ui/font_lists.h"
#include "ui/item_settings_dialogs.h"
#include "ui/item_settings_fields.h"
#include "ui/selection_attribute_record.h"

namespace {

namespace dim {
constexpr int kDialogId = 1114;
constexpr int kFont = 106;
constexpr int kFirstMode = 107;     // 107..109: text positions 1..3
constexpr int kFirstWitness = 110;  // 110..113: witness line kinds 0..3
constexpr int kTextPen = 114;
constexpr int kTextSize = 115;
constexpr int kTextSizeUnit = 117;
constexpr int kLinePen = 123;
constexpr int kMarkerPen = 125;
constexpr int kMarkerSize = 134;
constexpr int kGap = 135;
constexpr int kWitnessLength = 136;
constexpr int kStatic = 139;
constexpr int kMarkers = 140;
constexpr int kMarkerSizeUnit = 142;
// Helpers that take a link number are passed the id minus 100, so this list is 49 to them;
// accessors that take an id get 149.
constexpr int kLayerList = 149;
constexpr int kModeLabel = 151;
// The limits stay in these base units whatever unit the dialog displays; the validating helpers
// are given the display unit or work it out themselves.
constexpr double kSmallestSize = 0.1, kLargestSize = 100.0;         // millimetres
constexpr double kShortestLength = 0.01, kLongestLength = 10000.0;  // metres
constexpr int kModes = 3, kWitnessKinds = 4;
}  // namespace dim

// A dimension that may be made static: linked to an item (its length or
// bearing), not yet static, and none of the point-bound sub-kinds.
constexpr std::uint32_t kPointBoundSubKinds = DimensionSubKind::Diameter | DimensionSubKind::Radius |
                                              DimensionSubKind::PointToPoint;
constexpr std::uint32_t kLinkedSubKinds = DimensionSubKind::ItemLength | DimensionSubKind::Bearing;

// The record of the dimension kind: the common part (the layer) and the
// dimension's own attributes.
struct DimensionAttributes {
    // The meaning of a flag depends on the stage: in gathered attributes the selected dimensions
    // share the value, in attributes read from the fields the control held a usable value, and in
    // g_dim.apply the value is to be written.
    CommonSettings common;
    FlaggedValue<int> textPen;    // the text's colour
    FlaggedValue<int> linePen;    // dimension and witness lines
    FlaggedValue<int> markerPen;  // markers
    FlaggedValue<int> mode;       // text position 1..3
    FlaggedValue<int> witness;    // witness line kind 0..3
    FlaggedValue<bool> isStatic;
    FlaggedValue<int> marker;
    FlaggedValue<double> textSize;       // millimetres
    FlaggedValue<double> markerSize;     // millimetres
    FlaggedValue<double> witnessLength;  // metres
    FlaggedValue<double> gap;            // metres
    FlaggedValue<std::string> font;

    void clearFlags() {
        // Only the flags are reset and the old values stay behind, so a value may be used only
        // while its flag is set. A new attribute has to be added here as well, or its flag
        // survives from an earlier run.
        common.clearFlags();
        textPen.set = linePen.set = markerPen.set = mode.set = witness.set = isStatic.set = marker.set = false;
        textSize.set = markerSize.set = witnessLength.set = gap.set = font.set = false;
    }
};

struct DimensionDialogState {
    DimensionAttributes gathered;
    DimensionAttributes apply;
    bool selectionMode = false;
    bool staticChoice = false;  // the first selected dimension may be made static
    int sizeUnit = 0;
};
// Kept at file scope because the event procedure and the clear and apply callbacks are plain
// functions without a context argument. It outlives the dialog, so initDimensionDialog has to
// refill it on each opening.
DimensionDialogState g_dim;

// The attributes of one dimension, all flagged.
DimensionAttributes attributesOf(const DimensionRecord& d) {
    DimensionAttributes a;
    a.common.layerEqual = true;
    a.common.layer = d.props.layerId;
    a.textPen = {true, d.text.props.colour};
    // Only the witness colour is read for this pen, though dimensionOkOnDefaults writes the same
    // value to lineColour too.
    a.linePen = {true, d.witnessColour};
    a.markerPen = {true, d.markerColour};
    // The text position is worked out by getDimensionMode, not read from a field; setDimensionMode
    // is its counterpart when the defaults are written.
    a.mode = {true, getDimensionMode(&d)};
    a.witness = {true, d.witnessMode};
    a.isStatic = {true, (d.props.flags & DimensionSubKind::Static) != 0};
    a.marker = {true, d.markerKind};
    a.textSize = {true, d.text.font.height};
    a.markerSize = {true, d.markerSize};
    a.witnessLength = {true, d.witnessLength};
    a.gap = {true, d.witnessGap};
    a.font = {true, fontFaceOf(d.text.font)};
    return a;
}

// Keeps the shared flag of an attribute only while the next item holds the
// same value.
template <class T>
void keepShared(FlaggedValue<T>& shared, const FlaggedValue<T>& next) {
    FlaggedValue<T> same = next;
    // Works on a copy, so the next item is not altered. If the copy's flag survives, the values
    // differ and the shared flag falls. The shared flag is only ever cleared here, so a later item
    // with the same value cannot bring it back.
    dropUnchanged(same, shared);
    if (same.set) shared.set = false;
}

// The shared attributes of the selected dimensions; the number found.
int gatherDimensions(DimensionAttributes& g, bool* staticChoice) {
    // With nothing selected the flags stay clear, the result is 0 and staticChoice is not written,
    // so the caller must preset it.
    g.clearFlags();
    int found = 0;
    forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int) {
        if (h.state != StateSelected) return;
        const DimensionRecord& d = recordAs<DimensionRecord>(h);
        const DimensionAttributes a = attributesOf(d);
        // The first selected dimension supplies all values and is the only one that decides
        // staticChoice; later ones can only clear flags.
        if (found++ == 0) {
            g = a;
            const std::uint32_t flags = d.props.flags;
            *staticChoice = (flags & DimensionSubKind::Static) == 0 && (flags & kPointBoundSubKinds) == 0 &&
                            (flags & kLinkedSubKinds) != 0;
            return;
        }
        // Compares with the first dimension's layer, which stays in g. Layers 3, 3, 5 give true,
        // true, false, and the &= keeps it false for the rest of the walk.
        g.common.layerEqual &= g.common.layer == a.common.layer;
        keepShared(g.textPen, a.textPen);
        keepShared(g.linePen, a.linePen);
        keepShared(g.markerPen, a.markerPen);
        keepShared(g.mode, a.mode);
        keepShared(g.witness, a.witness);
        keepShared(g.isStatic, a.isStatic);
        keepShared(g.marker, a.marker);
        keepShared(g.textSize, a.textSize);
        keepShared(g.markerSize, a.markerSize);
        keepShared(g.witnessLength, a.witnessLength);
        keepShared(g.gap, a.gap);
        if (g.font.set && g.font.value != a.font.value) g.font.set = false;
    });
    return found;
}

void showPen(int dialog, int id, const FlaggedValue<int>& pen) {
    showPenOrMixed(dialog, id, pen.set, pen.value);
}

void showRadioRow(int dialog, int first, int count, const FlaggedValue<int>& choice, int firstValue) {
    // Text position 2 with first id 107 and first value 1 checks 108 and clears 107 and 109. A
    // mixed choice clears the whole row, which checkedRadio then reports as -1.
    for (int i = 0; i < count; ++i)
        setRadioButton(dialog, first + i, choice.set && choice.value == firstValue + i);
}

int checkedRadio(int dialog, int first, int count, int firstValue) {
    for (int i = 0; i < count; ++i)
        if (getRadioButton(dialog, first + i) == 1) return firstValue + i;
    // The answer for no choice is -1 and not 0, because 0 is a real witness line kind.
    return -1;
}

WGroup* markerBar(int dialog) {
    WControl* c = getItemObject(dialog, dim::kMarkers);
    return c ? dynamic_cast<WGroup*>(c) : nullptr;
}

// The marker kind of the button bar: 0 while it shows the mixed look.
int chosenMarker(int dialog) {
    // A missing bar also gives 0, which readDimensionFields takes as no choice since real kinds
    // start at 1.
    const WGroup* bar = markerBar(dialog);
    return bar && !bar->highlighted ? bar->selected : 0;
}

void showMarker(int dialog, const FlaggedValue<int>& marker) {
    WGroup* bar = markerBar(dialog);
    if (!bar) return;
    // A kind outside the bar's buttons is shown with the mixed look too, so OK leaves that kind as
    // it is unless the user picks a button.
    if (marker.set && marker.value >= 1 && marker.value <= bar->memberCount())
        bar->selectMember(marker.value, true);
    else
        bar->highlight(true);
}

void showLength(int dialog, int id, const FlaggedValue<double>& metres) {
    // The text stays empty for a mixed length, which clears whatever the field held before.
    char text[256] = {};
    if (metres.set)
        formatLength(metres.value, text, sizeof text, currentDocumentUnitChoices().lengthUnitType, -1);
    setItemText(dialog, id, text);
}

// The static box is left to the caller, since it is treated differently for a selection and for
// the defaults. g_dim.sizeUnit must be set before this is called.
void showDimensionFields(int dialog, const DimensionAttributes& a) {
    showPen(dialog, dim::kTextPen, a.textPen);
    showPen(dialog, dim::kLinePen, a.linePen);
    showPen(dialog, dim::kMarkerPen, a.markerPen);
    // Layer 0 stands for no common layer; readDimensionFields accepts only selections above 0.
    fillDialogLayerList(dialog, dim::kLayerList - 100, a.common.layerEqual ? a.common.layer : 0);
    showMillimetres(dialog, dim::kTextSize, a.textSize.set, a.textSize.value, g_dim.sizeUnit);
    showMillimetres(dialog, dim::kMarkerSize, a.markerSize.set, a.markerSize.value, g_dim.sizeUnit);
    showLength(dialog, dim::kWitnessLength, a.witnessLength);
    showLength(dialog, dim::kGap, a.gap);
    showRadioRow(dialog, dim::kFirstMode, dim::kModes, a.mode, 1);
    showRadioRow(dialog, dim::kFirstWitness, dim::kWitnessKinds, a.witness, 0);
    showMarker(dialog, a.marker);
    showFontChoice(dialog, dim::kFont, a.font.set, a.font.value);
}

// A dimension record of the defaults; its buffers are the caller's to release.
void makeDefaultDimension(DimensionRecord* d) {
    initDimensionRecord(d);
    initItemFromDefaults(Kind::Dimension, &d->header, false);
}

void initDimensionDialog(int dialog) {
    // The font list is filled before showDimensionFields chooses an entry in it.
    fillFontCombo(dialog, dim::kFont - 100);
    // Stored for both size fields, which are shown and later validated in this unit.
    g_dim.sizeUnit = showSizeUnit(dialog, dim::kTextSizeUnit);
    showSizeUnit(dialog, dim::kMarkerSizeUnit);
    // Reset here because gatherDimensions writes it only when it finds a dimension, and the value
    // of the previous run is still in g_dim.
    g_dim.staticChoice = false;
    g_dim.selectionMode = gatherDimensions(g_dim.gathered, &g_dim.staticChoice) > 0;
    showSelectionCount(dialog, dim::kModeLabel - 100, Kind::Dimension);
    if (g_dim.selectionMode) {
        showDimensionFields(dialog, g_dim.gathered);
        if (g_dim.gathered.isStatic.set)
            setCheckBox(dialog, dim::kStatic, g_dim.gathered.isStatic.value);
        else
            setItemFromClass(dialog, dim::kStatic);
        // The box can show the common state even when it is greyed, so dimensionOkOnSelection
        // tests staticChoice again before taking its value.
        enableItem(dialog, dim::kStatic, g_dim.staticChoice);
        return;
    }
    DimensionRecord d;
    makeDefaultDimension(&d);
    showDimensionFields(dialog, attributesOf(d));
    // The record can be released now because the fields have already been filled from its
    // attributes.
    releaseItemBuffers(&d.header);
    showItem(dialog, dim::kStatic, false);
}

// What OK reads from the fields; valid false when a size or length had to
// be corrected (only the first correction beeps).
struct DimensionFields {
    DimensionAttributes a;
    bool valid = true;
};

void readPen(int dialog, int id, FlaggedValue<int>& pen) {
    int value = 0;
    // The flag stays clear when no pen number can be read, so a blank field of a mixed selection
    // changes no colour.
    if (readPenNumber(dialog, id, &value)) pen = {true, value};
}

// Returns what the controls hold without comparing it with the old values; dimensionOkOnSelection
// does that comparison, while dimensionOkOnDefaults writes all that is flagged. The attributes in
// shown serve only as fallbacks for sizes and lengths.
DimensionFields readDimensionFields(int dialog, const DimensionAttributes& shown) {
    DimensionFields f;
    DimensionAttributes& a = f.a;
    readPen(dialog, dim::kTextPen, a.textPen);
    readPen(dialog, dim::kLinePen, a.linePen);
    readPen(dialog, dim::kMarkerPen, a.markerPen);
    a.common.layer = dialogLayerSelection(dialog, dim::kLayerList - 100);
    a.common.layerEqual = a.common.layer > 0;
    // Each field falls back to the value it showed when its text is unreadable.
    const auto size = [&](int id, const FlaggedValue<double>& old, FlaggedValue<double>& out) {
        bool present = false;
        // A mixed attribute has no shown value to fall back to, so 3 mm takes its place.
        double mm = old.set ? old.value : 3.0;
        // Passing f.valid lets only the first correction beep. If the text size is 0.05 mm it is
        // out of range and clears f.valid, so a marker size of 200 mm is then corrected silently.
        const bool ok = validateNumberField(dialog, id - 100, g_dim.sizeUnit, f.valid, &present,
                                            dim::kSmallestSize, dim::kLargestSize, mm, &mm);
        if (present) out = {true, mm};
        // The &= keeps an earlier failure when a later field is good, so all four fields are
        // checked in one pass and the dialog still stays open.
        f.valid &= ok;
    };
    const auto length = [&](int id, const FlaggedValue<double>& old, FlaggedValue<double>& out) {
        bool present = false;
        // As with the sizes, a mixed length needs a substitute fallback, here 1 metre.
        double metres = old.set ? old.value : 1.0;
        const bool ok = validateLengthField(dialog, id - 100, f.valid, &present, dim::kShortestLength,
                                            dim::kLongestLength, metres, &metres);
        if (present) out = {true, metres};
        f.valid &= ok;
    };
    size(dim::kTextSize, shown.textSize, a.textSize);
    size(dim::kMarkerSize, shown.markerSize, a.markerSize);
    length(dim::kWitnessLength, shown.witnessLength, a.witnessLength);
    length(dim::kGap, shown.gap, a.gap);
    // Any answer other than 0 or 1 means there is no definite choice and leaves the flag clear.
    if (const int check = getCheckBox(dialog, dim::kStatic); check == 0 || check == 1)
        a.isStatic = {true, check == 1};
    // Positions start at 1 but witness kinds at 0, hence the different tests here and in the next
    // statement.
    if (const int mode = checkedRadio(dialog, dim::kFirstMode, dim::kModes, 1); mode > 0) a.mode = {true, mode};
    if (const int kind = checkedRadio(dialog, dim::kFirstWitness, dim::kWitnessKinds, 0); kind >= 0)
        a.witness = {true, kind};
    if (const int marker = chosenMarker(dialog); marker > 0) a.marker = {true, marker};
    std::string face;
    // Cut to 31 characters so that the name and its terminator fit the 32 characters Windows
    // allows for a font face name. An empty choice changes no font.
    if (selectedComboText(dialog, dim::kFont, &face) && !face.empty()) a.font = {true, face.substr(0, 31)};
    return f;
}

int dimensionOkOnSelection(int dialog) {
    const DimensionAttributes& g = g_dim.gathered;
    DimensionFields f = readDimensionFields(dialog, g);
    // Returning 1 keeps the dialog open with the corrected fields, and g_dim.apply has not been
    // touched.
    if (!f.valid) return 1;
    DimensionAttributes& a = f.a;
    // A refused layer drops only the layer change; the other attributes are still applied.
    if (a.common.layerEqual && !checkLayerBeforePlacing(a.common.layer, 1)) a.common.layerEqual = false;
    // The layer is a plain value with its own flag and not a FlaggedValue, so its comparison with
    // the common layer is written out.
    if (a.common.layerEqual && g.common.layerEqual && a.common.layer == g.common.layer)
        a.common.layerEqual = false;
    if (!g_dim.staticChoice) a.isStatic.set = false;
    // With a common text pen of 3, a field still reading 3 loses its flag, while 5 stays flagged
    // and is applied. This keeps OK without edits from rewriting the selection.
    dropUnchanged(a.textPen, g.textPen);
    dropUnchanged(a.linePen, g.linePen);
    dropUnchanged(a.markerPen, g.markerPen);
    dropUnchanged(a.mode, g.mode);
    dropUnchanged(a.witness, g.witness);
    dropUnchanged(a.isStatic, g.isStatic);
    dropUnchanged(a.marker, g.marker);
    dropUnchanged(a.textSize, g.textSize);
    dropUnchanged(a.markerSize, g.markerSize);
    dropUnchanged(a.witnessLength, g.witnessLength);
    dropUnchanged(a.gap, g.gap);
    dropUnchanged(a.font, g.font);
    g_dim.apply = a;
    return 0;
}

int dimensionOkOnDefaults(int dialog) {
    // The defaults are stored in this function and g_dim.apply is not filled, so the dialog is
    // marked as cancelled although OK was pressed. It is set before the fields are read and so
    // holds for a failed attempt too.
    dialogCancelled = 1;
    DimensionRecord d;
    // Starts from the current defaults, so attributes without a flag keep their stored value when
    // the record is written back.
    makeDefaultDimension(&d);
    const DimensionFields f = readDimensionFields(dialog, attributesOf(d));
    const DimensionAttributes& a = f.a;
    if (f.valid) {
        if (a.textPen.set) d.text.props.colour = a.textPen.value;
        // The second pen draws the dimension line as well as the witness lines.
        if (a.linePen.set) d.witnessColour = d.lineColour = a.linePen.value;
        if (a.markerPen.set) d.markerColour = a.markerPen.value;
        if (a.common.layerEqual) d.props.layerId = a.common.layer;
        if (a.textSize.set) d.text.font.height = a.textSize.value;
        if (a.markerSize.set) d.markerSize = a.markerSize.value;
        if (a.witnessLength.set) d.witnessLength = a.witnessLength.value;
        if (a.gap.set) d.witnessGap = a.gap.value;
        if (a.mode.set) setDimensionMode(&d, a.mode.value);
        if (a.witness.set) d.witnessMode = a.witness.value;
        if (a.marker.set) d.markerKind = a.marker.value;
        if (a.isStatic.set) {
            if (a.isStatic.value)
                d.props.flags |= DimensionSubKind::Static;
            else
                d.props.flags &= ~DimensionSubKind::Static;
        }
        if (a.font.set) storeFontFace(d.text.font, a.font.value);
        // Reached only when no size or length needed correcting; otherwise the changed record is
        // dropped and the defaults stay as they were.
        setDefaultsFromItem(&d.header);
    }
    // Runs on both paths, since the record's buffers exist whether or not the fields were valid.
    releaseItemBuffers(&d.header);
    return f.valid ? 0 : 1;
}

void clearDimensionChanges() { g_dim.apply.clearFlags(); }

// The selected dimensions take what OK changed, as one operation. They are
// rewritten with the display decimals, so the apply step runs outside the
// dialog's decimals.
void applyDimensionChanges() {
    const DimensionAttributes& a = g_dim.apply;
    // The members ending in Equal carry the set flags and here mean that the attribute is to be
    // written; the values beside them count only when the flag is true.
    DimensionSettings s;
    s.common = a.common;
    s.textColourEqual = a.textPen.set;
    s.textColour = a.textPen.value;
    s.lineColourEqual = a.linePen.set;
    s.lineColour = a.linePen.value;
    s.markerColourEqual = a.markerPen.set;
    s.markerColour = a.markerPen.value;
    s.textPositionEqual = a.mode.set;
    s.textPosition = a.mode.value;
    s.witnessModeEqual = a.witness.set;
    s.witnessMode = a.witness.value;
    s.staticEqual = a.isStatic.set;
    s.isStatic = a.isStatic.value ? 1 : 0;
    s.markerKindEqual = a.marker.set;
    s.markerKind = a.marker.value;
    s.textSizeEqual = a.textSize.set;
    s.textSize = a.textSize.value;
    s.markerSizeEqual = a.markerSize.set;
    s.markerSize = a.markerSize.value;
    s.witnessLengthEqual = a.witnessLength.set;
    s.witnessLength = a.witnessLength.value;
    s.witnessGapEqual = a.gap.set;
    s.witnessGap = a.gap.value;
    s.faceEqual = a.font.set;
    copyFontFace(s.face, a.font.value.c_str());
    // Every flag copied above has to appear in this test. One left out would make OK do nothing
    // when that attribute is the only change.
    const bool anyDimensionFlag = s.textColourEqual || s.lineColourEqual || s.markerColourEqual ||
                                  s.textPositionEqual || s.witnessModeEqual || s.staticEqual ||
                                  s.textSizeEqual || s.markerSizeEqual || s.witnessLengthEqual ||
                                  s.witnessGapEqual || s.markerKindEqual || s.faceEqual;
    // An OK that changed nothing starts no operation.
    if (!s.common.anyFlagSet() && !anyDimensionFlag) return;
    // The early return comes before this call, so leaving and re-entering the dialog decimals stay
    // paired.
    leaveDialogDecimals();
    applySettingsToSelection(Kind::Dimension, s, true);
    enterDialogDecimals();
}

}  // namespace

int dimensionSettingsProc(int dialog, DialogEvent* e) {
    // The branch for OK follows selectionMode as set during initialisation, so the fields are
    // compared with the same selection they were filled from.
    return settingsDialogEvent(dialog, e, initDimensionDialog, [](int d) {
        return g_dim.selectionMode ? dimensionOkOnSelection(d) : dimensionOkOnDefaults(d);
    });
}

int runDimensionSettingsDialog() {
    // Level 2 passes control changes as well as push buttons to the procedure. The two callbacks
    // clear and apply g_dim.apply, which only a valid OK on a selection fills.
    return runItemSettingsDialog(dim::kDialogId, 2, dimensionSettingsProc, clearDimensionChanges,
                                 applyDimensionChanges);
}
