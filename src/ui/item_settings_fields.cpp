/*
 * Carries values between the fields, labels and combos of a settings dialog and the numbers and
 * text its callers work with. Readers parse the text or hand the field to a validator, then report
 * through a bool and an out value; writers format into a local buffer and set the item text, empty
 * when nothing is to be shown. The unit type that showSizeUnit returns goes into showMillimetres
 * and readPaperSize, so label, display and typed text agree as long as the caller passes the same
 * one to both. Nothing is remembered here between calls.
 */
#include "ui/item_settings_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "database/document_units.h"
#include "desktop/controls.h"
#include "desktop/messages.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"
#include "ui/dialog_manager.h"
#include "tools/tool_input.h"
#include "ui/font_lists.h"

namespace {

constexpr int kHighestPen = 99;
constexpr int kTextLimit = 256;
constexpr int kMillimetreUnit = 0;
constexpr int kPointUnit = 15;
constexpr int kMillimetreLabel = 9048;
constexpr int kPointLabel = 9049;
constexpr double kLargestTypedValue = 1e100;

// Type 15, the point unit itself, falls inside this range.
bool isImperial(int lengthUnitType) { return lengthUnitType >= 10 && lengthUnitType <= 15; }

}  // namespace

bool readWholeNumber(int dialog, int id, bool* present, double* value) {
    char text[kTextLimit] = {};
    getItemText(dialog, id, text, sizeof text);
    *present = text[0] != '\0';
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // An empty or non-numeric text leaves end at its start. strtod also accepts "inf" and "nan"
    // and gives infinity for an overflowing number; isfinite turns those away.
    if (end == text || !std::isfinite(v)) return false;
    while (*end == ' ') ++end;
    // Trailing spaces are allowed, any other rest is not: "12 " reads as 12, "12 m" fails.
    if (*end != '\0') return false;
    *value = std::trunc(v);
    return true;
}

bool readPenNumber(int dialog, int id, int* pen) {
    bool present = false;
    double value = 0.0;
    // The range is tested while the value is still a double, so the cast below cannot overflow on
    // a huge number. The fraction is already gone: 99.7 arrives as 99 and passes, 0.9 arrives as 0
    // and fails.
    if (!readWholeNumber(dialog, id, &present, &value) || value < 1.0 || value > kHighestPen) return false;
    *pen = static_cast<int>(value);
    return true;
}

void showPenNumber(int dialog, int id, int pen) { setItemText(dialog, id, std::to_string(pen).c_str()); }

void showPenOrMixed(int dialog, int id, bool shared, int pen) {
    if (shared)
        showPenNumber(dialog, id, pen);
    else
        setItemFromClass(dialog, id);
}

void showLengthField(int dialog, int id, bool shown, double metres) {
    char text[kTextLimit] = {};
    if (shown) formatLength(metres, text, sizeof text, currentDocumentUnitChoices().lengthUnitType, -1);
    setItemText(dialog, id, text);
}

namespace {

using FieldValidator = bool (*)(int dialog, int n, bool beep, bool* present, double minimum, double maximum,
                                double defaultValue, double* out);

bool readFreeField(int dialog, int id, FieldValidator validate, const FlaggedValue<double>& shown,
                   FlaggedValue<double>* out) {
    bool present = false;
    double value = shown.value;
    // The validators take the field's number without the offset of 100, so item 205 is passed as
    // 105.
    const bool accepted = validate(dialog, id - 100, true, &present, -kLargestTypedValue, kLargestTypedValue,
                                   shown.value, &value);
    // With nothing shown before, shown.value is only a filler default, so it must not stay visible
    // in the field after a refusal.
    if (!accepted && !shown.set) setItemText(dialog, id, "");
    *out = {accepted && present, value};
    return accepted;
}

}  // namespace

bool readLevelField(int dialog, int id, const FlaggedValue<double>& shown, FlaggedValue<double>* out) {
    return readFreeField(dialog, id, validateLengthField, shown, out);
}

bool readFreeAngleField(int dialog, int id, const FlaggedValue<double>& shown, FlaggedValue<double>* out) {
    return readFreeField(dialog, id, validateAngleField, shown, out);
}

void showAngleField(int dialog, int id, bool shown, double degrees) {
    char text[kTextLimit] = {};
    if (shown) formatAngle(degrees, text, sizeof text, 0, -1, false);
    setItemText(dialog, id, text);
}

int showSizeUnit(int dialog, int labelId) {
    // The whole imperial range leads to points: type 12 gives the point label and returns 15,
    // while type 3 gives the millimetre label and returns 0.
    const bool points = isImperial(currentDocumentUnitChoices().lengthUnitType);
    char text[32] = {};
    loadEditionString(points ? kPointLabel : kMillimetreLabel, text, sizeof text);
    setItemText(dialog, labelId, text);
    return points ? kPointUnit : kMillimetreUnit;
}

void showMillimetres(int dialog, int id, bool shown, double mm, int unitType) {
    char text[kTextLimit] = {};
    // formatLength takes metres, so 2.5 mm goes in as 0.0025.
    if (shown) formatLength(mm * 0.001, text, sizeof text, unitType, -1);
    setItemText(dialog, id, text);
}

bool readPaperSize(int dialog, int id, int unitType, bool beep, double smallest, double largest, double shownMm,
                   FlaggedValue<double>* out) {
    bool present = false;
    double mm = shownMm;
    if (!validateNumberField(dialog, id - 100, unitType, beep, &present, smallest, largest, shownMm, &mm))
        return false;
    // An empty field returns true without touching *out, so the caller has to pass it in unset for
    // the unset result to hold.
    if (present) *out = {true, mm};
    return true;
}

FlaggedValue<std::int32_t> readLayerChoice(int dialog, int listId, bool selectionMode) {
    const std::int32_t layer = dialogLayerSelection(dialog, listId - 100);
    // The layer check runs only with a selection and only for a real layer, because the tests stop
    // at the first one that decides.
    if (layer <= 0 || (selectionMode && !checkLayerBeforePlacing(layer, 1))) return {};
    return {true, layer};
}

void showLength(int dialog, int id, double metres) { showLengthField(dialog, id, true, metres); }

bool selectedComboText(int dialog, int id, std::string* text) {
    desktop::HWND combo = getItemWindow(dialog, id);
    if (!combo) return false;
    const auto sel = desktop::SendMessage(combo, desktop::CB_GETCURSEL, 0, 0);
    if (sel < 0) return false;
    const auto length = desktop::SendMessage(combo, desktop::CB_GETLBTEXTLEN, static_cast<desktop::WPARAM>(sel),
                                             0);
    // The combo reports an error as a negative number, which must be caught before the length is
    // cast to an unsigned size.
    if (length < 0) return false;
    // The reported length leaves out the terminating zero that CB_GETLBTEXT writes, hence one byte
    // more.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    desktop::SendMessage(combo, desktop::CB_GETLBTEXT, static_cast<desktop::WPARAM>(sel),
                         reinterpret_cast<desktop::LPARAM>(buffer.data()));
    text->assign(buffer.data());
    return true;
}

std::string fontFaceOf(const DFont& font) {
    // strnlen stops at the end of the field, so a face that fills it without a terminating zero is
    // still read within bounds.
    return std::string(font.face, strnlen(font.face, sizeof font.face));
}

void storeFontFace(DFont& font, const std::string& face) {
    std::memset(font.face, 0, sizeof font.face);
    // The last byte is never copied over and keeps the zero from the memset, so the stored face is
    // always terminated.
    std::memcpy(font.face, face.data(), std::min(face.size(), sizeof font.face - 1));
}

void showFontChoice(int dialog, int comboId, bool shown, const std::string& face) {
    if (shown && !face.empty())
        selectFontInCombo(dialog, comboId - 100, face.c_str());
    else
        desktop::SendMessage(getItemWindow(dialog, comboId), desktop::CB_SETCURSEL,
                             static_cast<desktop::WPARAM>(-1), 0);
}
