#include "ui/dialog_launchers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/document_units.h"
#include "app/frame.h"
#include "database/document_record.h"
#include "database/selection_queries.h"
#include "desktop/control_look.h"
#include "desktop/message_box.h"
#include "desktop/window.h"
#include "io/import_messages.h"
#include "platform/alerts.h"
#include "platform/message_texts.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"
#include "ui/dialog_manager.h"

int dialogCancelled = 0;

namespace {

constexpr double kTolerance = 1e-8;
// Beyond this a typed number is not a value of any field.
constexpr double kLargestTypedValue = 1e100;
constexpr int kCorrectionBeeps = 5;
constexpr int kTextLimit = 256;
constexpr int kDefaultString = 9029;
constexpr int kSelectedString = 9030;
constexpr int kArcKind = 5;
constexpr int kCircleKind = 10;
constexpr int kPlainAngle = 0;
constexpr int kPercentSlope = 23;
// The messages of a corrected field, and the name of a field without a label.
constexpr int kOutOfRangeMessage = 8200;
constexpr int kNotANumberMessage = 8201;
constexpr int kUnlabelledField = 8202;
constexpr int kNotANumberUnboundedMessage = 8203;
// A bound this far out is no limit to tell: the field takes any number.
constexpr double kUnboundedLimit = 1e99;
// A typed text is quoted in a message up to this length.
constexpr std::size_t kLongestQuotedText = 40;

struct DecimalsBracket {
    int depth = 0;
    const DocumentRecord* document = nullptr;
    std::int32_t lengthDecimals = 0;
    std::int32_t angleDecimals = 0;
};
DecimalsBracket g_bracket;

}  // namespace

bool readPlainNumber(const char* text, double* out) {
    std::string s(text);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
    s = s.substr(start);
    if (s.empty()) return false;
    for (char& c : s)
        if (c == ',' || (decimalCharacter != '\0' && c == decimalCharacter)) c = '.';
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) >= kLargestTypedValue) return false;
    *out = v;
    return true;
}

namespace {

bool hasDigit(const char* text) {
    for (const char* p = text; *p; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) return true;
    return false;
}

// A typed length in metres; false for text that holds no length.
bool readLength(const char* text, int unitType, double* metres) {
    const bool feetAndInches = unitType >= 10 && unitType <= 14;
    double plain = 0.0;
    if (!feetAndInches && !readPlainNumber(text, &plain)) return false;
    if (feetAndInches && !hasDigit(text)) return false;
    parseLengthText(metres, text, unitType);
    return std::isfinite(*metres) && std::fabs(*metres) < kLargestTypedValue;
}

bool readAngle(const char* text, int angleType, double* degrees) {
    if (!hasDigit(text) || !parseAngleText(degrees, text, angleType)) return false;
    return std::isfinite(*degrees) && std::fabs(*degrees) < kLargestTypedValue;
}

// How one kind of field turns its values into text and back.
struct FieldForm {
    // Value to text and text to value, in the field's stored unit.
    void (*format)(double value, int unit, char* text, int size);
    bool (*read)(const char* text, int unit, double* value);
    int unit = 0;
};

std::string formatted(const FieldForm& f, double value) {
    char text[kTextLimit] = {};
    f.format(value, f.unit, text, sizeof text);
    return text;
}

void formatMillimetres(double mm, int unit, char* text, int size) {
    formatLength(mm * 0.001, text, size, unit, -1);
}
bool readMillimetres(const char* text, int unit, double* mm) {
    double metres = 0.0;
    if (!readLength(text, unit, &metres)) return false;
    *mm = metres * 1000.0;
    return true;
}
void formatMetres(double m, int unit, char* text, int size) { formatLength(m, text, size, unit, -1); }
bool readMetres(const char* text, int unit, double* m) { return readLength(text, unit, m); }
void formatDegrees(double deg, int unit, char* text, int size) {
    formatAngle(deg, text, size, unit, -1, false);
}
bool readDegrees(const char* text, int unit, double* deg) { return readAngle(text, unit, deg); }

// The typed value, or the default exactly when the text reads as the
// default's own text does.
bool typedValue(const FieldForm& f, const char* text, double defaultValue, double* value) {
    double typed = 0.0;
    if (!f.read(text, f.unit, &typed)) return false;
    double shownValue = 0.0;
    *value = f.read(formatted(f, defaultValue).c_str(), f.unit, &shownValue) && shownValue == typed
                 ? defaultValue
                 : typed;
    return true;
}

bool withinRange(double value, double minimum, double maximum) {
    return value + kTolerance >= minimum && value - kTolerance <= maximum;
}

// Writes the value into the field in place of the typed text; with beep
// (the first correction of an OK) beeps and says why. Always false: the
// text was not taken as it stood.
bool correctField(int dialog, int n, const FieldForm& f, bool beep, const char* typed, double minimum,
                  double maximum, double value, bool unreadable) {
    const std::string written = formatted(f, value);
    setItemText(dialog, n + 100, written.c_str());
    // A text left as written gives this value exactly on the next OK,
    // though its display rounds it: the smallest text size, 0.1 mm, shows as
    // 0.28 points, which read back are 0.0988 mm.
    rememberWrittenValue(dialog, n + 100, written.c_str(), value);
    if (beep) {
        const bool bounded = minimum > -kUnboundedLimit && maximum < kUnboundedLimit;
        reportFieldCorrection(dialog, n + 100,
                              {typed, bounded ? formatted(f, minimum) : std::string(),
                               bounded ? formatted(f, maximum) : std::string(), written, unreadable});
    }
    return false;
}

bool validateField(int dialog, int n, const FieldForm& f, bool beep, bool* present, double minimum,
                   double maximum, double defaultValue, double* out) {
    if (present) *present = true;
    char text[kTextLimit] = {};
    getItemText(dialog, n + 100, text, sizeof text);
    if (text[0] == '\0') {
        if (present) *present = false;
        return true;
    }
    double value = 0.0;
    if (!writtenFieldValue(dialog, n + 100, text, &value) && !typedValue(f, text, defaultValue, &value)) {
        if (present) *present = false;
        return correctField(dialog, n, f, beep, text, minimum, maximum, defaultValue, true);
    }
    if (withinRange(value, minimum, maximum)) {
        if (out) *out = value;
        return true;
    }
    const double bound = minimum > value + kTolerance ? minimum : maximum;
    if (out) *out = bound;
    return correctField(dialog, n, f, beep, text, minimum, maximum, bound, false);
}

// The label's text as a name: line breaks as blanks, no blanks at the ends,
// no closing colon.
std::string labelName(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    std::string name;
    for (char c : text)
        if (c != ' ' || (!name.empty() && name.back() != ' ')) name += c;
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
    return name;
}

enum class LabelRole { Skipped, Label, Field };

// What a control before a field is to it: the small controls placed beside
// a field (up-downs, pictures, colour swatches) and texts left empty are
// passed over, a static text, check box or radio button with a text labels
// it (its text as a name goes into name), and any other control ends the
// search.
LabelRole labelRole(desktop::HWND control, std::string& name) {
    const std::int32_t kind = ClassifyControl(control);
    if (kind == ControlKind::UpDown || kind == ControlKind::Picture || kind == ControlKind::ColourControl)
        return LabelRole::Skipped;
    if (kind != ControlKind::StaticText && kind != ControlKind::CheckBox && kind != ControlKind::RadioButton)
        return LabelRole::Field;
    char text[kTextLimit] = {};
    desktop::GetWindowText(control, text, sizeof text);
    name = labelName(text);
    return name.empty() ? LabelRole::Skipped : LabelRole::Label;
}

// The label the dialog shows for a control: the nearest control before it
// that shows a text (a static text, or the button that chooses the field),
// with line breaks as blanks and its closing colon dropped; empty when
// another field comes first.
std::string fieldLabel(int dialog, int id) {
    desktop::HWND control = getItemWindow(dialog, id);
    std::string name;
    while (control && (control = desktop::previousInDialogOrder(control))) {
        const LabelRole role = labelRole(control, name);
        if (role == LabelRole::Field) break;
        if (role == LabelRole::Label) return name;
    }
    return {};
}

}  // namespace

void reportFieldCorrection(int dialog, int id, const FieldCorrection& c) {
    beepTimes(kCorrectionBeeps);
    std::string name = fieldLabel(dialog, id);
    if (name.empty()) name = editionString(kUnlabelledField);
    const std::string typed = c.typed.substr(0, kLongestQuotedText);
    const std::string text = c.lowest.empty() || c.highest.empty()
                                 ? importMessageText(kNotANumberUnboundedMessage, name, {}, {typed, c.written})
                                 : importMessageText(c.unreadable ? kNotANumberMessage : kOutOfRangeMessage,
                                                     name, {}, {c.lowest, c.highest, typed, c.written});
    const desktop::HWND field = getItemWindow(dialog, id);
    desktop::MessageBox(field ? desktop::GetParent(field) : nullptr, text, messageBoxCaption(),
                        desktop::MB_OK | desktop::MB_ICONEXCLAMATION);
    // The focus moves by itself here, not through focusItem: that one is for
    // the init event and would leave the next dialog without its first focus.
    if (!field) return;
    desktop::SetFocus(field);
    selectItemText(dialog, id);
}

void correctWholeField(int dialog, int id, int low, int high, int value, bool unreadable, bool* corrected) {
    char typed[kTextLimit] = {};
    getItemText(dialog, id, typed, sizeof typed);
    const std::string written = std::to_string(value);
    setItemText(dialog, id, written.c_str());
    if (!*corrected)
        reportFieldCorrection(dialog, id,
                              {typed, std::to_string(low), std::to_string(high), written, unreadable});
    *corrected = true;
}

void enterDialogDecimals() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (g_bracket.depth++ > 0) return;
    g_bracket.document = doc;
    g_bracket.lengthDecimals = doc->settings.unitWords[2];
    g_bracket.angleDecimals = doc->settings.unitWords[3];
    doc->settings.unitWords[2] = doc->dialogDecimals;
    doc->settings.unitWords[3] = doc->dialogDecimals;
}

void leaveDialogDecimals() {
    if (g_bracket.depth == 0 || --g_bracket.depth > 0) return;
    // The document the bracket changed, when it is still the current one.
    DocumentRecord* doc = currentDocument;
    if (doc && doc == g_bracket.document) {
        doc->settings.unitWords[2] = g_bracket.lengthDecimals;
        doc->settings.unitWords[3] = g_bracket.angleDecimals;
    }
    g_bracket.document = nullptr;
}

int runItemSettingsDialog(int dialogId, int level, DialogProcedure procedure, void (*clearChanges)(),
                          void (*applyChanges)()) {
    enterDialogDecimals();
    dialogCancelled = 0;
    int closedWith = 0;
    if (const int dialog = OpenDialog(dialogId, level)) {
        if (clearChanges) clearChanges();
        closedWith = static_cast<int>(RunDialog(dialog, procedure, frameWindow));
        CloseDialog(dialog);
        if (dialogCancelled == 0 && applyChanges) applyChanges();
    }
    leaveDialogDecimals();
    return closedWith;
}

bool validateNumberField(int dialog, int n, int unitType, bool beep, bool* present, double minimum,
                         double maximum, double defaultValue, double* out) {
    const FieldForm f{formatMillimetres, readMillimetres, unitType};
    return validateField(dialog, n, f, beep, present, minimum, maximum, defaultValue, out);
}

bool validateLengthField(int dialog, int n, bool beep, bool* present, double minimum, double maximum,
                         double defaultValue, double* out) {
    const FieldForm f{formatMetres, readMetres, currentDocumentUnitChoices().lengthUnitType};
    return validateField(dialog, n, f, beep, present, minimum, maximum, defaultValue, out);
}

bool validateAngleField(int dialog, int n, bool beep, bool* present, double minimum, double maximum,
                        double defaultValue, double* out) {
    const FieldForm f{formatDegrees, readDegrees, kPlainAngle};
    return validateField(dialog, n, f, beep, present, minimum, maximum, defaultValue, out);
}

namespace {

void formatPercent(double percent, int, char* text, int size) {
    std::snprintf(text, static_cast<std::size_t>(size), "%g", percent);
}
bool readPercent(const char* text, int, double* percent) { return readPlainNumber(text, percent); }

}  // namespace

bool validateSlopeField(int dialog, int n, bool beep, bool* present, double minimum, double maximum,
                        double defaultAngle, double* outAngle) {
    // The range is checked on the percentage as typed.
    const FieldForm percentForm{formatPercent, readPercent, 0};
    const double defaultPercent = std::tan(defaultAngle * 3.14159265359 / 180.0) * 100.0;
    double percent = 0.0;
    bool typedPresent = true;
    char text[kTextLimit] = {};
    getItemText(dialog, n + 100, text, sizeof text);
    double ignored = 0.0;
    if (text[0] != '\0' && !readPlainNumber(text, &ignored)) {
        // Unreadable: the default goes back as a percent slope.
        char written[kTextLimit] = {};
        formatAngle(defaultAngle, written, sizeof written, kPercentSlope, -1, false);
        setItemText(dialog, n + 100, written);
        if (present) *present = false;
        if (beep)
            reportFieldCorrection(dialog, n + 100,
                                  {text, formatted(percentForm, minimum), formatted(percentForm, maximum),
                                   written, true});
        return false;
    }
    const bool accepted = validateField(dialog, n, percentForm, beep, &typedPresent, minimum, maximum,
                                        defaultPercent, &percent);
    if (present) *present = typedPresent;
    if (!typedPresent) return accepted;
    // The angle of the field's text, or the default angle exactly when the
    // text only shows the default.
    const FieldForm angleForm{formatDegrees, readDegrees, kPercentSlope};
    getItemText(dialog, n + 100, text, sizeof text);
    double angle = 0.0;
    if (typedValue(angleForm, text, defaultAngle, &angle) && outAngle) *outAngle = angle;
    return accepted;
}

void showSelectionCount(int dialog, int n, int kind) {
    int count = selectedCountOfKind(kind, 0);
    if (kind == kArcKind) count += selectedCountOfKind(kCircleKind, 0);
    char format[64] = {};
    char text[96] = {};
    if (count == 0) {
        loadEditionString(kDefaultString, text, sizeof text);
    } else {
        // The count goes in place of the text's one number field; the text
        // itself is never used as a format.
        loadEditionString(kSelectedString, format, sizeof format);
        std::string shown(format);
        const std::size_t at = shown.find("%-ld");
        if (at != std::string::npos) shown.replace(at, 4, std::to_string(count));
        std::snprintf(text, sizeof text, "%s", shown.c_str());
    }
    setItemText(dialog, n + 100, text);
}

int getRadioPairChoice(int dialog, int first, int second) {
    if (getCheck(dialog, first + 100) == 1) return 0;
    if (getCheck(dialog, second + 100) == 1) return 1;
    return -1;
}
