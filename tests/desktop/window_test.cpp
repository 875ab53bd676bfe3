// Windows: classes, creation, relations, placement, z-order, painting, focus,
// activation, enabling and the composed screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/gdi_objects.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/png.h"
#include "desktop/window.h"
#include "desktop/window_surface.h"

using namespace desktop;

namespace {

// Checks the window functions by what they return, by the messages they send and by the pixels
// they leave. Each test runs on a fresh headless desktop with two classes registered by the
// fixture: "Rec", which logs chosen messages into the shared list, and "Red", which paints its
// client area. The window procedures are plain functions with no access to the fixture, so logs,
// counters and the creation result live in file-level variables. Tests therefore do their
// preparation first, clear the log, perform one action, and then compare what was recorded.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> seen;
// Returned for WM_CREATE by recordingProc: 0 lets the creation go on, -1 makes it fail.
LRESULT createResult = 0;
// Copied from rcPaint at each WM_PAINT of a "Red" window. SetUp does not reset it, so it means
// something only after a paint in the same test.
Rect lastPaintBox;
int eraseCount = 0;

// Chooses what gets logged. Tests compare whole message sequences, so a message added here will
// also turn up in those expected lists; painting and erasing are left out for that reason, and
// erasing is counted separately.
bool interesting(UINT m) {
    switch (m) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_SIZE:
    case WM_MOVE:
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SHOWWINDOW:
    case WM_CAPTURECHANGED:
        return true;
    default:
        return false;
    }
}

// Logs a message before handling it, so messages sent from inside DefWindowProc come later in the
// list than the one that caused them. WM_CREATE never reaches DefWindowProc, because its result
// belongs to the test.
LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (interesting(message)) seen.push_back({hwnd, message, wParam, lParam});
    if (message == WM_CREATE) return createResult;
    if (message == WM_ERASEBKGND) ++eraseCount;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Paints its whole client area red; clipping must keep it to the update region.
LRESULT redPainterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // If an erase is pending, BeginPaint sends WM_ERASEBKGND, which re-enters this procedure
        // and raises eraseCount before any red is drawn.
        HDC dc = BeginPaint(hwnd, &ps);
        lastPaintBox = ps.rcPaint;
        Rect all;
        GetClientRect(hwnd, &all);
        HBRUSH red = CreateSolidBrush(rgb(255, 0, 0));
        FillRect(dc, &all, red);
        EndPaint(hwnd, &ps);
        DeleteObject(red);
        return 0;
    }
    if (message == WM_ERASEBKGND) ++eraseCount;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Keeps the order of arrival but drops the other windows' entries, so a test can check one window
// while its relatives receive messages too.
std::vector<UINT> messagesOf(HWND hwnd) {
    std::vector<UINT> out;
    for (const Seen& s : seen)
        if (s.hwnd == hwnd) out.push_back(s.message);
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    // The desktop must be running before classes are registered. The variables outlive a test, so
    // they are reset here, or one test's messages would show up in the next.
    void SetUp() override {
        startDesktop(BackendKind::headless, {800, 600});
        seen.clear();
        createResult = 0;
        eraseCount = 0;
        WNDCLASS wc;
        wc.lpfnWndProc = recordingProc;
        // WindowWordsStayInsideTheExtraBytes depends on these two sizes: its last valid indices
        // are worked out from 16 window bytes and 8 class bytes.
        wc.cbWndExtra = 16;
        wc.cbClsExtra = 8;
        wc.lpszClassName = "Rec";
        ASSERT_NE(RegisterClass(&wc), 0);
        WNDCLASS red;
        red.lpfnWndProc = redPainterProc;
        red.lpszClassName = "Red";
        ASSERT_NE(RegisterClass(&red), 0);
    }
    void TearDown() override { stopDesktop(); }

    // Visible unless the caller passes another style; passing 0 gives a hidden popup.
    static HWND popup(int x, int y, int w, int h, HWND owner = nullptr, std::uint32_t style = WS_VISIBLE) {
        return CreateWindow("Rec", "", WS_POPUP | style, x, y, w, h, owner, nullptr, nullptr, nullptr);
    }
    // For a WS_CHILD window the menu argument carries the control id, which is why the number is
    // cast to HMENU. GetDlgItem finds the child by it.
    static HWND child(HWND parent, int x, int y, int w, int h, int id = 0, std::uint32_t style = WS_VISIBLE) {
        return CreateWindow("Rec", "", WS_CHILD | style, x, y, w, h, parent,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    }
    // Empties the queue without blocking. Dispatching the waiting WM_PAINT messages also clears
    // the update regions left by creation, so a later GetUpdateRect shows only what the test
    // itself caused.
    static void pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    // Fills a window's client pixels with one colour, as drawing would.
    static void paintSolid(HWND hwnd, std::uint32_t pixel) {
        // Writes straight into the client pixels, with no WM_PAINT and no update region involved.
        // Pixels are 0x00RRGGBB, so 0x00FF0000 is red.
        Pixmap* p = windowClientPixmap(hwnd);
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x) p->set(x, y, pixel);
        // The screen is composed from the windows' pixels, so it has to be told that these have
        // changed.
        windowPixelsChanged(hwnd);
    }
};

TEST_F(WindowTest, ClassNamesAreUniqueAndNeedAProcedure) {
    WNDCLASS wc;
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "REC";  // names ignore case
    EXPECT_EQ(RegisterClass(&wc), 0);
    wc.lpszClassName = "Other";
    wc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClass(&wc), 0);
    wc.lpszClassName = "";
    // The procedure is put back so that the empty name is the only possible reason for the
    // refusal.
    wc.lpfnWndProc = recordingProc;
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_EQ(CreateWindow("Missing", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

    HWND w = popup(0, 0, 10, 10);
    char name[16];
    // The result counts the characters without the terminator.
    EXPECT_EQ(GetClassName(w, name, sizeof name), 3);
    EXPECT_STREQ(name, "Rec");
    EXPECT_FALSE(UnregisterClass("Rec"));  // a window of it lives
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("rec"));
}

TEST_F(WindowTest, CreationSendsCreateSizeAndMoveWithTheCreateParameters) {
    static void* given = nullptr;
    static std::string title;
    WNDCLASS wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) {
            // The structure behind lParam belongs to the creation call, so the title is copied
            // into a string and not kept as a pointer. The lambda can capture nothing, being used
            // as a WNDPROC, hence the statics.
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
            given = cs->lpCreateParams;
            title = cs->lpszName;
        }
        return recordingProc(h, m, w, l);
    };
    wc.lpszClassName = "Params";
    RegisterClass(&wc);
    int token = 0;
    HWND w = CreateWindow("Params", "Title", WS_POPUP, 5, 6, 70, 80, nullptr, nullptr, nullptr, &token);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(given, &token);
    EXPECT_EQ(title, "Title");
    EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE}));
    // The log holds only this window's three messages, so index 1 is WM_SIZE and index 2 is
    // WM_MOVE. The popup has no frame, so its client size is the full 70 by 80.
    EXPECT_EQ(seen[1].lParam, MAKELPARAM(70, 80));
    EXPECT_EQ(seen[2].lParam, MAKELPARAM(5, 6));
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(WindowTest, ACreateResultOfMinusOneFailsTheCreation) {
    createResult = -1;
    HWND w = popup(0, 0, 10, 10);
    EXPECT_EQ(w, nullptr);
    // A refused window is still torn down with messages: the log opens with WM_CREATE and closes
    // with WM_NCDESTROY. No other window exists here, so an empty top-level list shows that
    // nothing stayed behind.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, WM_CREATE);
    EXPECT_EQ(seen.back().message, WM_NCDESTROY);
    EXPECT_EQ(GetTopWindow(nullptr), nullptr);
}

TEST_F(WindowTest, WindowWordsStayInsideTheExtraBytes) {
    HWND w = popup(0, 0, 10, 10);
    struct Case {
        int index;
        bool fits;
    };
    // 16 extra bytes: 32-bit words fit at 0..12, pointer-sized ones at 0..8.
    for (Case c : {Case{0, true}, Case{12, true}, Case{13, false}, Case{16, false}}) {
        // A 32-bit word at 12 ends exactly at byte 16, while one at 13 would need byte 17. A write
        // that does not fit is dropped, and reading at such an index gives 0.
        SetWindowLong(w, c.index, 0x12345678);
        EXPECT_EQ(GetWindowLong(w, c.index), c.fits ? 0x12345678 : 0) << c.index;
    }
    int object = 0;
    auto ptr = reinterpret_cast<LONG_PTR>(&object);
    // The pointer fills bytes 8 to 15. It replaces the word stored at 12 but not the one at 0,
    // which is why the neighbour check below looks at index 0.
    SetWindowLongPtr(w, 8, ptr);
    EXPECT_EQ(GetWindowLongPtr(w, 8), ptr);
    EXPECT_EQ(SetWindowLongPtr(w, 9, ptr), 0);   // would reach past the end
    EXPECT_EQ(GetWindowLong(w, 0), 0x12345678);  // neighbours untouched
    // The setter returns the previous value, which is 0 for user data not set before.
    EXPECT_EQ(SetWindowLongPtr(w, GWLP_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 77);
    // Class bytes are shared by the windows of the class.
    HWND other = popup(0, 0, 10, 10);
    SetClassLongPtr(w, 0, 99);
    EXPECT_EQ(GetClassLongPtr(other, 0), 99);
    // With 8 class bytes, a pointer-sized value fits only at index 0; at 1 it would pass the end.
    EXPECT_EQ(GetClassLongPtr(other, 1), 0);
}

TEST_F(WindowTest, SubclassingPassesMessagesOnThroughCallWindowProc) {
    static WNDPROC previous = nullptr;
    static int filtered = 0;
    HWND w = popup(0, 0, 10, 10);
    WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 1) {
            ++filtered;
            return 5;
        }
        return CallWindowProc(previous, h, m, wp, lp);
    };
    // The subclass forwards through this pointer, so it must be stored before the next message
    // reaches the window.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
    EXPECT_EQ(previous, &recordingProc);
    EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 5);
    SetWindowText(w, "passed on");
    char text[32];
    EXPECT_EQ(GetWindowText(w, text, sizeof text), 9);
    EXPECT_STREQ(text, "passed on");
    // A buffer of 4 holds three characters and the terminator, and the result counts what was
    // copied.
    EXPECT_EQ(GetWindowText(w, text, 4), 3);  // cut to the buffer
    EXPECT_STREQ(text, "pas");
    EXPECT_EQ(filtered, 1);
}

TEST_F(WindowTest, ClientAreasAndCoordinatesFollowFramesAndParents) {
    int caption = GetSystemMetrics(SM_CYCAPTION);
    int border = GetSystemMetrics(SM_CXBORDER);
    HWND top = CreateWindow("Rec", "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 50, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    // WS_CAPTION holds a dialog frame; its width is the dialog frame's.
    int edge = GetSystemMetrics(SM_CXDLGFRAME);
    Rect rc;
    GetClientRect(top, &rc);
    EXPECT_EQ(rc, (Rect{0, 0, 300 - 2 * edge, 200 - 2 * edge - caption}));
    HWND c = child(top, 10, 20, 50, 40, 7, WS_VISIBLE | WS_BORDER);
    HWND grand = child(c, 3, 4, 10, 10);
    Rect wr;
    GetWindowRect(c, &wr);
    // The top window's client area starts at (100 + edge, 50 + edge + caption). The child sits at
    // (10, 20) in it and is 50 by 40, so its far corner is at 10 + 50 = 60 and 20 + 40 = 60 from
    // that origin.
    EXPECT_EQ(wr, (Rect{100 + edge + 10, 50 + edge + caption + 20, 100 + edge + 60, 50 + edge + caption + 60}));
    Point p{0, 0};
    ClientToScreen(grand, &p);
    // A child's position counts from its parent's client area, which begins inside the parent's
    // border. The border is therefore added before the offsets 3 and 4.
    EXPECT_EQ(p, (Point{wr.left + border + 3, wr.top + border + 4}));
    ScreenToClient(grand, &p);
    EXPECT_EQ(p, (Point{0, 0}));
    Point q{1, 1};
    MapWindowPoints(grand, top, &q, 1);
    EXPECT_EQ(q, (Point{10 + border + 3 + 1, 20 + border + 4 + 1}));
    EXPECT_EQ(GetDlgItem(top, 7), c);
    EXPECT_EQ(GetDlgCtrlID(c), 7);
    EXPECT_EQ(GetParent(grand), c);
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_FALSE(IsChild(grand, top));
}

TEST_F(WindowTest, ZOrderOwnersAndTopmostWindows) {
    HWND a = popup(0, 0, 100, 100);
    HWND b = popup(50, 50, 100, 100);
    HWND owned = popup(20, 20, 30, 30, a);
    HWND topmost = CreateWindowEx(WS_EX_TOPMOST, "Rec", "", WS_POPUP | WS_VISIBLE, 60, 60, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    // Lists the top-level windows from the top of the z-order to the bottom.
    auto order = [] {
        std::vector<HWND> out;
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
        return out;
    };
    BringWindowToTop(b);
    EXPECT_EQ(order(), (std::vector<HWND>{topmost, b, owned, a}));
    BringWindowToTop(a);  // the owned window comes along, above its owner
    EXPECT_EQ(order(), (std::vector<HWND>{topmost, owned, a, b}));
    // The flags make the zero position and size ignored, so only the z-order changes.
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{topmost, owned, b, a}));  // still above its owner
    EXPECT_EQ(GetWindow(owned, GW_OWNER), a);
    EXPECT_EQ(GetParent(owned), a);

    // What is under a point follows the order.
    EXPECT_EQ(WindowFromPoint({65, 65}), topmost);
    EXPECT_EQ(WindowFromPoint({55, 55}), b);
    EXPECT_EQ(WindowFromPoint({25, 25}), owned);
    EXPECT_EQ(WindowFromPoint({10, 10}), a);
    EXPECT_EQ(WindowFromPoint({500, 500}), nullptr);
}

TEST_F(WindowTest, WindowFromPointSkipsHiddenAndStopsAtDisabledChildren) {
    HWND top = popup(0, 0, 200, 200);
    HWND upper = child(top, 10, 10, 50, 50);
    HWND lower = child(top, 30, 30, 50, 50);  // created later: above 'upper'
    HWND inner = child(lower, 5, 5, 10, 10);
    EXPECT_EQ(WindowFromPoint({50, 50}), lower);  // where 'upper' is too
    // The inner child covers 35 to 45 on the screen, since lower starts at 30 and places it at 5.
    // Hiding lower takes inner out of the search too, so the same point later gives upper.
    EXPECT_EQ(WindowFromPoint({36, 36}), inner);
    ShowWindow(lower, SW_HIDE);
    EXPECT_EQ(WindowFromPoint({50, 50}), upper);
    EXPECT_EQ(WindowFromPoint({36, 36}), upper);
    EXPECT_EQ(WindowFromPoint({70, 70}), top);
    ShowWindow(lower, SW_SHOW);
    EnableWindow(lower, false);
    // Only lower and top contain (70, 70), so once lower is disabled the answer is top.
    EXPECT_EQ(WindowFromPoint({70, 70}), top);
    // ChildWindowFromPoint still finds the disabled child. It looks at direct children only: the
    // point also lies in inner, yet lower is returned. A point over no child gives the parent, and
    // one outside the parent gives null.
    EXPECT_EQ(ChildWindowFromPoint(top, {40, 40}), lower);
    EXPECT_EQ(ChildWindowFromPoint(top, {150, 150}), top);
    EXPECT_EQ(ChildWindowFromPoint(top, {250, 10}), nullptr);
}

TEST_F(WindowTest, DestroyingTakesChildrenAndOwnedWindowsAlong) {
    HWND owner = popup(0, 0, 100, 100);
    HWND c = child(owner, 0, 0, 10, 10);
    HWND g = child(c, 0, 0, 5, 5);
    HWND owned = popup(0, 0, 10, 10, owner);
    HWND other = popup(200, 0, 10, 10);
    // Focus, capture and a timer are handed to windows about to be destroyed, so that the checks
    // below can show that all three are given up.
    SetFocus(g);
    SetCapture(c);
    SetTimer(g, 1, 10, nullptr);
    seen.clear();
    EXPECT_TRUE(DestroyWindow(owner));
    for (HWND w : {owner, c, g, owned}) EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(IsWindow(other));
    EXPECT_EQ(GetFocus(), other);  // activation moved on and took the focus
    EXPECT_EQ(GetCapture(), nullptr);
    // WM_DESTROY goes to a parent before its children; every window gets WM_NCDESTROY.
    std::vector<HWND> destroyed, ncDestroyed;
    for (const Seen& s : seen) {
        if (s.message == WM_DESTROY) destroyed.push_back(s.hwnd);
        if (s.message == WM_NCDESTROY) ncDestroyed.push_back(s.hwnd);
    }
    // The owned popup goes first, while its owner still exists; then the owner, its child and the
    // grandchild.
    EXPECT_EQ(destroyed, (std::vector<HWND>{owned, owner, c, g}));
    EXPECT_EQ(ncDestroyed.size(), 4u);
    EXPECT_FALSE(DestroyWindow(owner));
    // Waits past the 10 ms interval, so a timer that had survived its window would be due by now.
    Sleep(50);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(WindowTest, ShowHideMaximiseAndRestore) {
    HWND top = popup(10, 10, 100, 80, nullptr, 0);
    HWND c = child(top, 0, 0, 10, 10);
    // The child carries WS_VISIBLE itself, but visibility also requires its ancestors to be shown.
    EXPECT_FALSE(IsWindowVisible(c));  // its parent is hidden
    seen.clear();
    // ShowWindow returns whether the window was visible before, not whether it worked: false here,
    // true for the final hide.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_EQ(messagesOf(top).front(), WM_SHOWWINDOW);
    EXPECT_EQ(GetActiveWindow(), top);

    seen.clear();
    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    Rect rc;
    GetClientRect(top, &rc);
    EXPECT_EQ(rc, (Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    bool sawMaximised = false;
    for (const Seen& s : seen)
        if (s.hwnd == top && s.message == WM_SIZE && s.wParam == SIZE_MAXIMIZED) sawMaximised = true;
    EXPECT_TRUE(sawMaximised);
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(top));
    Rect wr;
    GetWindowRect(top, &wr);
    // The placement from before maximising comes back: 10 + 100 = 110 and 10 + 80 = 90. Minimising
    // and restoring below must lead to the same rectangle.
    EXPECT_EQ(wr, (Rect{10, 10, 110, 90}));
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    ShowWindow(top, SW_RESTORE);
    GetWindowRect(top, &wr);
    EXPECT_EQ(wr, (Rect{10, 10, 110, 90}));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(top));
}

TEST_F(WindowTest, MovingAndSizingTellTheWindowAndInvalidateWhatIsNew) {
    HWND top = popup(0, 0, 100, 100);
    pump();
    seen.clear();
    MoveWindow(top, 10, 20, 150, 100, true);
    EXPECT_EQ(messagesOf(top), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    Rect u;
    ASSERT_TRUE(GetUpdateRect(top, &u, false));
    // Update rectangles are in client coordinates. The move to (10, 20) does not appear in them;
    // only the growth from 100 to 150 wide does.
    EXPECT_EQ(u, (Rect{100, 0, 150, 100}));  // only the new strip
    pump();
    seen.clear();
    MoveWindow(top, 10, 20, 150, 100, true);  // no change, no messages
    EXPECT_TRUE(seen.empty());

    // A class with CS_HREDRAW repaints everything when the width changes.
    WNDCLASS wc;
    wc.style = CS_HREDRAW;
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "HRedraw";
    RegisterClass(&wc);
    HWND h = CreateWindow("HRedraw", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                          nullptr);
    pump();
    MoveWindow(h, 0, 0, 90, 100, true);
    ASSERT_TRUE(GetUpdateRect(h, &u, false));
    // Shrinking from 100 to 90 uncovers nothing new, so the full rectangle can come only from
    // CS_HREDRAW.
    EXPECT_EQ(u, (Rect{0, 0, 90, 100}));
    pump();
    MoveWindow(h, 0, 0, 90, 120, true);  // only the height: just the new strip
    ASSERT_TRUE(GetUpdateRect(h, &u, false));
    EXPECT_EQ(u, (Rect{0, 100, 90, 120}));
}

TEST_F(WindowTest, PaintingIsClippedToTheUpdateRegionAndErasesOnce) {
    HWND w = CreateWindow("Red", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
    pump();
    // Creation has already painted the window red, so it is turned white first; otherwise red
    // outside the update region would prove nothing.
    paintSolid(w, 0x00FFFFFF);
    Rect a{5, 5, 10, 10}, b{30, 20, 40, 25};
    InvalidateRect(w, &a, true);
    // This second call asks for no erase, but the erase requested by the first must stay pending.
    InvalidateRect(w, &b, false);
    Rect u;
    ASSERT_TRUE(GetUpdateRect(w, &u, false));
    // GetUpdateRect gives the box around both rectangles, while the region itself keeps them
    // apart. The pixel loop below shows the difference: the space between them must not be red.
    EXPECT_EQ(u, (Rect{5, 5, 40, 25}));
    eraseCount = 0;
    UpdateWindow(w);  // paints at once
    EXPECT_EQ(lastPaintBox, (Rect{5, 5, 40, 25}));
    EXPECT_EQ(eraseCount, 1);
    EXPECT_FALSE(GetUpdateRect(w, &u, false));
    Pixmap shot;
    ASSERT_TRUE(captureWindow(w, &shot, true));
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            bool inside = a.contains({x, y}) || b.contains({x, y});
            bool isRed = shot.at(x, y) == 0x00FF0000;
            EXPECT_EQ(isRed, inside) << x << "," << y;
            red += isRed;
        }
    // Right and bottom edges are exclusive, so the rectangles hold 5 * 5 = 25 and 10 * 5 = 50
    // pixels, 75 in all.
    EXPECT_EQ(red, 5 * 5 + 10 * 5);
}

TEST_F(WindowTest, ValidatingPartOfTheUpdateRegionKeepsTheRest) {
    HWND w = popup(0, 0, 100, 100);
    pump();
    Rect all{0, 0, 100, 100};
    InvalidateRect(w, &all, false);
    Rect left{0, 0, 50, 100};
    ValidateRect(w, &left);
    Rect u;
    ASSERT_TRUE(GetUpdateRect(w, &u, false));
    EXPECT_EQ(u, (Rect{50, 0, 100, 100}));
    // A null rectangle validates the whole client area.
    ValidateRect(w, nullptr);
    EXPECT_FALSE(GetUpdateRect(w, &u, false));
    // Invalidation outside the client area is ignored.
    Rect outside{200, 200, 300, 300};
    InvalidateRect(w, &outside, false);
    EXPECT_FALSE(GetUpdateRect(w, &u, false));
}

TEST_F(WindowTest, FocusAndActivationMessages) {
    HWND a = popup(0, 0, 50, 50);
    HWND ac = child(a, 0, 0, 10, 10);
    HWND b = popup(100, 0, 50, 50);
    HWND bc = child(b, 0, 0, 10, 10);
    // Focusing a child activates the top-level window it belongs to, so a becomes active although
    // b was created later.
    SetFocus(ac);
    EXPECT_EQ(GetActiveWindow(), a);
    seen.clear();
    EXPECT_EQ(SetFocus(bc), ac);
    EXPECT_EQ(GetFocus(), bc);
    EXPECT_EQ(GetActiveWindow(), b);
    // a is deactivated, b activated (its default handling takes the focus from ac),
    // then the focus moves on to bc.
    std::vector<std::pair<HWND, UINT>> got;
    for (const Seen& s : seen)
        if (s.message == WM_ACTIVATE || s.message == WM_SETFOCUS || s.message == WM_KILLFOCUS)
            got.emplace_back(s.hwnd, s.message);
    std::vector<std::pair<HWND, UINT>> want{{a, WM_ACTIVATE}, {b, WM_ACTIVATE},  {ac, WM_KILLFOCUS},
                                            {b, WM_SETFOCUS}, {b, WM_KILLFOCUS}, {bc, WM_SETFOCUS}};
    EXPECT_EQ(got, want);
    for (const Seen& s : seen) {
        if (s.message != WM_ACTIVATE) continue;
        // The low word of wParam tells which side of the change a window is on: a is being left, b
        // is being entered.
        EXPECT_EQ(LOWORD(s.wParam), s.hwnd == a ? WA_INACTIVE : WA_ACTIVE);
    }
    // Disabling takes the focus away.
    EnableWindow(b, false);
    // The focus was on bc, not on b itself: disabling a parent also takes the focus from its
    // child.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(b));
    // EnableWindow returns whether the window was disabled before the call.
    EXPECT_TRUE(EnableWindow(b, true));  // it was disabled
}

TEST_F(WindowTest, CaptureChangesAreAnnounced) {
    HWND a = popup(0, 0, 50, 50);
    HWND b = popup(100, 0, 50, 50);
    EXPECT_EQ(SetCapture(a), nullptr);
    seen.clear();
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_EQ(messagesOf(a), (std::vector<UINT>{WM_CAPTURECHANGED}));
    // The window losing the capture is the one told, and lParam names the window that gains it.
    EXPECT_EQ(seen.back().lParam, reinterpret_cast<LPARAM>(b));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(messagesOf(b), (std::vector<UINT>{WM_CAPTURECHANGED}));
}

TEST_F(WindowTest, TheScreenShowsWindowsInZOrderChildrenOverParents) {
    HWND back = popup(10, 10, 100, 100);
    HWND front = popup(60, 60, 100, 100);
    HWND c = child(back, 20, 20, 20, 20);
    pump();
    paintSolid(back, 0x00FF0000);
    paintSolid(front, 0x0000FF00);
    paintSolid(c, 0x000000FF);
    BringWindowToTop(front);
    Pixmap* screen = screenPixmap();
    // Point (5, 5) lies under no window. Sampling it spares the test from assuming a desktop
    // colour.
    std::uint32_t desktop = screen->at(5, 5);
    EXPECT_EQ(screen->at(15, 15), 0x00FF0000u);
    EXPECT_EQ(screen->at(35, 35), 0x000000FFu);  // child over its parent
    // On both axes back covers 10 to 110 and front 60 to 160, so (70, 70) lies in both and shows
    // whichever is on top, while (150, 150) lies in front alone.
    EXPECT_EQ(screen->at(70, 70), 0x0000FF00u);  // front over back
    EXPECT_EQ(screen->at(150, 150), 0x0000FF00u);
    BringWindowToTop(back);
    screen = screenPixmap();
    EXPECT_EQ(screen->at(70, 70), 0x00FF0000u);
    // A hidden window leaves the desktop (or what was under it) behind.
    ShowWindow(back, SW_HIDE);
    pump();
    screen = screenPixmap();
    EXPECT_EQ(screen->at(15, 15), desktop);
    EXPECT_NE(screen->at(70, 70), 0x00FF0000u);
    // Moving a window moves its pixels.
    MoveWindow(front, 300, 300, 100, 100, true);
    screen = screenPixmap();
    EXPECT_EQ(screen->at(350, 350), 0x0000FF00u);
    EXPECT_EQ(screen->at(150, 150), desktop);
}

TEST_F(WindowTest, DrawingOnTheScreenStaysUntilTheWindowsBelowChange) {
    HWND w = popup(0, 0, 100, 100);
    pump();
    paintSolid(w, 0x00FF0000);
    Pixmap* screen = screenPixmap();
    screen->set(50, 50, 0x00123456);
    // A null window stands for the screen itself: the pixel was set on the composed image, not in
    // a window's own pixels.
    windowPixelsChanged(nullptr);
    EXPECT_EQ(screenPixmap()->at(50, 50), 0x00123456u);
    paintSolid(w, 0x00FF0000);  // the window redraws: its pixels come back
    EXPECT_EQ(screenPixmap()->at(50, 50), 0x00FF0000u);
}

TEST_F(WindowTest, FramesShowTheCaptionAndWhetherTheWindowIsActive) {
    HWND a = CreateWindow("Rec", "Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                          nullptr, nullptr);
    pump();
    int edge = GetSystemMetrics(SM_CXFRAME);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    auto captionPixels = [&](std::uint32_t* barPixel, int* white) {
        Pixmap shot;
        // Passing false captures the frame as well as the client area, so the coordinates count
        // from the window's outer corner.
        captureWindow(a, &shot, false);
        *barPixel = shot.at(190, edge + caption / 2);  // right end of the bar: no text there
        *white = 0;
        for (int y = edge; y < edge + caption - 1; ++y)
            for (int x = edge; x < 100; ++x) *white += shot.at(x, y) == 0x00FFFFFF;
    };
    std::uint32_t bar;
    int white;
    captionPixels(&bar, &white);
    EXPECT_EQ(bar, 0x00000080u);  // active
    EXPECT_GT(white, 10);         // the title is written
    // A new visible popup becomes active, which leaves a with its inactive caption.
    HWND b = popup(300, 300, 10, 10);
    pump();
    EXPECT_EQ(GetActiveWindow(), b);
    captionPixels(&bar, &white);
    EXPECT_EQ(bar, 0x00808080u);  // inactive
    // With no title the same area must hold no white at all, which shows that the pixels counted
    // earlier were the text.
    SetWindowText(a, "");
    pump();
    captionPixels(&bar, &white);
    EXPECT_EQ(white, 0);
}

TEST_F(WindowTest, RedrawWindowInvalidatesValidatesAndPaintsTheTree) {
    HWND top = popup(0, 0, 100, 100);
    HWND c = child(top, 10, 10, 30, 30);
    pump();
    Rect u;
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE);
    EXPECT_TRUE(GetUpdateRect(top, &u, false));
    EXPECT_FALSE(GetUpdateRect(c, &u, false));  // children only when asked
    RedrawWindow(top, nullptr, nullptr, RDW_VALIDATE);
    EXPECT_FALSE(GetUpdateRect(top, &u, false));
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    EXPECT_TRUE(GetUpdateRect(c, &u, false));
    // The child's update rectangle is in its own client coordinates, so its position (10, 10) in
    // the parent does not show.
    EXPECT_EQ(u, (Rect{0, 0, 30, 30}));
    // RDW_UPDATENOW paints before the call returns, so both update regions are empty and no
    // WM_PAINT is left to find in the queue.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_FALSE(GetUpdateRect(top, &u, false));  // painted at once
    EXPECT_FALSE(GetUpdateRect(c, &u, false));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(WindowTest, ReparentingAndWalkingTheTree) {
    HWND a = popup(0, 0, 100, 100);
    HWND b = popup(200, 0, 100, 100);
    HWND c1 = child(a, 0, 0, 10, 10, 1);
    HWND c2 = child(a, 0, 0, 10, 10, 2);
    HWND g = child(c1, 0, 0, 5, 5, 3);
    static std::vector<HWND> walked;
    walked.clear();
    // Returning true from the callback keeps the walk going. The order expected below starts with
    // c2 because the child created last is on top, and g follows directly after its parent.
    EnumChildWindows(
        a,
        [](HWND h, LPARAM) {
            walked.push_back(h);
            return true;
        },
        0);
    EXPECT_EQ(walked, (std::vector<HWND>{c2, c1, g}));  // z-order, depth first
    EXPECT_EQ(GetWindow(a, GW_CHILD), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(SetParent(c1, b), a);
    EXPECT_EQ(GetParent(c1), b);
    EXPECT_TRUE(IsChild(b, g));
    EXPECT_FALSE(IsChild(a, g));
    // GetDlgItem searches the children a has now, so id 1 is gone after the move.
    EXPECT_EQ(GetDlgItem(a, 1), nullptr);
    Rect r;
    GetWindowRect(g, &r);
    EXPECT_EQ(r.left, 200);                // it moved with its new parent
    // Accepting g would make c1 its own ancestor and close the tree into a loop, so the call
    // returns null and the parent stays as it was.
    EXPECT_EQ(SetParent(c1, g), nullptr);  // not under its own child
    EXPECT_EQ(GetParent(c1), b);
}

TEST_F(WindowTest, AWindowCreatedMaximisedFillsTheScreenShownOrNot) {
    int caption = GetSystemMetrics(SM_CYCAPTION);
    for (bool visible : {true, false}) {
        // The position and size given here are not lost on a window that starts maximised: they
        // become its restored placement, checked below as 30 + 200 = 230 and 40 + 100 = 140.
        HWND w = CreateWindow("Rec", "", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | (visible ? WS_VISIBLE : 0), 30, 40,
                              200, 100, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(IsZoomed(w));
        EXPECT_EQ(IsWindowVisible(w), visible);
        Rect c;
        GetClientRect(w, &c);
        // The frame's edges lie outside the screen; the caption stays on it.
        EXPECT_EQ(c, (Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - caption}));
        ShowWindow(w, SW_RESTORE);
        Rect r;
        GetWindowRect(w, &r);
        EXPECT_EQ(r, (Rect{30, 40, 230, 140}));
        DestroyWindow(w);
    }
}

}  // namespace
