/*
 * Manages the memory blocks behind hatch and section drawing records, and sets the value and name
 * of a dimension. Init gives a record empty blocks, clear empties them for reuse, and free
 * disposes of them. Each step also resets the counts, so that count and block agree. Section
 * drawings need one step more, because their texts and curves own buffers of their own.
 */
#include "database/hatch_helpers.h"

#include <cstring>

#include "records/vertex_lists.h"

namespace {

// A text record kept as a raw member of a list: its string and lines go.
void releaseTextBuffers(DBText* t) {
    t->text.release();
    t->lines.free();
}

}  // namespace

// The handles are overwritten without being released, so this is for a record that owns no blocks
// yet; one already filled goes through clearHatchRecord.
void initHatchRecord(HatchItem* h) {
    if (!h) return;
    h->header.kind = Kind::Hatch;
    h->outlineCount = 0;
    h->hatchPointCount = 0;
    h->outline = newHandle(0);
    h->hatchLines = newHandle(0);
}

void clearHatchRecord(HatchItem* h) {
    if (!h) return;
    h->outlineCount = 0;
    h->hatchPointCount = 0;
    setHandleSize(h->outline, 0);
    setHandleSize(h->hatchLines, 0);
}

void freeHatchRecord(HatchItem* h) {
    if (!h) return;
    h->outlineCount = 0;
    h->hatchPointCount = 0;
    disposeHandle(h->outline);
    disposeHandle(h->hatchLines);
}

// List 0 is the outline and list 1 the hatch lines. An index below the count overwrites in place;
// a higher one grows the list to end there, so index 5 in a list of 2 makes the count 6 and leaves
// entries 2 to 4 unwritten.
void setHatchPoint(HatchItem* h, const Point3D& point, int i, int list) {
    if (!h || i < 0 || (list != 0 && list != 1)) return;
    Handle& storage = list == 0 ? h->outline : h->hatchLines;
    std::int32_t& count = list == 0 ? h->outlineCount : h->hatchPointCount;
    // Worked out in 64 bits, so that a large index is refused instead of overflowing the 32-bit
    // size.
    const long long bytes = (static_cast<long long>(i) + 1) * static_cast<long long>(sizeof(Point3D));
    if (bytes > INT32_MAX) return;
    if (i >= count) {
        if (!storage) storage = newHandle(0);
        setHandleSize(storage, static_cast<std::int32_t>(bytes));
        count = i + 1;
    }
    if (getHandleSize(storage) < bytes) return;
    handleData<Point3D>(storage)[i] = point;
}

void getHatchPoint(const HatchItem* h, Point3D& out, int i, int list) {
    out = Point3D{0.0, 0.0, 0.0};
    if (!h || i < 0 || (list != 0 && list != 1)) return;
    Handle storage = list == 0 ? h->outline : h->hatchLines;
    const std::int32_t count = list == 0 ? h->outlineCount : h->hatchPointCount;
    if (i >= count) return;
    // The block size is tested as well as the count, so a block shorter than its count yields the
    // zero point.
    if ((static_cast<long long>(i) + 1) * static_cast<long long>(sizeof(Point3D)) > getHandleSize(storage))
        return;
    out = handleData<Point3D>(storage)[i];
}

void initSectionDrawing(SectionDrawingItem* s) {
    if (!s) return;
    s->header.kind = Kind::SectionDrawing;
    s->textCount = 0;
    s->lineCount = 0;
    s->curveCount = 0;
    s->texts = newHandle(0);
    s->lines = newHandle(0);
    s->curves = newHandle(0);
}

namespace {

// Must run before the blocks are shrunk or disposed of, since the buffers inside the texts and
// curves can be reached only through them. The loops stop at the smaller of the count and the
// records that fit.
void releaseSectionMembers(SectionDrawingItem* s) {
    if (DBText* t = handleData<DBText>(s->texts)) {
        const int n = static_cast<int>(getHandleSize(s->texts) / static_cast<int>(sizeof(DBText)));
        for (int i = 0; i < s->textCount && i < n; ++i) releaseTextBuffers(&t[i]);
    }
    if (VertexListItem* v = handleData<VertexListItem>(s->curves)) {
        const int n = static_cast<int>(getHandleSize(s->curves) / static_cast<int>(sizeof(VertexListItem)));
        for (int i = 0; i < s->curveCount && i < n; ++i) freeVertexList(&v[i]);
    }
    s->textCount = 0;
    s->lineCount = 0;
    s->curveCount = 0;
}

}  // namespace

void clearSectionDrawing(SectionDrawingItem* s) {
    if (!s) return;
    releaseSectionMembers(s);
    setHandleSize(s->texts, 0);
    setHandleSize(s->lines, 0);
    setHandleSize(s->curves, 0);
}

void freeSectionDrawing(SectionDrawingItem* s) {
    if (!s) return;
    releaseSectionMembers(s);
    disposeHandle(s->texts);
    disposeHandle(s->lines);
    disposeHandle(s->curves);
}

// The value is kept in the font height of the dimension's text, and the name below in its font
// face.
void setDimensionValue(DimensionRecord* dim, double value) {
    if (dim) dim->text.font.height = value;
}

void setDimensionName(DimensionRecord* dim, const char* name) {
    if (!dim || !name) return;
    char* field = dim->text.font.face;
    constexpr std::size_t size = sizeof(dim->text.font.face);
    // At most 32 characters are taken, and the last byte then ends the text.
    std::size_t n = 0;
    while (n < size && name[n] != '\0') ++n;
    // The rest of the field is zeroed, so nothing of a longer earlier name remains.
    std::memcpy(field, name, n);
    if (n < size) std::memset(field + n, 0, size - n);
    field[size - 1] = '\0';
}

const char* dimensionName(const DimensionRecord* dim) { return dim ? dim->text.font.face : ""; }
