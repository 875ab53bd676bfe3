/*
 * Turns old style codes into flag words, in place. Each public converter hands its own code table
 * to convertStyleCode, which does the lookup and the reporting. A word must be converted only
 * once: the flag words start at 0x10000 and are not codes in any table, so a second pass would
 * turn them into 0 and return false.
 */
#include "docfile/legacy_style_codes.h"

#include <initializer_list>
#include <string>

#include "platform/log_stream.h"

namespace {

struct CodeMapping {
    std::int32_t code;
    std::int32_t flags;
};

// Looks the code up in the converter's table; the word becomes the flag word
// or 0.
bool convertStyleCode(const char* converter, std::int32_t& style, std::initializer_list<CodeMapping> table) {
    const std::int32_t code = style;
    // Cleared before any test, so the failing paths need not reset the word; the code itself was
    // saved above.
    style = 0;
    if (code == 0) return true;
    if (code < 0) {
        traceMessage((std::string(converter) + ": negative style code").c_str());
        return false;
    }
    for (const CodeMapping& m : table) {
        if (m.code == code) {
            style = m.flags;
            return true;
        }
    }
    traceMessage((std::string(converter) + ": unsupported style code").c_str());
    return false;
}

}  // namespace

// The same code means different bits in each family: 5 gives 0x20000 here, 0x10000 for lines and
// 0x40000 in convertDinamicStyleCode.
bool convertPointStyleCode(std::int32_t& style) {
    return convertStyleCode("convertPointStyleCode", style,
                            {{5, 0x20000},
                             {6, 0x10000},
                             {7, 0x40000},
                             {11, 0x400000},
                             {12, 0x800000},
                             {13, 0x100000},
                             {14, 0x200000},
                             {27, 0x80000}});
}

bool convertLineStyleCode(std::int32_t& style) {
    return convertStyleCode("convertLineStyleCode", style, {{5, 0x10000}, {100, 0x20000}});
}

bool convertDinamicStyleCode(std::int32_t& style) {
    return convertStyleCode("convertDinamicStyleCode", style,
                            {{5, 0x40000}, {6, 0x80000}, {121, 0x20000}, {122, 0x10000}});
}

bool convertHatchStyleCode(std::int32_t& style) {
    return convertStyleCode("convertHatchStyleCode", style, {{122, 0x10000}});
}

// With an empty table only code 0 is accepted.
bool convertEmptyStyleCode(std::int32_t& style) { return convertStyleCode("convertEmptyStyleCode", style, {}); }

bool convertDimensionStyleCode(std::int32_t& style) {
    return convertStyleCode(
        "convertDimensionStyleCode", style,
        {{1, 0x80000}, {2, 0x40000}, {3, 0x20000}, {4, 0x100000}, {5, 0x200000}, {6, 0x10000}});
}
