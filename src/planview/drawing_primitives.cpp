/*
 * Draws lines, markers, arcs, filled shapes and text through GDI on one shared device context,
 * currentDrawingDC. selectDrawTarget opens that context for a window or a metafile, and while it
 * is null the drawing operations do nothing. Callers then put selectPen and restorePen around
 * their drawing, and beginViewText and endViewText around text; each pair saves what it replaced
 * in file-level state and puts it back. World coordinates are converted to device coordinates
 * here, and shapes that pass kDeviceLimit are clipped, split into segments or left out. The engine
 * reaches the operations through the drawingServices table, filled before main runs.
 */
#include "planview/drawing_primitives.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "database/document_record.h"
#include "database/document_view_services.h"
#include "database/text_layout.h"
#include "desktop/gdi.h"
#include "desktop/gdi_metafile.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "geometry/kernel/point_lists.h"
#include "geometry/kernel/polygon_boolean.h"
#include "geometry/kernel/point_array_set.h"
#include "planview/view_services.h"
#include "planview/view_bitmaps.h"
#include "database/view_transform.h"
#include "platform/alerts.h"
#include "platform/periodic.h"

using namespace desktop;

// Opened and given up by selectDrawTarget. Null means there is no target.
desktop::HDC currentDrawingDC = nullptr;
// Holds the built-in entries until loadPaletteTable succeeds. Code that changes it must also drop
// paletteHandle, which is built from it.
PaletteEntryRGB paletteTable[256];

namespace {

constexpr double kViewPi = 3.14159265359;
constexpr double kViewTwoPi = 6.28318530718;

// Draw target.
HWND targetWindow = nullptr;
// 0 for a window's device context, 1 for a metafile recording, -1 for no target. It decides how
// the context is given up later.
int targetKind = -1;

// Pen state: the pen selectPen made or reused, its attributes, and the pen it
// replaced.
HPEN createdPen = nullptr;
// The attributes travel with createdPen, because restorePen hands them to keepPen as the key by
// which penFor recognises the pen.
int createdStyle = 0;
int createdWidth = 0;
Color createdColour = 0;
// The pen the context held before the first selectPen. It is not one of ours, so it is put back
// but not deleted.
HPEN replacedPen = nullptr;

// The pen restorePen took off last, kept for the next selectPen: the passes
// draw item after item with one pen, and making and deleting a pen for each
// of many thousand items costs more than drawing them.
struct KeptPen {
    HPEN pen = nullptr;
    int style = 0;
    int width = 0;
    Color colour = 0;
};
KeptPen keptPen;

// The kept pen when it is still alive and has these attributes (it is then
// no longer kept), else a new pen.
HPEN penFor(int style, int width, Color colour) {
    // The slot is emptied first, so the pen has one owner whichever way this goes: the caller when
    // it matches, or the DeleteObject below when it does not. GetObjectType guards against a
    // handle that has died in the meantime.
    HPEN kept = std::exchange(keptPen.pen, nullptr);
    if (kept && GetObjectType(kept) == OBJ_PEN && keptPen.style == style && keptPen.width == width &&
        keptPen.colour == colour)
        return kept;
    if (kept) DeleteObject(kept);
    return CreatePen(style, width, colour);
}

// Keeps the pen for the next selectPen in place of the one kept before.
void keepPen(HPEN pen, int style, int width, Color colour) {
    // When the same handle is kept again it must not be deleted, since the slot goes on holding
    // it.
    if (keptPen.pen && keptPen.pen != pen) DeleteObject(keptPen.pen);
    keptPen = {pen, style, width, colour};
}
// What currentPenStyle and currentPenColor report: the code and palette index asked for, not the
// GDI style and colour they led to. 0 and 1 are the values while no pen is selected.
int rememberedStyle = 0;
int rememberedColour = 1;

// Text state.
HFONT createdFont = nullptr;
HFONT replacedFont = nullptr;
Color replacedTextColour = 0;
unsigned replacedAlign = 0;
int textBegins = 0;
int textEnds = 0;


// Built-in entries until the palette resource is loaded: white, black and
// the template brown at their documented places, grey ramps elsewhere.
bool initDefaultPalette() {
    for (int i = 0; i < 256; ++i) {
        // A falling ramp: entry 0 is 255, entry 200 is grey 55, entry 255 is 0.
        auto v = static_cast<std::uint8_t>(255 - i);
        paletteTable[i] = {v, v, v};
    }
    paletteTable[0] = {255, 255, 255};
    paletteTable[1] = {0, 0, 0};
    paletteTable[127] = {128, 64, 0};
    return true;
}
const bool paletteReady = initDefaultPalette();

// Made by programPalette when first asked for, and dropped by loadPaletteTable when the entries
// change.
HPALETTE paletteHandle = nullptr;

// The device scale of world lengths: the page's scale while printing, the
// view scale times the zoom otherwise.
double lengthScale() {
    // Only the horizontal scale is used, so a radius gives a circle and not an ellipse. A view
    // scale of 2 with zoom 1.5 makes a radius of 10 world units 30 device units long.
    if (currentPageLayout) return currentPageLayout->scaleX;
    DocumentViews* views = documentViews(currentDocument);
    if (!views) return 1.0;
    const ViewWindow& v = views->forMode(currentDocument->viewKind);
    return v.scaleX * v.zoomX;
}

bool inside(int v) { return v >= -kDeviceLimit && v <= kDeviceLimit; }
// Tests the whole square around the centre, so a marker that passes has no part beyond the limit.
bool boxInside(Point c, int half) {
    return inside(c.x - half) && inside(c.x + half) && inside(c.y - half) && inside(c.y + half);
}

// The colour of a palette index for pens, brushes and text: 0 is the plan
// paper colour.
Color drawColour(int index) { return paletteColor(index == 0 ? planPaperColourIndex() : index); }

bool printingInBlack() {
    // A page layout without a printer counts as black, as does a printer that does not print in
    // colour.
    return currentPageLayout && (!currentPageLayout->printer || !currentPageLayout->colour);
}

// Draws between two offsets from c. LineTo leaves out its end point, so with a thin pen a stroke
// from -3 to 3 covers -3 to 2.
void stroke(Point c, int x1, int y1, int x2, int y2) {
    MoveToEx(currentDrawingDC, c.x + x1, c.y + y1, nullptr);
    LineTo(currentDrawingDC, c.x + x2, c.y + y2);
}

// The dots of a marker on the screen. SetPixel ignores the mix mode, so
// under any other mode than plain copy each dot is a line one pixel long in
// a pen of the marker's colour: a marker drawn twice in XOR takes itself off.
class MarkerDots {
public:
    MarkerDots(Point centre, Color ink)
        : centre_(centre), ink_(ink), mixed_(GetROP2(currentDrawingDC) != R2_COPYPEN) {
        if (!mixed_) return;
        pen_ = CreatePen(PS_SOLID, 1, ink);
        previousPen_ = SelectObject(currentDrawingDC, pen_);
    }
    ~MarkerDots() {
        if (!mixed_) return;
        // The old pen goes back first, because GDI does not delete a pen that is still selected.
        SelectObject(currentDrawingDC, previousPen_);
        DeleteObject(pen_);
    }
    MarkerDots(const MarkerDots&) = delete;
    MarkerDots& operator=(const MarkerDots&) = delete;

    void operator()(int dx, int dy) const {
        if (mixed_)
            stroke(centre_, dx, dy, dx + 1, dy);
        else
            SetPixel(currentDrawingDC, centre_.x + dx, centre_.y + dy, ink_);
    }

private:
    Point centre_;
    Color ink_;
    bool mixed_;
    HPEN pen_ = nullptr;
    HPEN previousPen_ = nullptr;
};

}  // namespace

bool loadPaletteTable() {
    // The resource has a four-byte header with the entry count in bytes 2 and 3, low byte first,
    // then four bytes per entry of which the first three are red, green and blue. It must
    // therefore be at least 1028 bytes long. The checks come before the first write, so a failed
    // load leaves the table as it was.
    const Resource* res = findResource(kResPalette, 128);
    if (!res) return false;
    const auto& bytes = res->bytes();
    if (bytes.size() < 4 + 256 * 4) return false;
    unsigned count = bytes[2] | (bytes[3] << 8);
    if (count < 256) return false;
    for (int i = 0; i < 256; ++i) {
        paletteTable[i] = {bytes[4 + 4 * i], bytes[5 + 4 * i], bytes[6 + 4 * i]};
    }
    // The old handle holds the old colours; the next programPalette builds a new one from the
    // table.
    if (paletteHandle) {
        DeleteObject(paletteHandle);
        paletteHandle = nullptr;
    }
    return true;
}

// The handle is shared and stays owned here, so callers must not delete it.
HPALETTE programPalette() {
    if (!paletteHandle) {
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i)
            entries[i] = {paletteTable[i].red, paletteTable[i].green, paletteTable[i].blue, 0};
        paletteHandle = CreatePalette(entries, 256);
    }
    return paletteHandle;
}

HWND currentDrawWindow() { return targetWindow; }
int currentDrawKind() { return targetKind; }

// Gives up the current device context, opens one of the asked kind and returns the kind now in
// force, -1 when there is none. The old context must go first, while targetWindow and targetKind
// still describe it: a window's context needs ReleaseDC with its own window, and a recording needs
// DeleteDC.
int selectDrawTarget(HWND window, int kind) {
    if (currentDrawingDC) {
        if (targetKind == 0) {
            ReleaseDC(targetWindow, currentDrawingDC);
        } else if (targetKind == 1 && IsMetaFileDC(currentDrawingDC)) {
            // A recording nobody closed is dropped.
            DeleteDC(currentDrawingDC);
        }
    }
    currentDrawingDC = nullptr;
    // Without a window neither kind is opened, so passing null just closes the current target.
    if (!window) kind = -1;
    if (kind == 1) {
        if (currentDocument && currentDocument->viewKind == 4) invalidateViewCache();
        currentDrawingDC = CreateMetaFile(nullptr);
    } else if (kind == 0) {
        currentDrawingDC = GetDC(window);
        if (currentDrawingDC) {
            // paletteColor gives colours that GDI matches against the palette selected in the
            // context, so it is selected and realised before anything is drawn.
            SelectPalette(currentDrawingDC, programPalette(), false);
            RealizePalette(currentDrawingDC);
        }
    }
    if (window && currentDrawingDC) {
        char name[32] = {};
        GetClassName(window, name, sizeof name);
        // Windows of these two classes are drawn over their whole client area. In others the strip
        // of 18 pixels at the right and bottom is kept free: a client area of 800 by 600 is drawn
        // on within 782 by 582.
        if (std::strcmp(name, "Input") != 0 && std::strcmp(name, "Menu") != 0) {
            Rect client;
            GetClientRect(window, &client);
            HRGN clip = CreateRectRgn(client.left, client.top, client.right - 18, client.bottom - 18);
            SelectClipRgn(currentDrawingDC, clip);  // the DC keeps a copy
            DeleteObject(clip);
        }
    }
    targetWindow = window;
    // When no context could be had the kind is -1, although the window is still remembered.
    targetKind = currentDrawingDC ? kind : -1;
    return targetKind;
}

void fillViewBackground() {
    if (!currentDrawingDC || !targetWindow) return;
    Rect client;
    GetClientRect(targetWindow, &client);
    const bool planView = !currentDocument || currentDocument->viewKind == 2;
    // Without a document the plan paper colour is used.
    Color colour = paletteColor(planView ? planPaperColourIndex() : view3DPaperColourIndex());
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HBRUSH oldBrush = SelectObject(currentDrawingDC, brush);
    HPEN oldPen = SelectObject(currentDrawingDC, pen);
    // Starts one pixel outside the left and top edges and stops at the same 18 pixel strip that
    // selectDrawTarget clips off. The pen has the fill colour, so no frame shows.
    Rectangle(currentDrawingDC, client.left - 1, client.top - 1, client.right - 18, client.bottom - 18);
    SelectObject(currentDrawingDC, oldBrush);
    SelectObject(currentDrawingDC, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void drawRectangle(int left, int top, int right, int bottom) {
    if (currentDrawingDC) Rectangle(currentDrawingDC, left, top, right, bottom);
}

void focusWindow(HWND window) { SetFocus(window); }

// The drawing operations on the current device context, which the engine and
// every caller reach through the drawing services (filled at the end).
namespace onDevice {

// Style code -1 asks for dashes and -2 for dots on a page but a solid line on the screen. Other
// codes draw solid and are only remembered, for currentPenStyle to report, with negative ones
// taken as 0. Calls do not nest: a second selectPen replaces the first pen, and one restorePen
// goes back to the original.
void selectPen(int colour, int styleCode, double width) {
    if (!currentDrawingDC) return;
    int style = PS_SOLID;
    if (styleCode == -1) {
        style = PS_DASH;
        rememberedStyle = 0;
    } else if (styleCode == -2) {
        style = currentPageLayout ? PS_DOT : PS_SOLID;
        rememberedStyle = 0;
    } else {
        rememberedStyle = styleCode < 0 ? 0 : styleCode;
    }
    rememberedColour = colour;
    // Printing in black changes only the ink; rememberedColour keeps the index the caller asked
    // for.
    Color c = printingInBlack() ? paletteColor(1) : drawColour(colour);
    // The width is cut to a whole number, so 0.9 becomes 0, which GDI draws one pixel wide.
    HPEN pen = penFor(style, static_cast<int>(width), c);
    HPEN old = SelectObject(currentDrawingDC, pen);
    // Tested after the new pen is selected, since the earlier one can be deleted only once it is
    // off the context.
    if (createdPen) {
        // A pen selected over one of ours replaces it; the original pen stays
        // the one restorePen brings back.
        DeleteObject(createdPen);
    } else {
        replacedPen = old;
    }
    createdPen = pen;
    createdStyle = style;
    createdWidth = static_cast<int>(width);
    createdColour = c;
}

// Takes our pen off the context before keepPen stores it, because a kept pen may be deleted at any
// later change of attributes. A call with no pen selected only resets the remembered style and
// colour.
void restorePen() {
    if (currentDrawingDC && replacedPen) SelectObject(currentDrawingDC, replacedPen);
    if (createdPen) keepPen(createdPen, createdStyle, createdWidth, createdColour);
    createdPen = nullptr;
    replacedPen = nullptr;
    rememberedStyle = 0;
    rememberedColour = 1;
}

int currentPenStyle() { return rememberedStyle; }
int currentPenColor() { return rememberedColour; }

// Codes not listed, 8 among them, give plain copying; drawFilledPolygon uses 8 to leave its XOR
// mode.
void setRasterOp(int code) {
    int mode = R2_COPYPEN;
    switch (code) {
    case 1:
    case 10:
        // Drawing twice brings the old pixels back, and on white the pen shows its own colour. For
        // one byte, pen 0F over FF gives 0F, and drawn again over 0F gives FF.
        mode = R2_NOTXORPEN;
        break;
    case 3:
    case 11:
        mode = R2_MERGENOTPEN;
        break;
    case 9:
        mode = R2_MASKPEN;
        break;
    case 12:
        mode = R2_NOTCOPYPEN;
        break;
    case 13:
        mode = R2_NOTMASKPEN;
        break;
    case 14:
        mode = R2_XORPEN;
        break;
    case 15:
        mode = R2_NOTMERGEPEN;
        break;
    default:
        mode = R2_COPYPEN;
        break;
    }
    if (currentDrawingDC) SetROP2(currentDrawingDC, mode);
}

}  // namespace onDevice

Color paletteColor(int index) {
    // The mask keeps the index within the table: 256 reads entry 0 and -1 reads entry 255. Index 0
    // is the table's own entry here; drawColour is what turns it into the paper colour.
    const PaletteEntryRGB& e = paletteTable[static_cast<unsigned>(index) & 255u];
    return PALETTERGB(e.red, e.green, e.blue);
}

namespace onDevice {

void drawDeviceLine(int x1, int y1, int x2, int y2) {
    if (!currentDrawingDC) return;
    Point a{x1, y1}, b{x2, y2};
    // Only a line with an end beyond the limit pays for clipping, and nothing is drawn when
    // clipDeviceLine returns false.
    if (!inside(x1) || !inside(y1) || !inside(x2) || !inside(y2)) {
        if (!clipDeviceLine(a, b)) return;
    }
    MoveToEx(currentDrawingDC, a.x, a.y, nullptr);
    LineTo(currentDrawingDC, b.x, b.y);
}

void setPixelClipped(int x, int y, int colour) {
    // The colour goes through paletteColor, so index 0 is not the paper colour here, unlike for
    // pens.
    if (currentDrawingDC && inside(x) && inside(y)) SetPixel(currentDrawingDC, x, y, paletteColor(colour));
}

// Inverts a square of 6 by 6 pixels around the point, then its four corner pixels a second time,
// which turns them back and leaves a rounded grip. The same call again takes the grip off, as long
// as nothing was drawn there in between.
void invertGrip(double x, double y) {
    if (!currentDrawingDC) return;
    Point p = worldToDevice(x, y);
    if (!boxInside(p, 3)) return;
    auto invert = [](int l, int t, int r, int b) {
        // Rectangles given with swapped edges cover the same pixels as their
        // ordered form.
        Rect rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
        InvertRect(currentDrawingDC, &rect);
    };
    invert(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
    invert(p.x - 3, p.y - 3, p.x - 2, p.y - 2);
    invert(p.x - 3, p.y + 3, p.x - 2, p.y + 2);
    invert(p.x + 2, p.y + 2, p.x + 3, p.y + 3);
    invert(p.x + 2, p.y - 2, p.x + 3, p.y - 3);
}

void drawPointMarker(double x, double y, int size, int type, int colour) {
    if (!currentDrawingDC) return;
    Point c = worldToDevice(x, y);
    // The reach of the marker: types 1 to 3 have a fixed shape on the screen, the others follow
    // size. A marker that does not fit within the limit is left out whole.
    int half = (type == 1 || type == 2) ? 3 : (type == 3 ? 5 : size);
    if (!boxInside(c, half)) return;

    if (currentPageLayout) {
        // On paper the offsets are counted in points of 1/72 inch and cut to whole dots: at 600
        // dots per inch p1, p2, p3 and p5 are 8, 16, 25 and 41. The strokes use the pen already
        // selected, so colour plays no part in this branch.
        int r = currentPageLayout->printer ? currentPageLayout->printerResolution : 0;
        int p1 = r / 72;
        int p2 = static_cast<int>(r * 2.0 / 72.0);
        int p3 = static_cast<int>(r * 3.0 / 72.0);
        int p5 = static_cast<int>(r * 5.0 / 72.0);
        int ps = size * r / 72;
        switch (type) {
        case 0:
            MoveToEx(currentDrawingDC, c.x, c.y, nullptr);
            // Equal start and end points make Arc draw the full circle.
            Arc(currentDrawingDC, c.x - ps, c.y - ps, c.x + ps, c.y + ps, c.x + ps, c.y, c.x + ps, c.y);
            break;
        case 1:
            stroke(c, -p3, -p3, p3, p3);
            stroke(c, -p3, p3, p3, -p3);
            break;
        case 2:
            // The rows above and below the centre mirror each other, so s flips the sign of the
            // vertical offset.
            for (int s : {-1, 1}) {
                stroke(c, -p3, s * p3, -p2, s * p3);
                stroke(c, -p3, s * p2, -p1, s * p2);
                stroke(c, -p2, s * p1, p2, s * p1);
                stroke(c, p3, s * p3, p2, s * p3);
                stroke(c, p3, s * p2, p1, s * p2);
            }
            stroke(c, -p1, 0, -p1, 0);
            stroke(c, p1, 0, p1, 0);
            break;
        case 3:
            stroke(c, -p5, 0, p5, 0);
            stroke(c, 0, -p5, 0, -p1);
            stroke(c, 0, p5, 0, p1);
            stroke(c, -p1, -p3, -p3, -p1);
            stroke(c, p1, p3, p3, p1);
            stroke(c, p1, -p3, p1, -p3);
            stroke(c, p1, -p2, p2, -p2);
            stroke(c, p1, -p1, p3, -p1);
            stroke(c, -p3, p1, -p1, p1);
            stroke(c, -p2, p2, -p1, p2);
            stroke(c, -p1, p3, -p1, p3);
            break;
        default:
            stroke(c, -ps, -ps, ps, ps);
            stroke(c, -ps, ps, ps, -ps);
            break;
        }
        return;
    }

    // Made before the switch because under a mixing mode it also selects a pen of the marker's
    // colour, which types 0 and default then draw with. In copy mode those two use the caller's
    // pen.
    const MarkerDots dot(c, paletteColor(colour));
    switch (type) {
    case 0:
        MoveToEx(currentDrawingDC, c.x, c.y, nullptr);
        Arc(currentDrawingDC, c.x - size, c.y - size, c.x + size, c.y + size, c.x + size, c.y, c.x + size, c.y);
        break;
    case 1:
        for (int i = -3; i <= 3; ++i) dot(i, i);
        // Leaves out 0, since the first diagonal has already set the centre: in XOR a second dot
        // there would take it off again.
        for (int i : {-3, -2, -1, 1, 2, 3}) dot(i, -i);
        break;
    case 2:
        for (int row : {-3, 3})
            for (int i : {-3, -2, 2, 3}) dot(i, row);
        for (int row : {-2, 2})
            for (int i : {-3, -2, -1, 1, 2, 3}) dot(i, row);
        for (int row : {-1, 1})
            for (int i = -2; i <= 2; ++i) dot(i, row);
        dot(-1, 0);
        dot(1, 0);
        break;
    case 3:
        dot(0, -5);
        dot(0, -4);
        for (int i : {-1, 0, 1}) dot(i, -3);
        for (int i : {-2, -1, 0, 2}) dot(i, -2);
        for (int i : {-3, -2, -1, 0, 3}) dot(i, -1);
        for (int i = -5; i <= 5; ++i) dot(i, 0);
        for (int i : {3, 2, 1, 0, -3}) dot(i, 1);
        for (int i : {2, 1, 0, -2}) dot(i, 2);
        for (int i : {-1, 0, 1}) dot(i, 3);
        dot(0, 4);
        dot(0, 5);
        break;
    default:
        stroke(c, -size, -size, size, size);
        stroke(c, -size, size, size, -size);
        break;
    }
}

// Angles run counter-clockwise in degrees. Small arcs that fit within the limit go to GDI's Arc;
// larger ones are drawn as segments from world coordinates.
void drawArc(double cx, double cy, double r, double startDegrees, double endDegrees) {
    if (!currentDrawingDC || !std::isfinite(startDegrees) || !std::isfinite(endDegrees)) return;
    // Angles read from a damaged file may lie any number of turns away.
    wrapIntoPeriod(startDegrees, 0.0, 360.0);
    wrapIntoPeriod(endDegrees, 0.0, 360.0);
    Point c = worldToDevice(cx, cy);
    double scaled = r * lengthScale() + 0.5;
    // A radius that is not finite or is too large for an int becomes INT32_MAX, which fails the
    // next test and leads to the segments. That test checks u before boxInside, so the sums in
    // boxInside cannot overflow.
    int u = (std::isfinite(scaled) && std::fabs(scaled) < 1e9) ? static_cast<int>(scaled) : INT32_MAX;
    if (u <= 1145 && u >= 0 && boxInside(c, u)) {
        double a0 = startDegrees * kViewPi / 180.0, a1 = endDegrees * kViewPi / 180.0;
        // The sine is subtracted because device y grows downwards: at 90 degrees the point lies
        // above the centre.
        Point s{static_cast<int>(c.x + u * std::cos(a0) + 0.5), static_cast<int>(c.y - u * std::sin(a0) + 0.5)};
        Point e{static_cast<int>(c.x + u * std::cos(a1) + 0.5), static_cast<int>(c.y - u * std::sin(a1) + 0.5)};
        // Arc would draw a full circle when both ends fall on one pixel, which is wrong for a very
        // short arc. The sweep decides: from 350 to 10 degrees it is 360 - 340 = 20 and nothing is
        // drawn, while equal angles give 360 and the circle is wanted.
        if (s == e) {
            double sweep = endDegrees <= startDegrees + 1e-8 ? 360.0 - (startDegrees - endDegrees)
                                                             : endDegrees - startDegrees;
            if (sweep <= 180.00000001) return;  // a tiny arc
        }
        MoveToEx(currentDrawingDC, s.x, s.y, nullptr);
        Arc(currentDrawingDC, c.x - u, c.y - u, c.x + u, c.y + u, s.x, s.y, e.x, e.y);
        return;
    }
    // Equal angles mean a full circle here too.
    if (startDegrees != endDegrees) {
        drawArcSegments(cx, cy, r, startDegrees * kViewPi / 180.0, endDegrees * kViewPi / 180.0);
    } else {
        drawCircleSegments(cx, cy, r);
    }
}

// Fills the triangle p1, p2, p3 when p4 repeats p1 exactly, else the four-sided shape. The shape
// is not clipped: one corner beyond the limit leaves it out whole.
void drawFilledTriangle(Point2D p1, Point2D p2, Point2D p3, Point2D p4, int colour) {
    if (!currentDrawingDC) return;
    Point d[4] = {worldToDevice(p1.x, p1.y), worldToDevice(p2.x, p2.y), worldToDevice(p3.x, p3.y),
                  worldToDevice(p4.x, p4.y)};
    for (const Point& p : d)
        if (!inside(p.x) || !inside(p.y)) return;
    Color c = drawColour(colour);
    HBRUSH brush = CreateSolidBrush(c);
    HPEN pen = CreatePen(PS_SOLID, 0, c);
    HBRUSH oldBrush = SelectObject(currentDrawingDC, brush);
    HPEN oldPen = SelectObject(currentDrawingDC, pen);
    bool closed = p4.x == p1.x && p4.y == p1.y;
    Polygon(currentDrawingDC, d, closed ? 3 : 4);
    SelectObject(currentDrawingDC, oldBrush);
    SelectObject(currentDrawingDC, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Takes its angles in radians. It selects and restores its own pen, so a pen the caller had
// selected is gone afterwards and must be selected again.
void drawFilledPie(double cx, double cy, double r, double a0, double a1, int fillColour, int penColour) {
    if (!currentDrawingDC) return;
    if (!wrapIntoPeriod(a0, 0.0, kViewTwoPi) || !wrapIntoPeriod(a1, 0.0, kViewTwoPi)) return;
    Point c = worldToDevice(cx, cy);
    double scaled = r * lengthScale() + 0.5;
    // Comes before the conversion below, because a double outside the range of int has no defined
    // result there.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1e9) return;
    int u = static_cast<int>(scaled);
    if (!boxInside(c, u)) return;
    selectPen(penColour, 0, 0);
    HBRUSH brush = CreateSolidBrush(drawColour(fillColour));
    HBRUSH oldBrush = SelectObject(currentDrawingDC, brush);
    // Only the direction of these points from the centre matters to Pie, so their rounding to
    // whole pixels does not change the radius.
    Point s = worldToDevice(cx + r * std::cos(a0), cy + r * std::sin(a0));
    Point e = worldToDevice(cx + r * std::cos(a1), cy + r * std::sin(a1));
    Pie(currentDrawingDC, c.x - u, c.y - u, c.x + u, c.y + u, s.x, s.y, e.x, e.y);
    SelectObject(currentDrawingDC, oldBrush);
    DeleteObject(brush);
    restorePen();
}

// Without copyMode the polygon is drawn in the XOR mode of code 10, so the same call again removes
// it. As with drawFilledPie, the caller's pen does not survive the call.
void drawFilledPolygon(const Point2D* points, int count, int fillColour, int penColour, bool copyMode) {
    if (!currentDrawingDC || !points || count < 1) return;
    std::vector<Point> device;
    device.reserve(static_cast<std::size_t>(count));
    bool allInside = true;
    for (int i = 0; i < count; ++i) {
        Point p = worldToDevice(points[i].x, points[i].y);
        // Neighbouring points that fall on the same device pixel are merged, which shortens finely
        // divided outlines when the view is zoomed out.
        if (!device.empty() && device.back() == p) continue;
        device.push_back(p);
        if (!inside(p.x) || !inside(p.y)) allInside = false;
    }
    selectPen(penColour, 0, 0);
    HBRUSH brush = CreateSolidBrush(drawColour(fillColour));
    HBRUSH oldBrush = SelectObject(currentDrawingDC, brush);
    if (!copyMode) setRasterOp(10);
    if (allInside) {
        Polygon(currentDrawingDC, device.data(), static_cast<int>(device.size()));
    } else {
        // An outline that passes the limit is cut against the square of plus and minus
        // kDeviceLimit. The cut can leave several pieces, and their rings are filled one by one.
        PointBuffer outline;
        outline.init();
        for (const Point& p : device)
            outline.append(Point3D{static_cast<double>(p.x), static_cast<double>(p.y), 0});
        // Drop a closing vertex: the outline is taken as closed.
        if (outline.count > 1 && outline[0].x == outline[outline.count - 1].x &&
            outline[0].y == outline[outline.count - 1].y)
            outline.count--;
        PointBuffer square;
        square.init();
        const double l = kDeviceLimit;
        for (Point3D q : {Point3D{-l, -l, 0}, Point3D{l, -l, 0}, Point3D{l, l, 0}, Point3D{-l, l, 0}})
            square.append(q);
        PointArraySet pieces;
        intersectPolygons(outline, square, pieces, 1);
        for (int i = 0; i < pieces.size(); ++i) {
            PointArrayList& polygon = pieces.polygon(i);
            for (int k = 0; k < polygon.size(); ++k) {
                const PointBuffer& ring = polygon.ring(k);
                std::vector<Point> pts;
                for (int j = 0; j < ring.count; ++j)
                    pts.push_back(
                        {static_cast<int>(std::lround(ring[j].x)), static_cast<int>(std::lround(ring[j].y))});
                // Cutting can leave rings with fewer than three points, which enclose no area.
                if (pts.size() >= 3) Polygon(currentDrawingDC, pts.data(), static_cast<int>(pts.size()));
            }
        }
        pieces.release();
        outline.release();
        square.release();
    }
    // Goes back to plain copying, not to the mode the caller had set.
    if (!copyMode) setRasterOp(8);
    SelectObject(currentDrawingDC, oldBrush);
    DeleteObject(brush);
    restorePen();
}

}  // namespace onDevice

// Returns 1 when the font is in place, 0 without a context or a font, and 2 when the font could
// not be selected. After a 1 the caller draws and then calls endViewText, which puts the old font,
// text colour and alignment back.
int beginViewText(double height, double width, double angleDegrees, double orientationDegrees, int weight,
                  int colour, int alignment) {
    if (!currentDrawingDC) return 0;
    double h = height * deviceScale;
    double w = width * deviceScale;
    // Text whose height rounds to nothing is drawn one pixel high. Width 0 leaves the letter width
    // to GDI. A scaled height of 0.3 gives int(0.8) = 0 and takes this path, while 0.5 gives 1 and
    // does not.
    if (!(static_cast<int>(h + 0.5) > 0)) {
        h = 1;
        w = 0;
    }
    char face[64] = "Arial";
    // The face name comes from the string resources, with Arial when it is missing or empty.
    if (loadEditionString(20010, face, sizeof face) <= 0 || face[0] == 0) std::strcpy(face, "Arial");
    // GDI counts angles in tenths of a degree, so 45 is passed as 450, and an orientation of 45 as
    // -450.
    HFONT font = CreateFont(static_cast<int>(h + 0.5), static_cast<int>(w), static_cast<int>(angleDegrees * 10),
                            static_cast<int>(orientationDegrees * -10), weight, 0, 0, 0, DEFAULT_CHARSET,
                            7 /* TrueType only */, 2 /* TrueType clipping */, 1, 2 | 0x20 /* variable, Swiss */,
                            face);
    if (!font) return 0;
    HFONT old = SelectObject(currentDrawingDC, font);
    if (!old) {
        DeleteObject(font);
        return 2;
    }
    // A second begin without an end replaces only our font. The saved state stays that of the
    // first begin, so one endViewText still restores the original.
    if (createdFont) {
        DeleteObject(createdFont);
    } else {
        replacedFont = old;
        replacedTextColour = GetTextColor(currentDrawingDC);
        replacedAlign = GetTextAlign(currentDrawingDC);
    }
    createdFont = font;
    SetTextColor(currentDrawingDC, drawColour(colour));
    // Alignment 0 to 3 names the corner of the text that sits on the given point: bottom left,
    // bottom right, top right, top left. Other values count as 0.
    static const unsigned kAlign[4] = {TA_LEFT | TA_BOTTOM, TA_RIGHT | TA_BOTTOM, TA_RIGHT | TA_TOP,
                                       TA_LEFT | TA_TOP};
    SetTextAlign(currentDrawingDC, kAlign[alignment >= 0 && alignment < 4 ? alignment : 0]);
    ++textBegins;
    return 1;
}

void endViewText() {
    ++textEnds;
    if (!createdFont) return;
    // The old font is selected before ours is deleted, since GDI objects must be off the context
    // by then.
    if (currentDrawingDC) {
        SelectObject(currentDrawingDC, replacedFont);
        SetTextColor(currentDrawingDC, replacedTextColour);
        SetTextAlign(currentDrawingDC, replacedAlign);
    }
    DeleteObject(createdFont);
    createdFont = nullptr;
    replacedFont = nullptr;
}

void drawTextInBox(const char* text, int left, int top, int width, int height) {
    if (!currentDrawingDC || !text) return;
    Rect box{left, top, left + width, top + height};
    DrawText(currentDrawingDC, text, -1, &box, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
}

void getCursorClientPos(Point* point, HWND window) {
    if (!point) return;
    GetCursorPos(point);
    ScreenToClient(window, point);
}

void setCursorClientPos(int x, int y, HWND window) {
    // Stored in client coordinates, before p is converted to the screen.
    if (DocumentPaper* paper = documentPaper(currentDocument)) paper->lastCursor = {x, y};
    Point p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
}

void nopDrawHook() {}

// ---------------------------------------------------------------------------
// Services that text layout reads

PlanViewScale planViewScale() {
    PlanViewScale s;
    // Without views the scales keep the defaults of the struct; screenFactor is set either way.
    DocumentViews* views = documentViews(currentDocument);
    if (views) {
        const ViewWindow& v = views->forMode(currentDocument->viewKind);
        s.scaleX = v.scaleX * v.zoomX;
        s.scaleY = v.scaleY * v.zoomX;
    }
    s.screenFactor = deviceScale;
    return s;
}

// False means that no page is being printed and leaves out untouched, which planTextDevice uses to
// choose between page and screen scales.
bool activePrintLayoutScale(PrintLayoutScale* out) {
    if (!currentPageLayout || !out) return false;
    out->scaleX = currentPageLayout->scaleX;
    out->scaleY = currentPageLayout->scaleY;
    out->printerDpi = currentPageLayout->printerResolution;
    return true;
}

namespace {

// The current output as text layout sees it: the plan view's drawing device
// and scale, or the active print layout while printing.
TextDevice planTextDevice() {
    // The result is a snapshot of the context and scales of this moment, so it must be fetched
    // again after the target, the zoom or the page changes.
    TextDevice d;
    d.dc = currentDrawingDC;
    PrintLayoutScale print;
    if (activePrintLayoutScale(&print)) {
        d.printing = true;
        d.scaleX = print.scaleX;
        d.scaleY = print.scaleY;
        d.printerDpi = print.printerDpi;
    } else {
        PlanViewScale view = planViewScale();
        d.scaleX = view.scaleX;
        d.scaleY = view.scaleY;
        d.screenFactor = view.screenFactor;
    }
    // The lambdas capture nothing and read the current view when they are called, unlike the
    // scales copied above.
    d.worldToDevice = [](double x, double y) { return worldToDeviceTrunc(x, y); };
    d.paletteColour = [](int index) { return paletteColor(index); };
    d.paperColourIndex = planPaperColourIndex();
    return d;
}

desktop::HDC drawingDC() { return currentDrawingDC; }

}  // namespace

// Text layout in the document model measures and draws through these.
[[maybe_unused]] static const bool textDeviceServicesSet =
    (documentViewServices.drawingDC = &drawingDC, documentViewServices.textDevice = &planTextDevice, true);

// The engine draws on the current device context through its drawing
// services, set before main runs.
[[maybe_unused]] static const bool drawingServicesSet =
    (drawingServices = {.selectPen = &onDevice::selectPen,
                        .restorePen = &onDevice::restorePen,
                        .currentPenStyle = &onDevice::currentPenStyle,
                        .currentPenColor = &onDevice::currentPenColor,
                        .setRasterOp = &onDevice::setRasterOp,
                        .drawDeviceLine = &onDevice::drawDeviceLine,
                        .setPixelClipped = &onDevice::setPixelClipped,
                        .invertGrip = &onDevice::invertGrip,
                        .drawPointMarker = &onDevice::drawPointMarker,
                        .drawArc = &onDevice::drawArc,
                        .drawFilledTriangle = &onDevice::drawFilledTriangle,
                        .drawFilledPie = &onDevice::drawFilledPie,
                        .drawFilledPolygon = &onDevice::drawFilledPolygon},
     true);
