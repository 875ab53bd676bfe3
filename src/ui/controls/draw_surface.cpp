/*
 * Draws controls and their 3D edges through device contexts held between beginDraw and endDraw,
 * and keeps the table of child controls that get clicks and redraws. The brackets nest by a count:
 * the outermost begin gets the context, and the matching last end puts back the original pen,
 * brush and palette before giving it up. A cache shared by the surfaces lets a second one on the
 * same window borrow the context, so a borrower has to end before the owner does. Rectangles for
 * fills and clips include their right and bottom edges, hence the + 1 where they meet the desktop
 * calls.
 */
#include "ui/controls/draw_surface.h"
#include "ui/controls/control_drawing.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/text.h"
#include "planview/drawing_primitives.h"
#include "platform/alerts.h"
#include "platform/log_stream.h"
#include "platform/program_resources.h"

using namespace desktop;

namespace {

// The device-context cache: one pair per window whose device context a
// surface holds as owner. It starts with room for 10 pairs and grows by 5 up
// to 9999; past that a surface simply draws without caching.
constexpr size_t kCacheStart = 10, kCacheStep = 5, kCacheMax = 9999;
// Built on first use and shared by all surfaces, so a control and the window surface around it can
// find each other's context.
std::vector<std::pair<HWND, HDC>>& dcCache() {
    static std::vector<std::pair<HWND, HDC>> cache = [] {
        std::vector<std::pair<HWND, HDC>> c;
        c.reserve(kCacheStart);
        return c;
    }();
    return cache;
}

void cacheAdd(HWND w, HDC dc) {
    auto& cache = dcCache();
    if (cache.size() >= kCacheMax) return;
    // Reserves the next multiple of 5 above the size instead of letting the vector choose: with 10
    // pairs full, (11 + 4) / 5 * 5 gives room for 15.
    if (cache.size() == cache.capacity())
        cache.reserve(std::min(kCacheMax, (cache.size() + 1 + kCacheStep - 1) / kCacheStep * kCacheStep));
    cache.emplace_back(w, dc);
}

HDC cacheFind(HWND w) {
    for (auto& [win, dc] : dcCache())
        if (win == w) return dc;
    return nullptr;
}

// Has to run before the context is released, or a later beginDraw on the window would be handed a
// dead one.
void cacheRemove(HWND w) {
    auto& cache = dcCache();
    auto it = std::find_if(cache.begin(), cache.end(), [w](const auto& p) { return p.first == w; });
    if (it != cache.end()) cache.erase(it);
}

// Negative codes are fixed greys, black and white; from 0 up the code is a palette index. Below -5
// ok turns false, which selectPen takes as a reason to keep the current pen.
Color penColor(int code, bool* ok) {
    *ok = true;
    switch (code) {
    case -5:
    case -3:
        return rgb(192, 192, 192);
    case -4:
        return rgb(0, 0, 0);
    case -2:
        return rgb(128, 128, 128);
    case -1:
        return rgb(255, 255, 255);
    default:
        break;
    }
    if (code >= 0) return paletteColor(code);
    *ok = false;
    return 0;
}

// Selects a surface-owned object; the first time the object it replaces is
// kept to be put back at the final release, later the replaced one (the
// surface's own previous object) is deleted.
void selectOwned(HDC dc, HGDIOBJ object, HGDIOBJ& saved) {
    // The new object goes in first because an object still selected into a context must not be
    // deleted.
    HGDIOBJ old = SelectObject(dc, object);
    if (!saved)
        saved = old;
    else if (old)
        DeleteObject(old);
}

// Undoes selectOwned: the saved object returns and the surface's own is deleted. Clearing saved
// makes the next selectOwned treat its object as the first again, and makes a second call
// harmless.
void putBack(HDC dc, HGDIOBJ& saved) {
    if (!dc || !saved) return;
    HGDIOBJ mine = SelectObject(dc, saved);
    if (mine) DeleteObject(mine);
    saved = nullptr;
}

// The 8 x 8 checkerboard of the pattern fills is bitmap resource 1.
constexpr int kPatternBitmapId = 1;

}  // namespace

namespace {

// A picture that is missing or does not decode leaves its control without a
// face; the id is written to the program's error output once, however often
// a control asks for it.
void reportBadPicture(int id) {
    static std::set<int> reported;
    // insert reports true just for an id that was not in the set yet, which is what limits the
    // message to once per id.
    if (reported.insert(id).second)
        std::fprintf(stderr, "lumbrix: picture %d is missing or does not decode\n", id);
}

}  // namespace

// The caller owns the bitmap and has to delete it; a null result has already been reported.
HBITMAP loadBitmapResource(int id) {
    ensureProgramResources();
    const Resource* res = findResource(kResBitmap, id);
    HBITMAP bitmap = res ? CreateBitmapFromBmp(res->bytes()) : nullptr;
    if (!bitmap) reportBadPicture(id);
    return bitmap;
}

// Intersects with the clip already set, so repeated calls can only shrink it; a caller that needs
// the old clip back takes it with saveClip first and returns it with restoreClip.
bool clipToRect(DrawSurface& s, const RectI& r) {
    IntersectClipRect(s.drawingDC(), r.left, r.top, r.right + 1, r.bottom + 1);
    Rect box{};
    return GetClipBox(s.drawingDC(), &box) != NULLREGION;
}

HFONT makeControlFont(HDC dc, const std::string& face, int pointSize, int style) {
    constexpr unsigned kOutTrueTypePrecision = 4, kProofQuality = 2, kVariablePitch = 2;
    // Without a device context the size is worked out for 96 dots per inch.
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    // Points to pixels, rounded as a multiply-divide rounds.
    const int height = -static_cast<int>((static_cast<long long>(pointSize) * dpi * 2 + 72) / 144);
    // A negative height asks for the character height without the internal leading. For 10 points
    // at 96 dpi the sum is (1920 + 72) / 144 = 13, so -13 is passed; 8 points give -11.
    return CreateFont(height, 0, 0, 0, (style & 1) ? FW_BOLD : FW_NORMAL, (style & 2) ? 1 : 0,
                      (style & 4) ? 1 : 0, 0, DEFAULT_CHARSET, kOutTrueTypePrecision, 0, kProofQuality,
                      kVariablePitch, face.c_str());
}

int deviceContextCacheCount() { return static_cast<int>(dcCache().size()); }

// ---------------------------------------------------------------------------
// Region

::Region::~Region() {
    if (owns && handle) DeleteObject(handle);
}

// A handle that is not owned is dropped without being deleted. A rectangle from 0 to 9 becomes a
// region 10 pixels wide, since the desktop call leaves out the right and bottom edges.
void ::Region::setRect(const RectI& r) {
    if (handle && owns) DeleteObject(handle);
    handle = CreateRectRgn(r.left, r.top, r.right + 1, r.bottom + 1);
    owns = true;
}

::Region* ::Region::combine(const ::Region& other, bool intoNew, int mode) {
    // Both regions need a handle; otherwise nothing is changed and the result is null.
    if (!handle || !other.handle) return nullptr;
    if (intoNew) {
        auto* made = new ::Region(window);
        // CombineRgn writes into a region that must exist already, so an empty one is made for it
        // first.
        made->handle = CreateRectRgn(0, 0, 0, 0);
        made->lastResult = CombineRgn(made->handle, handle, other.handle, mode);
        lastResult = made->lastResult;
        // The new object belongs to the caller. Without intoNew the result is this same region, so
        // a caller must not delete it as if it were a second one.
        return made;
    }
    lastResult = CombineRgn(handle, handle, other.handle, mode);
    return this;
}

::Region* ::Region::intersect(const ::Region& other, bool intoNew) { return combine(other, intoNew, RGN_AND); }
::Region* ::Region::subtract(const ::Region& other, bool intoNew) { return combine(other, intoNew, RGN_DIFF); }

// ---------------------------------------------------------------------------
// DrawSurface: acquisition

DrawSurface::~DrawSurface() { releasePalette(); }

// Resets the handles without freeing them, so it is meant for a surface that holds nothing yet.
void DrawSurface::init(HWND w) {
    window = w;
    windowDC = drawDC = displayDC = nullptr;
    lockCount = 0;
    palette = nullptr;
    savedPenWindow = savedPenDisplay = savedBrushWindow = savedBrushDisplay = nullptr;
    patternBitmapWindow = patternBitmapDisplay = nullptr;
    savedPaletteWindow = savedPaletteDisplay = nullptr;
    ownsDC = true;
}

int DrawSurface::beginDraw() {
    // Just the outermost call sets anything up. A nested one returns 2 or more and leaves the pen,
    // text alignment and target as the outer code had them.
    if (lockCount++ > 0) return lockCount;
    if (window) {
        if (HDC cached = cacheFind(window)) {
            windowDC = drawDC = cached;
            // The context belongs to another surface, so endDraw will put back this surface's pens
            // and brushes but will not release it.
            ownsDC = false;
        } else {
            windowDC = drawDC = GetDC(window);
            ownsDC = true;
            cacheAdd(window, windowDC);
        }
    } else {
        useDisplayDC();
    }
    // Also makes sure that a pen is saved at once, so the context's original pen can return at the
    // end whatever is selected in between.
    selectPen(1, 1, kPenSolid);
    SetTextAlign(drawDC, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    if (palette) realizePalette();
    return lockCount;
}

// Window and display contexts are treated apart because each has its own saved objects. Palettes
// are only deselected, not deleted: the surface keeps its palette for the next draw.
void DrawSurface::putBackSaved() {
    putBack(windowDC, savedPenWindow);
    putBack(displayDC, savedPenDisplay);
    putBack(windowDC, savedBrushWindow);
    putBack(displayDC, savedBrushDisplay);
    if (windowDC && savedPaletteWindow) {
        SelectPalette(windowDC, savedPaletteWindow, false);
        RealizePalette(windowDC);
        savedPaletteWindow = nullptr;
    }
    if (displayDC && savedPaletteDisplay) {
        SelectPalette(displayDC, savedPaletteDisplay, false);
        RealizePalette(displayDC);
        savedPaletteDisplay = nullptr;
    }
}

int DrawSurface::endDraw() {
    // An end without a begin is ignored, so the count cannot go below zero.
    if (lockCount <= 0) return 0;
    if (--lockCount > 0) return lockCount;
    // Must come while both contexts are still alive, because the saved objects are selected back
    // into them.
    putBackSaved();
    if (window && ownsDC && windowDC) {
        cacheRemove(window);
        ReleaseDC(window, windowDC);
    }
    windowDC = nullptr;
    // The display context was made with CreateDC, so it is deleted, whereas a window's context is
    // released.
    if (displayDC) DeleteDC(displayDC);
    displayDC = nullptr;
    drawDC = nullptr;
    // The bitmaps behind the pattern brushes go last, after putBackSaved has deleted the brushes
    // made from them.
    if (patternBitmapWindow) DeleteObject(patternBitmapWindow);
    if (patternBitmapDisplay) DeleteObject(patternBitmapDisplay);
    patternBitmapWindow = patternBitmapDisplay = nullptr;
    return 0;
}

// Turns drawing to the whole screen for the rest of the bracket. The window's context stays held,
// and the display context is made once and reused until the last endDraw.
void DrawSurface::useDisplayDC() {
    if (!displayDC) displayDC = CreateDC("DISPLAY");
    drawDC = displayDC;
    if (palette) realizePalette();
}

void DrawSurface::realizePalette() {
    if (!palette || !drawDC) return;
    HPALETTE& saved = drawDC == displayDC ? savedPaletteDisplay : savedPaletteWindow;
    // The palette is selected once per context and bracket; later calls find saved filled and only
    // realize it again.
    if (!saved) saved = SelectPalette(drawDC, palette, false);
    RealizePalette(drawDC);
}

void DrawSurface::releasePalette() {
    if (palette) DeleteObject(palette);
    palette = nullptr;
}

// The old palette goes even when the new one is not found, which leaves the surface without one. A
// loaded palette takes effect when it is next realized, as in the outermost beginDraw.
void DrawSurface::loadPaletteResource(int id) {
    releasePalette();
    if (const Resource* res = findResource(kResPalette, id)) palette = CreatePaletteFromBytes(res->bytes());
}

// ---------------------------------------------------------------------------
// Pens, lines and fills

void DrawSurface::selectPen(int code, int width, int style) {
    if (!drawDC) return;
    bool ok = false;
    const Color c = penColor(code, &ok);
    if (!ok) return;
    if (width < 1) width = 1;
    // The background colour fills the gaps of a dotted line when the background mode is opaque, so
    // they come out light grey.
    if (style != kPenSolid) SetBkColor(drawDC, rgb(192, 192, 192));
    HPEN pen = CreatePen(style == kPenSolid ? PS_SOLID : PS_DOT, width, c);
    selectOwned(drawDC, pen, drawDC == displayDC ? savedPenDisplay : savedPenWindow);
}

void DrawSurface::moveTo(int x, int y) { MoveToEx(drawDC, x, y, nullptr); }
void DrawSurface::lineTo(int x, int y) { LineTo(drawDC, x, y); }

// LineTo leaves out its end pixel, but the last line ends on the corner where the first began, so
// the frame closes.
void DrawSurface::frameRect(int l, int t, int r, int b) {
    moveTo(l, t);
    lineTo(r, t);
    lineTo(r, b);
    lineTo(l, b);
    lineTo(l, t);
}

void DrawSurface::eraseRect(const RectI& r) {
    const Rect fill{r.left, r.top, r.right + 1, r.bottom + 1};
    FillRect(drawDC, &fill, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void DrawSurface::fillRegionWhite(const ::Region& region) {
    if (region.handle) FillRgn(drawDC, region.handle, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The colour of active window captions, which progress bars fill with.
constexpr Color kActiveCaptionColor = rgb(0, 0, 128);

void DrawSurface::fillSysColor(const RectI& r) {
    // A fillColor of 0 stands for the caption colour, so palette entry 0 cannot be chosen here.
    // The brush is passed to FillRect and never selected, so it can be deleted straight after.
    HBRUSH brush = CreateSolidBrush(fillColor == 0 ? kActiveCaptionColor : paletteColor(fillColor));
    const Rect fill{r.left, r.top, r.right + 1, r.bottom + 1};
    FillRect(drawDC, &fill, brush);
    DeleteObject(brush);
}

void DrawSurface::fillPattern(const RectI& r) {
    HBITMAP bits = loadBitmapResource(kPatternBitmapId);
    if (!bits) return;
    HBRUSH brush = CreatePatternBrush(bits);
    const bool display = drawDC == displayDC;
    HBITMAP& pattern = display ? patternBitmapDisplay : patternBitmapWindow;
    if (pattern) DeleteObject(pattern);
    // The bitmap stays with the surface until the next pattern fill on the same context or the
    // last endDraw; a failed load returns earlier and leaves the current brush alone.
    pattern = bits;
    selectOwned(drawDC, brush, display ? savedBrushDisplay : savedBrushWindow);
    PatBlt(drawDC, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
}

void DrawSurface::setClipRect(int l, int t, int r, int b) {
    HRGN rgn = CreateRectRgn(l, t, r + 1, b + 1);
    // Replaces the clip, where clipToRect narrows it. The context keeps a copy, so the region can
    // be deleted at once.
    SelectClipRgn(drawDC, rgn);
    DeleteObject(rgn);
}

// The area matches what is being drawn on: the screen for the display context, otherwise the
// window's client area, less one pixel because rectangles here include their last row and column.
void DrawSurface::saveClip(::Region& region) {
    RectI area{};
    if (drawDC == displayDC && drawDC) {
        screenRect(&area);
    } else if (window) {
        GetClientRect(window, &area);
        area.right -= 1;
        area.bottom -= 1;
    }
    // GetClipRgn fills an existing region, so one covering the whole area is made first.
    region.setRect(area);
    if (drawDC) GetClipRgn(drawDC, region.handle);
}

// A null region or one without a handle leaves the present clip in force. The region stays the
// caller's, as the context takes a copy.
void DrawSurface::restoreClip(const ::Region* region) {
    if (region && region->handle) SelectClipRgn(drawDC, region->handle);
}

// ---------------------------------------------------------------------------
// Text

int DrawSurface::textExtent(const char* text, int length) {
    Size s{};
    GetTextExtentPoint32(drawDC, text, length, &s);
    return s.cx;
}

void DrawSurface::textOut(int x, int y, const char* text, int length) {
    if (!TextOut(drawDC, x, y, text, length)) traceMessage("Textout Error", 0);
}

void DrawSurface::drawText(const char* text, const RectI& r) {
    // DrawText takes a rectangle it may write to, so it gets a copy. The text must end in a zero,
    // as the length of -1 has it measured.
    Rect box = r;
    DrawText(drawDC, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

// ---------------------------------------------------------------------------
// Geometry helpers

void DrawSurface::insetRect(RectI& r, int dx, int dy) {
    r.left += dx;
    r.right -= dx;
    r.top += dy;
    r.bottom -= dy;
}

// Left and top edges count as inside, right and bottom do not: with left 0 and right 10, x = 9
// hits and x = 10 misses.
bool DrawSurface::hitTest(Point p, const RectI& r) {
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

bool DrawSurface::rectInRect(const RectI& inner, const RectI& outer) {
    return hitTest({inner.left, inner.top}, outer) && hitTest({inner.right, inner.bottom}, outer);
}

// The range is symmetric, so a clamped value can be negated and still fit 16 bits: 40000 gives
// 32767 and -40000 gives -32767.
int16_t DrawSurface::clampCoordinate(int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

bool DrawSurface::colorOfIndex(int index, Color* out) {
    // An index outside the palette leaves out untouched.
    if (index < 0 || index > 255) return false;
    *out = paletteColor(index);
    return true;
}

void DrawSurface::cursorPos(Point* out) {
    GetCursorPos(out);
    // Client coordinates come back only while drawing goes to the window's context; on the display
    // context, or outside a draw bracket, they stay screen coordinates. Tracking against a client
    // rectangle therefore needs beginDraw first.
    if (drawDC && drawDC == windowDC && window) ScreenToClient(window, out);
}

void DrawSurface::clientToScreen(Point* p, HWND other) { ClientToScreen(other ? other : window, p); }
void DrawSurface::screenToClient(Point* p) { ScreenToClient(window, p); }

void DrawSurface::screenRect(RectI* out) {
    *out = {0, 0, GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
}

void DrawSurface::getWindowRect(RectI* out) { GetWindowRect(window, out); }

void DrawSurface::moveWindow(int l, int t, int r, int b) {
    Point tl{l, t};
    if (HWND parent = GetParent(window)) ScreenToClient(parent, &tl);
    // The corners are screen coordinates, but a child window is placed in its parent's client
    // area, hence the conversion of the top left. Width is r - l, which fits the rectangle
    // getWindowRect gives.
    MoveWindow(window, tl.x, tl.y, r - l, b - t, true);
}

// ---------------------------------------------------------------------------
// Tracking

void DrawSurface::capture() { SetCapture(window); }

bool DrawSurface::pollMessage() {
    MSG msg{};
    // Looks for the left button's release alone and takes it off the queue; other messages wait
    // until tracking is over.
    if (PeekMessage(&msg, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE)) return true;
    // The loops that follow a held button read the cursor between polls:
    // a short rest between them leaves the processor free while the button
    // is held still, and still follows the mouse smoothly.
    Sleep(kTrackPollMillis);
    return false;
}

// Ends as soon as the cursor leaves the rectangle or the button is released, so true means a
// release inside. When the cursor leaves, the poll is skipped and the release stays in the queue.
bool DrawSurface::trackInside(const RectI& r) {
    capture();
    bool inside = false;
    for (;;) {
        Point p{};
        cursorPos(&p);
        trackHook(p);
        inside = hitTest(p, r);
        if (!inside || pollMessage()) break;
    }
    ReleaseCapture();
    return inside;
}

// Follows the button until its release wherever the cursor goes, so the result is true in every
// case.
bool DrawSurface::trackAnywhere() {
    capture();
    for (;;) {
        Point p{};
        cursorPos(&p);
        trackHook(p);
        if (pollMessage()) break;
    }
    ReleaseCapture();
    return true;
}

// ---------------------------------------------------------------------------
// 3D edges; each ends with the black pen selected.

void DrawSurface::line(int code, std::initializer_list<Point> points) {
    selectPen(code, 1, kPenSolid);
    const Point* p = points.begin();
    moveTo(p->x, p->y);
    for (++p; p != points.end(); ++p) lineTo(p->x, p->y);
}

void DrawSurface::drawSunkenEdge(const RectI& r) {
    beginDraw();
    line(kPenDarkGrey, {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}});
    // Ends at top - 1 so that the corner pixel itself turns white: with top 5 the line aims at 4
    // and its last pixel lies on row 5.
    line(kPenWhite, {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top - 1}});
    selectPen(kPenBlack, 1, kPenSolid);
    endDraw();
}

void DrawSurface::drawFrame3D(int l, int t, int r, int b, bool sunken) {
    beginDraw();
    line(sunken ? kPenDarkGrey : kPenWhite, {{l, b}, {l, t}, {r, t}});
    line(sunken ? kPenWhite : kPenDarkGrey, {{r, t}, {r, b}, {l, b}});
    selectPen(kPenBlack, 1, kPenSolid);
    endDraw();
}

void DrawSurface::drawBevel(int l, int t, int r, int b, int, int pressed, bool) {
    beginDraw();
    // States 0 and 2 get the raised look, any other value the sunken one. In both, the later lines
    // overdraw corner pixels of the earlier ones, so their order affects the result.
    if (pressed != 0 && pressed != 2) {
        line(kPenDarkGrey, {{l + 1, b - 1}, {l + 1, t + 1}, {r - 1, t + 1}});
        line(kPenWhite, {{l, b}, {r, b}, {r, t}});
        line(kPenBlack, {{l, b}, {l, t}, {r, t}});
        line(kPenLightGrey, {{l + 2, b - 1}, {r - 1, b - 1}, {r - 1, t + 1}});
    } else {
        line(kPenWhite, {{l, b}, {l, t}, {r, t}});
        line(kPenDarkGrey, {{l + 1, b - 1}, {r - 1, b - 1}, {r - 1, t}});
        line(kPenBlack, {{l, b}, {r, b}, {r, t - 1}});
        line(kPenLightGrey, {{l + 1, b - 2}, {l + 1, t + 1}, {r - 1, t + 1}});
    }
    selectPen(kPenBlack, 1, kPenSolid);
    endDraw();
}

void DrawSurface::drawSunkenBorder(RectI& r, bool draw) {
    if (draw) {
        beginDraw();
        line(kPenDarkGrey, {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}});
        line(kPenWhite, {{r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
        line(kPenBlack, {{r.left + 1, r.bottom - 1}, {r.left + 1, r.top + 1}, {r.right - 1, r.top + 1}});
        line(kPenWhite, {{r.right - 1, r.top + 1}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}});
        selectPen(kPenBlack, 1, kPenSolid);
        endDraw();
    }
    // Runs even when nothing is drawn, so a caller can get the area inside the border for layout
    // alone.
    insetRect(r, 2, 2);
}

void DrawSurface::drawRaisedBorder(RectI& r) {
    beginDraw();
    line(kPenLightGrey, {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}});
    line(kPenBlack, {{r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
    line(kPenWhite, {{r.left + 1, r.bottom - 1}, {r.left + 1, r.top + 1}, {r.right - 1, r.top + 1}});
    line(kPenDarkGrey, {{r.right - 1, r.top + 1}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}});
    selectPen(kPenBlack, 1, kPenSolid);
    endDraw();
    insetRect(r, 2, 2);
}

// ---------------------------------------------------------------------------
// WControl

void WControl::enable(bool redrawNow) {
    // A control already in the wanted state is not redrawn, which avoids flicker from repeated
    // calls.
    if (enabled) return;
    enabled = 1;
    if (redrawNow && visible) redraw(true);
}

void WControl::disable(bool redrawNow) {
    if (!enabled) return;
    enabled = 0;
    if (redrawNow && visible) redraw(true);
}

void WControl::highlight(bool redrawNow) {
    highlighted = 1;
    if (redrawNow) redraw(true);
}

void SurfaceWControl::hide(bool erase) {
    visible = 0;
    // Without erase the old picture stays on the screen until something else paints over it.
    if (!erase) return;
    beginDraw();
    eraseRect(rect);
    endDraw();
}

// ---------------------------------------------------------------------------
// ChildSurface

ChildSurface::~ChildSurface() {
    // Controls are deleted only while the table owns them; otherwise whoever made them must do it.
    if (ownsChildren)
        for (ChildEntry& e : entries) delete e.control;
    entries.clear();
}

void ChildSurface::init(HWND w) {
    DrawSurface::init(w);
    entries.clear();
    activeKind = 0;
    activeChild = nullptr;
    offsetX = offsetY = 0;
    ownsChildren = true;
}

bool ChildSurface::addChildEntry(int kind, int id, const RectI& r, WControl* control) {
    // The table grows by one entry at a time; a table that cannot grow keeps
    // its entries and reports the failure.
    if (entries.size() >= entries.max_size() - 1) return false;
    // The id is not checked for duplicates: lookups by id find the first entry, while redrawChild
    // reaches every one. An entry may have no control and then only holds its place.
    entries.push_back({kind, id, r, r, 0, control});
    if (control) control->setRect(r);
    return true;
}

// The pointer leads into the vector, so it is valid only until an entry is added. Ids below 1 are
// never found, even if an entry carries one.
ChildEntry* ChildSurface::entryOf(int id) {
    if (id < 1) return nullptr;
    for (ChildEntry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

WControl* ChildSurface::findChild(int id, ChildEntry* out) const {
    const ChildEntry* e = const_cast<ChildSurface*>(this)->entryOf(id);
    if (!e) return nullptr;
    // Filled before the control is looked at, so an entry without a control still reaches the
    // caller although the result is null.
    if (out) *out = *e;
    return e->control;
}

WControl* ChildSurface::entryAt(int index, ChildEntry* out) const {
    if (index < 0 || index >= entryCount()) return nullptr;
    if (out) *out = entries[index];
    return entries[index].control;
}

int ChildSurface::indexOf(int id) const {
    if (id < 1) return -1;
    for (int i = 0; i < entryCount(); ++i)
        if (entries[i].id == id) return i;
    return -1;
}

int ChildSurface::idOf(const WControl* control) const {
    for (const ChildEntry& e : entries)
        if (e.control == control) return e.id;
    // 0 can mean "not found" because lookups accept ids from 1 up.
    return 0;
}

WControl* ChildSurface::findEnabledOfKind(int kind, const WControl* except) const {
    for (const ChildEntry& e : entries)
        if (e.kind == kind && e.control && e.control != except && e.control->enabled) return e.control;
    return nullptr;
}

WControl* ChildSurface::nextChild(int id, ChildEntry* out) const {
    const int i = indexOf(id);
    // There is no wrap to the start: the last entry has no next one, and neither has an entry
    // without a control.
    if (i < 0 || !entries[i].control || i + 1 >= entryCount()) return nullptr;
    if (out) *out = entries[i + 1];
    return entries[i + 1].control;
}

void ChildSurface::enableChild(int id, bool redrawNow) {
    if (WControl* c = findChild(id)) c->enable(redrawNow);
}

void ChildSurface::disableChild(int id, bool redrawNow) {
    if (WControl* c = findChild(id)) c->disable(redrawNow);
}

bool ChildSurface::isChildEnabled(int id) const {
    const WControl* c = findChild(id);
    return c && c->enabled;
}

void ChildSurface::redrawChildren(bool erase) {
    if (entries.empty()) return;
    // Holding the context around the loop lets a child surface on the same window borrow it from
    // the cache instead of getting one of its own.
    beginDraw();
    for (ChildEntry& e : entries)
        if (e.control) e.control->redraw(erase);
    endDraw();
}

void ChildSurface::redrawChild(bool erase, int id) {
    beginDraw();
    for (ChildEntry& e : entries)
        if (e.id == id && e.control) e.control->redraw(erase);
    endDraw();
}

void ChildSurface::click(bool doubleClick, int x, int y) {
    beginDraw();
    for (const ChildEntry& e : entries) {
        // The first entry under the point takes the click, so where controls overlap the earlier
        // one wins, even when it is disabled.
        if (!e.control || !hitTest({x, y}, e.control->rect)) continue;
        const ChildEntry hit = e;  // the owner's hook may change the table
        // A disabled control is refused without asking the owner; for an enabled one the owner may
        // still refuse by returning false. Either way the answer is a beep.
        if (!hit.control->enabled ||
            !notify(hit.id, doubleClick ? kNotifyBeforeDoubleClick : kNotifyBeforeClick)) {
            beepTimes(5);
        } else if (doubleClick) {
            notify(hit.id, kNotifyDoubleClickTaken);
        } else {
            // The control is used again after the owner's first hook, so that hook may change the
            // table but must not delete the control. False from click is passed on as tracking
            // that ended outside.
            notify(hit.id, hit.control->click(false, x, y) ? kNotifyClickTaken : kNotifyTrackedOutside);
        }
        // Leaving here also keeps the loop from touching an iterator that a hook's change to the
        // table may have made invalid.
        break;
    }
    endDraw();
}

void ChildSurface::moveChildren(int dx, int dy) {
    for (ChildEntry& e : entries) {
        if (!e.control) continue;
        // Starts from the control's present rectangle; the rectangles in the table entry are left
        // as they were, and so is the recorded offset.
        RectI r = e.control->rect;
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        e.control->setRect(r);
    }
}

void ChildSurface::moveChildrenTo(int x, int y) {
    // x and y are a total offset, not a step: with 10, 0 in force, a call with 25, 5 moves the
    // children by 15, 5. Repeating the same call moves nothing.
    moveChildren(x - offsetX, y - offsetY);
    offsetX = x;
    offsetY = y;
}

void ChildSurface::resetChildOffset() {
    if (offsetX == 0 && offsetY == 0) return;
    moveChildren(-offsetX, -offsetY);
    offsetX = offsetY = 0;
}
