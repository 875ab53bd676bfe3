// Metafiles: recording device contexts and the playback of their records.
#include "desktop/gdi_metafile.h"

#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/gdi_internal.h"
#include "desktop/gdi_metafile_internal.h"
#include "desktop/pixmap.h"

namespace desktop {

// Turns drawing calls on a recording device context into records and replays them through the
// public drawing functions. recordMetaCall copies a call's arguments and a snapshot of the drawing
// state into the MetaFile the DC points to. CloseMetaFile detaches that object and hands it to the
// caller, who keeps it until DeleteMetaFile; PlayMetaFile walks its records in order. Metafile
// handles are plain pointers, checked against a set that the MetaFile constructor and destructor
// keep up to date.
static_assert(sizeof(Point) == 2 * sizeof(int), "points are recorded as pairs of ints");

// The set is a local static, so it is built on first use, even when a MetaFile is created during
// static initialisation elsewhere.
std::unordered_set<const MetaFile*>& liveMetaFiles() {
    static std::unordered_set<const MetaFile*> set;
    return set;
}

namespace {

// Resolving here, while the recording DC's palette is at hand, frees the stored colour from
// whatever palette the target has.
Color plain(const DeviceContext* dc, Color c) { return colorOfPixel(dc->resolve(c)); }

// Copies the pattern pixels too, so the brush may change or go away after the call. A null brush
// becomes BS_NULL, which gives playback a description to build from.
BrushDesc describeBrush(const DeviceContext* dc, const Brush* b) {
    BrushDesc d;
    if (!b) {
        d.style = BS_NULL;
        return d;
    }
    d.style = b->style;
    d.color = plain(dc, b->color);
    d.hatch = b->hatch;
    d.patternWidth = b->patternWidth;
    d.patternHeight = b->patternHeight;
    d.monoPattern = b->monoPattern;
    d.pattern = b->pattern;
    return d;
}

// The caller owns the new brush and must release it with DeleteObject.
HBRUSH makeBrush(const BrushDesc& d) {
    auto* b = new Brush();
    b->style = d.style;
    b->color = d.color;
    b->hatch = d.hatch;
    b->patternWidth = d.patternWidth;
    b->patternHeight = d.patternHeight;
    b->monoPattern = d.monoPattern;
    b->pattern = d.pattern;
    return b;
}

// Without a selected pen or font, the defaults of MetaState stay in place.
MetaState describeState(const DeviceContext* dc) {
    MetaState s;
    if (dc->pen) s.pen = {dc->pen->style, dc->pen->width, plain(dc, dc->pen->color)};
    s.brush = describeBrush(dc, dc->brush);
    if (dc->font) s.font = dc->font->logFont;
    s.rop2 = dc->rop2;
    s.bkMode = dc->bkMode;
    s.polyFillMode = dc->polyFillMode;
    s.stretchMode = dc->stretchMode;
    s.bkColor = plain(dc, dc->bkColor);
    s.textColor = plain(dc, dc->textColor);
    s.textAlign = dc->textAlign;
    s.clip = dc->clip;
    return s;
}

}  // namespace

// Looks up the pointer value without dereferencing it, so a handle already deleted can be tested.
MetaFile* liveMetaFile(HMETAFILE h) { return h && liveMetaFiles().count(h) ? h : nullptr; }

void recordMetaCall(DeviceContext* dc, MetaOp op, const int* args, int argCount, const char* text,
                    int textLength, const Brush* brush) {
    if (!dc || !dc->recording) return;
    MetaRecord rec;
    rec.op = op;
    if (args && argCount > 0) rec.args.assign(args, args + argCount);
    if (text && textLength > 0) rec.text.assign(text, static_cast<std::size_t>(textLength));
    if (brush) rec.argBrush = describeBrush(dc, brush);
    // Position and dash progress go into the record, not the state: they change from line to line
    // and would stop MetaFile::add from sharing a state. Three lines with the same pen and modes
    // give three records but one state.
    rec.position = dc->position;
    rec.dashIndex = dc->dashIndex;
    rec.dashCount = dc->dashCount;
    dc->recording->add(std::move(rec), describeState(dc));
}

void dropMetaRecording(DeviceContext* dc) {
    if (!dc || !dc->recording) return;
    delete dc->recording;
    dc->recording = nullptr;
}

HDC CreateMetaFile(HDC reference) {
    DeviceContext* ref = liveDC(reference);
    // A null reference is allowed; one that is given but not live fails.
    if (reference && !ref) return nullptr;
    auto* dc = new DeviceContext(DeviceContext::Kind::Metafile, nullptr);
    dc->fromCreateDC = true;
    dc->recording = new MetaFile();
    if (ref) {
        dc->referenceSize = ref->surfaceSize();
        dc->palette = ref->palette;
        // The palette is shared with the reference DC, so it is counted as selected here: if
        // deleted meanwhile, it is freed only after deselection.
        noteSelected(dc->palette);
    }
    return dc;
}

HMETAFILE CloseMetaFile(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || !dc->recording) return nullptr;
    MetaFile* mf = dc->recording;
    // Must come before DeleteDC, which drops a recording still attached and would free the
    // metafile about to be returned.
    dc->recording = nullptr;
    DeleteDC(hdc);
    return mf;
}

bool DeleteMetaFile(HMETAFILE metafile) {
    MetaFile* mf = liveMetaFile(metafile);
    if (!mf) return false;
    delete mf;
    return true;
}

std::size_t MetaFileRecordCount(HMETAFILE metafile) {
    MetaFile* mf = liveMetaFile(metafile);
    return mf ? mf->records.size() : 0;
}

bool IsMetaFileDC(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc && dc->recording;
}

bool PlayMetaFile(HDC hdc, HMETAFILE metafile) {
    DeviceContext* dc = liveDC(hdc);
    MetaFile* mf = liveMetaFile(metafile);
    if (!dc || !mf) return false;

    // The target's own state, restored afterwards.
    HPEN oldPen = dc->pen;
    HBRUSH oldBrush = dc->brush;
    HFONT oldFont = dc->font;
    int oldRop2 = dc->rop2, oldBkMode = dc->bkMode, oldFill = dc->polyFillMode, oldStretch = dc->stretchMode;
    Color oldBk = dc->bkColor, oldText = dc->textColor;
    unsigned oldAlign = dc->textAlign;
    Point oldPosition = dc->position;
    std::optional<RegionData> oldClip = dc->clip;

    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    // No index has this value, so the first record always applies its state.
    std::size_t applied = static_cast<std::size_t>(-1);
    // Makes the state at the index current on the target. Records that share a state reuse the
    // objects: indices 0, 0, 1 create them twice, not three times.
    auto apply = [&](std::size_t index) {
        if (index == applied) return;
        const MetaState& s = mf->states[index];
        HPEN newPen = CreatePen(s.pen.style, s.pen.width, s.pen.color);
        HBRUSH newBrush = makeBrush(s.brush);
        HFONT newFont = CreateFontIndirect(&s.font);
        SelectObject(hdc, newPen);
        SelectObject(hdc, newBrush);
        SelectObject(hdc, newFont);
        // The previous objects can go only now that the new ones have replaced them in the DC.
        if (pen) DeleteObject(pen);
        if (brush) DeleteObject(brush);
        if (font) DeleteObject(font);
        pen = newPen;
        brush = newBrush;
        font = newFont;
        dc->rop2 = s.rop2;
        dc->bkMode = s.bkMode;
        dc->polyFillMode = s.polyFillMode;
        dc->stretchMode = s.stretchMode;
        dc->bkColor = s.bkColor;
        dc->textColor = s.textColor;
        dc->textAlign = s.textAlign;
        // Starts from the target's original clip, not the current one, or clips would shrink from
        // record to record. With a target clip spanning x 0 to 100 and recorded clips 0 to 50,
        // then 40 to 80, the second gives 40 to 80, not 40 to 50.
        if (s.clip && oldClip) {
            dc->clip = RegionData::combine(*oldClip, *s.clip, RGN_AND);
        } else if (s.clip) {
            dc->clip = s.clip;
        } else {
            // Undoes the narrowing an earlier state may have left.
            dc->clip = oldClip;
        }
        applied = index;
    };

    for (const MetaRecord& r : mf->records) {
        apply(r.state);
        dc->position = r.position;
        // With keepDash set, the counters run on from the line played before.
        if (!r.keepDash) {
            dc->dashIndex = r.dashIndex;
            dc->dashCount = r.dashCount;
        }
        const int* a = r.args.data();
        int n = static_cast<int>(r.args.size());
        // Each case checks the argument count before reading, so a record that is too short is
        // skipped.
        switch (r.op) {
        case MetaOp::MoveTo:
            if (n >= 2) MoveToEx(hdc, a[0], a[1], nullptr);
            break;
        case MetaOp::LineTo:
            if (n >= 2) LineTo(hdc, a[0], a[1]);
            break;
        case MetaOp::Polyline:
            // The ints are read in place as points, which the size check at the top supports. An
            // odd last int is ignored: 7 ints give 3 points.
            Polyline(hdc, reinterpret_cast<const Point*>(a), n / 2);
            break;
        case MetaOp::Polygon:
            Polygon(hdc, reinterpret_cast<const Point*>(a), n / 2);
            break;
        case MetaOp::Rectangle:
            if (n >= 4) Rectangle(hdc, a[0], a[1], a[2], a[3]);
            break;
        case MetaOp::Ellipse:
            if (n >= 4) Ellipse(hdc, a[0], a[1], a[2], a[3]);
            break;
        case MetaOp::Arc:
            if (n >= 8) Arc(hdc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
            break;
        case MetaOp::Pie:
            if (n >= 8) Pie(hdc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
            break;
        case MetaOp::SetPixel:
            if (n >= 3) SetPixel(hdc, a[0], a[1], static_cast<Color>(a[2]));
            break;
        case MetaOp::FillRect:
        case MetaOp::FrameRect:
            // argBrush is empty when the call was recorded with a null brush; such a record draws
            // nothing.
            if (n >= 4 && r.argBrush) {
                HBRUSH b = makeBrush(*r.argBrush);
                Rect rect{a[0], a[1], a[2], a[3]};
                if (r.op == MetaOp::FillRect)
                    FillRect(hdc, &rect, b);
                else
                    FrameRect(hdc, &rect, b);
                DeleteObject(b);
            }
            break;
        case MetaOp::InvertRect:
            if (n >= 4) {
                Rect rect{a[0], a[1], a[2], a[3]};
                InvertRect(hdc, &rect);
            }
            break;
        case MetaOp::PatBlt:
            if (n >= 5) PatBlt(hdc, a[0], a[1], a[2], a[3], static_cast<std::uint32_t>(a[4]));
            break;
        case MetaOp::TextOut:
            // The length is passed along, so the text needs no terminator.
            if (n >= 2) TextOut(hdc, a[0], a[1], r.text.data(), static_cast<int>(r.text.size()));
            break;
        }
    }

    // The target's own objects go back in first, so the temporary ones are no longer selected when
    // deleted. With no records, the three temporaries are still null.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldFont);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
    if (font) DeleteObject(font);
    dc->rop2 = oldRop2;
    dc->bkMode = oldBkMode;
    dc->polyFillMode = oldFill;
    dc->stretchMode = oldStretch;
    dc->bkColor = oldBk;
    dc->textColor = oldText;
    dc->textAlign = oldAlign;
    dc->position = oldPosition;
    dc->clip = std::move(oldClip);
    return true;
}

}  // namespace desktop
