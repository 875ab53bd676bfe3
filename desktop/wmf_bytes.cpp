// The standard metafile byte form: the writer of a recording's records as
// 16-bit metafile records, and the checked reader that turns such bytes back
// into records that PlayMetaFile plays.
#include "desktop/wmf_bytes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/gdi_metafile_internal.h"
#include "desktop/pixmap.h"

namespace desktop {

namespace {

// Record function numbers.
namespace fn {
// Ends the record list. SetMetaFileBitsEx succeeds only on reaching this record, so the writer has
// to emit it last, even when the recording holds no records at all.
constexpr std::uint16_t kEof = 0x0000;
constexpr std::uint16_t kSaveDC = 0x001E;
constexpr std::uint16_t kRestoreDC = 0x0127;
constexpr std::uint16_t kSetBkColor = 0x0201;
constexpr std::uint16_t kSetBkMode = 0x0102;
constexpr std::uint16_t kSetROP2 = 0x0104;
constexpr std::uint16_t kSetPolyFillMode = 0x0106;
constexpr std::uint16_t kSetStretchBltMode = 0x0107;
constexpr std::uint16_t kSetTextColor = 0x0209;
constexpr std::uint16_t kSetTextAlign = 0x012E;
constexpr std::uint16_t kMoveTo = 0x0214;
constexpr std::uint16_t kLineTo = 0x0213;
constexpr std::uint16_t kPolyline = 0x0325;
constexpr std::uint16_t kPolygon = 0x0324;
constexpr std::uint16_t kRectangle = 0x041B;
constexpr std::uint16_t kEllipse = 0x0418;
constexpr std::uint16_t kArc = 0x0817;
constexpr std::uint16_t kPie = 0x081A;
constexpr std::uint16_t kSetPixel = 0x041F;
constexpr std::uint16_t kPatBlt = 0x061D;
constexpr std::uint16_t kTextOut = 0x0521;
constexpr std::uint16_t kExcludeClipRect = 0x0415;
constexpr std::uint16_t kIntersectClipRect = 0x0416;
constexpr std::uint16_t kSelectObject = 0x012D;
constexpr std::uint16_t kDeleteObject = 0x01F0;
constexpr std::uint16_t kCreatePen = 0x02FA;
constexpr std::uint16_t kCreateBrush = 0x02FC;
constexpr std::uint16_t kCreateFont = 0x02FB;
constexpr std::uint16_t kDibCreatePatternBrush = 0x0142;
// Records that make an object this side does not draw with; each still takes
// a slot of the object table.
constexpr std::uint16_t kCreatePalette = 0x00F7;
constexpr std::uint16_t kCreatePatternBrush = 0x01F9;
constexpr std::uint16_t kCreateRegion = 0x06FF;
}  // namespace fn

constexpr std::size_t kHeaderBytes = 18;
constexpr std::uint16_t kHeaderWords = 9;
constexpr std::uint16_t kVersion3 = 0x0300;
constexpr std::uint16_t kVersion1 = 0x0100;
constexpr std::uint32_t kPatCopy = 0x00F00021u;
constexpr std::uint32_t kDstInvert = 0x00550009u;
// Counts are stored in 16 bits and the reader takes them as signed, so 0x7FFF is the largest count
// that survives. 0x8000 would read back as negative and make the whole load fail. The same holds
// for kMaxText.
constexpr int kMaxPoints = 0x7FFF;
constexpr int kMaxText = 0x7FFF;
constexpr std::uint16_t kBrushDibPatternPt = 6;
constexpr std::uint32_t kDibHeaderBytes = 40;
// Checked by both the writer and the reader, so a pattern the writer emits is never refused for
// its size. At the limit the pixels take 256 * 256 * 4 = 262144 bytes, which keeps the size
// arithmetic well inside 32 bits.
constexpr int kMaxPatternSide = 256;
constexpr std::size_t kMaxObjects = 0xFFFF;

// Limits a coordinate to the signed 16 bits of a metafile word. Clamping keeps far-off points on
// their own side: 40000 becomes 32767, where a plain cast would wrap it to -25536. Negative values
// keep their two's complement form, so -1 is stored as 0xFFFF and the reader's Params::s gives -1
// again.
std::uint16_t coord(int v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
}

// A brush as the bytes carry it: a monochrome pattern painted in the text and
// background colours of its state becomes a colour pattern.
BrushDesc brushAsWritten(const BrushDesc& b, const MetaState& s) {
    // Any other brush does not depend on the text and background colours and passes through
    // unchanged.
    if (b.style != BS_PATTERN || !b.monoPattern) return b;
    BrushDesc out = b;
    out.monoPattern = false;
    for (std::uint32_t& v : out.pattern) v = v ? pixelOf(s.bkColor) : pixelOf(s.textColor);
    return out;
}

// The pixel count must match the sides exactly, because createBrush indexes the pattern by width
// and height without further checks. The sides are tested first, so the product is taken only from
// values between 1 and 256.
bool isDrawablePattern(const BrushDesc& b) {
    return b.style == BS_PATTERN && b.patternWidth > 0 && b.patternHeight > 0 &&
           b.patternWidth <= kMaxPatternSide && b.patternHeight <= kMaxPatternSide &&
           b.pattern.size() == static_cast<std::size_t>(b.patternWidth) * b.patternHeight;
}

// Writes a metafile by simulating its reader: it keeps track of which object slots are taken,
// which objects are selected, which state is in force and where the current position is. Records
// are then emitted only for what differs. Each of these fields must change in step with the bytes,
// or later records would refer to the wrong slot or rely on a state that is not there.
class WmfWriter {
public:
    std::vector<unsigned char> write(const MetaFile& mf);

private:
    std::vector<unsigned char> out_;
    // Offset in out_ of the record now open between begin and end. There is just one, so records
    // cannot be nested: a helper that writes its own record must not be called while another is
    // open.
    std::size_t recordStart_ = 0;
    std::uint32_t longest_ = 0;
    // Mirror of the reader's object table: true means taken. Its length only grows, so at the end
    // it is the largest number of slots ever needed, which the header has to state.
    std::vector<bool> slots_;
    // Slots of the selected pen, brush and font, or -1 before the first of each is created. The
    // descriptions below tell what those slots hold.
    int pen_ = -1, brush_ = -1, font_ = -1;
    PenDesc penDesc_;
    BrushDesc brushDesc_;
    LOGFONT fontDesc_;
    std::optional<MetaState> written_;  // the state in force in the bytes
    // True while a SaveDC made just before the current clip is still unmatched. Clip records can
    // only shrink the clip, so going back to this save is how the writer widens or removes it.
    bool clipSaved_ = false;
    // The current position a reader of the bytes would have at this point, or empty when the
    // writer cannot know it. When empty, the next record that depends on it is preceded by a
    // MoveTo.
    std::optional<Point> position_;

    // Low byte first, whatever the byte order of the machine; put32 likewise writes the low word
    // first.
    void put16(std::uint16_t v) {
        out_.push_back(static_cast<unsigned char>(v));
        out_.push_back(static_cast<unsigned char>(v >> 8));
    }
    void put32(std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v));
        put16(static_cast<std::uint16_t>(v >> 16));
    }
    void begin(std::uint16_t function) {
        recordStart_ = out_.size();
        // Placeholder for the record's size, which is unknown until end fills it in.
        put32(0);
        put16(function);
    }
    void end() {
        // Sizes are counted in 16-bit words, so a record must have an even number of bytes. The
        // size includes the six bytes of size and function: a record with two parameters has 10
        // bytes and stores 5.
        if (out_.size() % 2) out_.push_back(0);
        const auto words = static_cast<std::uint32_t>((out_.size() - recordStart_) / 2);
        for (int i = 0; i < 4; ++i) out_[recordStart_ + i] = static_cast<unsigned char>(words >> (8 * i));
        longest_ = std::max(longest_, words);
    }
    void simple(std::uint16_t function, std::initializer_list<std::uint16_t> params) {
        begin(function);
        for (std::uint16_t p : params) put16(p);
        end();
    }
    // The slot the reader gives the next created object: the lowest free one.
    int takeSlot() {
        auto it = std::find(slots_.begin(), slots_.end(), false);
        // No slot is free, so the table grows by one. The iterator is taken from insert because
        // growing the vector invalidates the old one.
        if (it == slots_.end()) it = slots_.insert(slots_.end(), false);
        *it = true;
        return static_cast<int>(it - slots_.begin());
    }
    void deleteObject(int slot) {
        simple(fn::kDeleteObject, {static_cast<std::uint16_t>(slot)});
        slots_[static_cast<std::size_t>(slot)] = false;
    }
    void select(int slot) { simple(fn::kSelectObject, {static_cast<std::uint16_t>(slot)}); }

    void writeHeader();
    void writeState(const MetaState& s);
    void writeClip(const RegionData& r);
    void writeObjects(const MetaState& s, bool reselect);
    // Makes an object of the wanted description the selected one of its
    // kind: when it changed a new one is created and selected and the one it
    // replaces deleted; otherwise, with reselect, the one there is selected again.
    template <class Desc, class Create>
    void keepSelected(int& slot, Desc& current, const Desc& wanted, bool changed, bool reselect,
                      Create create) {
        if (changed) {
            // The order matters. The new object is created while the old one still holds its slot,
            // then selected, and only then is the old one deleted, so a selected object is never
            // deleted. With pen, brush and font in slots 0, 1 and 2, a new pen goes to slot 3 and
            // frees 0; a new brush after that goes to 0 and frees 1.
            const int old = slot;
            create(wanted);
            slot = takeSlot();
            current = wanted;
            select(slot);
            if (old >= 0) deleteObject(old);
        } else if (reselect) {
            select(slot);
        }
    }
    void writeModes(const MetaState& s, bool all);
    void createPen(const PenDesc& p);
    void createBrush(const BrushDesc& b);
    void createFont(const LOGFONT& f);
    void writeRecord(const MetaRecord& r);
    void writePoints(std::uint16_t function, const std::vector<int>& args, int from, int count);
    void writeBox(std::uint16_t function, const std::vector<int>& a);
    void patBlt(int x, int y, int width, int height, std::uint32_t rop);
    void brushRect(const MetaRecord& r);
    void moveTo(Point p) {
        // Metafile records hold their parameters in reverse order of the call, so y comes before
        // x. The reader's drawing method turns them round again.
        simple(fn::kMoveTo, {coord(p.y), coord(p.x)});
        position_ = p;
    }
};

void WmfWriter::writeHeader() {
    put16(1);  // memory metafile
    put16(kHeaderWords);
    put16(kVersion3);
    // write patches this field at byte 6, the object count at byte 10 and the longest record at
    // byte 12. Adding or moving a header field means changing those offsets too.
    put32(0);  // size, filled in at the end
    put16(0);  // objects, filled in at the end
    put32(0);  // longest record, filled in at the end
    put16(0);
}

void WmfWriter::writeClip(const RegionData& r) {
    // An empty region must hide everything, so the clip is intersected with an empty rectangle.
    // Leaving the clip out would show all drawing instead.
    if (r.empty()) {
        simple(fn::kIntersectClipRect, {0, 0, 0, 0});
        return;
    }
    const Rect box = r.box();
    // A region has no record of its own here, so it is built as its bounding box with the
    // uncovered parts cut out. For one band from 0 to 5 with spans 0-10 and 20-30, this intersects
    // with 0,0,30,5 and then excludes only 10,0,20,5.
    simple(fn::kIntersectClipRect, {coord(box.bottom), coord(box.right), coord(box.top), coord(box.left)});
    auto exclude = [&](int left, int top, int right, int bottom) {
        // Gaps of no width or height are common, as when a span starts at the box's left edge or
        // two bands touch, and need no record.
        if (left < right && top < bottom)
            simple(fn::kExcludeClipRect, {coord(bottom), coord(right), coord(top), coord(left)});
    };
    // The box less the region: the rows between bands and the gaps of each band.
    int y = box.top;
    for (const RegionData::Band& band : r.bands) {
        exclude(box.left, y, box.right, band.top);
        int x = box.left;
        // Spans are pairs of left and right edges. x is the right edge of the span before, so each
        // gap runs from x to the next left edge, and the last one to the right side of the box.
        for (std::size_t i = 0; i + 1 < band.spans.size(); i += 2) {
            exclude(x, band.top, band.spans[i], band.bottom);
            x = band.spans[i + 1];
        }
        exclude(x, band.top, box.right, band.bottom);
        y = band.bottom;
    }
    exclude(box.left, y, box.right, box.bottom);
}

void WmfWriter::createPen(const PenDesc& p) {
    // The width is a point of two words of which only the first is used, hence the 0. The colour
    // therefore starts at word 3, where the reader's createPen looks for it.
    simple(fn::kCreatePen, {static_cast<std::uint16_t>(p.style), coord(p.width), 0,
                            static_cast<std::uint16_t>(p.color), static_cast<std::uint16_t>(p.color >> 16)});
}

void WmfWriter::createBrush(const BrushDesc& b) {
    if (!isDrawablePattern(b)) {
        // A pattern that cannot be written becomes a brush that paints nothing. A record is still
        // needed, because the callers take a slot for it right after this call.
        const int style = b.style == BS_PATTERN ? BS_NULL : b.style;
        simple(fn::kCreateBrush,
               {static_cast<std::uint16_t>(style), static_cast<std::uint16_t>(b.color),
                static_cast<std::uint16_t>(b.color >> 16), static_cast<std::uint16_t>(b.hatch)});
        return;
    }
    // A 32-bit bottom-up device-independent bitmap of the pattern's pixels.
    begin(fn::kDibCreatePatternBrush);
    put16(kBrushDibPatternPt);
    put16(0);  // colours are RGB values
    const auto w = static_cast<std::uint32_t>(b.patternWidth);
    const auto h = static_cast<std::uint32_t>(b.patternHeight);
    put32(kDibHeaderBytes);
    put32(w);
    put32(h);
    put16(1);   // planes
    put16(32);  // bits per pixel
    put32(0);   // uncompressed
    put32(w * h * 4);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    // Rows go out last first, as a positive height means bottom-up. The test compares y before
    // lowering it, so the unsigned counter runs from h - 1 down to 0 and stops. Pixels of 32 bits
    // need no padding at the end of a row.
    for (std::uint32_t y = h; y-- > 0;)
        for (std::uint32_t x = 0; x < w; ++x) put32(b.pattern[y * w + x] & 0x00FFFFFFu);
    end();
}

void WmfWriter::createFont(const LOGFONT& f) {
    begin(fn::kCreateFont);
    put16(coord(f.lfHeight));
    put16(coord(f.lfWidth));
    put16(coord(f.lfEscapement));
    put16(coord(f.lfOrientation));
    put16(coord(f.lfWeight));
    for (std::uint8_t v : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                           f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
        out_.push_back(v);
    for (int i = 0; i < LF_FACESIZE; ++i) out_.push_back(static_cast<unsigned char>(f.lfFaceName[i]));
    // The last byte of the name is forced to zero so that the name ends inside its field even if
    // the description fills it completely.
    out_.back() = 0;
    end();
}

// The pen, brush and font of the state, selected.
void WmfWriter::writeObjects(const MetaState& s, bool reselect) {
    keepSelected(pen_, penDesc_, s.pen, pen_ < 0 || !(penDesc_ == s.pen), reselect,
                 [this](const PenDesc& d) { createPen(d); });
    // The brush is compared in its written form. A monochrome pattern thus counts as changed when
    // only the text or background colour changes, and is created again in the new colours.
    const BrushDesc brush = brushAsWritten(s.brush, s);
    keepSelected(brush_, brushDesc_, brush, brush_ < 0 || !(brushDesc_ == brush), reselect,
                 [this](const BrushDesc& d) { createBrush(d); });
    // The comparison covers every byte of the description, including those after the end of the
    // face name. A difference there costs an extra font record but does not change what is drawn.
    keepSelected(font_, fontDesc_, s.font, font_ < 0 || std::memcmp(&fontDesc_, &s.font, sizeof(LOGFONT)) != 0,
                 reselect, [this](const LOGFONT& d) { createFont(d); });
}

void WmfWriter::writeModes(const MetaState& s, bool all) {
    // With all set there is nothing to compare with and each mode is written. Otherwise written_
    // must hold a state; writeState ensures this by setting all whenever written_ is empty.
    const MetaState* w = all ? nullptr : &*written_;
    auto mode = [&](std::uint16_t function, int value, int before) {
        if (!w || value != before) simple(function, {static_cast<std::uint16_t>(value), 0});
    };
    auto colour = [&](std::uint16_t function, Color value, Color before) {
        // Colours go out as two words, low one first, which the reader joins again with u32(0).
        if (!w || value != before)
            simple(function, {static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(value >> 16)});
    };
    mode(fn::kSetROP2, s.rop2, w ? w->rop2 : 0);
    mode(fn::kSetBkMode, s.bkMode, w ? w->bkMode : 0);
    mode(fn::kSetPolyFillMode, s.polyFillMode, w ? w->polyFillMode : 0);
    mode(fn::kSetStretchBltMode, s.stretchMode, w ? w->stretchMode : 0);
    mode(fn::kSetTextAlign, static_cast<int>(s.textAlign), w ? static_cast<int>(w->textAlign) : 0);
    colour(fn::kSetBkColor, s.bkColor, w ? w->bkColor : 0);
    colour(fn::kSetTextColor, s.textColor, w ? w->textColor : 0);
}

// Brings the bytes from the state last written to s, and must run before the record that draws in
// s. The clip comes first because undoing an old one also undoes the objects and modes; those are
// then written on top of whatever state the restore has left.
void WmfWriter::writeState(const MetaState& s) {
    if (written_ && *written_ == s) return;
    bool all = !written_;
    if (written_ && !(written_->clip == s.clip) && clipSaved_) {
        // Back to the state saved before the clip: objects, modes and the
        // position are those of then, so everything is written again.
        simple(fn::kRestoreDC, {0xFFFF});
        clipSaved_ = false;
        position_.reset();
        all = true;
    }
    if (s.clip && !clipSaved_) {
        // Saved without a clip, so that a later restore ends with none. Going from clip A to clip
        // B gives RestoreDC, SaveDC and then the records of B; a change from A to no clip gives
        // only the RestoreDC.
        simple(fn::kSaveDC, {});
        writeClip(*s.clip);
        clipSaved_ = true;
    }
    writeObjects(s, all);
    writeModes(s, all);
    written_ = s;
}

void WmfWriter::writePoints(std::uint16_t function, const std::vector<int>& a, int from, int count) {
    // The points are pairs in the argument list, so from and count are in points, not in numbers.
    // The caller must make sure that 2 * (from + count) numbers exist and that count fits a signed
    // word.
    begin(function);
    put16(static_cast<std::uint16_t>(count));
    for (int i = from; i < from + count; ++i) {
        put16(coord(a[2 * static_cast<std::size_t>(i)]));
        put16(coord(a[2 * static_cast<std::size_t>(i) + 1]));
    }
    end();
}

// Rectangle and ellipse: left, top, right, bottom, written bottom first.
void WmfWriter::writeBox(std::uint16_t function, const std::vector<int>& a) {
    simple(function, {coord(a[3]), coord(a[2]), coord(a[1]), coord(a[0])});
}

void WmfWriter::patBlt(int x, int y, int width, int height, std::uint32_t rop) {
    // Takes a size, not the right and bottom edges, so callers that hold a rectangle subtract
    // first.
    simple(fn::kPatBlt, {static_cast<std::uint16_t>(rop), static_cast<std::uint16_t>(rop >> 16), coord(height),
                         coord(width), coord(y), coord(x)});
}

// FillRect and FrameRect: the rectangle or its one-pixel frame painted with
// the call's brush, selected for the call and then replaced by the state's.
void WmfWriter::brushRect(const MetaRecord& r) {
    const auto& a = r.args;
    const int left = a[0], top = a[1], right = a[2], bottom = a[3];
    // An empty rectangle returns before the brush is made, which saves four pointless object
    // records.
    if (left >= right || top >= bottom) return;
    createBrush(brushAsWritten(*r.argBrush, *written_));
    const int slot = takeSlot();
    select(slot);
    if (r.op == MetaOp::FillRect) {
        patBlt(left, top, right - left, bottom - top, kPatCopy);
    } else {
        patBlt(left, top, right - left, 1, kPatCopy);
        // The sides are painted only between the top and bottom rows. For 0,0,10,5 the strips are
        // row 0, row 4, and columns 0 and 9 from row 1 with height 3. A rectangle one pixel high
        // gets just its top row, one that is one pixel wide only its left column.
        if (bottom - 1 > top) patBlt(left, bottom - 1, right - left, 1, kPatCopy);
        if (bottom - top > 2) {
            patBlt(left, top + 1, 1, bottom - top - 2, kPatCopy);
            if (right - 1 > left) patBlt(right - 1, top + 1, 1, bottom - top - 2, kPatCopy);
        }
    }
    // The state's brush goes back before the temporary one is deleted. brush_ and its description
    // were never touched, so they are again true for the bytes that follow.
    select(brush_);
    deleteObject(slot);
}

// Writes one recorded call. It relies on writeState having run for the record's state, since
// written_, brush_ and the text alignment are read here. Calls with too few arguments are left out
// rather than written in part.
void WmfWriter::writeRecord(const MetaRecord& r) {
    const auto& a = r.args;
    const int n = static_cast<int>(a.size());
    switch (r.op) {
    case MetaOp::MoveTo:
        if (n >= 2) moveTo({a[0], a[1]});
        break;
    case MetaOp::LineTo:
        if (n < 2) break;
        // The line starts at the position the recording had at this call. A MoveTo is added only
        // if the bytes would be elsewhere, so a chain of joined lines stays a plain run of LineTo
        // records.
        if (!position_ || !(*position_ == r.position)) moveTo(r.position);
        simple(fn::kLineTo, {coord(a[1]), coord(a[0])});
        position_ = Point{a[0], a[1]};
        break;
    case MetaOp::Polyline:
        // Pieces of at most kMaxPoints points, each starting where the last ended.
        for (int from = 0; from + 1 < n / 2; from += kMaxPoints - 1)
            writePoints(fn::kPolyline, a, from, std::min(kMaxPoints, n / 2 - from));
        break;
    case MetaOp::Polygon:
        // A polygon cannot be cut into pieces as a line can, because each piece would be closed
        // and filled by itself. One with too many points is dropped.
        if (n / 2 <= kMaxPoints) writePoints(fn::kPolygon, a, 0, n / 2);
        break;
    case MetaOp::Rectangle:
    case MetaOp::Ellipse:
        if (n >= 4) writeBox(r.op == MetaOp::Rectangle ? fn::kRectangle : fn::kEllipse, a);
        break;
    case MetaOp::Arc:
    case MetaOp::Pie:
        if (n >= 8)
            simple(r.op == MetaOp::Arc ? fn::kArc : fn::kPie,
                   {coord(a[7]), coord(a[6]), coord(a[5]), coord(a[4]), coord(a[3]), coord(a[2]), coord(a[1]),
                    coord(a[0])});
        break;
    case MetaOp::SetPixel:
        if (n >= 3) {
            const auto c = static_cast<std::uint32_t>(a[2]);
            simple(fn::kSetPixel, {static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(c >> 16),
                                   coord(a[1]), coord(a[0])});
        }
        break;
    case MetaOp::FillRect:
    case MetaOp::FrameRect:
        if (n >= 4 && r.argBrush) brushRect(r);
        break;
    case MetaOp::InvertRect:
        if (n >= 4) patBlt(a[0], a[1], a[2] - a[0], a[3] - a[1], kDstInvert);
        break;
    case MetaOp::PatBlt:
        if (n >= 5) patBlt(a[0], a[1], a[2], a[3], static_cast<std::uint32_t>(a[4]));
        break;
    case MetaOp::TextOut: {
        if (n < 2) break;
        // With TA_UPDATECP text is drawn at the current position instead of the given point, so
        // that position has to be right first, as for LineTo.
        const bool update = (written_->textAlign & TA_UPDATECP) != 0;
        if (update && (!position_ || !(*position_ == r.position))) moveTo(r.position);
        const int length = std::min(static_cast<int>(r.text.size()), kMaxText);
        begin(fn::kTextOut);
        put16(static_cast<std::uint16_t>(length));
        out_.insert(out_.end(), r.text.begin(), r.text.begin() + length);
        if (length % 2) out_.push_back(0);
        put16(coord(a[1]));
        put16(coord(a[0]));
        end();
        if (update) position_.reset();  // moved by the text's width
        break;
    }
    }
}

// Can be used once per writer: the result is moved out and the slots and state are left as they
// ended.
std::vector<unsigned char> WmfWriter::write(const MetaFile& mf) {
    writeHeader();
    for (const MetaRecord& r : mf.records) {
        writeState(mf.states[r.state]);
        writeRecord(r);
    }
    // Closes the save that the last clip left open, so the saves and restores in the bytes
    // balance.
    if (clipSaved_) simple(fn::kRestoreDC, {0xFFFF});
    simple(fn::kEof, {});
    const auto words = static_cast<std::uint32_t>(out_.size() / 2);
    auto patch32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    patch32(6, words);
    // At most four slots are ever in use: pen, brush and font, plus one that exists briefly while
    // an object is replaced or a call's own brush is used.
    const auto objects = static_cast<std::uint16_t>(std::min(slots_.size(), kMaxObjects));
    out_[10] = static_cast<unsigned char>(objects);
    out_[11] = static_cast<unsigned char>(objects >> 8);
    patch32(12, longest_);
    return std::move(out_);
}

// ---- Reader -------------------------------------------------------------------

// The parameter words of one record, every read checked against them.
struct Params {
    const unsigned char* p = nullptr;
    std::size_t words = 0;
    // Makes no check itself. Callers must first ask has for the highest word they read plus one;
    // u32(i) needs i + 2 words.
    std::uint16_t u(std::size_t i) const { return static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)); }
    int s(std::size_t i) const { return static_cast<std::int16_t>(u(i)); }
    std::uint32_t u32(std::size_t i) const { return u(i) | (static_cast<std::uint32_t>(u(i + 1)) << 16); }
    bool has(std::size_t n) const { return words >= n; }
};

// Other marks a slot that is taken by an object not drawn with. It differs from Free so that the
// slots of later objects keep their numbers.
enum class ObjectKind { Free, Pen, Brush, Font, Other };

struct MetaObject {
    ObjectKind kind = ObjectKind::Free;
    PenDesc pen;
    BrushDesc brush;
    LOGFONT font;
};

// Plays the bytes into a state instead of onto a surface. State, clip and object records only
// change the fields here; each drawing record is added to the metafile together with the state and
// position then in force. Once record returns false the load is over, as a skipped object would
// shift the slots of those after it.
class WmfReader {
public:
    // The table has the fixed size given in the header and does not grow.
    explicit WmfReader(std::size_t objects) : objects_(objects) {}
    // False for a record that does not hold what its function needs.
    bool record(std::uint16_t function, const Params& p);
    std::unique_ptr<MetaFile> take() { return std::move(mf_); }

private:
    struct Saved {
        MetaState state;
        Point position;
    };
    std::unique_ptr<MetaFile> mf_ = std::make_unique<MetaFile>();
    std::vector<MetaObject> objects_;
    std::vector<Saved> saved_;
    MetaState state_;
    Point position_;

    void add(MetaOp op, std::vector<int> args, std::string text = {}) {
        MetaRecord r;
        r.op = op;
        r.args = std::move(args);
        r.text = std::move(text);
        // The position before the call, so drawing must add a record first and move position_
        // afterwards. A LineTo recorded the other way round would start at its own end.
        r.position = position_;
        r.keepDash = true;
        mf_->add(std::move(r), state_);
    }
    bool create(MetaObject object) {
        auto it = std::find_if(objects_.begin(), objects_.end(),
                               [](const MetaObject& o) { return o.kind == ObjectKind::Free; });
        // More objects are alive at once than the header announced, which makes the load fail.
        if (it == objects_.end()) return false;
        *it = std::move(object);
        return true;
    }
    bool drawing(std::uint16_t function, const Params& p);
    bool points(MetaOp op, const Params& p);
    bool textOut(const Params& p);
    bool clipRect(std::uint16_t function, const Params& p);
    bool restore(const Params& p);
    bool selectObject(const Params& p);
    bool deleteObject(const Params& p);
    bool createPen(const Params& p);
    bool createBrush(const Params& p);
    bool createPatternBrush(const Params& p);
    bool createFont(const Params& p);
    bool mode(std::uint16_t function, const Params& p);
};

bool WmfReader::points(MetaOp op, const Params& p) {
    if (!p.has(1)) return false;
    const int count = p.s(0);
    // The sign is tested before the count is converted to an unsigned size, where a negative
    // number would become huge. The second test makes sure all the words are there before anything
    // is allocated or read.
    if (count < 0 || !p.has(1 + 2 * static_cast<std::size_t>(count))) return false;
    std::vector<int> a(2 * static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = p.s(1 + i);
    add(op, std::move(a));
    return true;
}

bool WmfReader::textOut(const Params& p) {
    if (!p.has(1)) return false;
    const int length = p.s(0);
    if (length < 0) return false;
    // Text is padded to whole words, and y and x follow it. Text of 5 bytes takes 3 words, so with
    // the length word in front y is word 4, x is word 5, and the record needs 6.
    const std::size_t textWords = (static_cast<std::size_t>(length) + 1) / 2;
    if (!p.has(1 + textWords + 2)) return false;
    std::string text(reinterpret_cast<const char*>(p.p + 2), static_cast<std::size_t>(length));
    add(MetaOp::TextOut, {p.s(2 + textWords), p.s(1 + textWords)}, std::move(text));
    return true;
}

bool WmfReader::drawing(std::uint16_t function, const Params& p) {
    switch (function) {
    case fn::kMoveTo:
        if (!p.has(2)) return false;
        add(MetaOp::MoveTo, {p.s(1), p.s(0)});
        position_ = {p.s(1), p.s(0)};
        return true;
    case fn::kLineTo:
        if (!p.has(2)) return false;
        add(MetaOp::LineTo, {p.s(1), p.s(0)});
        position_ = {p.s(1), p.s(0)};
        return true;
    case fn::kPolyline:
        return points(MetaOp::Polyline, p);
    case fn::kPolygon:
        return points(MetaOp::Polygon, p);
    case fn::kRectangle:
    case fn::kEllipse:
        if (!p.has(4)) return false;
        add(function == fn::kRectangle ? MetaOp::Rectangle : MetaOp::Ellipse, {p.s(3), p.s(2), p.s(1), p.s(0)});
        return true;
    case fn::kArc:
    case fn::kPie:
        if (!p.has(8)) return false;
        add(function == fn::kArc ? MetaOp::Arc : MetaOp::Pie,
            {p.s(7), p.s(6), p.s(5), p.s(4), p.s(3), p.s(2), p.s(1), p.s(0)});
        return true;
    case fn::kSetPixel:
        if (!p.has(4)) return false;
        add(MetaOp::SetPixel, {p.s(3), p.s(2), static_cast<int>(p.u32(0) & 0x00FFFFFFu)});
        return true;
    case fn::kPatBlt:
        if (!p.has(6)) return false;
        add(MetaOp::PatBlt, {p.s(5), p.s(4), p.s(3), p.s(2), static_cast<int>(p.u32(0))});
        return true;
    case fn::kTextOut:
        return textOut(p);
    default:
        return true;  // not a drawing record: skipped
    }
}

bool WmfReader::clipRect(std::uint16_t function, const Params& p) {
    if (!p.has(4)) return false;
    const RegionData r = RegionData::rect(p.s(3), p.s(2), p.s(1), p.s(0));
    if (function == fn::kIntersectClipRect) {
        // Without a clip so far the rectangle itself becomes the clip. Excluding needs something
        // to cut from, so there the whole 16-bit coordinate range stands for no clip.
        state_.clip = state_.clip ? RegionData::combine(*state_.clip, r, RGN_AND) : r;
    } else {
        const RegionData all = state_.clip ? *state_.clip : RegionData::rect(-32768, -32768, 32767, 32767);
        state_.clip = RegionData::combine(all, r, RGN_DIFF);
    }
    return true;
}

// A negative level counts back from the newest save, a positive one up from the oldest. With three
// saves, -1 returns to the third and keeps two, while 1 returns to the first and keeps none. Level
// 0 and levels beyond the stack are refused.
bool WmfReader::restore(const Params& p) {
    if (!p.has(1)) return false;
    const int level = p.s(0);
    std::size_t keep = 0;
    if (level < 0) {
        if (static_cast<std::size_t>(-level) > saved_.size()) return false;
        keep = saved_.size() - static_cast<std::size_t>(-level);
    } else {
        if (level == 0 || static_cast<std::size_t>(level) > saved_.size()) return false;
        keep = static_cast<std::size_t>(level) - 1;
    }
    state_ = saved_[keep].state;
    position_ = saved_[keep].position;
    // Drops the restored entry and all newer ones. It must come after the two copies above, since
    // it destroys the entry they read.
    saved_.resize(keep);
    return true;
}

// Copies the object's description into the state, so deleting the object later does not affect
// what is drawn with it. Selecting an empty slot is an error, but an object of kind Other is
// accepted without effect.
bool WmfReader::selectObject(const Params& p) {
    if (!p.has(1) || p.u(0) >= objects_.size()) return false;
    const MetaObject& o = objects_[p.u(0)];
    switch (o.kind) {
    case ObjectKind::Pen:
        state_.pen = o.pen;
        return true;
    case ObjectKind::Brush:
        state_.brush = o.brush;
        return true;
    case ObjectKind::Font:
        state_.font = o.font;
        return true;
    case ObjectKind::Other:
        return true;
    case ObjectKind::Free:
        return false;
    }
    return false;
}

bool WmfReader::deleteObject(const Params& p) {
    if (!p.has(1) || p.u(0) >= objects_.size() || objects_[p.u(0)].kind == ObjectKind::Free) return false;
    // The empty object makes the slot free, and the next create may take it. The writer's takeSlot
    // counts on this reuse.
    objects_[p.u(0)] = MetaObject{};
    return true;
}

bool WmfReader::createPen(const Params& p) {
    if (!p.has(5)) return false;
    MetaObject o;
    o.kind = ObjectKind::Pen;
    o.pen.style = p.u(0);
    o.pen.width = std::max(0, p.s(1));
    // Word 2, the second half of the width, is passed over. The mask keeps the 24 colour bits and
    // drops the byte above them.
    o.pen.color = p.u32(3) & 0x00FFFFFFu;
    return create(std::move(o));
}

bool WmfReader::createBrush(const Params& p) {
    if (!p.has(4)) return false;
    MetaObject o;
    o.kind = ObjectKind::Brush;
    const int style = p.u(0);
    const int hatch = p.u(3);
    const bool known = style == BS_SOLID || style == BS_NULL || (style == BS_HATCHED && hatch <= HS_DIAGCROSS);
    o.brush.style = known ? style : BS_NULL;  // a brush this side cannot paint paints nothing
    o.brush.color = p.u32(1) & 0x00FFFFFFu;
    o.brush.hatch = style == BS_HATCHED ? hatch : 0;
    return create(std::move(o));
}

// A pattern brush of a 32-bit uncompressed bitmap; any other bitmap gives a
// brush that paints nothing (its slot still counts).
bool WmfReader::createPatternBrush(const Params& p) {
    if (!p.has(2)) return false;
    MetaObject o;
    o.kind = ObjectKind::Brush;
    o.brush.style = BS_NULL;
    // The first two words are the brush style and colour usage, so the bitmap starts at byte 4 and
    // has two words less than the record.
    const std::size_t bytes = 2 * (p.words - 2);
    const unsigned char* dib = p.p + 4;
    Params h{dib, bytes / 2};
    // The length is tested first, because the other conditions read inside those 40 bytes. In
    // words, the width is at 2, the height at 4, planes and bit depth at 6 and 7, and the
    // compression at 8.
    if (h.has(kDibHeaderBytes / 2) && h.u32(0) == kDibHeaderBytes && h.u(6) == 1 && h.u(7) == 32 &&
        h.u32(8) == 0) {
        const auto w = static_cast<std::int32_t>(h.u32(2));
        const auto ht = static_cast<std::int32_t>(h.u32(4));
        const std::int32_t rows = ht < 0 ? -ht : ht;
        if (w > 0 && w <= kMaxPatternSide && rows > 0 && rows <= kMaxPatternSide &&
            bytes >= kDibHeaderBytes + static_cast<std::size_t>(w) * rows * 4) {
            o.brush.style = BS_PATTERN;
            o.brush.patternWidth = w;
            o.brush.patternHeight = rows;
            o.brush.pattern.resize(static_cast<std::size_t>(w) * rows);
            Params px{dib + kDibHeaderBytes, static_cast<std::size_t>(w) * rows * 2};
            for (std::int32_t y = 0; y < rows; ++y) {
                // Patterns are kept top row first. With 8 rows stored bottom-up, row 0 comes from
                // stored row 7.
                const std::int32_t stored = ht > 0 ? rows - 1 - y
                                                   : y;  // bottom-up unless the height is negative
                for (std::int32_t x = 0; x < w; ++x)
                    o.brush.pattern[static_cast<std::size_t>(y) * w + x] =
                        px.u32(2 * (static_cast<std::size_t>(stored) * w + x)) & 0x00FFFFFFu;
            }
        }
    }
    return create(std::move(o));
}

bool WmfReader::createFont(const Params& p) {
    // Five words of sizes and four words holding the eight single-byte fields. The face name
    // behind them may be short or absent; absent gives an empty name.
    if (!p.has(9)) return false;
    MetaObject o;
    o.kind = ObjectKind::Font;
    LOGFONT& f = o.font;
    f.lfHeight = p.s(0);
    f.lfWidth = p.s(1);
    f.lfEscapement = p.s(2);
    f.lfOrientation = p.s(3);
    f.lfWeight = p.s(4);
    const unsigned char* b = p.p + 10;
    f.lfItalic = b[0];
    f.lfUnderline = b[1];
    f.lfStrikeOut = b[2];
    f.lfCharSet = b[3];
    f.lfOutPrecision = b[4];
    f.lfClipPrecision = b[5];
    f.lfQuality = b[6];
    f.lfPitchAndFamily = b[7];
    // One byte is kept back for the terminator, so an overlong name is cut rather than run past
    // the field.
    const std::size_t face = std::min<std::size_t>(2 * (p.words - 9), LF_FACESIZE - 1);
    std::memcpy(f.lfFaceName, p.p + 18, face);
    f.lfFaceName[face] = 0;
    return create(std::move(o));
}

// A value out of range leaves the state as it was, yet the record counts as good. Only missing
// words make the load fail.
bool WmfReader::mode(std::uint16_t function, const Params& p) {
    if (!p.has(1)) return false;
    const int v = p.u(0);
    switch (function) {
    case fn::kSetROP2:
        if (v >= 1 && v <= 16) state_.rop2 = v;
        return true;
    case fn::kSetBkMode:
        if (v == TRANSPARENT || v == OPAQUE) state_.bkMode = v;
        return true;
    case fn::kSetPolyFillMode:
        if (v == ALTERNATE || v == WINDING) state_.polyFillMode = v;
        return true;
    case fn::kSetStretchBltMode:
        state_.stretchMode = v;
        return true;
    case fn::kSetTextAlign:
        state_.textAlign = static_cast<unsigned>(v);
        return true;
    case fn::kSetBkColor:
    case fn::kSetTextColor:
        if (!p.has(2)) return false;
        (function == fn::kSetBkColor ? state_.bkColor : state_.textColor) = p.u32(0) & 0x00FFFFFFu;
        return true;
    default:
        return true;
    }
}

bool WmfReader::record(std::uint16_t function, const Params& p) {
    switch (function) {
    case fn::kSaveDC:
        // The position is saved with the state, as a restore brings back both.
        saved_.push_back({state_, position_});
        return true;
    case fn::kRestoreDC:
        return restore(p);
    case fn::kIntersectClipRect:
    case fn::kExcludeClipRect:
        return clipRect(function, p);
    case fn::kSelectObject:
        return selectObject(p);
    case fn::kDeleteObject:
        return deleteObject(p);
    case fn::kCreatePen:
        return createPen(p);
    case fn::kCreateBrush:
        return createBrush(p);
    case fn::kDibCreatePatternBrush:
        return createPatternBrush(p);
    case fn::kCreateFont:
        return createFont(p);
    case fn::kCreatePalette:
    case fn::kCreatePatternBrush:
    case fn::kCreateRegion: {
        MetaObject o;
        o.kind = ObjectKind::Other;
        return create(std::move(o));
    }
    case fn::kSetROP2:
    case fn::kSetBkMode:
    case fn::kSetPolyFillMode:
    case fn::kSetStretchBltMode:
    case fn::kSetTextAlign:
    case fn::kSetBkColor:
    case fn::kSetTextColor:
        return mode(function, p);
    default:
        return drawing(function, p);
    }
}

// Neither this nor dword knows the length of the bytes; the caller must have checked that two or
// four bytes exist at the offset.
std::uint16_t word(const unsigned char* b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t dword(const unsigned char* b, std::size_t at) {
    return word(b, at) | (static_cast<std::uint32_t>(word(b, at + 2)) << 16);
}

}  // namespace

// Returns an empty vector for a handle that liveMetaFile does not recognise. A valid recording
// without records still gives a header and an end record.
std::vector<unsigned char> GetMetaFileBitsEx(HMETAFILE metafile) {
    const MetaFile* mf = liveMetaFile(metafile);
    if (!mf) return {};
    return WmfWriter().write(*mf);
}

HMETAFILE SetMetaFileBitsEx(std::size_t size, const unsigned char* bytes) {
    if (!bytes || size < kHeaderBytes) return nullptr;
    const std::uint16_t type = word(bytes, 0);
    const std::uint16_t version = word(bytes, 4);
    if ((type != 1 && type != 2) || word(bytes, 2) != kHeaderWords ||
        (version != kVersion3 && version != kVersion1))
        return nullptr;
    // Computed in 64 bits because twice a 32-bit word count may not fit in 32. The size in the
    // header may be smaller than the buffer, and bytes after it are ignored, but it may not be
    // larger.
    const std::uint64_t end = 2 * static_cast<std::uint64_t>(dword(bytes, 6));
    if (end < kHeaderBytes || end > size) return nullptr;
    WmfReader reader(word(bytes, 10));
    std::size_t at = kHeaderBytes;
    for (;;) {
        if (end - at < 6) return nullptr;  // no end record
        const std::uint64_t recordBytes = 2 * static_cast<std::uint64_t>(dword(bytes, at));
        // The lower limit also guarantees progress: a record of size 0 would otherwise keep the
        // loop in place forever. The upper one keeps all the parameters inside the metafile.
        if (recordBytes < 6 || recordBytes > end - at) return nullptr;
        const std::uint16_t function = word(bytes, at + 4);
        if (function == fn::kEof) break;
        // The parameters start after the size and the function, which are three words. A record of
        // 5 words therefore has 2 parameters.
        const Params params{bytes + at + 6, static_cast<std::size_t>(recordBytes / 2 - 3)};
        if (!reader.record(function, params)) return nullptr;
        at += static_cast<std::size_t>(recordBytes);
    }
    // Ownership passes to the caller here. On each earlier return the reader still owns the
    // half-built metafile and destroys it.
    return reader.take().release();
}

}  // namespace desktop
