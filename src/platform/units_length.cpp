/*
 * Turns lengths held in metres into display text, and typed text back into numbers, with the
 * layout chosen by a numeric unit code. Formatting scales the length to the unit, builds a string
 * as a plain decimal, feet with decimal inches, or inches with a fraction, and passes it to
 * deliver for the caller's buffer. Parsing copies the text into a fixed work buffer, then reads it
 * as a bare number or through a feet-and-inch state machine. The parsers return 1 even for
 * unreadable text, which reads as 0. Shared state is decimalCharacter and a C locale made on first
 * use.
 */
#include "platform/units_length.h"

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "platform/value_records.h"
#include "platform/alerts.h"
#include "platform/unit_text.h"

// copyToWorkBuffer reads this on each call that replaces the decimal character; '\0' switches off
// its search for anything but a comma.
char decimalCharacter = '.';

namespace {

using unit_text::clampHuge;
using unit_text::deliver;
using unit_text::replaceFirstPoint;

// This is the reciprocal of kInchesPerMetre as written below, not exactly 0.0254, and the two
// point factors are paired the same way. Changing one of a pair alone makes a value drift when it
// goes through metresToUnit and back through unitToMetres.
constexpr double kMetresPerInch = 0.02540000000000031;
constexpr double kInchesPerMetre = 39.370078740157;
constexpr double kMetresPerPoint = 0.00035277777768958333;
constexpr double kPointsPerMetre = 2834.64567;
constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kMetresPerFoot = 0.3048;

constexpr double kSquareYardsPerSquareMetre = 1.19599004630108;
constexpr double kCubicYardsPerCubicMetre = 1.3079506193143917;

bool isUnitCode(LengthUnitType type) {
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 6:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

// Appends printf output to a string (no fixed buffer involved).
void appendf(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up the list it is given, so it gets a copy and args stays fresh for
    // the second call.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        // The extra byte takes the terminator that vsnprintf writes; the resize below drops it
        // again. A failed or empty result (n <= 0) leaves out as it was.
        std::string piece(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(piece.data(), piece.size(), format, args);
        piece.resize(static_cast<size_t>(n));
        out += piece;
    }
    va_end(args);
}

// Feet and decimal inches: "5'-6.25\"", "0'", "0.5\"".
void feetAndDecimalInches(std::string& out, double inches, int decimals) {
    if (inches < 0.0) {
        out += '-';
        inches = -inches;
    }
    static const double kScales[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    // Rounding happens on the scaled total before it is split, so inches can't round up to a full
    // 12. With 2 decimals, 66.25 gives t = 6625, perFoot = 1200, r = 625 and feet = 5, hence
    // 5'-6.25"; 71.999 gives t = 7200, r = 0 and 6' instead of 5'-12.00".
    double s = (decimals >= 0 && decimals <= 4) ? kScales[decimals] : 1.0;
    // Whole numbers in doubles: exact up to 2^53 and free of overflow beyond.
    double t = std::round(s * inches);
    double perFoot = 12.0 * s;
    double r = std::fmod(t, perFoot);
    double feet = (t - r) / perFoot;
    if (feet == 0.0 && r == 0.0) out.clear();  // no sign for a value that rounds to zero
    // The feet part is left out just when there are inches and no feet, so zero still prints as
    // 0'.
    if (!(feet == 0.0 && r > 0.0)) {
        appendf(out, "%.0f'", feet);
        if (r > 0.0) out += '-';
    }
    if (r > 0.0) appendf(out, "%-1.*f\"", decimals, r / s);
}

// Inches with fractions: "5'-6 1/2\"" (code 13) or "66 1/2\"" (code 14).
void inchesWithFraction(std::string& out, double inches, int denominator, bool withFeet) {
    // A denominator below 1 has no meaning; whole inches are shown then.
    long long d = denominator >= 1 ? denominator : 1;
    if (inches < 0.0) {
        out += '-';
        inches = -inches;
    }
    // The value is counted in whole fractions first. For 66.5 inches and denominator 4, n = 266, r
    // = 2 and q = 66; with feet that splits into 5 and 6, 2/4 reduces to 1/2, and the text is 5'-6
    // 1/2".
    double n = std::round(static_cast<double>(d) * inches);
    // Clearing drops the minus sign written above, so a small negative value that rounds to
    // nothing shows 0" unsigned. This relies on out being empty on entry, as formatInUnit passes
    // it.
    if (n == 0.0) {
        out.clear();
        out.append("0\"");
        return;
    }
    long long r = static_cast<long long>(std::fmod(n, static_cast<double>(d)));
    double q = (n - static_cast<double>(r)) / static_cast<double>(d);
    double feet = 0.0;
    double in = q;
    if (withFeet) {
        in = std::fmod(q, 12.0);
        feet = (q - in) / 12.0;
    }
    while (r > 0 && r % 2 == 0) {
        r /= 2;
        d /= 2;
    }
    if (feet > 0.0) {
        appendf(out, "%.0f'", feet);
        // The dash is written when something follows the feet. Zero whole inches are skipped, so
        // 60.5 inches with feet becomes 5'-1/2" and 60 inches becomes 5'.
        if (in > 0.0 || r > 0) out += '-';
    }
    if (in > 0.0) {
        appendf(out, "%.0f", in);
        out += r > 0 ? " " : "\"";
    }
    if (r > 0) appendf(out, "%lld/%lld\"", r, d);
}

// The text of a value already in the unit (mm, cm, m, km, points, feet or
// inches by code).
bool formatInUnit(double v, char* text, int size, LengthUnitType type, int decimals, int denominator,
                  bool applyDecimalChar) {
    // Emptied before the checks, so a value that is not finite or an unknown code leaves an empty
    // string and not the buffer's old content.
    if (text && size > 0) text[0] = '\0';
    if (!text || size <= 0) return false;
    // A value that is no number, or infinite, has no text.
    if (!std::isfinite(v)) return false;
    std::string out;
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 6:
    case 15:
    case 10:
    case 11:
        appendf(out, "%-1.*f", decimals, v);
        if (type == 10) out += '\'';
        if (type == 11) out += '"';
        break;
    case 12:
        feetAndDecimalInches(out, v, decimals);
        break;
    case 13:
    case 14:
        inchesWithFraction(out, v, denominator, type == 13);
        break;
    default:
        return false;
    }
    if (applyDecimalChar) replaceFirstPoint(out);
    return deliver(out, text, size);
}

// Counts what "%lg%c" would convert: 0 no number, 1 a number up to the end,
// 2 a number followed by further characters.
int scanNumberAndChar(const char* s, double* value) {
    // "12" gives 1, "12 " gives 2 and "abc" gives 0; a trailing space counts as a further
    // character.
    int used = scanDecimalNumber(s, value);
    if (used == 0) return 0;
    return s[used] == '\0' ? 1 : 2;
}

// Copies a typed text into the work buffer and makes its decimal character a
// point: the first "," becomes ".", or else the first decimal character.
// False when the text is missing or longer than the work buffer holds.
bool copyToWorkBuffer(const char* text, char (&work)[kUnitWorkBufferSize], bool replaceDecimal) {
    if (!text) return false;
    size_t n = std::strlen(text);
    // The terminator needs a place too, so 255 characters is the longest text accepted.
    if (n >= sizeof(work)) return false;
    std::memcpy(work, text, n + 1);
    if (replaceDecimal) {
        char* comma = std::strchr(work, ',');
        if (comma) {
            *comma = '.';
        } else if (decimalCharacter != '\0') {
            // The test for '\0' above is needed because strchr then finds the terminator, and
            // overwriting it would leave the buffer without an end.
            char* dc = std::strchr(work, decimalCharacter);
            if (dc) *dc = '.';
        }
    }
    return true;
}

// Chooses between reading a lone number and the feet-and-inch grammar: a quote mark, slash or
// letter sends the text to the grammar. Empty text counts as plain and later reads as no number.
bool isPlainNumberText(const char* s) {
    for (; *s; ++s) {
        char c = *s;
        if (!((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-' || c == '+')) return false;
    }
    return true;
}

locale_t cNumericLocale() {
    // Created on the first call and shared from then on, so callers must not free it. It is null
    // if newlocale fails, which scanDecimalNumber handles by using plain strtod.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

// Finds the end of the number by hand, then converts exactly that span, so strtod can't accept
// forms such as hexadecimal. The count returned includes leading white space: " -12.5e2x" stores
// -1250 and returns 8. When 0 is returned, value is not written.
int scanDecimalNumber(const char* text, double* value) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        ++p;
        ++digits;
    }
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." are numbers while
    // "." and "-" are not.
    if (digits == 0) return 0;
    if (*p == 'e' || *p == 'E') {
        // The exponent is taken in only when a digit follows it. In "12e+" the number ends after 2
        // characters and the "e+" is left for the caller.
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    // The span is plain decimal text; the C locale keeps "." the decimal point
    // whatever locale the program runs in. Too large values become +-HUGE_VAL.
    std::string number(start, p);
    double v = 0.0;
    locale_t loc = cNumericLocale();
    if (loc) {
        v = strtod_l(number.c_str(), nullptr, loc);
    } else {
        v = std::strtod(number.c_str(), nullptr);
    }
    if (value) *value = v;
    return static_cast<int>(p - text);
}

// Codes 11 to 14 share the inch factor because they differ in layout, not in value. A null value
// pointer is accepted, so the call can also serve as a test of the code.
bool metresToUnit(double metres, double* value, LengthUnitType type) {
    double f;
    switch (type) {
    case 0:
        f = 1000.0;
        break;
    case 1:
        f = 100.0;
        break;
    case 3:
        if (value) *value = metres;
        return true;
    case 6:
        f = 0.001;
        break;
    case 10:
        f = kFeetPerMetre;
        break;
    case 11:
    case 12:
    case 13:
    case 14:
        f = kInchesPerMetre;
        break;
    case 15:
        f = kPointsPerMetre;
        break;
    default:
        return false;
    }
    if (value) *value = metres * f;
    return true;
}

// The result pointer comes first here but second in metresToUnit, so arguments can't be carried
// over from one call to the other unchanged.
bool unitToMetres(double* metres, double value, LengthUnitType type) {
    double f;
    switch (type) {
    case 0:
        f = 0.001;
        break;
    case 1:
        f = 0.01;
        break;
    case 3:
        if (metres) *metres = value;
        return true;
    case 6:
        f = 1000.0;
        break;
    case 10:
        f = kMetresPerFoot;
        break;
    case 11:
    case 12:
    case 13:
    case 14:
        f = kMetresPerInch;
        break;
    case 15:
        f = kMetresPerPoint;
        break;
    default:
        return false;
    }
    if (metres) *metres = value * f;
    return true;
}

bool formatLength(const UnitChoices& doc, double metres, char* text, int size, LengthUnitType type,
                  int decimals) {
    if (decimals == -1) decimals = doc.lengthDecimals;
    // Anything this small becomes plain zero, so it carries no minus sign: -4e-9 m in millimetres
    // would otherwise print as -0.00.
    if (std::fabs(metres) < 1e-8) metres = 0.0;
    // The factors below start from millimetres and repeat the constants at the top of the file
    // divided by 1000. They must change together, or the displayed text and metresToUnit will
    // disagree.
    double mm = metres * 1000.0;
    double v;
    switch (type) {
    case 0:
        v = mm;
        break;
    case 1:
        v = mm * 0.1;
        break;
    case 3:
        v = mm * 0.001;
        break;
    case 6:
        v = mm * 1e-6;
        break;
    case 15:
        v = mm * 2.83464567;
        break;
    case 10:
        v = mm * 0.0032808398950131233;
        break;
    case 11:
    case 12:
    case 13:
    case 14:
        v = mm * 0.039370078740157;
        break;
    default:
        if (text && size > 0) text[0] = '\0';
        return false;
    }
    return formatInUnit(v, text, size, type, decimals, doc.fractionDenominator, true);
}

bool formatUnitValue(const UnitChoices& doc, double value, char* text, int size, LengthUnitType type) {
    // The limit applies to the unit's own value, not to metres as in formatLength: in kilometres
    // it corresponds to 0.01 mm.
    if (std::fabs(value) < 1e-8) value = 0.0;
    if (!isUnitCode(type)) {
        if (text && size > 0) text[0] = '\0';
        return false;
    }
    return formatInUnit(value, text, size, type, doc.lengthDecimals, doc.fractionDenominator, true);
}

// Splits the text at separators and lets each separator decide which field the number before it
// fills. s is the last field reached: 1 feet, 2 inches, 3 numerator, 4 denominator, 5 nothing more
// to store. For 5'-6 1/2" it moves through 1, 2, 3, 4 with F = 5, I = 6, N = 1, D = 2, giving
// 66.5.
bool parseFeetInchGrammar(const char* text, double* inches) {
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    if (*p == '\0') {
        if (inches) *inches = 0.0;
        return true;
    }
    // The sign covers the whole sum, so -5'-6" is -66 inches and not -60 plus 6.
    double sign = 1.0;
    if (*p == '+') ++p;
    if (*p == '-') {
        sign = -1.0;
        ++p;
    }
    double F = 0.0, I = 0.0, N = 0.0, D = 1.0;
    int s = 0;
    for (;;) {
        const char* q = p;
        while (*q && !std::strchr("'- /\"", *q)) ++q;
        std::string token(p, q);
        char sep = *q;
        int next = s;
        bool done = false;
        if (sep == '\0') {
            done = true;
            p = q;
            // The end of the text closes a value that follows a feet mark,
            // inch value or fraction bar as an inch mark would ("5'6" is
            // 5 feet 6 inches, "6 1/2" six and a half inches) instead of
            // writing the last number over the field before it.
            if (!token.empty() && s >= 1) next = s >= 4 ? 5 : s + 1;
        } else {
            p = q + 1;
            // One space or dash after the feet mark is swallowed with it. Otherwise the space in
            // 5' 6 1/2" would already move s to 2, and the space after the 6 would be refused.
            if (sep == '\'' && (*p == ' ' || *p == '-')) ++p;
            switch (sep) {
            case '\'':
                if (s != 0) return false;
                next = 1;
                break;
            case '-':
                // A dash makes the number before it feet, so 5-6" is 66 inches. Once inches or a
                // fraction have been reached, a dash is an error.
                if (s >= 2) return false;
                next = 1;
                break;
            case ' ':
                if (s >= 2) return false;
                next = 2;
                break;
            case '/':
                if (s >= 3) return false;
                next = 3;
                break;
            case '"':
                // An inch mark closes the next field in line, or inches when nothing came before.
                // It also ends the parse, so text after it is ignored.
                next = s == 0 ? 2 : (s <= 3 ? s + 1 : 5);
                done = true;
                break;
            default:
                break;
            }
        }
        s = next;
        // An empty token leaves its field at the default, so 5'- is 60 inches.
        if (!token.empty() && s < 5) {
            double v = 0.0;
            bool read = scanDecimalNumber(token.c_str(), &v) > 0;
            switch (s) {
            case 1:
                if (read) F = v;
                break;
            case 2:
                if (read) I = v;
                break;
            case 3:
                if (read) N = v;
                break;
            case 4:
                D = read ? v : 1.0;
                break;
            default:
                break;
            }
        }
        if (done) break;
    }
    // 0/0 has no value; it is refused instead of yielding NaN.
    if (N == 0.0 && D == 0.0) return false;
    double result = sign * (N / D + I + 12.0 * F);
    // Catches a numerator and denominator that both overflowed to infinity. A nonzero numerator
    // over zero passes as infinity, and the two parsers below limit it.
    if (std::isnan(result)) return false;
    if (inches) *inches = result;
    return true;
}

int parseLengthText(double* metres, const char* text, LengthUnitType type) {
    double result = 0.0;
    char work[kUnitWorkBufferSize];
    double number = 0.0;
    if (type == 15) {
        if (copyToWorkBuffer(text, work, false) && scanDecimalNumber(work, &number) > 0) {
            result = number * kMetresPerPoint;
        }
        // Too large to be a length: the same limit as every other unit.
        if (!std::isfinite(result)) result = clampHuge(result);
        if (metres) *metres = result;
        return 1;
    }
    if (copyToWorkBuffer(text, work, true)) {
        if (type < 10) {
            if (scanNumberAndChar(work, &number) == 1) {
                // The metric codes are the powers of ten of their unit in millimetres: 250 with
                // code 1 is 250 * 10 * 0.001 = 2.5 m. The number must end the text, otherwise the
                // result stays 0.
                result = number * std::pow(10.0, static_cast<double>(type)) * 0.001;
            }
        } else if (isPlainNumberText(work)) {
            // In code 12, "6" becomes 72 inches or 1.8288 m, while "6 " stays 6 inches or 0.1524
            // m.
            int got = scanNumberAndChar(work, &number);
            if (got == 1) {
                // A lone number counts as feet in the feet-and-inch codes.
                if (type == 12 || type == 13) number *= 12.0;
                double m = 0.0;
                if (unitToMetres(&m, number, type)) result = m;
            } else if (got == 2) {
                // Further characters follow: the number alone is converted,
                // without the feet factor ("12 " is twelve inches).
                double m = 0.0;
                if (unitToMetres(&m, number, type)) result = m;
            }
        } else {
            double inches = 0.0;
            // The grammar yields inches whatever the code, so code 10 needs no case of its own
            // here.
            if (parseFeetInchGrammar(work, &inches)) result = inches * 25.4 * 0.001;
        }
    }
    result = clampHuge(result);
    if (metres) *metres = result;
    return 1;
}

// Takes the same branches as parseLengthText but stays in the unit's own value. A plain number
// followed by further characters gives 0 here, where parseLengthText converts the number.
int parseFeetInchText(double* value, const char* text, LengthUnitType type) {
    double result = 0.0;
    char work[kUnitWorkBufferSize];
    double number = 0.0;
    if (type == 15) {
        if (copyToWorkBuffer(text, work, false) && scanDecimalNumber(work, &number) > 0) result = number;
    } else if (copyToWorkBuffer(text, work, true)) {
        if (type < 10) {
            if (scanNumberAndChar(work, &number) == 1) result = number;
        } else if (isPlainNumberText(work)) {
            if (scanNumberAndChar(work, &number) == 1) {
                result = (type == 12 || type == 13) ? number * 12.0 : number;
            }
        } else {
            double inches = 0.0;
            // Code 10 holds feet, so the grammar's inches are divided: 5'6" gives 66 / 12 = 5.5.
            if (parseFeetInchGrammar(work, &inches)) result = type == 10 ? inches / 12.0 : inches;
        }
    }
    // Values are not clamped, but an infinite one (a zero denominator, an
    // exponent beyond the double range) is held at the huge value limit.
    if (!std::isfinite(result)) result = clampHuge(result);
    if (value) *value = result;
    return 1;
}

double areaForDisplay(double squareMetres, bool metric, char* unitText, int size) {
    if (unitText && size > 0) loadEditionString(metric ? 9058 : 9059, unitText, size);
    return metric ? squareMetres : squareMetres * kSquareYardsPerSquareMetre;
}

double volumeForDisplay(double cubicMetres, bool metric, char* unitText, int size) {
    if (unitText && size > 0) loadEditionString(metric ? 9050 : 9051, unitText, size);
    return metric ? cubicMetres : cubicMetres * kCubicYardsPerCubicMetre;
}

bool formatAreaText(double squareMetres, bool metric, char* text, int size) {
    char unit[32];
    // Must run before the text is built, since it also fills unit.
    double v = areaForDisplay(squareMetres, metric, unit, sizeof unit);
    std::string out;
    appendf(out, "%.2f %s", v, unit);
    return deliver(out, text, size);
}
