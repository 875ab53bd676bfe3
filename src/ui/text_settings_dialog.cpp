/*
 * Shows and changes the font, pen, size, angle, anchor, alignment and layer of text items in
 * dialog 1110. Opening it gathers the attributes of the selected texts; if there is at least one,
 * OK works on the selection, otherwise on the stored defaults of the text kind. Both paths read
 * the fields through the same function. The selection path only records differences in
 * g_text.apply, which a separate step hands to the selection, while the defaults path stores at
 * once. g_text carries the gathered values, the mode and the size unit from the opening to OK, so
 * the opening code has to run first.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/document_units.h"
#include "database/item_defaults.h"
#include "database/table_walk.h"
#include "desktop/controls.h"
#include "desktop/messages.h"
#include "editing/selection_apply.h"
#include "platform/value_records.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "tools/tool_input.h"
#include "ui/dialog_launchers.h"
#include "ui/font_lists.h"
#include "ui/item_settings_dialogs.h"
#include "ui/item_settings_fields.h"
#include "ui/selection_attribute_record.h"

namespace {

namespace text {
constexpr int kDialogId = 1110;
constexpr int kFont = 106;
constexpr int kPen = 108;
constexpr int kSize = 110;
constexpr int kAngle = 112;
constexpr int kFirstAnchor = 113;  // 113..121: rows top to bottom, columns left to right
constexpr int kAlignLeft = 127;
constexpr int kAlignCentre = 128;
constexpr int kAlignRight = 129;
constexpr int kSizeUnit = 134;
constexpr int kLayerList = 138;
constexpr int kModeLabel = 140;
constexpr double kSmallestSize = 0.1, kLargestSize = 100.0;    // millimetres
constexpr double kSmallestAngle = 0.0, kLargestAngle = 360.0;  // degrees
}  // namespace text

// The alignment radios and the font alignment each stands for.
constexpr int kAlignmentRadios[3][2] = {{text::kAlignLeft, 0}, {text::kAlignCentre, 2}, {text::kAlignRight, 1}};

// The record of the text kind: the common part and the text's own.
struct TextAttributes {
    // The common part has its own flags: layerEqual and colourEqual do for layer and colour what
    // set does for the values below.
    CommonSettings common;
    FlaggedValue<int> alignment;
    FlaggedValue<int> anchor;
    FlaggedValue<double> size;   // millimetres
    FlaggedValue<double> angle;  // degrees
    FlaggedValue<std::string> font;

    // Only the flags go. The old values stay behind and mean nothing until their flag is set
    // again.
    void clearFlags() {
        common.clearFlags();
        alignment.set = anchor.set = size.set = angle.set = font.set = false;
    }
};

// Outlives the single calls of the dialog procedure. A set flag in gathered means that the
// selected texts agree on the value; in apply it means that OK has a new value to hand out.
struct TextDialogState {
    TextAttributes gathered;
    TextAttributes apply;
    bool selectionMode = false;
    int sizeUnit = 0;
};
TextDialogState g_text;

// Contour labels are left out here and again by includeContourLabels in applyTextChanges. The two
// have to agree, or the dialog would show values of texts it does not change.
bool isDrawingText(const ItemHeader& h) { return h.kind == Kind::Text && h.ownerKind != Kind::ContourLine; }

// The shared attributes of the selected texts; the number of texts.
int gatherTexts(TextAttributes& g) {
    // Without a matching text the flags stay clear and 0 is returned, which sends the dialog to
    // the defaults.
    g.clearFlags();
    int found = 0;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        if (h.state != StateSelected || !isDrawingText(h)) return;
        const DBText& t = recordAs<DBText>(h);
        const double degrees = t.box.angle * kRadToDeg;
        // The first text supplies every value; the later ones can only clear flags.
        if (found++ == 0) {
            CommonSettings& c = g.common;
            c.layerEqual = c.colourEqual = true;
            c.layer = t.props.layerId;
            c.colour = t.props.colour;
            g.alignment = {true, t.font.alignment};
            g.anchor = {true, t.box.alignment};
            g.size = {true, t.font.height};
            g.angle = {true, degrees};
            g.font = {true, fontFaceOf(t.font)};
            return;
        }
        // A flag once cleared stays cleared: with sizes 3, 5 and 3 the second text clears it, and
        // the third cannot set it again although it equals the stored 3.
        g.common.layerEqual &= g.common.layer == t.props.layerId;
        g.common.colourEqual &= g.common.colour == t.props.colour;
        g.alignment.set &= g.alignment.value == t.font.alignment;
        g.anchor.set &= g.anchor.value == t.box.alignment;
        // Size and angle are floating point, the angle also converted from radians, so they are
        // compared with a tolerance. Angles are compared as plain numbers: 0 and 360 degrees count
        // as different.
        g.size.set &= std::fabs(g.size.value - t.font.height) <= 1e-8;
        g.angle.set &= std::fabs(g.angle.value - degrees) <= 1e-8;
        g.font.set &= g.font.value == fontFaceOf(t.font);
    });
    return found;
}

// Writes all three radios, so with shown false none stays checked and the texts are seen to
// differ.
void showAlignment(int dialog, bool shown, int alignment) {
    for (const auto& r : kAlignmentRadios) setRadioButton(dialog, r[0], shown && r[1] == alignment);
}

int checkedAlignment(int dialog) {
    for (const auto& r : kAlignmentRadios)
        if (getRadioButton(dialog, r[0]) == 1) return r[1];
    return -1;
}

// The anchor packs the row times 256 plus the column, each 0 to 2. Anchor 513 is row 2, column 1,
// which checks i = 7, control 120.
void showAnchor(int dialog, bool shown, int anchor) {
    const int row = anchor / 256, column = anchor % 256;
    for (int i = 0; i < 9; ++i)
        setRadioButton(dialog, text::kFirstAnchor + i, shown && row == i / 3 && column == i % 3);
}

// Inverse of showAnchor: control 120 gives i = 7 and 256 * 2 + 1 = 513. The result -1 means no
// radio is checked, which can't be confused with 0, the top left anchor.
int checkedAnchor(int dialog) {
    for (int i = 0; i < 9; ++i)
        if (getRadioButton(dialog, text::kFirstAnchor + i) == 1) return 256 * (i / 3) + i % 3;
    return -1;
}

void showTextFields(int dialog, const TextAttributes& a) {
    const CommonSettings& c = a.common;
    showPenOrMixed(dialog, text::kPen, c.colourEqual, c.colour);
    // Layer 0 stands for differing layers; readTextFields accordingly takes only a selection above
    // 0 as a layer. This helper is given the control number less 100 (38 for 138), while the pen
    // and size helpers get the full number.
    fillDialogLayerList(dialog, text::kLayerList - 100, c.layerEqual ? c.layer : 0);
    showAngleField(dialog, text::kAngle, a.angle.set, a.angle.value);
    showMillimetres(dialog, text::kSize, a.size.set, a.size.value, g_text.sizeUnit);
    showAlignment(dialog, a.alignment.set, a.alignment.value);
    showAnchor(dialog, a.anchor.set, a.anchor.value);
    showFontChoice(dialog, text::kFont, a.font.set, a.font.value);
}

// The attributes of a text record, all flagged.
TextAttributes attributesOf(const DBText& t) {
    TextAttributes a;
    a.common.layerEqual = a.common.colourEqual = true;
    a.common.layer = t.props.layerId;
    a.common.colour = t.props.colour;
    a.alignment = {true, t.font.alignment};
    a.anchor = {true, t.box.alignment};
    a.size = {true, t.font.height};
    a.angle = {true, t.box.angle * kRadToDeg};
    a.font = {true, fontFaceOf(t.font)};
    return a;
}

void initTextDialog(int dialog) {
    fillFontCombo(dialog, text::kFont - 100);
    // The unit has to be known before showTextFields, which converts the size with
    // g_text.sizeUnit.
    g_text.sizeUnit = showSizeUnit(dialog, text::kSizeUnit);
    g_text.selectionMode = gatherTexts(g_text.gathered) > 0;
    showSelectionCount(dialog, text::kModeLabel - 100, Kind::Text);
    if (g_text.selectionMode) {
        showTextFields(dialog, g_text.gathered);
        return;
    }
    // Nothing selected: a temporary text filled from the defaults goes through the same display
    // code, with every attribute flagged as known.
    DBText defaults;
    initItemFromDefaults(Kind::Text, &defaults.header, false);
    showTextFields(dialog, attributesOf(defaults));
}

// The angle typed in degrees, from 0 to 360: an angle beyond becomes the
// nearer bound, unreadable text gets the shown angle back (0 where the
// selected texts differ); either is written back, told when beep is set,
// and false returned.
bool readTextAngle(int dialog, double shown, bool beep, FlaggedValue<double>* out) {
    bool present = false;
    double degrees = shown;
    const bool accepted = validateAngleField(dialog, text::kAngle - 100, beep, &present, text::kSmallestAngle,
                                             text::kLargestAngle, shown, &degrees);
    // Without a value present the output keeps its clear flag, so the angle counts as not given.
    if (present) *out = {true, degrees};
    return accepted;
}

// What OK reads from the fields; valid false when the size or the angle had
// to be corrected (only the first correction is told).
struct TextFields {
    TextAttributes a;
    bool valid = true;
};

TextFields readTextFields(int dialog, double sizeDefault, double angleShown) {
    TextFields f;
    TextAttributes& a = f.a;
    a.common.colourEqual = readPenNumber(dialog, text::kPen, &a.common.colour);
    a.common.layer = dialogLayerSelection(dialog, text::kLayerList - 100);
    a.common.layerEqual = a.common.layer > 0;
    f.valid = readPaperSize(dialog, text::kSize, g_text.sizeUnit, true, text::kSmallestSize, text::kLargestSize,
                            sizeDefault, &a.size);
    // The angle call stands left of && so that it runs even after a bad size; both fields are then
    // corrected in one go. Passing f.valid as beep keeps the second correction silent.
    f.valid = readTextAngle(dialog, angleShown, f.valid, &a.angle) && f.valid;
    // With no radio checked the flag stays clear, so texts that differed in alignment or anchor
    // keep their own.
    if (const int alignment = checkedAlignment(dialog); alignment >= 0) a.alignment = {true, alignment};
    if (const int anchor = checkedAnchor(dialog); anchor >= 0) a.anchor = {true, anchor};
    std::string face;
    // A Windows face name holds at most 31 characters plus its terminator.
    if (selectedComboText(dialog, text::kFont, &face) && !face.empty()) a.font = {true, face.substr(0, 31)};
    return f;
}

// Reduces the fields to what differs from the gathered values. Where the sizes or angles differed
// there is no common value to fall back on, so 3 mm and 0 degrees serve instead.
int textOkOnSelection(int dialog) {
    const TextAttributes& g = g_text.gathered;
    TextFields f = readTextFields(dialog, g.size.set ? g.size.value : 3.0, g.angle.set ? g.angle.value : 0.0);
    TextAttributes& a = f.a;
    if (a.common.layerEqual && !checkLayerBeforePlacing(a.common.layer, 1)) a.common.layerEqual = false;
    // The gathered flag matters: if all texts had colour 3, a 3 in the field is no change. If they
    // differed, the stored 3 is merely that of the first text, and the typed 3 must still reach
    // the others.
    if (a.common.colourEqual && g.common.colourEqual && a.common.colour == g.common.colour)
        a.common.colourEqual = false;
    if (a.common.layerEqual && g.common.layerEqual && a.common.layer == g.common.layer)
        a.common.layerEqual = false;
    dropUnchanged(a.alignment, g.alignment);
    dropUnchanged(a.anchor, g.anchor);
    dropUnchanged(a.size, g.size);
    dropUnchanged(a.angle, g.angle);
    dropUnchanged(a.font, g.font);
    // The whole record is replaced at each OK, so nothing remains from an earlier attempt.
    g_text.apply = a;
    return f.valid ? 0 : 1;
}

// Starts from the current defaults and overwrites only what was read, so that storing the item
// back keeps its other properties.
int textOkOnDefaults(int dialog) {
    dialogCancelled = 1;
    DBText t;
    initItemFromDefaults(Kind::Text, &t.header, false);
    const TextFields f = readTextFields(dialog, t.font.height, t.box.angle * kRadToDeg);
    const TextAttributes& a = f.a;
    // A corrected field ends here, before anything is stored, leaving the defaults as they were.
    if (!f.valid) return 1;
    if (a.common.colourEqual) t.props.colour = a.common.colour;
    if (a.common.layerEqual) t.props.layerId = a.common.layer;
    if (a.angle.set) t.box.setAngleDegrees(a.angle.value);
    if (a.size.set) t.font.height = a.size.value;
    // Unlike the other attributes, alignment and anchor do not keep the old default when no radio
    // is checked: they become 0.
    t.font.alignment = a.alignment.set ? a.alignment.value : 0;
    t.box.alignment = a.anchor.set ? a.anchor.value : 0;
    if (a.font.set) storeFontFace(t.font, a.font.value);
    setDefaultsFromItem(&t.header);
    return 0;
}

// With the flags clear, applyTextChanges returns at once unless an OK on the selection has filled
// the record since.
void clearTextChanges() { g_text.apply.clearFlags(); }

// The selected texts (contour labels left alone) take what OK changed, as
// one operation. An OK that changed nothing starts no operation.
void applyTextChanges() {
    const TextAttributes& a = g_text.apply;
    if (!a.common.anyFlagSet() && !a.alignment.set && !a.anchor.set && !a.size.set && !a.angle.set &&
        !a.font.set)
        return;
    // Values are copied whether flagged or not; the Equal fields tell which of them count.
    TextSettings s;
    s.common = a.common;
    s.alignmentEqual = a.alignment.set;
    s.alignment = a.alignment.value;
    s.anchorEqual = a.anchor.set;
    s.anchor = a.anchor.value;
    s.sizeEqual = a.size.set;
    s.size = a.size.value;
    s.angleEqual = a.angle.set;
    s.angle = a.angle.value;
    s.faceEqual = a.font.set;
    copyFontFace(s.face, a.font.value.c_str());
    s.includeContourLabels = false;
    applySettingsToSelection(Kind::Text, s, true);
}

}  // namespace

int textSettingsProc(int dialog, DialogEvent* e) {
    // OK follows the mode found at the opening and does not look at the selection again.
    return settingsDialogEvent(dialog, e, initTextDialog, [](int d) {
        return g_text.selectionMode ? textOkOnSelection(d) : textOkOnDefaults(d);
    });
}

int runTextSettingsDialog() {
    return runItemSettingsDialog(text::kDialogId, 2, textSettingsProc, clearTextChanges, applyTextChanges);
}
