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
#include "platform/alerts.h"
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
    char shown[kTextLimit] = {};
    f.format(defaultValue, f.unit, shown, sizeof shown);
    double shownValue = 0.0;
    *value = f.read(shown, f.unit, &shownValue) && shownValue == typed ? defaultValue : typed;
    return true;
}

bool correction(bool beep) {
    if (beep) beepTimes(kCorrectionBeeps);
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
    char written[kTextLimit] = {};
    double value = 0.0;
    if (!typedValue(f, text, defaultValue, &value)) {
        f.format(defaultValue, f.unit, written, sizeof written);
        setItemText(dialog, n + 100, written);
        if (present) *present = false;
        return correction(beep);
    }
    if (value + kTolerance >= minimum && value - kTolerance <= maximum) {
        if (out) *out = value;
        return true;
    }
    const double bound = minimum > value + kTolerance ? minimum : maximum;
    f.format(bound, f.unit, written, sizeof written);
    setItemText(dialog, n + 100, written);
    if (out) *out = bound;
    return correction(beep);
}

}  // namespace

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
        return correction(beep);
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
