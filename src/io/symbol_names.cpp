#include "io/symbol_names.h"

#include <algorithm>

namespace {

// Only ASCII counts as a letter or digit: bytes above 0x7F are looked up in
// the replacement table, whatever the locale would call them.
bool keptAsIs(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$' || c == '-' ||
           c == '_';
}

char upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
}

const char* replacementOf(unsigned char c, const std::vector<SymbolReplacement>& replacements) {
    for (const SymbolReplacement& r : replacements)
        for (unsigned char b : r.bytes) {
            if (b == 0) break;
            if (b == c) return r.replacement;
        }
    return "_";
}

}  // namespace

const std::vector<SymbolReplacement>& symbolNameReplacements() {
    static const std::vector<SymbolReplacement> table = {
        {{0x20}, "_"},
        {{0xE1, 0xC1}, "A"},
        {{0xE9, 0xC9}, "E"},
        {{0xED, 0xCD}, "I"},
        {{0xF3, 0xD3, 0xF6, 0xD6, 0xF5, 0xD5}, "O"},
        {{0xFA, 0xDA, 0xFC, 0xDC, 0xFB, 0xDB}, "U"},
        {{0xE4, 0xC4}, "A"},
        {{0xF6, 0xD6}, "O"},
        {{0xFC, 0xDC}, "U"},
        {{0xDF}, "SS"},
    };
    return table;
}

void sanitizeSymbolName(std::string& out, const char* text,
                        const std::vector<SymbolReplacement>& replacements) {
    out.clear();
    if (!text) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (keptAsIs(*p))
            out += upper(*p);
        else
            out += replacementOf(*p, replacements);
    }
}

bool makeUniqueSymbolName(SymbolNameTable& table, std::string& out, const char* text) {
    if (table.mode != SymbolNameTable::kModeOn) return false;
    const std::size_t maxLength = static_cast<std::size_t>(std::max<std::int32_t>(table.maximumLength, 0));
    std::string name;
    sanitizeSymbolName(name, text, symbolNameReplacements());
    if (name.size() > maxLength) name.resize(maxLength);
    // The numbers accumulate: each round appends to the name of the round
    // before, cutting it so that the whole stays within the maximum (a
    // number longer than the maximum leaves the number alone).
    for (long counter = 1; table.contains(name); ++counter) {
        const std::string number = std::to_string(counter);
        if (name.size() + number.size() > maxLength)
            name.resize(maxLength > number.size() ? maxLength - number.size() : 0);
        name += number;
    }
    if (static_cast<int>(table.names.size()) < SymbolNameTable::kMaxNames) table.names.insert(name);
    out = name;
    return true;
}
