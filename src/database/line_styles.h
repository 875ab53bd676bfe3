// The document's line-style table: styles with their dash lists and the six
// default styles.  An item's line style is an index into this table.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr int LineStyleNameBytes = 256;

// Style codes of the default styles; imported styles keep 0.
namespace LineStyleCode {
constexpr std::int32_t Solid = 0;
constexpr std::int32_t DenseDotted = 1;
constexpr std::int32_t Dotted = 2;
constexpr std::int32_t Dashed = 3;
constexpr std::int32_t LongDashed = 4;
constexpr std::int32_t DotDashed = 5;
}  // namespace LineStyleCode

struct LineStyleRecord {
    char name[LineStyleNameBytes] = {};
    std::int32_t reserved = 0;
    std::int32_t code = 0;
    double patternLength = 0.0;  // sum of all dash lengths, world units
    Handle dashes = nullptr;     // doubles: even elements dashes, odd gaps
    std::int32_t dashCount = 0;
};
static_assert(sizeof(LineStyleRecord) == 288);

// The style count and the table (a Handle of records).
struct LineStyleTable {
    std::int32_t count = 0;
    Handle table = nullptr;
};

constexpr int kLineStyleTableGrowth = 50;

// Empty name, reserved, code and dash count 0, pattern length 0, a new empty
// dash list.
void initLineStyleRecord(LineStyleRecord* record);
// As initLineStyleRecord, keeping the dash list emptied.
void clearLineStyleRecord(LineStyleRecord* record);
// As initLineStyleRecord, disposing the dash list.
void freeLineStyleRecord(LineStyleRecord* record);
// Appends one element; the pattern length grows by it.
void addDashLength(LineStyleRecord* record, double length);
// Appends a copy to the current document's table with its own copy of the
// dash list; the caller's record keeps its own.
void appendLineStyle(const LineStyleRecord* record);
// Copies record `index` (the copy shares the table's dash list); false when
// index is outside the table.
bool getLineStyleAt(LineStyleRecord* out, int index);
// The table's record itself; null outside the table.
LineStyleRecord* lineStylePtr(int index);
// Copies the style's name (256 bytes); "DEFAULT" outside the table.
void lineStyleName(char* out, int index);
// First index whose name equals `name` exactly; -1 when none.
int lineStyleIndexByName(const char* name);
// Frees every record's dash list and the table; count 0.
void freeLineStyles();
// Appends the six default styles.
void createDefaultLineStyles();
// The current document's line-style table (null without a document).
LineStyleTable* currentLineStyleTable();
// The dash element i of a style (0.0 outside its list).
double lineStyleDash(const LineStyleRecord* record, int i);
