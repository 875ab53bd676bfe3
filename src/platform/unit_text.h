#pragma once
// Small text helpers shared by the formatting and parsing of lengths and angles.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/value_records.h"
#include "platform/units_length.h"

namespace unit_text {

// Copies the text into the caller's buffer when it fits whole; otherwise the
// buffer is left empty.
inline bool deliver(const std::string& s, char* text, int size) {
    if (!text || size <= 0) return false;
    if (s.size() + 1 > static_cast<size_t>(size)) {
        text[0] = '\0';
        return false;
    }
    std::memcpy(text, s.c_str(), s.size() + 1);
    return true;
}

// Shows the first decimal point as the user's decimal character.
inline void replaceFirstPoint(std::string& s) {
    size_t at = s.find('.');
    if (at != std::string::npos) s[at] = decimalCharacter;
}

// Parsed values at or beyond the bounding-box limit become just inside it;
// NaN becomes 0.
inline double clampHuge(double v) {
    if (std::isnan(v)) return 0.0;
    if (v <= -kHugeValue) return 1.0 - kHugeValue;
    if (v >= kHugeValue) return kHugeValue - 1.0;
    return v;
}

}  // namespace unit_text
