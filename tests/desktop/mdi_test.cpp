// The MDI frame and client: creating, activating, maximising, tiling and
// cascading document windows, the window list in the menu and the MDI keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/mdi.h"
#include "desktop/menu.h"
#include "dialog_helpers.h"

using namespace desktop;

namespace {

// Drives an MDI frame, its client and three document windows through the messages and keys a
// program would use. The frame creates the client while handling its own WM_CREATE, and the client
// creates the documents on WM_MDICREATE. Tests then change the arrangement and read the result
// from window rectangles, the window menu and the recorded activation messages. Modal situations,
// such as an open menu, a list or a window being dragged, are steered by scripts set up before the
// call that enters them. This constant is the command id of the first document; later ones count
// up from it.
constexpr UINT kFirstChild = 1;
// Set from inside the frame's WM_CREATE, before the frame's own CreateWindow has returned.
HWND g_client = nullptr;
// Must be created before the frame, because frameProc passes it on to the client.
HMENU g_windowMenu = nullptr;

// One recorded message with the document that received it. The handles in wParam and lParam are
// kept raw and cast back by the tests.
struct Activation {
    HWND to;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by documentProc in order of arrival. Creating the documents adds records too, so tests
// clear it just before the action they watch.
std::vector<Activation> g_activations;

// Creates the client on WM_CREATE and gives everything else to DefFrameProc. The -1 makes the
// creation of the frame fail when there is no client, which SetUp then reports.
LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        CLIENTCREATESTRUCT ccs;
        ccs.hWindowMenu = g_windowMenu;
        // Document commands start at 1 and stay well below the menu's own 601 and 602, so
        // WM_COMMAND can tell them apart.
        ccs.idFirstChild = kFirstChild;
        // The 10 by 10 size is provisional; the WM_SIZE sent by SetUp makes the client fill the
        // frame.
        g_client = CreateWindow(kMdiClientClass, "", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 10, 10,
                                hwnd, nullptr, nullptr, &ccs);
        return g_client ? 0 : -1;
    }
    return DefFrameProc(hwnd, g_client, message, wParam, lParam);
}

// Records the activation and move messages before they are handled, so their order is the order of
// arrival. WM_MDIACTIVATE ends here; the other recorded messages still go on to DefMDIChildProc.
LRESULT documentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MDIACTIVATE || message == WM_CHILDACTIVATE || message == WM_ENTERSIZEMOVE ||
        message == WM_EXITSIZEMOVE)
        g_activations.push_back({hwnd, message, wParam, lParam});
    if (message == WM_MDIACTIVATE) return 1;
    return DefMDIChildProc(hwnd, message, wParam, lParam);
}

class MdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless);
        // The list is global and would otherwise still hold the records of the test before.
        g_activations.clear();
        WNDCLASS frame;
        frame.lpfnWndProc = frameProc;
        frame.lpszClassName = "MdiTestFrame";
        RegisterClass(&frame);
        WNDCLASS doc;
        doc.lpfnWndProc = documentProc;
        doc.lpszClassName = "MdiTestDocument";
        RegisterClass(&doc);
        HMENU bar = CreateMenu();
        g_windowMenu = CreatePopupMenu();
        AppendMenu(g_windowMenu, MF_STRING, 601, "&Tile");
        AppendMenu(g_windowMenu, MF_STRING, 602, "&Cascade");
        // For a popup entry the id parameter carries the handle of the submenu.
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(g_windowMenu), "&Window");
        frame_ = CreateWindow("MdiTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                              900, 700, nullptr, bar, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        SendMessage(frame_, WM_SIZE, 0, 0);  // the frame sizes its client
        // The documents keep their creation order in docs_, so "south" at index 2 is the newest
        // and the active one when a test starts.
        for (const char* title : {"north", "east", "south"}) docs_.push_back(create(title));
    }
    void TearDown() override {
        // The menu handle has to be fetched while the frame still exists. Destroying the bar later
        // also destroys the Window menu attached to it.
        HMENU bar = GetMenu(frame_);
        DestroyWindow(frame_);
        DestroyMenu(bar);  // the program owns its menus
        stopDesktop();
    }
    // Sent rather than posted, so the structure on the stack outlives its use and the result is
    // the handle of the new document.
    HWND create(const char* title, std::uint32_t style = 0) {
        MDICREATESTRUCT mcs;
        mcs.szClass = "MdiTestDocument";
        mcs.szTitle = title;
        mcs.style = style;
        return reinterpret_cast<HWND>(SendMessage(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    }
    HWND active() const { return reinterpret_cast<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)); }
    // The document's rectangle in client coordinates of the MDI client, to compare with
    // clientArea(). Just the corner is converted, since the size is the same in both systems.
    Rect placeIn(HWND child) const {
        Rect r;
        GetWindowRect(child, &r);
        Point p{r.left, r.top};
        ScreenToClient(g_client, &p);
        return {p.x, p.y, p.x + r.width(), p.y + r.height()};
    }
    Rect clientArea() const {
        Rect r;
        GetClientRect(g_client, &r);
        return r;
    }
    std::vector<std::string> listedWindows() const {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(g_windowMenu); ++i) {
            const UINT id = GetMenuItemID(g_windowMenu, i);
            // Ids 1 to 9 are the listed documents. This leaves out Tile, Cascade and the "More
            // Windows..." entry, whose id is 10.
            if (id >= kFirstChild && id < kFirstChild + 9)
                out.push_back(menuItemText(g_windowMenu, static_cast<UINT>(i), MF_BYPOSITION));
        }
        return out;
    }
    // The program's loop: the MDI keys first, then the usual dispatch.
    void runLoop() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A key used up here must not be dispatched as well, or the document would also
            // receive it.
            if (TranslateMDISysAccel(g_client, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    HWND frame_ = nullptr;
    std::vector<HWND> docs_;
};

// The size stays the same, since both edges move by the same amount.
Rect shifted(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Every pair of rectangles is disjoint and together they cover the area exactly.
void expectPartition(const std::vector<Rect>& rects, const Rect& area) {
    // No overlap, nothing outside and a sum of areas equal to the whole leave no room for a gap.
    // The three checks need each other: two identical rectangles could have the right sum too.
    long long sum = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& a = rects[i];
        EXPECT_TRUE(a.left >= area.left && a.top >= area.top && a.right <= area.right &&
                    a.bottom <= area.bottom)
            << i;
        sum += static_cast<long long>(a.width()) * a.height();
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const Rect& b = rects[j];
            // Right and bottom edges do not belong to a rectangle, so neighbours that share an
            // edge do not overlap.
            const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(overlap) << i << " and " << j;
        }
    }
    EXPECT_EQ(sum, static_cast<long long>(area.width()) * area.height());
}

TEST_F(MdiTest, TheClientFillsTheFrameAndTheNewestChildIsActive) {
    Rect frameClient;
    GetClientRect(frame_, &frameClient);
    EXPECT_EQ(clientArea(), frameClient);
    EXPECT_EQ(active(), docs_[2]);
    EXPECT_EQ(GetFocus(), docs_[2]);
    // Ids follow the order of creation: 1, 2 and 3, so the second document has 2.
    EXPECT_EQ(GetDlgCtrlID(docs_[1]), static_cast<int>(kFirstChild) + 1);
    EXPECT_EQ(listedWindows(), (std::vector<std::string>{"&1 north", "&2 east", "&3 south"}));
    // The check mark shows the active document, here the third.
    EXPECT_EQ(GetMenuState(g_windowMenu, kFirstChild + 2, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
}

TEST_F(MdiTest, TilingFillsTheClientWithoutOverlap) {
    for (UINT how : {MDITILE_VERTICAL, MDITILE_HORIZONTAL}) {
        SendMessage(g_client, WM_MDITILE, how, 0);
        std::vector<Rect> rects;
        for (HWND d : docs_) rects.push_back(placeIn(d));
        expectPartition(rects, clientArea());
    }
    // More children, and a maximised one, tile the same way.
    docs_.push_back(create("west"));
    docs_.push_back(create("centre"));
    SendMessage(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(docs_[4]), 0);
    SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    std::vector<Rect> rects;
    for (HWND d : docs_) rects.push_back(placeIn(d));
    expectPartition(rects, clientArea());
    // Tiling has to restore the maximised document first, or it would not fit into its tile.
    EXPECT_FALSE(IsZoomed(docs_[4]));
}

TEST_F(MdiTest, TilingCanLeaveDisabledChildrenInPlace) {
    MoveWindow(docs_[1], 40, 50, 200, 150, true);
    EnableWindow(docs_[1], false);
    SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL | MDITILE_SKIPDISABLED, 0);
    // The width of 200 and height of 150 put the right edge at 240 and the bottom at 200; tiling
    // has left the rectangle alone.
    EXPECT_EQ(placeIn(docs_[1]), (Rect{40, 50, 240, 200}));
    // The two enabled documents share the whole client area, even where the disabled one lies.
    expectPartition({placeIn(docs_[0]), placeIn(docs_[2])}, clientArea());
    // Without the flag the disabled one is tiled too.
    SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    expectPartition({placeIn(docs_[0]), placeIn(docs_[1]), placeIn(docs_[2])}, clientArea());
}

TEST_F(MdiTest, CascadePlacesTheChildrenOnTheDiagonalWithTheActiveOnTop) {
    // Makes the oldest document active, so that it ends on top because it is active and not
    // because it is the newest.
    SendMessage(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(docs_[0]), 0);
    SendMessage(g_client, WM_MDICASCADE, 0, 0);
    std::vector<Rect> rects;
    // Goes from the top of the z-order to the bottom, so rects[0] belongs to the active document.
    for (HWND c = GetWindow(g_client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) rects.push_back(placeIn(c));
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(GetWindow(g_client, GW_CHILD), docs_[0]);  // the active child ends on top
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // An equal left and top means that the window sits on the diagonal from the client's
        // corner.
        EXPECT_EQ(rects[i].left, rects[i].top) << i;
        EXPECT_EQ(rects[i].width(), rects[0].width());
        if (i > 0) {
            EXPECT_LT(rects[i].left, rects[i - 1].left);  // further up the diagonal below in z-order
        }
    }
    EXPECT_EQ(rects.back().left, 0);
}

TEST_F(MdiTest, CtrlF6ActivatesTheNextChildAndTellsBoth) {
    g_activations.clear();
    // VK_F1 + 5 is F6.
    dialog_test::pressWith(VK_CONTROL, VK_F1 + 5);
    runLoop();
    const HWND now = active();
    EXPECT_NE(now, docs_[2]);
    EXPECT_EQ(GetFocus(), now);
    ASSERT_EQ(g_activations.size(), 3u);
    EXPECT_EQ(g_activations[0].to, docs_[2]);  // the one losing activation hears first
    EXPECT_EQ(g_activations[0].message, WM_MDIACTIVATE);
    EXPECT_EQ(reinterpret_cast<HWND>(g_activations[0].lParam), now);
    EXPECT_EQ(g_activations[1].to, now);
    // Both documents get the same pair: wParam names the one losing activation and lParam the one
    // gaining it.
    EXPECT_EQ(reinterpret_cast<HWND>(g_activations[1].wParam), docs_[2]);
    EXPECT_EQ(g_activations[2].message, WM_CHILDACTIVATE);
    // Repeated, it goes round all three children.
    std::vector<HWND> seen{docs_[2], now};
    // Two more steps make four entries in seen. The last is the starting document again and the
    // three before it are different, so no document was skipped.
    for (int i = 0; i < 2; ++i) {
        dialog_test::pressWith(VK_CONTROL, VK_F1 + 5);
        runLoop();
        seen.push_back(active());
    }
    EXPECT_EQ(seen[3], docs_[2]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[2], docs_[2]);
}

TEST_F(MdiTest, CtrlF4ClosesTheActiveChildAndTheListFollows) {
    // VK_F1 + 3 is F4.
    dialog_test::pressWith(VK_CONTROL, VK_F1 + 3);
    runLoop();
    EXPECT_FALSE(IsWindow(docs_[2]));
    EXPECT_TRUE(active() == docs_[0] || active() == docs_[1]);
    EXPECT_EQ(listedWindows(), (std::vector<std::string>{"&1 north", "&2 east"}));
    // A new title reaches the menu at once, without any call to refresh it.
    SetWindowText(docs_[1], "east (changed)");
    EXPECT_EQ(listedWindows()[1], "&2 east (changed)");
    // Choosing an entry of the window menu activates that child.
    SendMessage(frame_, WM_COMMAND, kFirstChild, 0);
    EXPECT_EQ(active(), docs_[0]);
    SendMessage(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(docs_[0]), 0);
    SendMessage(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(docs_[1]), 0);
    EXPECT_EQ(active(), nullptr);
    EXPECT_TRUE(listedWindows().empty());
    // Tile and Cascade are what remains.
    EXPECT_EQ(GetMenuItemCount(g_windowMenu), 2);  // the separator went too
}

// Beyond nine children the menu ends in "More Windows...", whose list holds
// them all: the tenth is chosen there and becomes active; with one fewer
// the entry goes.
TEST_F(MdiTest, MoreWindowsReachesEveryChildBeyondTheNinthListed) {
    // Seven more documents join the three of the fixture, which makes ten.
    for (const char* title : {"a", "b", "c", "d", "e", "f", "g"}) docs_.push_back(create(title));
    ASSERT_EQ(docs_.size(), 10u);
    EXPECT_EQ(listedWindows().size(), 9u);
    const int last = GetMenuItemCount(g_windowMenu) - 1;
    // The nine listed documents use ids 1 to 9, so this entry gets 1 + 9 = 10.
    EXPECT_EQ(GetMenuItemID(g_windowMenu, last), kFirstChild + 9);
    EXPECT_EQ(menuItemText(g_windowMenu, static_cast<UINT>(last), MF_BYPOSITION), "&More Windows...");

    SendMessage(frame_, WM_COMMAND, kFirstChild, 0);  // the first becomes active
    ASSERT_EQ(active(), docs_[0]);
    int listed = 0;
    // The script must exist before the command is sent, because SendMessage does not return until
    // the list has been closed. Its step runs while the list is open and has the focus.
    dialog_test::ModalScript script({[&] {
        HWND list = GetFocus();
        listed = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        // End goes to the last entry, the tenth document, and Return accepts it.
        injectKeyPress(VK_END);
        injectKeyPress(VK_RETURN);
    }});
    SendMessage(frame_, WM_COMMAND, kFirstChild + 9, 0);
    EXPECT_EQ(listed, 10);
    EXPECT_EQ(active(), docs_[9]);
    EXPECT_EQ(GetFocus(), docs_[9]);

    SendMessage(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(docs_[9]), 0);
    const int end = GetMenuItemCount(g_windowMenu) - 1;
    // With nine documents left the last entry is the ninth one itself, with id 9.
    EXPECT_EQ(GetMenuItemID(g_windowMenu, end), kFirstChild + 8);
}

TEST_F(MdiTest, AChildDestroyedDirectlyLeavesTheList) {
    DestroyWindow(docs_[1]);
    EXPECT_EQ(active(), docs_[2]);
    EXPECT_EQ(listedWindows(), (std::vector<std::string>{"&1 north", "&2 south"}));
    // The numbering closes the gap: the third document moves from id 3 to 2.
    EXPECT_EQ(GetDlgCtrlID(docs_[2]), static_cast<int>(kFirstChild) + 1);
    DestroyWindow(docs_[2]);
    // "north" still exists, but destroying the active document directly hands the activation to no
    // other. After closing with Ctrl+F4, in contrast, another document is active.
    EXPECT_EQ(active(), nullptr);
    dialog_test::pressWith(VK_CONTROL, VK_F1 + 5);
    runLoop();  // nothing to activate, nothing breaks
    EXPECT_EQ(active(), nullptr);
}

TEST_F(MdiTest, TheCaptionMovesAChildAndTheCornerSizesIt) {
    HWND doc = docs_[2];
    const Rect before = placeIn(doc);
    Rect wr;
    GetWindowRect(doc, &wr);
    const Point grab{wr.left + 60, wr.top + 10};  // on the caption
    // Forgets the records from creation, so the drag alone is counted below.
    g_activations.clear();
    {
        // Dispatching the press on the caption enters a loop of its own that lasts until the
        // button goes up. The script supplies the move and then the release from inside it;
        // without the release runLoop() would not return.
        dialog_test::ModalScript script({[&] {
                                             injectMouseMove({grab.x + 30, grab.y + 20});
                                         },
                                         [] { injectMouseButton(MouseButton::left, false); }});
        injectMouseMove(grab);
        injectMouseButton(MouseButton::left, true);
        runLoop();
    }
    EXPECT_EQ(placeIn(doc), shifted(before, 30, 20));
    // The document was already active, so dragging it records just the start and the end of the
    // move.
    ASSERT_EQ(g_activations.size(), 2u);
    EXPECT_EQ(g_activations[0].message, WM_ENTERSIZEMOVE);
    EXPECT_EQ(g_activations[1].message, WM_EXITSIZEMOVE);

    // A press sent on the bottom-right sizing border (as a size grip does) sizes the window.
    GetWindowRect(doc, &wr);
    const Point corner{wr.right - 2, wr.bottom - 2};
    // Confirms that the point 2 pixels inside the corner lies on the sizing border before the
    // presses are sent there.
    EXPECT_EQ(SendMessage(doc, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    // A sent WM_NCLBUTTONDOWN does not move the cursor, so it is brought to the corner beforehand
    // and the move is taken from the queue.
    injectMouseMove(corner);
    runLoop();
    {
        dialog_test::ModalScript script({[&] {
                                             injectMouseMove({corner.x + 40, corner.y + 25});
                                         },
                                         [] { injectKeyPress(VK_ESCAPE); }});
        SendMessage(doc, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTBOTTOMRIGHT), MAKELPARAM(corner.x, corner.y));
    }
    EXPECT_EQ(placeIn(doc), shifted(before, 30, 20));  // Esc put it back
    {
        dialog_test::ModalScript script({[&] {
                                             injectMouseMove({corner.x + 40, corner.y + 25});
                                         },
                                         [] { injectMouseButton(MouseButton::left, false); }});
        // The same drag as before, but ended by releasing the button, so this time the new size
        // stays.
        SendMessage(doc, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTBOTTOMRIGHT), MAKELPARAM(corner.x, corner.y));
    }
    const Rect sized = placeIn(doc);
    // The opposite corner stays where it was: the left edge keeps its 30 pixels from the first
    // move while the size grows by 40 and 25.
    EXPECT_EQ(sized.left, before.left + 30);
    EXPECT_EQ(sized.width(), before.width() + 40);
    EXPECT_EQ(sized.height(), before.height() + 25);
}

// A press that ends an open menu goes no further: the child under it stays
// behind the active one, as it does for a press on the menu bar. Here the
// Window menu is opened by a press on the bar, and a press on the caption
// of the first child, still showing behind the others, ends it.
TEST_F(MdiTest, APressThatEndsAMenuActivatesNoChild) {
    Rect frame, north;
    GetWindowRect(frame_, &frame);
    GetWindowRect(docs_[0], &north);
    const Point onBar{frame.left + 20,
                      frame.top + GetSystemMetrics(SM_CYCAPTION) + 4 + GetSystemMetrics(SM_CYMENU) / 2};
    // Checks the computed point first, so a wrong position fails here and not as a menu that did
    // not open.
    ASSERT_EQ(SendMessage(frame_, WM_NCHITTEST, 0, MAKELPARAM(onBar.x, onBar.y)), HTMENU);
    const Point onNorth{north.right - 60, north.top + 5};  // right of the open menu
    ASSERT_EQ(WindowFromPoint(onNorth), docs_[0]) << "the first child's caption shows";
    ASSERT_EQ(active(), docs_[2]);
    g_activations.clear();
    bool menuWasOpen = false;
    {
        // The steps run while the menu is open. The first presses on the document's caption, which
        // ends the menu, and the second lets the button go.
        dialog_test::ModalScript script({[&] {
                                             menuWasOpen = true;
                                             injectMouseMove(onNorth);
                                             injectMouseButton(MouseButton::left, true);
                                         },
                                         [] { injectMouseButton(MouseButton::left, false); }});
        injectMouseMove(onBar);
        injectMouseButton(MouseButton::left, true);
        // Press and release are both queued before the loop runs, so the menu is opened by an
        // ordinary click on the bar.
        injectMouseButton(MouseButton::left, false);
        runLoop();
    }
    // Handles what was still queued when the menu closed, so a late activation would show up in
    // the checks.
    runLoop();
    // If the menu had not opened, the script would not have pressed anywhere and the checks below
    // would pass without meaning.
    ASSERT_TRUE(menuWasOpen);
    EXPECT_EQ(active(), docs_[2]);
    EXPECT_TRUE(g_activations.empty()) << "a child was activated";
    // Without a menu open the same press activates the child.
    injectMouseMove(onNorth);
    injectMouseButton(MouseButton::left, true);
    injectMouseButton(MouseButton::left, false);
    runLoop();
    EXPECT_EQ(active(), docs_[0]);
}

TEST_F(MdiTest, AMaximisedChildHandsMaximisingOn) {
    SendMessage(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(docs_[2]), 0);
    bool maximized = false;
    // The lParam points to a flag that the client fills with whether the active document is
    // maximised.
    EXPECT_EQ(reinterpret_cast<HWND>(
                  SendMessage(g_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized))),
              docs_[2]);
    EXPECT_TRUE(maximized);
    Rect childClient;
    GetClientRect(docs_[2], &childClient);
    EXPECT_EQ(childClient.width(), clientArea().width());
    SendMessage(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(docs_[0]), 0);
    // Activating another document moves the maximised state to it; the old one is restored.
    EXPECT_TRUE(IsZoomed(docs_[0]));
    EXPECT_FALSE(IsZoomed(docs_[2]));
    // A click on a child activates it.
    SendMessage(g_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(docs_[0]), 0);
    // Tiling uncovers the second document, so that the click lands on it.
    SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    dialog_test::clickWindow(docs_[1]);
    runLoop();
    EXPECT_EQ(active(), docs_[1]);
}

TEST_F(MdiTest, MinimisedChildrenLineUpAndTilingLeavesTheirRowFree) {
    SendMessage(docs_[0], WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessage(docs_[1], WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(docs_[0]));
    // The third document was active all along, and minimising the others does not change that.
    EXPECT_EQ(active(), docs_[2]);
    const Rect a = placeIn(docs_[0]), b = placeIn(docs_[1]);
    // The minimised documents form one row along the bottom of the client: equal tops, and the
    // second no further left than the end of the first.
    EXPECT_EQ(a.bottom, clientArea().bottom);
    EXPECT_EQ(a.top, b.top);
    EXPECT_LE(a.right, b.left);
    SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    const Rect tiled = placeIn(docs_[2]);
    EXPECT_EQ(tiled.top, 0);
    // The tile ends where the row of minimised documents begins and so covers none of them.
    EXPECT_EQ(tiled.bottom, a.top);
    EXPECT_EQ(tiled.width(), clientArea().width());
    // Tiling leaves the minimised documents minimised.
    EXPECT_TRUE(IsIconic(docs_[0]));
}

}  // namespace
