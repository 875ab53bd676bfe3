// Metafiles: recording device contexts and the playback of their records.
#include "desktop/gdi_metafile.h"

#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/gdi_internal.h"
#include "desktop/pixmap.h"

namespace desktop {

static_assert(sizeof(Point) == 2 * sizeof(int), "points are recorded as pairs of ints");

namespace {

struct PenDesc {
    int style = PS_SOLID;
    int width = 0;
    Color color = 0;  // plain RGB
    bool operator==(const PenDesc&) const = default;
};

struct BrushDesc {
    int style = BS_SOLID;
    Color color = 0;  // plain RGB
    int hatch = 0;
    int patternWidth = 0;
    int patternHeight = 0;
    bool monoPattern = false;
    std::vector<std::uint32_t> pattern;
    bool operator==(const BrushDesc&) const = default;
};

// The drawing state a record draws with.
struct MetaState {
    PenDesc pen;
    BrushDesc brush;
    LOGFONT font;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    Color bkColor = 0;    // plain RGB
    Color textColor = 0;  // plain RGB
    unsigned textAlign = 0;
    std::optional<RegionData> clip;
    bool operator==(const MetaState& o) const {
        return pen == o.pen && brush == o.brush && std::memcmp(&font, &o.font, sizeof(LOGFONT)) == 0 &&
               rop2 == o.rop2 && bkMode == o.bkMode && polyFillMode == o.polyFillMode &&
               stretchMode == o.stretchMode && bkColor == o.bkColor && textColor == o.textColor &&
               textAlign == o.textAlign && clip == o.clip;
    }
};

struct MetaRecord {
    MetaOp op = MetaOp::MoveTo;
    std::vector<int> args;
    std::string text;
    std::optional<BrushDesc> argBrush;
    std::size_t state = 0;
    Point position;
    int dashIndex = 0;
    int dashCount = 0;
};

std::unordered_set<const MetaFile*>& liveMetaFiles() {
    static std::unordered_set<const MetaFile*> set;
    return set;
}

Color plain(const DeviceContext* dc, Color c) { return colorOfPixel(dc->resolve(c)); }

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

class MetaFile {
public:
    MetaFile() { liveMetaFiles().insert(this); }
    ~MetaFile() { liveMetaFiles().erase(this); }
    MetaFile(const MetaFile&) = delete;
    MetaFile& operator=(const MetaFile&) = delete;

    std::vector<MetaState> states;
    std::vector<MetaRecord> records;
};

namespace {

MetaFile* liveMetaFile(HMETAFILE h) { return h && liveMetaFiles().count(h) ? h : nullptr; }

}  // namespace

void recordMetaCall(DeviceContext* dc, MetaOp op, const int* args, int argCount, const char* text,
                    int textLength, const Brush* brush) {
    if (!dc || !dc->recording) return;
    MetaFile* mf = dc->recording;
    MetaState state = describeState(dc);
    if (mf->states.empty() || !(mf->states.back() == state)) mf->states.push_back(std::move(state));
    MetaRecord rec;
    rec.op = op;
    if (args && argCount > 0) rec.args.assign(args, args + argCount);
    if (text && textLength > 0) rec.text.assign(text, static_cast<std::size_t>(textLength));
    if (brush) rec.argBrush = describeBrush(dc, brush);
    rec.state = mf->states.size() - 1;
    rec.position = dc->position;
    rec.dashIndex = dc->dashIndex;
    rec.dashCount = dc->dashCount;
    mf->records.push_back(std::move(rec));
}

void dropMetaRecording(DeviceContext* dc) {
    if (!dc || !dc->recording) return;
    delete dc->recording;
    dc->recording = nullptr;
}

HDC CreateMetaFile(HDC reference) {
    DeviceContext* ref = liveDC(reference);
    if (reference && !ref) return nullptr;
    auto* dc = new DeviceContext(DeviceContext::Kind::Metafile, nullptr);
    dc->fromCreateDC = true;
    dc->recording = new MetaFile();
    if (ref) {
        dc->referenceSize = ref->surfaceSize();
        dc->palette = ref->palette;
        noteSelected(dc->palette);
    }
    return dc;
}

HMETAFILE CloseMetaFile(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || !dc->recording) return nullptr;
    MetaFile* mf = dc->recording;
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
    std::size_t applied = static_cast<std::size_t>(-1);
    auto apply = [&](std::size_t index) {
        if (index == applied) return;
        const MetaState& s = mf->states[index];
        HPEN newPen = CreatePen(s.pen.style, s.pen.width, s.pen.color);
        HBRUSH newBrush = makeBrush(s.brush);
        HFONT newFont = CreateFontIndirect(&s.font);
        SelectObject(hdc, newPen);
        SelectObject(hdc, newBrush);
        SelectObject(hdc, newFont);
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
        if (s.clip && oldClip) {
            dc->clip = RegionData::combine(*oldClip, *s.clip, RGN_AND);
        } else if (s.clip) {
            dc->clip = s.clip;
        } else {
            dc->clip = oldClip;
        }
        applied = index;
    };

    for (const MetaRecord& r : mf->records) {
        apply(r.state);
        dc->position = r.position;
        dc->dashIndex = r.dashIndex;
        dc->dashCount = r.dashCount;
        const int* a = r.args.data();
        int n = static_cast<int>(r.args.size());
        switch (r.op) {
        case MetaOp::MoveTo:
            if (n >= 2) MoveToEx(hdc, a[0], a[1], nullptr);
            break;
        case MetaOp::LineTo:
            if (n >= 2) LineTo(hdc, a[0], a[1]);
            break;
        case MetaOp::Polyline:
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
            if (n >= 2) TextOut(hdc, a[0], a[1], r.text.data(), static_cast<int>(r.text.size()));
            break;
        case MetaOp::DrawText:
            if (n >= 5) {
                Rect rect{a[0], a[1], a[2], a[3]};
                DrawText(hdc, r.text.data(), static_cast<int>(r.text.size()), &rect,
                         static_cast<unsigned>(a[4]));
            }
            break;
        }
    }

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
