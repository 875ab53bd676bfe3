#pragma once
// Names of the symbols (layers, line types, blocks) of an exported drawing:
// the program's own names turned into the characters a drawing's tables
// allow (letters, digits, "$", "-" and "_", upper case), cut to a maximum
// length and made unique within one table.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The names handed out so far for one table of a drawing, in ascending
// order.
struct SymbolNameTable {
    static constexpr int kMaxNames = 1000000;
    static constexpr std::int32_t kModeOn = 1;

    std::set<std::string> names;
    // 1: names are made and recorded; any other value: nothing is done.
    std::int32_t mode = kModeOn;
    std::int32_t maximumLength = 31;

    bool contains(const std::string& name) const { return names.count(name) != 0; }
    void clear() { names.clear(); }
};

// One replacement of sanitizeSymbolName: the bytes it stands for (a zero
// ends the list) and the text put in their place.
struct SymbolReplacement {
    unsigned char bytes[7];
    const char* replacement;
};

// The replacements of accented letters (Windows code page 1252) and of the
// space.
const std::vector<SymbolReplacement>& symbolNameReplacements();

// out = text with every letter in upper case, digits, "$", "-" and "_" kept,
// every other byte replaced by its replacement or by "_".
void sanitizeSymbolName(std::string& out, const char* text, const std::vector<SymbolReplacement>& replacements);

// out = a name for text that the table has not handed out, recorded in the
// table (unless the table is full). False, out untouched, when the table's
// mode is not 1.
bool makeUniqueSymbolName(SymbolNameTable& table, std::string& out, const char* text);
