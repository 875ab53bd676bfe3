/*
 * Converts angles between degrees and the text a user sees or types, in each of the supported
 * notations. Formatting brings the angle into one turn, builds the text in a string, puts in the
 * user's decimal character where the notation has decimals, and copies it out only if it fits
 * whole. Parsing works on a private copy whose decimal character has been turned into a point,
 * picks a reader by angle type and clamps the result, without folding it into one turn. Both
 * directions share the compass labels and the decimal character, so these must be set to the
 * user's choices before either is called.
 */
#include "platform/units_angle.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/value_records.h"
#include "platform/alerts.h"
#include "platform/unit_text.h"

// Bearings are printed with the whole label but read back by its first byte alone, so the north
// and south labels must begin differently, and so must east and west.
char compassNorth[5] = "N";
char compassSouth[5] = "S";
char compassEast[5] = "E";
char compassWest[5] = "W";

namespace {

using unit_text::clampHuge;
using unit_text::deliver;
using unit_text::replaceFirstPoint;

// 400 grads make 360 degrees, so 90 degrees gives 100; parseAngleText goes back with the exact
// factor 0.9.
constexpr double kGradsPerDegree = 1.1111111111111112;

std::string printfString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printfString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring the length uses up an argument list, so that pass runs on a copy and the original
    // stays fresh for the real print.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // One byte more than the text, because vsnprintf also writes a terminator; the resize
        // below drops it again.
        out.assign(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

std::string degMinSecText(double degrees, const char* degreeSign, bool withMarks) {
    // Whole numbers are kept in doubles so that no value can overflow.
    double s = std::trunc(degrees * 3600.0 + 0.5);
    // The split starts from seconds already rounded as a total, so a carry reaches the minutes and
    // degrees: 29.99999 degrees is 107999.964 seconds, rounds to 108000 and gives 30 0 0, never 60
    // seconds.
    double seconds = std::fmod(s, 60.0);
    double minutesAll = std::trunc(s / 60.0);
    double minutes = std::fmod(minutesAll, 60.0);
    double wholeDegrees = std::trunc(minutesAll / 60.0);
    if (withMarks) {
        return printfString("%.0f%s %.0f' %.0f\"", wholeDegrees, degreeSign ? degreeSign : "", minutes,
                            seconds);
    }
    return printfString("%.0f %.0f %.0f", wholeDegrees, minutes, seconds);
}

// The leading number of grads and radians: blanks skipped, "-" before any
// digit is the sign, the number runs over digits, ".", "-" and blanks; a "+"
// ends it at once.
double leadingNumber(const char* s) {
    while (*s == ' ') ++s;
    double sign = 1.0;
    if (*s == '-') {
        sign = -1.0;
        ++s;
    }
    const char* e = s;
    while ((*e >= '0' && *e <= '9') || *e == '.' || *e == '-' || *e == ' ') ++e;
    std::string span(s, e);
    double v = 0.0;
    if (scanDecimalNumber(span.c_str(), &v) == 0) v = 0.0;
    return sign * v;
}

}  // namespace

double safeAtan2(double y, double x) {
    if (std::fabs(y) <= 1e-8 && std::fabs(x) <= 1e-8) return 0.0;
    return std::atan2(y, x);
}

bool formatDegMinSec(char* text, int size, double degrees, const char* degreeSign, bool withMarks) {
    // An infinity or NaN would pass through fmod and print as words, so it is refused with an
    // empty text. Unlike formatAngle, the angle is not brought into one turn here.
    if (!std::isfinite(degrees)) {
        if (text && size > 0) text[0] = '\0';
        return false;
    }
    return deliver(degMinSecText(degrees, degreeSign, withMarks), text, size);
}

bool formatAngle(const UnitChoices& doc, double a, char* text, int size, AngleType type, int decimals,
                 bool withMarks) {
    // Checked before anything is written, so an unknown code leaves the caller's buffer as it was,
    // while the later failures empty it.
    if (type != 0 && type != 1 && type != 2 && type != 3 && type != 5 && type != 23) return false;
    if (decimals < 0) decimals = doc.angleDecimals;
    if (!std::isfinite(a)) {
        if (text && size > 0) text[0] = '\0';
        return false;
    }
    char degreeSign[3] = "";
    loadEditionString(9035, degreeSign, sizeof degreeSign);

    // Into [0, 360]: whole turns are added below 0 and taken off above 360,
    // so 360 itself stays 360.
    if (a < 0.0) {
        // fmod keeps the sign of its first operand: -450 becomes -90 and then 270, while -360
        // becomes -0 and skips the added turn.
        a = std::fmod(a, 360.0);
        if (a < 0.0) a += 360.0;
        a += 0.0;  // no negative zero
    } else if (a > 360.0) {
        a = std::fmod(a, 360.0);
        // A whole number of turns above 360 shows as 360, not 0: 720 leaves a remainder of 0 here.
        if (a == 0.0) a = 360.0;
    }

    std::string out;
    switch (type) {
    case 0:
        out = withMarks ? printfString("%-1.*f%s", decimals, a, degreeSign)
                        : printfString("%-1.*f", decimals, a);
        break;
    case 1:
        out = degMinSecText(a, degreeSign, withMarks);
        break;
    case 2:
        out = printfString(withMarks ? "%-1.*fG" : "%-1.*f", decimals, a * kGradsPerDegree);
        break;
    case 3:
        out = printfString(withMarks ? "%-1.*fR" : "%-1.*f", decimals, a * kDegToRad);
        break;
    case 5: {
        // 360 degrees points the same way as 0: north-east quadrant.
        const char* first;
        const char* second;
        double d;
        // The bearing is the angle away from north or south towards east or west: 30 gives N 60 E,
        // 120 gives N 30 W, 200 gives S 70 W and 300 gives S 30 E. Exact axes fall to one fixed
        // side, so 90 is N 0 W and 180 is N 90 W.
        if (a < 90.0 || a >= 360.0) {
            first = compassNorth;
            second = compassEast;
            d = a >= 360.0 ? 90.0 : 90.0 - a;
        } else if (a <= 180.0) {
            first = compassNorth;
            second = compassWest;
            d = a - 90.0;
        } else if (a <= 270.0) {
            first = compassSouth;
            second = compassWest;
            d = 270.0 - a;
        } else {
            first = compassSouth;
            second = compassEast;
            d = a - 270.0;
        }
        out = printfString("%s %s %s", first, degMinSecText(d, degreeSign, withMarks).c_str(), second);
        break;
    }
    case 23: {
        double rad = a * kDegToRad;
        // A vertical slope has no percent value.
        if (std::fabs(std::cos(rad)) <= 1e-8) {
            if (text && size > 0) text[0] = '\0';
            return false;
        }
        // The tangent repeats every half turn, so 45 and 225 both print 100, and reading 100 back
        // gives 45.
        out = printfString("%-1.*f", decimals, std::tan(rad) * 100.0);
        break;
    }
    default:
        return false;
    }
    // Types 1 and 5 print whole numbers only, so a point in their text could come only from a
    // label and must stay.
    if (type == 0 || type == 2 || type == 3 || type == 23) replaceFirstPoint(out);
    return deliver(out, text, size);
}

void parseDegMinSec(double* degrees, const char* text, int* position) {
    if (!text) return;
    int pos = position ? *position : 0;
    int len = static_cast<int>(std::strlen(text));
    if (pos < 0) pos = 0;
    if (pos > len) pos = len;

    double sign = 1.0;
    std::string field;
    bool signSeen = false;
    while (pos < len) {
        char c = text[pos];
        if (field.empty() && c == ' ') {
            ++pos;
        } else if (field.empty() && !signSeen && c == '-') {
            sign = -1.0;
            signSeen = true;
            ++pos;
        } else if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
            field += c;
            ++pos;
        } else {
            break;
        }
    }
    double deg = 0.0;
    if (scanDecimalNumber(field.c_str(), &deg) == 0) deg = 0.0;

    double parts[2] = {0.0, 0.0};
    for (double& part : parts) {
        while (pos < len && !(text[pos] >= '0' && text[pos] <= '9')) ++pos;
        double v = 0.0;
        while (pos < len && text[pos] >= '0' && text[pos] <= '9') {
            // Summed in a double, so a long run of digits cannot overflow an integer.
            v = v * 10.0 + (text[pos] - '0');
            ++pos;
        }
        part = v;
    }
    // The sign covers the whole sum: "-30 15 0" gives -30.25, not -29.75.
    if (degrees) *degrees = sign * (deg + (parts[0] + parts[1] / 60.0) / 60.0);
    if (position) *position = pos;
}

int parseAngleText(double* degrees, const char* text, AngleType type) {
    if (!text) return 0;
    char work[kUnitWorkBufferSize];
    size_t n = std::strlen(text);
    if (n >= sizeof work) return 0;
    std::memcpy(work, text, n + 1);
    // A comma counts as the decimal point whatever the user's decimal character is; that character
    // is looked for only when there is no comma. Just the first one found is replaced.
    char* comma = std::strchr(work, ',');
    if (comma) {
        *comma = '.';
    } else if (decimalCharacter != '\0') {
        char* dc = std::strchr(work, decimalCharacter);
        if (dc) *dc = '.';
    }

    double value = 0.0;
    bool written = true;
    switch (type) {
    case 0: {
        double v = 0.0;
        if (scanDecimalNumber(work, &v) == 0) return 0;
        value = v;
        break;
    }
    case 1: {
        int pos = 0;
        parseDegMinSec(&value, work, &pos);
        break;
    }
    case 2:
        value = leadingNumber(work) * 0.9;
        break;
    case 3:
        value = leadingNumber(work) * kRadToDeg;
        break;
    case 5: {
        int len = static_cast<int>(std::strlen(work));
        int pos = 0;
        char first = 0;
        for (; pos < len; ++pos) {
            if (work[pos] == compassNorth[0] || work[pos] == compassSouth[0]) {
                // Reduced to fixed letters so that the quadrant arithmetic below does not depend
                // on the labels in use.
                first = work[pos] == compassNorth[0] ? 'N' : 'S';
                break;
            }
        }
        // Without both compass letters the output keeps its old value although 1 is returned, so
        // the caller should set it beforehand.
        written = false;
        if (first) {
            ++pos;
            double d = 0.0;
            parseDegMinSec(&d, work, &pos);
            char second = 0;
            for (; pos < len; ++pos) {
                if (work[pos] == compassEast[0] || work[pos] == compassWest[0]) {
                    second = work[pos] == compassEast[0] ? 'E' : 'W';
                    break;
                }
            }
            if (second) {
                written = true;
                // Undoes the quadrants of formatAngle: N 60 E gives 30 and S 70 W gives 200.
                if (first == 'N')
                    value = second == 'E' ? 90.0 - d : 90.0 + d;
                else
                    value = second == 'W' ? 270.0 - d : 270.0 + d;
            }
        }
        break;
    }
    case 23: {
        double p = 0.0;
        if (scanDecimalNumber(work, &p) == 0) p = 0.0;
        // With 100 as the run, the result lies between -90 and 90 degrees: 100 percent gives 45
        // and -100 gives -45.
        value = safeAtan2(p, 100.0) * kRadToDeg;
        break;
    }
    default: {
        double v = 0.0;
        int used = scanDecimalNumber(work, &v);
        // Here the number must fill the whole text, whereas type 0 ignores whatever follows it.
        if (used == 0 || work[used] != '\0') return 0;
        value = v;
        break;
    }
    }
    if (written && degrees) *degrees = clampHuge(value);
    return 1;
}
