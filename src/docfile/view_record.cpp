// The view record 63: the view mode, each slot-dependent view setting twice
// (the plan view's slot 0 and the active 3D slot), the document-wide view
// values (the projected site centre and box of the 3D views and their three
// angles) and the place of the document window.  Reading gives every 3D slot
// the active slot's values.
#include "docfile/view_record.h"

#include <vector>

#include "database/document_record.h"
#include "desktop/types.h"
#include "docfile/closing_records.h"
#include "docfile/document_file_services.h"
#include "docfile/element_blocks.h"
#include "docfile/reader_support.h"
#include "database/drawing_grid.h"

namespace {

constexpr std::int32_t kViewRecordSize = 344;
constexpr int kViewSlots = 5;

// The 3D slot a view mode shows: mode 3 slot 1, 5 slot 3, 6 slot 4, any
// other mode slot 1.
int activeSlot(std::int32_t mode) {
    switch (mode) {
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The ten doubles and two words of a slot, in the record's order.
template <class W>
void eachSetting(W& window, double* (&settings)[10], int* (&words)[2]) {
    double* s[10] = {&window.scaleX,         &window.scaleY,         &window.zoomX,
                     &window.zoomY,          &window.shiftX,         &window.shiftY,
                     &window.worldExtent[0], &window.worldExtent[1], &window.worldExtent[2],
                     &window.worldExtent[3]};
    for (int k = 0; k < 10; ++k) settings[k] = s[k];
    words[0] = &window.scrollX;
    words[1] = &window.scrollY;
}

// Writes (or, with `read`, takes) slot `slot` at the record's value
// position `column` (0: slot 0, 1: active slot).
template <class IO>
void slotFields(IO& io, ViewWindow& w, int column) {
    double* settings[10];
    int* words[2];
    eachSetting(w, settings, words);
    io.f64(16 + 16 * column, w.worldOffset.x);
    io.f64(24 + 16 * column, w.worldOffset.y);
    for (int k = 0; k < 4; ++k) io.i32(64 + 16 * column + 4 * k, w.zoomRect[k]);
    for (int k = 0; k < 10; ++k) io.f64(96 + 16 * k + 8 * column, *settings[k]);
    for (int k = 0; k < 2; ++k) io.i32(256 + 8 * k + 4 * column, *words[k]);
}

struct PutFields {
    RecordWriter& w;
    void f64(std::size_t o, double v) { w.putF64(o, v); }
    void i32(std::size_t o, int v) { w.putI32(o, v); }
};
struct GetFields {
    RecordReader& r;
    void f64(std::size_t o, double& v) { v = r.getF64(o); }
    void i32(std::size_t o, int& v) { v = r.getI32(o); }
};

}  // namespace

bool serializeViewRecord(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kViewRecordSize, at)) return false;
    RecordWriter w = blockWriter(p.block, at, kViewRecordSize);
    PutFields io{w};
    w.putI32(8, doc.viewKind);
    slotFields(io, doc.views.windows[0], 0);
    slotFields(io, doc.views.windows[activeSlot(doc.viewKind)], 1);
    w.putF64(48, doc.viewCentre.x);
    w.putF64(56, doc.viewCentre.y);
    for (int k = 0; k < 4; ++k) w.putF64(272 + 8 * k, doc.viewBox[k]);
    w.putF64(304, doc.spin);
    w.putF64(312, doc.tilt);
    w.putF64(320, doc.azimuth);
    desktop::Rect place{};
    viewRectInFrameForFile(&place);
    w.putI32(328, place.left);
    w.putI32(332, place.top);
    w.putI32(336, place.right);
    w.putI32(340, place.bottom);
    finishHead(p.block, at, 63, kViewRecordSize);
    total += kViewRecordSize;
    return w.ok();
}

bool writeViewRecord(StreamPass2& p) { return copyHead(p, kViewRecordSize); }

void restoreViewSlots(RecordReader& r) {
    DocumentRecord& doc = *currentDocument;
    ViewWindow slots[2] = {doc.views.windows[0], doc.views.windows[1]};
    GetFields io{r};
    slotFields(io, slots[0], 0);
    slotFields(io, slots[1], 1);
    const std::int32_t mode = r.getI32(8);
    const Point2D centre{r.getF64(48), r.getF64(56)};
    double box[4];
    for (int k = 0; k < 4; ++k) box[k] = r.getF64(272 + 8 * k);
    const double spin = r.getF64(304), tilt = r.getF64(312), azimuth = r.getF64(320);
    if (!r.ok()) return;
    doc.viewKind = mode;
    doc.views.windows[0] = slots[0];
    for (int s = 1; s < kViewSlots; ++s) doc.views.windows[s] = slots[1];
    doc.viewCentre = centre;
    for (int k = 0; k < 4; ++k) doc.viewBox[k] = box[k];
    doc.spin = spin;
    doc.tilt = tilt;
    doc.azimuth = azimuth;
}

// ---- the drawing grid (1013) ------------------------------------------------------------------

namespace {

constexpr std::int32_t kGridPayload = 80;
constexpr std::int32_t kSimpleHead = 16;

}  // namespace

bool serializeGridRecord(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    const std::int32_t at = p.offset;
    if (!serializeSimpleHead(p, 1013, kGridPayload, total) ||
        !reserveBlockSpace(p.block, p.offset, kGridPayload))
        return false;
    GridSettings s;
    documentGrid(&doc)->getSettings(s);
    // The settings travel in the block behind their head; pass 2 writes both.
    RecordWriter w = blockWriter(p.block, at + kSimpleHead, kGridPayload);
    putGridSettings(w, 0, s);
    p.offset += kGridPayload;
    return w.ok();
}

bool writeGridRecord(StreamPass2& p) { return copyHead(p, kSimpleHead + kGridPayload); }

bool readGridRecord(std::int32_t file, Handle buffer) {
    if (!peekType(file, buffer, {1013})) return false;
    RecordReader head = readRecordInto(file, buffer, kSimpleHead);
    if (!head.ok() || head.getI32(8) != kGridPayload) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kGridPayload, bytes);
    GridSettings s;
    getGridSettings(r, 0, s);
    if (!r.ok()) return false;
    // A grid the settings do not make valid keeps its earlier steps.
    documentGrid(currentDocument)->set(s, false);
    return true;
}
