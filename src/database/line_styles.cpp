/*
 * Stores the document's line styles, each a fixed-size record that owns a separate buffer of dash
 * lengths. A caller builds a style in a work record with initLineStyleRecord and addDashLength,
 * and appendLineStyle then stores it with a dash buffer of its own. The work record can therefore
 * be cleared and reused, and must finally be freed by its owner. Removing the table releases the
 * dash buffers first and the records after them.
 */
#include "database/line_styles.h"

#include <cstring>

#include "database/document_record.h"

namespace {

constexpr int kRecordBytes = static_cast<int>(sizeof(LineStyleRecord));

LineStyleRecord* records(LineStyleTable* t) { return t ? handleData<LineStyleRecord>(t->table) : nullptr; }

int capacity(const LineStyleTable* t) { return t && t->table ? getHandleSize(t->table) / kRecordBytes : 0; }

// Clearing the whole field and copying at most 255 characters guarantees a terminator; a longer
// name is cut.
void setName(LineStyleRecord* r, const char* name) {
    std::memset(r->name, 0, sizeof(r->name));
    std::strncpy(r->name, name, sizeof(r->name) - 1);
}

// Empties the name and the pattern of a style; its dash buffer is left to
// the caller.
void clearFields(LineStyleRecord* r) {
    std::memset(r->name, 0, sizeof(r->name));
    r->reserved = 0;
    r->code = 0;
    r->patternLength = 0.0;
    r->dashCount = 0;
}

}  // namespace

void initLineStyleRecord(LineStyleRecord* r) {
    if (!r) return;
    clearFields(r);
    // The old handle value is overwritten without being disposed, so this is for a record that
    // owns no dash list yet; clearLineStyleRecord is the call for reuse.
    r->dashes = newHandle(0);
}

void clearLineStyleRecord(LineStyleRecord* r) {
    if (!r) return;
    clearFields(r);
    if (r->dashes)
        setHandleSize(r->dashes, 0);
    else
        r->dashes = newHandle(0);
}

void freeLineStyleRecord(LineStyleRecord* r) {
    if (!r) return;
    clearFields(r);
    disposeHandle(r->dashes);
}

void addDashLength(LineStyleRecord* r, double length) {
    if (!r || r->dashCount < 0) return;
    if (!r->dashes) r->dashes = newHandle(0);
    // The buffer grows by exactly one double, and its data pointer is fetched only after the
    // resize. Adding 5.0, 2.0, 0.5 and 2.0 ends with 32 bytes, a count of 4 and a pattern length
    // of 9.5.
    setHandleSize(r->dashes, (r->dashCount + 1) * static_cast<int>(sizeof(double)));
    handleData<double>(r->dashes)[r->dashCount] = length;
    ++r->dashCount;
    r->patternLength += length;
}

LineStyleTable* currentLineStyleTable() { return currentDocument ? &currentDocument->lineStyles : nullptr; }

void appendLineStyle(const LineStyleRecord* record) {
    LineStyleTable* t = currentLineStyleTable();
    if (!t || !record) return;
    if (!t->table) t->table = newHandle(kLineStyleTableGrowth * kRecordBytes);
    // The source record is read after this resize, so it must not be a pointer into the table,
    // such as one from lineStylePtr.
    if (capacity(t) <= t->count) setHandleSize(t->table, (t->count + kLineStyleTableGrowth) * kRecordBytes);
    LineStyleRecord& slot = records(t)[t->count];
    slot = *record;
    const int n = record->dashCount > 0 ? record->dashCount : 0;
    // The assignment above also copied the caller's handle. Replacing it gives the table its own
    // buffer, so that freeing either record leaves the other's dashes intact.
    slot.dashes = newHandle(n * static_cast<int>(sizeof(double)));
    // The dashes are copied only if the source buffer really holds n doubles, whatever its count
    // claims.
    if (n > 0 && record->dashes && getHandleSize(record->dashes) >= n * static_cast<int>(sizeof(double)))
        std::memcpy(slot.dashes->data, record->dashes->data, static_cast<std::size_t>(n) * sizeof(double));
    ++t->count;
    if (capacity(t) == t->count)
        setHandleSize(t->table, t->count * kRecordBytes + kLineStyleTableGrowth * kRecordBytes);
}

bool getLineStyleAt(LineStyleRecord* out, int index) {
    LineStyleRecord* r = lineStylePtr(index);
    if (!r || !out) return false;
    *out = *r;
    return true;
}

LineStyleRecord* lineStylePtr(int index) {
    LineStyleTable* t = currentLineStyleTable();
    if (!t || index < 0 || index >= t->count || !records(t)) return nullptr;
    // The pointer holds only until the table is resized or freed, so it should not be kept across
    // appendLineStyle.
    return records(t) + index;
}

void lineStyleName(char* out, int index) {
    if (!out) return;
    if (const LineStyleRecord* r = lineStylePtr(index)) {
        std::memcpy(out, r->name, LineStyleNameBytes);
        out[LineStyleNameBytes - 1] = '\0';
    } else {
        std::strcpy(out, "DEFAULT");
    }
}

int lineStyleIndexByName(const char* name) {
    LineStyleTable* t = currentLineStyleTable();
    if (!t || !name || !records(t)) return -1;
    for (int i = 0; i < t->count; ++i)
        if (std::strncmp(records(t)[i].name, name, LineStyleNameBytes) == 0) return i;
    return -1;
}

void freeLineStyles() {
    LineStyleTable* t = currentLineStyleTable();
    if (!t) return;
    // The records hold the handles of their dash lists, so the lists must go before the block that
    // contains them.
    if (LineStyleRecord* r = records(t))
        for (int i = 0; i < t->count; ++i) freeLineStyleRecord(&r[i]);
    disposeHandle(t->table);
    t->count = 0;
}

void createDefaultLineStyles() {
    struct DefaultStyle {
        const char* name;
        std::int32_t code;
        int count;
        double dashes[4];
    };
    static const DefaultStyle defaults[] = {
        {"DENSE_DOTTED", LineStyleCode::DenseDotted, 2, {0.5, 1.0}},
        {"DOTTED", LineStyleCode::Dotted, 2, {0.5, 2.0}},
        {"DASHED", LineStyleCode::Dashed, 2, {2.0, 2.0}},
        {"LONG_DASHED", LineStyleCode::LongDashed, 2, {5.0, 2.0}},
        {"DOT_DASHED", LineStyleCode::DotDashed, 4, {5.0, 2.0, 0.5, 2.0}},
    };
    LineStyleRecord work;
    initLineStyleRecord(&work);
    setName(&work, "SOLID");
    work.code = LineStyleCode::Solid;
    // The solid style is stored with no dashes and a pattern length of 0.
    appendLineStyle(&work);
    for (const DefaultStyle& d : defaults) {
        clearLineStyleRecord(&work);
        setName(&work, d.name);
        work.code = d.code;
        // The count is needed because unused places in the four-element array are 0.0; DASHED
        // would otherwise get two extra elements of length zero.
        for (int k = 0; k < d.count; ++k) addDashLength(&work, d.dashes[k]);
        appendLineStyle(&work);
    }
    freeLineStyleRecord(&work);
}

double lineStyleDash(const LineStyleRecord* r, int i) {
    if (!r || i < 0 || i >= r->dashCount || !r->dashes) return 0.0;
    // The index is checked against the real buffer size as well as the count: element 3 needs at
    // least 32 bytes.
    if ((i + 1) * static_cast<int>(sizeof(double)) > getHandleSize(r->dashes)) return 0.0;
    return handleData<double>(r->dashes)[i];
}
