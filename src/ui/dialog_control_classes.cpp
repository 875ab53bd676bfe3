/*
 * Implements the window classes of the custom dialog controls, which registerDialogControlClasses
 * registers from one table. Five of them build a toolkit object at WM_CREATE, keep its pointer in
 * the window's extra bytes, pass paints and input on to it and delete it at WM_DESTROY. UPDN keeps
 * state flags there instead and shares one counted set of pictures, while LINE and USER keep
 * nothing. Controls learn of their partners from their window text or the dialog's link table
 * during creation. COLORCONTROL and PLOTOFFSET then follow their partner fields by polling them on
 * a timer.
 */
#include "ui/dialog_control_classes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/controls.h"
#include "desktop/cursor.h"
#include "desktop/dialog.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "ui/controls/groups.h"
#include "ui/controls/list_controls.h"
#include "ui/controls/palette_controls.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/plot_offset.h"
#include "ui/dialog_manager.h"

using namespace desktop;

namespace {

// Extra window offsets.
constexpr int kObjectOffset = 0;         // the toolkit control of every wrapping class
constexpr int kColourPartnerOffset = 8;  // COLORCONTROL: partner control id
constexpr int kButtonFittedOffset = 8;   // BUTTONCTRL: 1 once the first paint fitted the window
// UPDN has no toolkit object, so its two 4-byte words start at 0, where the other classes keep
// their pointer.
constexpr int kUpDownFlagsOffset = 0;    // UPDN: state flags
constexpr int kUpDownTimerOffset = 4;    // UPDN: the running timer
// Timer ids belong to a window, so the two polling classes and UPDN's start delay can all use 1
// without a clash.
constexpr UINT kPollTimer = 1;
constexpr double kIntLimit = 2147483647.0;

// UPDN state flags.
namespace UpDownFlag {
constexpr int CreatedDisabled = 0x01;
constexpr int UpPressed = 0x02;
// The two Left bits mean that the cursor has moved off the pressed arrow with the button still
// held: the press goes on, but the arrow looks released and sends no steps.
constexpr int UpLeft = 0x04;
constexpr int DownPressed = 0x08;
constexpr int DownLeft = 0x10;
// StartDelay and Repeat tell which phase of a held press is running; moveOverUpDown starts
// repeating only when neither is set.
constexpr int StartDelay = 0x20;
constexpr int Repeat = 0x40;
}  // namespace UpDownFlag
constexpr UINT kStartDelayTimer = 1;
constexpr UINT kRepeatTimer = 2;
constexpr int kUpDownWidth = 13;

const char* const kColourClass = "COLORCONTROL";
const char* const kBitmapClass = "BITMAP";
const char* const kPlotOffsetClass = "PLOTOFFSET";
const char* const kButtonCtrlClass = "BUTTONCTRL";
const char* const kStaticListClass = "STATICLIST";
const char* const kUpDownClass = "UPDN";
const char* const kLineClass = "LINE";
const char* const kUserClass = "USER";

// The window keeps its control as a WControl pointer.
template <typename T>
T* objectOf(HWND hwnd) {
    // The cast goes back through WControl, the type that was stored, so that the step down to T
    // can adjust the address. T is not checked: it must be the type this window's class creates.
    // An empty slot gives nullptr.
    return static_cast<T*>(reinterpret_cast<WControl*>(GetWindowLongPtr(hwnd, kObjectOffset)));
}

void storeObject(HWND hwnd, WControl* control) {
    SetWindowLongPtr(hwnd, kObjectOffset, reinterpret_cast<LONG_PTR>(control));
}

void deleteObject(HWND hwnd) {
    delete objectOf<WControl>(hwnd);
    // The slot is cleared so that a message arriving after the delete finds nullptr, which the
    // handlers test for.
    SetWindowLongPtr(hwnd, kObjectOffset, 0);
}

std::string windowText(HWND hwnd, int most) {
    // The extra character is room for the terminating null, which GetWindowText writes but does
    // not count; the string is then cut to the characters copied, or to none on failure.
    std::string text(static_cast<std::size_t>(most) + 1, '\0');
    const int n = GetWindowText(hwnd, text.data(), most + 1);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return text;
}

// The window's rectangle in its parent's client coordinates.
Rect rectInParent(HWND hwnd) {
    Rect r;
    GetWindowRect(hwnd, &r);
    Point a{r.left, r.top}, b{r.right, r.bottom};
    // MoveWindow places a child in its parent's client coordinates, so callers can work out new
    // positions from this result directly.
    ScreenToClient(GetParent(hwnd), &a);
    ScreenToClient(GetParent(hwnd), &b);
    return {a.x, a.y, b.x, b.y};
}

// The owner control named by the control's link entry in the dialog being
// made; nullptr without one.
HWND ownerControl(HWND hwnd) {
    const DialogLinkTable* t = dialogLinkTable(runningDialog());
    if (!t) return nullptr;
    // Link entries count controls without the 100 that their dialog ids carry: id 118 looks up
    // entry 18, and an owner stored as 17 is item 117. Owner 0 means none.
    const DialogControlEntry* e = const_cast<DialogLinkTable*>(t)->entry(GetDlgCtrlID(hwnd) - 100);
    return e && e->owner ? GetDlgItem(GetParent(hwnd), e->owner + 100) : nullptr;
}

Point mousePoint(LPARAM lParam) {
    // The halves are signed: with the mouse captured, a cursor left of or above the window gives
    // negative positions, and 0xFFFF must read as -1, not 65535.
    return {static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam))};
}

// ---- COLORCONTROL ------------------------------------------------------------------

void createColourControl(HWND hwnd) {
    // The text holds the partner's full control id, unlike the PLOTOFFSET text, whose numbers need
    // 100 added.
    const int partnerId = std::atoi(windowText(hwnd, 30).c_str());
    SetWindowLong(hwnd, kColourPartnerOffset, partnerId);
    if (HWND partner = GetDlgItem(GetParent(hwnd), partnerId)) {
        // The control goes against the partner's right edge at the same height and 1.5 times that
        // in width: a partner 20 high gives 30 by 20. This comes before the client size is read,
        // since the object is built from the final size.
        const Rect p = rectInParent(partner);
        const int h = p.height();
        MoveWindow(hwnd, p.right, p.top, static_cast<int>(1.5 * h), h, false);
    }
    SetTimer(hwnd, kPollTimer, 500, nullptr);
    Rect c;
    GetClientRect(hwnd, &c);
    const int w = c.width(), h = c.height();
    // These rectangles include their last pixel, hence the - 1. For a 30 by 20 client area the
    // inner one is {14, 4, 25, 15}, a square of 12 by 12 at the right end.
    const RectI all{0, 0, w - 1, h - 1};
    auto* control = new ColorWControl(hwnd, all, all, {w - h + 4, 4, w - 5, h - 5}, 10, 10, h - 9, h - 9, 99,
                                      128, partnerId);
    storeObject(hwnd, control);
}

// Follows the partner edit: a number outside 1..99 is replaced by the
// current colour, another becomes the colour.
void pollColourPartner(HWND hwnd) {
    ColorWControl* control = objectOf<ColorWControl>(hwnd);
    if (!control) return;
    const int partnerId = GetWindowLong(hwnd, kColourPartnerOffset);
    char text[12] = {};
    GetDlgItemText(GetParent(hwnd), partnerId, text, sizeof text);
    // An emptied field is left alone, so the user can clear it and type a new number between two
    // polls.
    if (!text[0]) return;
    const int n = std::atoi(text);
    // atoi gives 0 for text that is no number, so letters end up here too.
    if (n < 1 || n > 99) {
        control->redraw(false);
    } else if (n != control->colour) {
        // Reached only when the number differs, so the twice-a-second poll does not redraw an
        // unchanged colour.
        control->colour = n;
        control->unhighlight();
        control->redraw(false);
    }
}

LRESULT colorControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        createColourControl(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The device context is not handed to the object, but the BeginPaint and EndPaint pair is
        // still needed: it validates the window, and without it WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        if (ColorWControl* c = objectOf<ColorWControl>(hwnd)) c->redraw(true);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const Point p = mousePoint(lParam);
        if (ColorWControl* c = objectOf<ColorWControl>(hwnd)) c->click(false, p.x, p.y);
        return 0;
    }
    case WM_TIMER:
        pollColourPartner(hwnd);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kPollTimer);
        deleteObject(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- BITMAP -------------------------------------------------------------------------

void createBitmapControl(HWND hwnd) {
    const int id = std::atoi(windowText(hwnd, 30).c_str());
    auto* control = new BitmapWControl(hwnd, id);
    storeObject(hwnd, control);
    const Rect own = rectInParent(hwnd);
    // A control laid out 4 pixels high or less becomes a strip 2 pixels high. If no picture
    // loaded, WM_PAINT fills it black, which makes a ruled line.
    if (own.height() <= 4) {
        MoveWindow(hwnd, own.left, own.top, own.width(), 2, false);
        return;
    }
    if (control->loadFailed) return;
    HWND ownerWindow = ownerControl(hwnd);
    const Rect ref = ownerWindow ? rectInParent(ownerWindow) : own;
    const int pw = control->source.right, ph = control->source.bottom;
    // The picture is centred across the control's own place, but down the owner's height when
    // there is one. With own left 100 and width 40, and source.right 15, x is 20 - 7.5 + 100 =
    // 112.5, cut to 112, plus 1 = 113.
    const int x = static_cast<int>(own.width() * 0.5 - pw * 0.5 + own.left) + 1;
    const int y = static_cast<int>(ref.height() * 0.5 - ph * 0.5 + ref.top) + 1;
    MoveWindow(hwnd, x, y, pw + 1, ph + 1, false);
}

LRESULT bitmapControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        createBitmapControl(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Rect c;
        GetClientRect(hwnd, &c);
        BitmapWControl* control = objectOf<BitmapWControl>(hwnd);
        if (control && !control->loadFailed) {
            // SRCAND leaves the screen as it was under the picture's white pixels; the class has
            // no background brush, so what was painted there before shows through.
            control->draw(c.left, c.top, c.right, c.bottom, false, SRCAND);
        } else {
            FillRect(dc, &c, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        deleteObject(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- BUTTONCTRL ---------------------------------------------------------------------

void createButtonCtrl(HWND hwnd) {
    long first = 0, columns = 0, cellWidth = 0, cellHeight = 0, count = 0;
    // The text gives the first picture, columns, cell size and button count. "200 4 20 20 8" makes
    // eight buttons with pictures 200 to 207 in four columns. Reading stops at the first bad
    // number and the rest stay 0, so a short text gives no buttons.
    std::sscanf(windowText(hwnd, 253).c_str(), "%ld %ld %ld %ld %ld", &first, &columns, &cellWidth, &cellHeight,
                &count);
    Rect c;
    GetClientRect(hwnd, &c);
    auto* bar = new ButtonBarWControl(hwnd, c, static_cast<int>(columns), static_cast<int>(cellWidth),
                                      static_cast<int>(cellHeight));
    storeObject(hwnd, bar);
    // A bar holds at most a screenful of buttons: guards a wild count.
    constexpr long kMostButtons = 256;
    for (long i = 0; i < count && i < kMostButtons; ++i) {
        StateButtonWControl* b = StateButtonWControl::create(hwnd, c, 0);
        if (!b) continue;
        const int picture = static_cast<int>(first + i);
        // One picture serves all three states. A button whose picture is refused is deleted here,
        // as it has not joined the bar yet, and the loop goes on with the next picture.
        if (!b->addState(picture, picture, picture)) {
            delete b;
            continue;
        }
        bar->addMember(b);
    }
}

// The first paint fits the window to the laid-out buttons, centred where it was.
void fitButtonCtrl(HWND hwnd, ButtonBarWControl& bar) {
    // The layout must come first, as it sets the bounds measured next. They include their last
    // pixel: 0 to 79 is 80 wide.
    bar.layout(false);
    const int w = bar.bounds.right - bar.bounds.left + 1;
    const int h = bar.bounds.bottom - bar.bounds.top + 1;
    const Rect r = rectInParent(hwnd);
    // Half the difference goes to each side: a window 100 wide around an 80 wide bar moves right
    // by 10. A bar larger than the window gives a negative shift and grows both ways.
    MoveWindow(hwnd, r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2, w, h, false);
    Rect c;
    GetClientRect(hwnd, &c);
    // The bar still has the rectangle from before the move, so it is given the new client area.
    bar.setRect(c);
    SetWindowLong(hwnd, kButtonFittedOffset, 1);
}

LRESULT buttonCtrlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        createButtonCtrl(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (ButtonBarWControl* bar = objectOf<ButtonBarWControl>(hwnd)) {
            // Extra window bytes start as zero, so this holds until fitButtonCtrl sets the word;
            // later paints skip the fit and leave the window where it is.
            if (GetWindowLong(hwnd, kButtonFittedOffset) == 0) fitButtonCtrl(hwnd, *bar);
            bar->redraw(true);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const Point p = mousePoint(lParam);
        if (ButtonBarWControl* bar = objectOf<ButtonBarWControl>(hwnd)) bar->click(false, p.x, p.y);
        return 0;
    }
    case WM_DESTROY:
        deleteObject(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- STATICLIST ---------------------------------------------------------------------

void scrollStaticList(ScrollListWControl& s, UINT code, int position) {
    ListWControl& list = s.list;
    const int top = list.topRow;
    // The top row at which the last row stands at the bottom: 30 rows with 10 visible give 21.
    // When all rows fit it is 1 or less (5 rows, 10 visible: -4), so the downward cases do
    // nothing.
    const int lastTop = list.rowCount - list.visibleCount + 1;
    switch (code) {
    case SB_LINEUP:
        // Direction 1 moves the view towards the first row, -1 towards the last.
        if (top > 1) list.scroll(1, 1);
        break;
    case SB_LINEDOWN:
        if (top < lastTop) list.scroll(1, -1);
        break;
    case SB_PAGEUP:
        if (top > 1) list.scroll(list.visibleCount, 1);
        break;
    case SB_PAGEDOWN:
        if (top < lastTop) list.scroll(list.visibleCount, -1);
        break;
    case SB_THUMBTRACK:
        // The thumb gives a row, while scroll takes a distance: with top 5, position 9 scrolls 4
        // rows down. Both tests use the top read on entry, so at most one of them acts.
        if (position < top) list.scroll(top - position, 1);
        if (position > top && top < lastTop) list.scroll(position - top, -1);
        break;
    default:
        break;
    }
    // Done for every code, so that the bar shows where the list really stands after the scroll.
    s.updateScrollBar();
}

// The row a key moves the selection to; 0 for a key that does not move it.
int rowOfKey(const ListWControl& list, WPARAM key) {
    // A page is one row short of the visible count, so one row stays in sight as a guide: 10
    // visible rows move by 9. The lower limit of 1 keeps the keys working in a tiny list.
    const int page = std::max(1, list.visibleCount - 1);
    switch (key) {
    case VK_UP:
        // From row 1 this gives 0, which the caller takes as no move. Other results off the list,
        // such as 3 - 9 = -6 for Page Up, are passed to selectRowByKey.
        return list.selectedRow - 1;
    case VK_DOWN:
        return list.selectedRow + 1;
    case VK_PRIOR:
        return list.selectedRow - page;
    case VK_NEXT:
        return list.selectedRow + page;
    case VK_HOME:
        return 1;
    case VK_END:
        return list.rowCount;
    default:
        return 0;
    }
}

// The owner hears of a selection moved by a key as of a click on the list.
void notifyListOwner(HWND hwnd) {
    // SendMessage returns after the parent has handled the command, and the parent may destroy the
    // list while doing so; nothing here may touch the window or its object afterwards.
    SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), 0);
}

bool isTabStop(HWND hwnd) {
    return (static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE)) & WS_TABSTOP) != 0;
}

LRESULT staticListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        Rect c;
        GetClientRect(hwnd, &c);
        auto* control = new ScrollListWControl(hwnd, c);
        storeObject(hwnd, control);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (ScrollListWControl* s = objectOf<ScrollListWControl>(hwnd)) s->redraw(true);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_VSCROLL:
        // The thumb position comes in the upper 16 bits of wParam, read as signed, so it can name
        // rows up to 32767.
        if (ScrollListWControl* s = objectOf<ScrollListWControl>(hwnd))
            scrollStaticList(*s, LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)));
        return 0;
    case WM_LBUTTONDOWN: {
        // A list the keyboard reaches takes the focus with a click, so that
        // the arrows go on from the row clicked.
        if (isTabStop(hwnd)) SetFocus(hwnd);
        const Point p = mousePoint(lParam);
        if (ScrollListWControl* s = objectOf<ScrollListWControl>(hwnd)) s->click(false, p.x, p.y);
        // The click may itself lead to the dialog being closed, so the window is checked before it
        // is used again.
        if (IsWindow(hwnd)) notifyListOwner(hwnd);
        return 0;
    }
    case WM_GETDLGCODE:
        // Without this answer the dialog's keyboard handling would use the arrow keys to move the
        // focus, and they would not reach WM_KEYDOWN.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        ScrollListWControl* s = objectOf<ScrollListWControl>(hwnd);
        const int row = s ? rowOfKey(s->list, wParam) : 0;
        // The owner is told only when selectRowByKey reports success and the list has survived the
        // call.
        if (row != 0 && s->selectRowByKey(row) && IsWindow(hwnd)) notifyListOwner(hwnd);
        return 0;
    }
    case WM_DESTROY:
        deleteObject(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- PLOTOFFSET ---------------------------------------------------------------------

void createPlotOffset(HWND hwnd) {
    // The preview draws into its own window: a child window covers what its
    // dialog draws beneath it.
    Rect client;
    GetClientRect(hwnd, &client);
    auto* control = new PlotOffsetWControl(hwnd, {0, 0, client.right - 1, client.bottom - 1});
    storeObject(hwnd, control);
    // Its own dialog's slot: a plot dialog opened from inside another dialog
    // is not in slot 1.
    control->dialogSlot = runningDialog();
    long x = 0, y = 0, orientation = 0, scale = 0;
    // The numbers name the partner fields without their 100, and 0 means no partner: "12 13 20 0"
    // takes x from item 112, y from 113 and the orientation from 120, with no scale field. Missing
    // numbers stay 0.
    std::sscanf(windowText(hwnd, 253).c_str(), "%ld %ld %ld %ld", &x, &y, &orientation, &scale);
    control->xPartner = static_cast<int>(x);
    control->yPartner = static_cast<int>(y);
    control->orientationPartner = static_cast<int>(orientation);
    control->scalePartner = static_cast<int>(scale);
    SetTimer(hwnd, kPollTimer, 300, nullptr);
}

// A partner field's number; 0, as for text that does not read as a number,
// for one that is not finite or lies beyond an int (no offset or scale of
// the plot is that large).
double partnerNumber(HWND dialog, int number) {
    char text[64] = {};
    GetDlgItemText(dialog, number + 100, text, sizeof text);
    double v = 0.0;
    // sscanf reads the leading number and ignores what follows, so "12 mm" gives 12. The value is
    // reset here because an infinite or huge number has already been stored in v.
    if (std::sscanf(text, "%lf", &v) != 1 || !std::isfinite(v) || std::fabs(v) > kIntLimit) v = 0.0;
    return v;
}

void pollPlotPartners(HWND hwnd) {
    PlotOffsetWControl* c = objectOf<PlotOffsetWControl>(hwnd);
    if (!c) return;
    HWND dialog = GetParent(hwnd);
    // The offset needs both fields; with just one partner named it is not polled at all.
    if (c->xPartner && c->yPartner)
        c->setOffset(partnerNumber(dialog, c->xPartner), partnerNumber(dialog, c->yPartner));
    if (c->scalePartner) c->setScale(partnerNumber(dialog, c->scalePartner));
    if (c->orientationPartner) {
        HWND bar = GetDlgItem(dialog, c->orientationPartner + 100);
        // Each step may yield nothing: the item may be absent, be of a class without an object, or
        // hold an object that has no group. The orientation then stays as it is.
        const WControl* obj = bar ? dialogControlObject(bar) : nullptr;
        const WGroup* group = obj ? obj->memberGroup() : nullptr;
        if (group) {
            // A highlighted bar passes -1 in place of its selected member; a selection of 0 leaves
            // the orientation unchanged.
            const int value = obj->highlighted ? -1 : group->selected;
            if (value != 0) c->setOrientation(value);
        }
    }
}

LRESULT plotOffsetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        createPlotOffset(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (PlotOffsetWControl* c = objectOf<PlotOffsetWControl>(hwnd)) c->redraw(true);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        pollPlotPartners(hwnd);
        return 0;
    case WM_LBUTTONDOWN: {
        const Point p = mousePoint(lParam);
        if (PlotOffsetWControl* c = objectOf<PlotOffsetWControl>(hwnd)) c->click(false, p.x, p.y);
        return 0;
    }
    case WM_DESTROY:
        KillTimer(hwnd, kPollTimer);
        deleteObject(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- UPDN ---------------------------------------------------------------------------

struct UpDownPictures {
    HBITMAP pictures[4] = {};  // up, down, up pressed, down pressed
    // Counts the UPDN windows alive: the first loads the pictures and the last frees them.
    int live = 0;
};
UpDownPictures g_upDown;

void loadUpDownPictures() {
    if (g_upDown.live++ > 0) return;
    // Resources 101 to 104 follow the array's order, on which the index in drawArrow depends.
    for (int i = 0; i < 4; ++i) g_upDown.pictures[i] = loadBitmapResource(101 + i);
}

void releaseUpDownPictures() {
    // The first test keeps the count from going below zero; the second leaves the pictures to the
    // windows still using them.
    if (g_upDown.live <= 0 || --g_upDown.live > 0) return;
    for (HBITMAP& b : g_upDown.pictures) {
        if (b) DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        b = nullptr;
    }
}

int flagsOf(HWND hwnd) { return GetWindowLong(hwnd, kUpDownFlagsOffset); }
void setFlags(HWND hwnd, int flags) { SetWindowLong(hwnd, kUpDownFlagsOffset, flags); }

Rect downArrowOf(HWND hwnd) {
    Rect c;
    GetClientRect(hwnd, &c);
    return upDownDownArrow(c.height());
}

void drawArrow(HWND hwnd, HDC dc, bool up) {
    const int flags = flagsOf(hwnd);
    // The pressed picture shows only while the cursor is on the arrow, so sliding off makes it
    // look released.
    const bool pressed = up ? (flags & UpDownFlag::UpPressed) && !(flags & UpDownFlag::UpLeft)
                            : (flags & UpDownFlag::DownPressed) && !(flags & UpDownFlag::DownLeft);
    const Rect r = up ? upDownUpArrow() : downArrowOf(hwnd);
    // Bit 0 of the index picks the arrow and bit 1 the pressed look: down pressed is 1 + 2 = 3.
    HBITMAP picture = g_upDown.pictures[(up ? 0 : 1) + (pressed ? 2 : 0)];
    HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // SRCAND can only darken, so the old picture has to be wiped to white first; otherwise the
    // normal and pressed looks would pile up.
    FillRect(dc, &r, white);
    if (!picture) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(picture));
    BitBlt(dc, r.left, r.top, 11, 8, mem, 0, 0, SRCAND);
    // The picture is shared by all UPDN windows and a bitmap can be selected into one context at a
    // time, so it is taken out again before the context goes.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void paintUpDown(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    Rect c;
    GetClientRect(hwnd, &c);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // The empty brush makes Rectangle draw just the outline. Both objects are stock ones, so
    // nothing has to be deleted.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 0, c.bottom);
    MoveToEx(dc, c.right - 1, 0, nullptr);
    LineTo(dc, c.right - 1, c.bottom);
    // Rectangle leaves out its right and bottom limits, so this frame lies on columns 0 and 12 and
    // rows 0 and 9, right around the up arrow's area.
    Rectangle(dc, 0, 0, kUpDownWidth, 10);
    const Rect down = upDownDownArrow(c.height());
    Rectangle(dc, 0, down.top - 1, kUpDownWidth, c.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    drawArrow(hwnd, dc, true);
    drawArrow(hwnd, dc, false);
    EndPaint(hwnd, &ps);
}

void repaintArrow(HWND hwnd, bool up) {
    HDC dc = GetDC(hwnd);
    drawArrow(hwnd, dc, up);
    ReleaseDC(hwnd, dc);
}

void notifyStep(HWND hwnd, bool up) {
    // The upper word tells the parent the direction, 101 for up and 102 for down; the lower word
    // holds the low 16 bits of the window handle.
    const LPARAM lParam = static_cast<LPARAM>((up ? 101u : 102u) << 16 |
                                              (reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFF));
    SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), lParam);
}

void stopUpDownTimers(HWND hwnd) {
    // Killing a timer that is not running does no harm, so both are stopped without looking at the
    // flags.
    KillTimer(hwnd, kStartDelayTimer);
    KillTimer(hwnd, kRepeatTimer);
    setFlags(hwnd, flagsOf(hwnd) & ~(UpDownFlag::StartDelay | UpDownFlag::Repeat));
}

// Ends the press: the button went up (or its release was lost).
void releaseUpDown(HWND hwnd) {
    const int flags = flagsOf(hwnd);
    // A button-up can arrive without a press on an arrow, and a press may already have been ended
    // by the timer or a mouse move; both cases stop here.
    if (!(flags & (UpDownFlag::UpPressed | UpDownFlag::DownPressed))) return;
    if (GetCapture() == hwnd) ReleaseCapture();
    stopUpDownTimers(hwnd);
    // The flags must be cleared before the repaint, as drawArrow chooses the picture from them.
    // The copy taken on entry still tells which arrow was down.
    setFlags(hwnd, flagsOf(hwnd) & ~(UpDownFlag::UpPressed | UpDownFlag::UpLeft | UpDownFlag::DownPressed |
                                     UpDownFlag::DownLeft));
    repaintArrow(hwnd, (flags & UpDownFlag::UpPressed) != 0);
}

// The pressed arrow while the cursor is on it: 1 up, -1 down, 0 none.
int activeArrow(HWND hwnd) {
    const int f = flagsOf(hwnd);
    if ((f & UpDownFlag::UpPressed) && !(f & UpDownFlag::UpLeft)) return 1;
    if ((f & UpDownFlag::DownPressed) && !(f & UpDownFlag::DownLeft)) return -1;
    return 0;
}

void pressUpDown(HWND hwnd, Point p) {
    // The up arrow is tested first and wins where the two overlap, which happens in a window less
    // than 18 pixels high. A click between them does nothing.
    const bool up = DrawSurface::hitTest(p, upDownUpArrow());
    const bool down = !up && DrawSurface::hitTest(p, downArrowOf(hwnd));
    if (!up && !down) return;
    // StartDelay is set before the first step is sent, so a mouse move handled during that call
    // does not take the delay for finished and start repeating.
    setFlags(hwnd,
             flagsOf(hwnd) | (up ? UpDownFlag::UpPressed : UpDownFlag::DownPressed) | UpDownFlag::StartDelay);
    repaintArrow(hwnd, up);
    SetCapture(hwnd);
    notifyStep(hwnd, up);
    // The parent's handling of the step may have closed the dialog; no timer may then be set on
    // the dead window.
    if (!IsWindow(hwnd)) return;
    SetTimer(hwnd, kStartDelayTimer, kUpDownStartDelayMs, nullptr);
    SetWindowLong(hwnd, kUpDownTimerOffset, static_cast<std::int32_t>(kStartDelayTimer));
}

void upDownTimer(HWND hwnd, UINT id) {
    // A release that never arrived (the capture was lost) still ends the press.
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        releaseUpDown(hwnd);
        return;
    }
    if (id == kStartDelayTimer) {
        // A window timer keeps firing until killed, and the delay must run out just once.
        KillTimer(hwnd, kStartDelayTimer);
        setFlags(hwnd, flagsOf(hwnd) & ~UpDownFlag::StartDelay);
        // With the cursor off the arrow when the delay ends, no repeat starts here; moveOverUpDown
        // starts it when the cursor comes back.
        if (const int arrow = activeArrow(hwnd)) {
            notifyStep(hwnd, arrow > 0);
            if (!IsWindow(hwnd)) return;
            SetTimer(hwnd, kRepeatTimer, kUpDownRepeatMs, nullptr);
            SetWindowLong(hwnd, kUpDownTimerOffset, static_cast<std::int32_t>(kRepeatTimer));
            setFlags(hwnd, flagsOf(hwnd) | UpDownFlag::Repeat);
        }
    } else if (id == kRepeatTimer) {
        // Leaving the arrow kills the timer, but a message already queued can still arrive, so the
        // arrow is checked at each tick.
        if (const int arrow = activeArrow(hwnd)) notifyStep(hwnd, arrow > 0);
    }
}

void moveOverUpDown(HWND hwnd, Point p) {
    const int f = flagsOf(hwnd);
    const bool up = (f & UpDownFlag::UpPressed) != 0;
    if (!up && !(f & UpDownFlag::DownPressed)) return;
    // The high bit says that the button is down now. If it is not, the release was missed and the
    // press ends here.
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        releaseUpDown(hwnd);
        return;
    }
    const bool inside = DrawSurface::hitTest(p, up ? upDownUpArrow() : downArrowOf(hwnd));
    const int leftFlag = up ? UpDownFlag::UpLeft : UpDownFlag::DownLeft;
    const bool wasLeft = (f & leftFlag) != 0;
    // True when the cursor has just crossed the edge: marked as left but now inside, or not marked
    // and now outside. Other moves need no repaint.
    if (wasLeft == inside) {
        setFlags(hwnd, inside ? (f & ~leftFlag) : (f | leftFlag));
        repaintArrow(hwnd, up);
    }
    const int now = flagsOf(hwnd);
    // Coming back restarts the repeat when the delay has already run out. During the delay nothing
    // is started, since its timer keeps running even while the cursor is outside.
    if (inside && !(now & (UpDownFlag::StartDelay | UpDownFlag::Repeat))) {
        setFlags(hwnd, now | UpDownFlag::Repeat);
        SetTimer(hwnd, kRepeatTimer, kUpDownRepeatMs, nullptr);
    } else if (!inside && (now & UpDownFlag::Repeat)) {
        setFlags(hwnd, now & ~UpDownFlag::Repeat);
        KillTimer(hwnd, kRepeatTimer);
    }
}

void createUpDown(HWND hwnd) {
    loadUpDownPictures();
    const Rect own = rectInParent(hwnd);
    HWND ref = ownerControl(hwnd);
    // The arrows match the owner's top and height but keep their own left edge. Without an owner
    // the window is 20 high, with the up arrow on rows 1 to 8 and the down arrow on rows 11 to 18.
    if (ref) {
        const Rect r = rectInParent(ref);
        MoveWindow(hwnd, own.left, r.top, kUpDownWidth, r.height(), false);
    } else {
        MoveWindow(hwnd, own.left, own.top, kUpDownWidth, 20, false);
    }
    const bool disabled = (static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE)) & WS_DISABLED) != 0;
    setFlags(hwnd, disabled ? UpDownFlag::CreatedDisabled : 0);
}

LRESULT upDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        createUpDown(hwnd);
        return 0;
    case WM_PAINT:
        paintUpDown(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        pressUpDown(hwnd, mousePoint(lParam));
        return 0;
    case WM_TIMER:
        upDownTimer(hwnd, static_cast<UINT>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        moveOverUpDown(hwnd, mousePoint(lParam));
        return 0;
    case WM_LBUTTONUP:
        releaseUpDown(hwnd);
        return 0;
    case WM_DESTROY:
        stopUpDownTimers(hwnd);
        // Balances the load made at WM_CREATE; skipping it would keep the shared pictures alive
        // for good.
        releaseUpDownPictures();
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- LINE and USER ------------------------------------------------------------------

LRESULT lineControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Rect c;
        GetClientRect(hwnd, &c);
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, 0, 0, nullptr);
        // The longer side decides: a wide control draws along its top edge, a tall one along its
        // left. LineTo leaves out its end point, so ending at c.right still fills the last pixel.
        if (c.width() >= c.height())
            LineTo(dc, c.right, 0);
        else
            LineTo(dc, 0, c.bottom);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCHITTEST:
        // Mouse messages pass through to the window of the same thread lying beneath, so a line
        // laid over another control does not block clicks.
        return HTTRANSPARENT;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT userControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // USER draws nothing of its own and lets the mouse through in the same way as LINE.
    if (message == WM_NCHITTEST) return HTTRANSPARENT;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// One row per window class. extraBytes must cover the highest offset that the class's procedure
// reads or writes.
struct ClassEntry {
    const char* name;
    WNDPROC proc;
    int extraBytes;
    bool arrowCursor;
    bool greyBackground;
};

// Extra bytes: a 64-bit object pointer at 0, then the class's own words.
const ClassEntry kClasses[] = {
    {kColourClass, colorControlProc, 16, true, true},   {kBitmapClass, bitmapControlProc, 8, false, false},
    {kPlotOffsetClass, plotOffsetProc, 8, true, true},  {kButtonCtrlClass, buttonCtrlProc, 16, true, true},
    {kStaticListClass, staticListProc, 8, true, false}, {kUpDownClass, upDownProc, 8, false, false},
    {kLineClass, lineControlProc, 0, false, false},     {kUserClass, userControlProc, 0, false, false},
};

bool isClass(HWND hwnd, const char* name) {
    // GetClassName cuts names after 31 characters here; the names compared are all shorter, so a
    // cut name cannot match by mistake.
    char buffer[32] = {};
    GetClassName(hwnd, buffer, sizeof buffer);
    return std::strcmp(buffer, name) == 0;
}

}  // namespace

// Right and bottom are excluded, which gives the 11 by 8 pixels that drawArrow copies.
Rect upDownUpArrow() { return {1, 1, 12, 9}; }
// Measured from the bottom edge: a client height of 20 gives {1, 11, 12, 19}.
Rect upDownDownArrow(int clientHeight) { return {1, clientHeight - 9, 12, clientHeight - 1}; }

// Has to run before the first dialog that uses one of these classes is created, since a window
// cannot be made from an unregistered class.
void registerDialogControlClasses(void*) {
    for (const ClassEntry& c : kClasses) {
        WNDCLASS wc;
        // A change of width or height repaints the whole control, as the drawing depends on the
        // client size.
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = c.proc;
        wc.cbWndExtra = c.extraBytes;
        wc.hCursor = c.arrowCursor ? LoadCursor(IDC_ARROW) : nullptr;
        wc.hbrBackground = c.greyBackground ? reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)) : nullptr;
        wc.lpszClassName = c.name;
        RegisterClass(&wc);
    }
}

WControl* dialogControlObject(HWND window) {
    if (!window) return nullptr;
    // UPDN is left out because its first word holds flags, not a pointer; LINE and USER have no
    // extra bytes to read. These and foreign windows give nullptr.
    for (const char* name : {kColourClass, kBitmapClass, kPlotOffsetClass, kButtonCtrlClass, kStaticListClass})
        if (isClass(window, name)) return objectOf<WControl>(window);
    return nullptr;
}
