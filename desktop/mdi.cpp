// The MDI client window, the default frame and child procedures and the MDI keys.
#include "desktop/mdi.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/dialog.h"
#include "desktop/menu.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

// Pixels between neighbouring windows, both for default positions of new children and in cascade.
constexpr int kCascadeStep = 24;
constexpr int kMaxListedChildren = 9;
// With more children the menu ends in "More Windows...", of the id after the
// listed ones, which lists them all in a dialog.
constexpr const char* kMoreWindowsText = "&More Windows...";
// Has to equal the id of the LISTBOX line in the template below, which is plain text and can't use
// the constant.
constexpr int kChooserList = 100;
constexpr const char* kChooserTemplate = R"(DIALOG 0 0 180 130
STYLE WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
CAPTION "Select Window"
CONTROL "&Select Window:" -1 STATIC SS_LEFT 7 6 166 8
CONTROL "" 100 LISTBOX LBS_NOTIFY|WS_VSCROLL|WS_TABSTOP 7 16 166 88
CONTROL "OK" 1 BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP 66 110 50 14
CONTROL "Cancel" 2 BUTTON BS_PUSHBUTTON|WS_TABSTOP 123 110 50 14
)";

// What one client window knows about its children. The position in the vector, the window id and
// the menu id go together, so each removal has to be followed by renumber and refreshWindowMenu,
// or a menu choice would reach the wrong child.
struct ClientState {
    HMENU windowMenu = nullptr;
    UINT firstId = 0;
    std::vector<HWND> children;  // creation order; child i has the id firstId + i
    HWND active = nullptr;
    int listed = 0;  // menu entries added for the children (and a separator before them)
};

void refreshWindowMenu(ClientState& s);
void renumber(ClientState& s);

// Forgets children destroyed without the client's knowledge (DestroyWindow
// called on them directly).
void forgetDeadChildren(HWND client, ClientState& s) {
    // A child that was given another parent counts as gone too, though its window lives on.
    const auto gone = std::remove_if(s.children.begin(), s.children.end(),
                                     [&](HWND c) { return !IsWindow(c) || GetParent(c) != client; });
    // The usual case: nothing is gone, so the ids and the menu aren't touched.
    if (gone == s.children.end()) return;
    s.children.erase(gone, s.children.end());
    if (s.active && !IsWindow(s.active)) s.active = nullptr;
    renumber(s);
    refreshWindowMenu(s);
}

// Gives null for anything but a living MDI client. The class is checked first because controlState
// is asked for this one type of state. Each call also drops dead children, so callers start from a
// current list.
ClientState* clientState(HWND client) {
    char name[16] = {};
    if (!IsWindow(client) || GetClassName(client, name, sizeof name) == 0 ||
        std::string(name) != kMdiClientClass)
        return nullptr;
    ClientState* s = controlState<ClientState>(client);
    if (s) forgetDeadChildren(client, *s);
    return s;
}

bool isChildOf(const ClientState& s, HWND child) {
    return child && std::find(s.children.begin(), s.children.end(), child) != s.children.end();
}

// ---- The window list in the menu ----------------------------------------------------

void removeListedEntries(ClientState& s) {
    // The menu may have been destroyed before the client; then only the count needs resetting.
    if (!s.windowMenu || !IsMenu(s.windowMenu)) {
        s.listed = 0;
        return;
    }
    // Tries all ten ids, firstId to firstId + 9, because 'listed' doesn't count the "More
    // Windows..." entry.
    for (int i = 0; i <= kMaxListedChildren; ++i)  // and "More Windows..."
        DeleteMenu(s.windowMenu, s.firstId + static_cast<UINT>(i), MF_BYCOMMAND);
    if (s.listed > 0) {
        // The separator was added with id 0, so it can only be removed by position. With the
        // entries below it gone it is the last item. The tests on 'listed' and MF_SEPARATOR
        // protect the program's own items.
        const int last = GetMenuItemCount(s.windowMenu) - 1;
        if (last >= 0 && (GetMenuState(s.windowMenu, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR))
            DeleteMenu(s.windowMenu, static_cast<UINT>(last), MF_BYPOSITION);
    }
    s.listed = 0;
}

void refreshWindowMenu(ClientState& s) {
    // The list is always rebuilt from nothing, so titles, check mark and numbers can't go stale
    // one by one.
    removeListedEntries(s);
    if (!s.windowMenu || !IsMenu(s.windowMenu) || s.children.empty()) return;
    AppendMenu(s.windowMenu, MF_SEPARATOR, 0, nullptr);
    const int n = std::min(static_cast<int>(s.children.size()), kMaxListedChildren);
    for (int i = 0; i < n; ++i) {
        HWND c = s.children[static_cast<std::size_t>(i)];
        char title[256] = {};
        GetWindowText(c, title, sizeof title);
        // The digit is the mnemonic: the second child, titled "Notes", shows as "&2 Notes".
        const std::string text = "&" + std::to_string(i + 1) + " " + title;
        AppendMenu(s.windowMenu, MF_STRING | (c == s.active ? MF_CHECKED : 0), s.firstId + static_cast<UINT>(i),
                   text.c_str());
    }
    // This id is also the tenth child's own id, so DefFrameProc has to test for this entry before
    // it looks up a child.
    if (static_cast<int>(s.children.size()) > kMaxListedChildren)
        AppendMenu(s.windowMenu, MF_STRING, s.firstId + static_cast<UINT>(kMaxListedChildren),
                   kMoreWindowsText);
    s.listed = n;
}

// Closes the gaps after a removal: with firstId 100 and the second of three children gone, the
// last one changes from 102 to 101.
void renumber(ClientState& s) {
    for (std::size_t i = 0; i < s.children.size(); ++i)
        SetWindowLongPtr(s.children[i], GWLP_ID, static_cast<LONG_PTR>(s.firstId + i));
}

// ---- Activation ---------------------------------------------------------------------

void activate(HWND client, ClientState& s, HWND child) {
    // Switches the active child in a fixed order: the old one is told, the new one is raised and
    // shown, then told, and gets the focus last. Each message runs program code, so the state is
    // checked again after it.
    if (!isChildOf(s, child)) return;
    HWND old = s.active;
    if (child == old) {
        // The child is active already, so only a focus that has left it is fetched back; a control
        // inside it keeps the focus.
        if (GetFocus() != child && !IsChild(child, GetFocus())) SetFocus(child);
        return;
    }
    const bool keepMaximized = old && IsZoomed(old);
    // Set before any message goes out. A WM_SETFOCUS that reaches the child during the switch then
    // finds it active, and DefMDIChildProc doesn't ask for activation again.
    s.active = child;
    if (old && IsWindow(old))
        SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    // The old child's handler may have destroyed the new one or activated a third. In that case
    // the nested call has done the work and this one stops.
    if (!IsWindow(child) || s.active != child) return;
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The maximised state passes from the old child to the new one, so switching doesn't drop back
    // to normal size.
    if (keepMaximized) {
        if (IsWindow(old)) ShowWindow(old, SW_RESTORE);
        ShowWindow(child, SW_SHOWMAXIMIZED);
    } else if (!IsWindowVisible(child)) {
        ShowWindow(child, SW_SHOW);
    }
    SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    if (!IsWindow(child) || s.active != child) return;
    SendMessage(child, WM_CHILDACTIVATE, 0, 0);
    if (IsWindow(child) && s.active == child && GetFocus() != child && !IsChild(child, GetFocus()))
        SetFocus(child);
    refreshWindowMenu(s);
    (void)client;
}

// The children in z-order, topmost first.
std::vector<HWND> zOrder(HWND client, const ClientState& s) {
    std::vector<HWND> out;
    // Walks all direct children of the client and keeps those in the list, so other windows placed
    // there are left out.
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (isChildOf(s, c)) out.push_back(c);
    return out;
}

// The next child after 'from' in z-order (previous: the bottom one), among
// the visible, enabled ones; the one passed over goes to the bottom.
void activateNext(HWND client, ClientState& s, HWND from, bool previous) {
    std::vector<HWND> order = zOrder(client, s);
    if (!from) from = s.active;
    order.erase(std::remove_if(order.begin(), order.end(),
                               [&](HWND c) {
                                   // The starting child stays in even if hidden or disabled,
                                   // because its position is needed to find its neighbour.
                                   return c != from && (!IsWindowVisible(c) || !IsWindowEnabled(c));
                               }),
                order.end());
    // Nothing to switch to, so the active child stays as it is. destroyChild relies on this to
    // notice that it removes the last one.
    if (order.size() < 2) return;
    const auto at = std::find(order.begin(), order.end(), from);
    if (at == order.end()) return;
    HWND next = nullptr;
    if (previous) {
        // The bottom child comes up, or the one above it if the walk starts at the bottom itself.
        next = order.back() == from ? *(order.end() - 2) : order.back();
    } else {
        next = (at + 1 != order.end()) ? *(at + 1) : order.front();
    }
    activate(client, s, next);
    // Sending the old child down makes the two directions undo each other: from A, B, C a step
    // forward gives B, C, A, and a step back brings A to the top again.
    if (!previous && IsWindow(from))
        SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- Creating and destroying children -------------------------------------------------

HWND createChild(HWND client, ClientState& s, const MDICREATESTRUCT* mcs) {
    if (!mcs || !mcs->szClass) return nullptr;
    Rect area;
    GetClientRect(client, &area);
    const int n = static_cast<int>(s.children.size());
    // Default positions move down and right by 24 and start again after eight: with three children
    // present the offset is 72, with eight it is 0.
    const int offset = (n % 8) * kCascadeStep;
    const int w = mcs->cx == CW_USEDEFAULT ? area.width() * 3 / 4 : mcs->cx;
    const int h = mcs->cy == CW_USEDEFAULT ? area.height() * 3 / 4 : mcs->cy;
    const int x = mcs->x == CW_USEDEFAULT ? offset : mcs->x;
    const int y = mcs->y == CW_USEDEFAULT ? offset : mcs->y;
    // The frame parts are the same for every child; of the caller's style only disabled and the
    // scroll bars are taken over. Minimise and maximise are carried out by ShowWindow after
    // creation.
    const std::uint32_t style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                                WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                                (mcs->style & (WS_DISABLED | WS_VSCROLL | WS_HSCROLL));
    // Equals firstId plus the index the child gets when it is appended below.
    const UINT id = s.firstId + static_cast<UINT>(n);
    // The child's creation messages point to this local copy, so a window procedure must not keep
    // the pointer after creation.
    MDICREATESTRUCT copy = *mcs;
    HWND child = CreateWindowEx(0, mcs->szClass, mcs->szTitle ? mcs->szTitle : "", style, x, y, w, h, client,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, &copy);
    // The creation handlers may have destroyed the client, and its state must not be touched then.
    if (!child || !IsWindow(client)) return nullptr;
    s.children.push_back(child);
    // A new child also opens maximised when the active one is.
    const bool maximize = (mcs->style & WS_MAXIMIZE) || (s.active && IsZoomed(s.active));
    if (mcs->style & WS_MINIMIZE) {
        // A child created minimised isn't activated; the active one keeps its place.
        ShowWindow(child, SW_SHOWMINNOACTIVE);
    } else {
        if (maximize) {
            // Restored here first, so that activate below finds no maximised old child and doesn't
            // repeat the change.
            if (s.active && IsZoomed(s.active)) ShowWindow(s.active, SW_RESTORE);
            ShowWindow(child, SW_SHOWMAXIMIZED);
        } else {
            ShowWindow(child, SW_SHOW);
        }
        if (IsWindow(child)) activate(client, s, child);
    }
    refreshWindowMenu(s);
    return IsWindow(child) ? child : nullptr;
}

void destroyChild(HWND client, ClientState& s, HWND child) {
    if (!isChildOf(s, child)) return;
    if (s.active == child) {
        // The successor is activated while the child still exists, so its handler can still get
        // the deactivation message and the focus has somewhere to go.
        activateNext(client, s, child, false);
        if (s.active == child) s.active = nullptr;  // it was the only one
    }
    // Taken off the list before DestroyWindow: activate refuses windows that aren't listed, so a
    // message during destruction can't make the dying child active again.
    s.children.erase(std::find(s.children.begin(), s.children.end(), child));
    DestroyWindow(child);
    renumber(s);
    refreshWindowMenu(s);
}

// ---- Arrangements ---------------------------------------------------------------------

// The children an arrangement moves: shown and not minimised (and enabled when
// disabled ones are skipped), maximised ones restored first; bottom of the
// z-order first, so that the active child ends on top of a cascade.
std::vector<HWND> arrangeable(HWND client, const ClientState& s, UINT how) {
    std::vector<HWND> order = zOrder(client, s);
    std::reverse(order.begin(), order.end());
    std::vector<HWND> out;
    for (HWND c : order) {
        if (!IsWindowVisible(c) || IsIconic(c)) continue;
        if ((how & MDITILE_SKIPDISABLED) && !IsWindowEnabled(c)) continue;
        // A maximised child would not fit a tile or cascade place, so it returns to normal size
        // before it is moved.
        if (IsZoomed(c)) ShowWindow(c, SW_RESTORE);
        out.push_back(c);
    }
    return out;
}

// The client area less the row of minimised children along the bottom.
Rect arrangeArea(HWND client, const ClientState& s) {
    Rect area;
    GetClientRect(client, &area);
    int iconTop = area.bottom;
    for (HWND c : s.children)
        if (IsWindowVisible(c) && IsIconic(c)) {
            Rect r;
            GetWindowRect(c, &r);
            Point p{r.left, r.top};
            ScreenToClient(client, &p);
            // The highest icon sets the limit: in a client 400 high with icons starting at 376 the
            // area ends at 376.
            iconTop = std::min(iconTop, p.y);
        }
    // Keeps the area at least one pixel high even when icons fill the client.
    area.bottom = std::max(area.top + 1, iconTop);
    return area;
}

int tile(HWND client, ClientState& s, UINT how) {
    const std::vector<HWND> kids = arrangeable(client, s, how);
    const int n = static_cast<int>(kids.size());
    if (n == 0) return 0;
    const Rect area = arrangeArea(client, s);
    const bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
    // Columns (rows when horizontal) of about equal counts; the later ones take one more.
    const int lanes = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    const int across = horizontal ? area.height() : area.width();
    const int along = horizontal ? area.width() : area.height();
    int k = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        // Five children give two lanes, with 2 and 3 windows. There are never more lanes than
        // children, so the count is at least 1 and the divisions below can't be by zero.
        const int count = n / lanes + (lane >= lanes - n % lanes ? 1 : 0);
        // Each edge is computed from the whole length, so neighbours share it and rounding leaves
        // no gap: 100 pixels in three lanes split at 33 and 66.
        const int a0 = lane * across / lanes, a1 = (lane + 1) * across / lanes;
        for (int i = 0; i < count; ++i, ++k) {
            const int b0 = i * along / count, b1 = (i + 1) * along / count;
            const Rect r = horizontal ? Rect{area.left + b0, area.top + a0, area.left + b1, area.top + a1}
                                      : Rect{area.left + a0, area.top + b0, area.left + a1, area.top + b1};
            MoveWindow(kids[static_cast<std::size_t>(k)], r.left, r.top, r.width(), r.height(), true);
        }
    }
    return n;
}

int cascade(HWND client, ClientState& s, UINT how) {
    const std::vector<HWND> kids = arrangeable(client, s, how);
    const int n = static_cast<int>(kids.size());
    if (n == 0) return 0;
    const Rect area = arrangeArea(client, s);
    const int span = (n - 1) * kCascadeStep;
    // Each window is smaller by all the steps together, so the last one still ends at the edge:
    // three children in a width of 600 get 552. Half the area is the lower limit, and a long
    // cascade may then run past the edge.
    const int w = std::max(area.width() - span, area.width() / 2);
    const int h = std::max(area.height() - span, area.height() / 2);
    for (int i = 0; i < n; ++i) {
        HWND c = kids[static_cast<std::size_t>(i)];
        MoveWindow(c, area.left + i * kCascadeStep, area.top + i * kCascadeStep, w, h, true);
        // Raising them in turn leaves the last one on top, which was the topmost before.
        SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return n;
}

// Minimised children side by side along the bottom of the client, in rows upwards.
void arrangeIcons(HWND client, const ClientState& s) {
    Rect area;
    GetClientRect(client, &area);
    int x = area.left, bottom = area.bottom;
    for (HWND c : s.children) {
        if (!IsWindowVisible(c) || !IsIconic(c)) continue;
        Rect r;
        GetWindowRect(c, &r);
        // Starts a new row above when the next icon would cross the right edge. An icon wider than
        // the client still gets a place, as the first of its row.
        if (x > area.left && x + r.width() > area.right) {
            x = area.left;
            bottom -= r.height();
        }
        moveMinimizedWindow(c, {x, bottom - r.height()});
        x += r.width();
    }
}

LRESULT clientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ClientState* s = attachControlState<ClientState>(hwnd, message);
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    // Skipped on WM_DESTROY, because it could build the window list again just when the client is
    // about to take it out of the menu.
    if (message != WM_DESTROY) forgetDeadChildren(hwnd, *s);
    switch (message) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // Without creation data the client works without a window menu and numbers its children
        // from 0.
        if (const auto* ccs = cs ? static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr) {
            s->windowMenu = ccs->hWindowMenu;
            s->firstId = ccs->idFirstChild;
        }
        return 0;
    }
    case WM_DESTROY:
        // The menu belongs to the program and may outlive the client, so the entries must not stay
        // in it.
        removeListedEntries(*s);
        return 0;
    case WM_ERASEBKGND: {
        Rect r;
        GetClientRect(hwnd, &r);
        fillSolid(reinterpret_cast<HDC>(wParam), r, kShadowColor);
        return 1;
    }
    case WM_SETFOCUS:
        // The client doesn't keep the focus itself but hands it to the active child.
        if (s->active && IsWindow(s->active)) SetFocus(s->active);
        return 0;
    case WM_SIZE:
        // Works on a copy, since ShowWindow sends messages whose handlers may add or remove
        // children.
        for (HWND c : std::vector<HWND>(s->children))
            if (IsWindow(c) && IsZoomed(c)) {
                // Restoring first makes the second call compute the maximised size again from the
                // new client area.
                ShowWindow(c, SW_RESTORE);
                ShowWindow(c, SW_SHOWMAXIMIZED);
            }
        return 0;
    case WM_MDICREATE:
        return reinterpret_cast<LRESULT>(
            createChild(hwnd, *s, reinterpret_cast<const MDICREATESTRUCT*>(lParam)));
    case WM_MDIDESTROY:
        destroyChild(hwnd, *s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIACTIVATE:
        activate(hwnd, *s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIGETACTIVE:
        // A caller that passes lParam must point it to a bool, not to a wider integer.
        if (auto* maximized = reinterpret_cast<bool*>(lParam)) *maximized = s->active && IsZoomed(s->active);
        return reinterpret_cast<LRESULT>(s->active);
    case WM_MDINEXT:
        // A null wParam starts from the active child; a non-zero lParam goes backwards.
        activateNext(hwnd, *s, reinterpret_cast<HWND>(wParam), lParam != 0);
        return 0;
    case WM_MDIMAXIMIZE: {
        HWND c = reinterpret_cast<HWND>(wParam);
        if (!isChildOf(*s, c)) return 0;
        ShowWindow(c, SW_SHOWMAXIMIZED);
        activate(hwnd, *s, c);
        return 0;
    }
    case WM_MDIRESTORE: {
        HWND c = reinterpret_cast<HWND>(wParam);
        if (isChildOf(*s, c)) ShowWindow(c, SW_RESTORE);
        return 0;
    }
    case WM_MDITILE:
        return tile(hwnd, *s, static_cast<UINT>(wParam)) > 0;
    case WM_MDICASCADE:
        return cascade(hwnd, *s, static_cast<UINT>(wParam)) > 0;
    case WM_MDIICONARRANGE:
        arrangeIcons(hwnd, *s);
        return 0;
    case WM_MDISETMENU: {
        HMENU frameMenu = GetMenu(GetParent(hwnd));
        if (lParam) {
            // The old entries have to go while windowMenu still names the menu that holds them.
            // With a null lParam the menu stays and the list is only rebuilt.
            removeListedEntries(*s);
            s->windowMenu = reinterpret_cast<HMENU>(lParam);
        }
        refreshWindowMenu(*s);
        // The result is the frame's menu, which this message leaves unchanged.
        return reinterpret_cast<LRESULT>(frameMenu);
    }
    case WM_MDIREFRESHMENU:
        refreshWindowMenu(*s);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- The list of all children ---------------------------------------------------

// The children the chooser lists, in creation order, while it runs.
std::vector<HWND>* chooserChildren = nullptr;
// The child to preselect; it is compared by handle while the list is filled.
HWND chooserActive = nullptr;

LRESULT chooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(dialog, kChooserList);
        int selected = 0;
        for (std::size_t i = 0; chooserChildren && i < chooserChildren->size(); ++i) {
            char title[256] = {};
            GetWindowText((*chooserChildren)[i], title, sizeof title);
            // The list box has no sort style, so an entry's index equals the child's index in
            // chooserChildren. The result of the dialog depends on that.
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
            if ((*chooserChildren)[i] == chooserActive) selected = static_cast<int>(i);
        }
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        SetFocus(list);
        return 0;
    }
    case WM_COMMAND: {
        const int id = static_cast<int>(LOWORD(wParam));
        // A double click counts as OK. The dialog ends with the index plus one, so 0 means no
        // choice, either from Cancel or from OK with nothing selected (-1 + 1).
        const bool chosen = id == IDOK || (id == kChooserList && HIWORD(wParam) == LBN_DBLCLK);
        if (chosen)
            EndDialog(dialog, SendDlgItemMessage(dialog, kChooserList, LB_GETCURSEL, 0, 0) + 1);
        else if (id == IDCANCEL)
            EndDialog(dialog, 0);
        return 1;
    }
    default:
        return 0;
    }
}

// Lists every child in a dialog; the one chosen becomes active.
void chooseFromAllChildren(HWND frame, HWND client, ClientState& s) {
    DialogTemplate t;
    if (!parseDialogTemplate(kChooserTemplate, t)) return;
    // The program goes on handling messages while the dialog runs and the list may change, so the
    // chosen index refers to this copy.
    std::vector<HWND> children = s.children;
    chooserChildren = &children;
    chooserActive = s.active;
    const std::intptr_t result = DialogBoxIndirectParam(t, frame, chooserProc, 0);
    chooserChildren = nullptr;
    // The client may have been destroyed in the meantime, so its state is looked up again and 's'
    // isn't used any more.
    ClientState* now = clientState(client);
    if (result <= 0 || result > static_cast<std::intptr_t>(children.size()) || !now) return;
    HWND c = children[static_cast<std::size_t>(result - 1)];
    // The chosen child may have been closed while the dialog was open.
    if (!isChildOf(*now, c)) return;
    if (IsIconic(c)) ShowWindow(c, SW_RESTORE);
    activate(client, *now, c);
}

HWND clientOfChild(HWND child) {
    HWND parent = GetParent(child);
    return clientState(parent) ? parent : nullptr;
}

}  // namespace

void registerMdiClientClass() { registerLayerClass(kMdiClientClass, clientProc); }

LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    ClientState* s = clientState(client);
    switch (message) {
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        // Must come before the lookup below: with ten or more children this id also falls in the
        // range of the child ids.
        if (s && id == s->firstId + kMaxListedChildren &&
            static_cast<int>(s->children.size()) > kMaxListedChildren) {
            chooseFromAllChildren(frame, client, *s);
            return 0;
        }
        if (s && id >= s->firstId && id < s->firstId + s->children.size() && !s->children.empty()) {
            // With firstId 500 the command 502 means the third child. This holds because renumber
            // and the menu use the same order.
            HWND c = s->children[id - s->firstId];
            if (IsIconic(c)) ShowWindow(c, SW_RESTORE);
            activate(client, *s, c);
            return 0;
        }
        break;
    }
    case WM_SIZE:
        if (s) {
            Rect r;
            GetClientRect(frame, &r);
            // The client fills the whole frame. A frame that needs room for a toolbar has to place
            // the client itself and not pass WM_SIZE on to here.
            MoveWindow(client, 0, 0, r.width(), r.height(), true);
        }
        return 0;
    case WM_SETFOCUS:
        if (s) {
            SetFocus(client);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(frame, message, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = clientOfChild(child);
    ClientState* s = clientState(client);
    // A window whose parent isn't an MDI client gets the ordinary default handling.
    if (!s) return DefWindowProc(child, message, wParam, lParam);
    switch (message) {
    case WM_CLOSE:
        // Closing goes through the client, so that another child is activated and the list and
        // menu are updated with the destruction.
        SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system and have to be masked
        // off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
            return 0;
        case SC_RESTORE:
            SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
            return 0;
        case SC_MINIMIZE:
            // Another child takes over before this one shrinks. If there is none, it stays the
            // active child while minimised.
            if (s->active == child) activateNext(client, *s, child, false);
            ShowWindow(child, SW_SHOWMINNOACTIVE);
            arrangeIcons(client, *s);
            return 0;
        case SC_CLOSE:
            // Sent as a message to the child, so the program's own procedure can ask about unsaved
            // work and refuse.
            SendMessage(child, WM_CLOSE, 0, 0);
            return 0;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child),
                        (wParam & 0xFFF0) == SC_PREVWINDOW);
            return 0;
        default:
            return 0;
        }
    case WM_MOUSEACTIVATE:
    case WM_SETFOCUS:
        // Focus and clicks both make the child active. The test ends the cycle, since activate
        // sets the focus in turn. The answer 1 lets the click go on with activation.
        if (s->active != child) SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        return message == WM_MOUSEACTIVATE ? 1 : 0;
    case WM_SETTEXT: {
        // The default handling stores the title first; refreshing earlier would list the old one.
        const LRESULT r = DefWindowProc(child, message, wParam, lParam);
        refreshWindowMenu(*s);
        return r;
    }
    case WM_CHILDACTIVATE:
    case WM_MDIACTIVATE:
        return 0;
    default:
        return DefWindowProc(child, message, wParam, lParam);
    }
}

bool TranslateMDISysAccel(HWND client, MSG* msg) {
    ClientState* s = clientState(client);
    if (!s || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
    // A negative key state means held. Ctrl is required, and with Alt the key is left to others.
    if (GetKeyState(static_cast<int>(VK_CONTROL)) >= 0 || GetKeyState(static_cast<int>(VK_MENU)) < 0)
        return false;
    if (!s->active) return false;
    const bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
    switch (msg->wParam) {
    case VK_F1 + 3:  // F4
        SendMessage(s->active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case VK_F1 + 5:  // F6
    case VK_TAB:
        // Goes to the child as a system command, so its own procedure sees the key's effect first
        // and DefMDIChildProc passes it to the client.
        SendMessage(s->active, WM_SYSCOMMAND, shift ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
        return true;
    default:
        return false;
    }
}

int TileWindows(HWND client, UINT how) {
    // A handle that isn't an MDI client gives 0, the same result as having no child to arrange.
    ClientState* s = clientState(client);
    return s ? tile(client, *s, how) : 0;
}

int CascadeWindows(HWND client, UINT how) {
    ClientState* s = clientState(client);
    return s ? cascade(client, *s, how) : 0;
}

}  // namespace desktop
