// Windows: classes, creation and destruction, relations, placement, z-order,
// activation, focus, capture and enabling. Painting is in win_paint.cpp.
#include "desktop/window.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "desktop/win_internal.h"

namespace desktop {

namespace {

// Keeps a tree of windows under one desktop window and carries out the calls that create, move,
// stack, show, activate and destroy them. The shared record behind state() holds the registered
// classes, the set of live windows and the active, focus and capture pointers. CreateWindowEx
// needs a class from RegisterClass, links the new window to its parent and then sends the first
// messages. Each child list runs front to back, so its first entry is the topmost. Sizes pass
// through placeWindow, while showing and hiding mostly pass through setShown. Sent messages can
// run handlers that destroy the window, which is why win() is asked again after many sends.
constexpr int kCaptionHeight = 20;
constexpr int kMenuHeight = 20;
constexpr int kFrameWidth = 4;
constexpr int kDialogFrameWidth = 3;
constexpr int kMinimizedWidth = 160;

Window* desktopWindow() { return state().desktop.get(); }

// Judged by the parent link and not by WS_CHILD, so SetParent can turn a window into a top-level
// one, or back, without touching its style.
bool isTopLevel(const Window* w) { return w->parent == desktopWindow(); }

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be present. A plain test
// for non-zero would give every bordered window a caption.
bool hasCaption(std::uint32_t style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The widest edge wins, so the order of the tests matters. A captioned window without
// WS_THICKFRAME has the WS_DLGFRAME bit set and gets 3, not 1.
int edgeWidth(std::uint32_t style) {
    if (style & WS_THICKFRAME) return kFrameWidth;
    if (style & WS_DLGFRAME) return kDialogFrameWidth;
    if (style & WS_BORDER) return 1;
    return 0;
}

// The client area inside a window of the given size and style.
Rect clientAreaOf(const Window* w, int width, int height) {
    // The result is relative to the window's outer corner. A 200 by 100 window with a thick frame,
    // caption and menu gives {4, 44, 196, 96}: the top is 4 + 20 + 20.
    int e = edgeWidth(w->style);
    int top = e + (hasCaption(w->style) ? kCaptionHeight : 0);
    if (!(w->style & WS_CHILD) && w->menu) top += kMenuHeight;
    Rect c{e, top, width - e, height - e};
    // A window smaller than its own frame gets an empty client area instead of one with negative
    // width or height.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

bool hasNonClient(const Window* w) {
    return w->clientRect.left > 0 || w->clientRect.top > 0 || w->clientRect.right < w->rect.width() ||
           w->clientRect.bottom < w->rect.height();
}

// Names match without regard to case, so "Button" and "BUTTON" are the same class. A null name
// finds nothing.
std::shared_ptr<WindowClassRec> findClass(const char* name) {
    if (!name) return nullptr;
    for (auto& c : state().classes)
        if (strcasecmp(c->name.c_str(), name) == 0) return c;
    return nullptr;
}

// Counts the root itself as part of its subtree and follows parent links only, so owned windows
// are not included.
bool inSubtree(const Window* root, const Window* w) {
    for (const Window* p = w; p; p = p->parent)
        if (p == root) return true;
    return false;
}

// Takes the window out of the sibling list but leaves w->parent as it was. SetWindowPos relies on
// this when it puts the window back into the same list.
void removeFromParent(Window* w) {
    if (!w->parent) return;
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Top-level order: owned windows above their owners, topmost windows above the rest.
void normalizeTopLevelOrder() {
    auto& list = desktopWindow()->children;
    // A move can put a window above something it is itself owned by or owns, so the scan repeats
    // until nothing moves. The limit of 64 passes ends the loop even when the owner links form a
    // cycle.
    for (int pass = 0; pass < 64; ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            Window* w = list[i];
            if (!w->owner) continue;
            auto it = std::find(list.begin(), list.end(), w->owner);
            if (it == list.end()) continue;
            std::size_t ownerIndex = static_cast<std::size_t>(it - list.begin());
            // A smaller index is nearer the front. If the owner is in front, the owned window
            // takes the owner's place and pushes it back by one: in [A, B, C] with C owned by A,
            // the result is [C, A, B].
            if (ownerIndex < i) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(ownerIndex), w);
                moved = true;
            }
        }
        if (!moved) break;
    }
    // Runs after the owner pass, so topmost status has the last word. The partition is stable,
    // which keeps the order just worked out within each of the two groups.
    std::stable_partition(list.begin(), list.end(),
                          [](const Window* w) { return (w->exStyle & WS_EX_TOPMOST) != 0; });
}

// Does nothing while the window or one of its ancestors is hidden. Callers that hide a window must
// therefore call this before clearing the visible flag, and callers that show one must call it
// after setting the flag.
void markWindowDirty(const Window* w) {
    if (reallyVisible(w)) markScreenDirty(screenWindowRect(w));
}

// Replaces the pending update rectangles with one that covers the client area, in client
// coordinates. An empty client area leaves none. The erase flag is only ever raised here, so an
// earlier request to erase survives a call with false.
void invalidateWhole(Window* w, bool erase) {
    Rect all{0, 0, w->clientRect.width(), w->clientRect.height()};
    w->update.clear();
    if (!all.empty()) w->update.push_back(all);
    if (erase) w->eraseNeeded = true;
}

// Moves and sizes the window; sends WM_MOVE and WM_SIZE when they change.
void placeWindow(Window* w, const Rect& target, bool repaint, WPARAM sizeKind) {
    // Reversed edges are collapsed to zero size, so the surfaces below are never given a negative
    // width or height.
    Rect next = target;
    if (next.right < next.left) next.right = next.left;
    if (next.bottom < next.top) next.bottom = next.top;
    // The old screen position and visibility must be read before w->rect changes, or the area the
    // window leaves could not be repainted.
    Rect oldScreen = screenWindowRect(w);
    bool wasShown = reallyVisible(w);
    Rect oldClient = w->clientRect;
    Rect oldRect = w->rect;
    w->rect = next;
    w->clientRect = clientAreaOf(w, next.width(), next.height());
    bool sized = next.width() != oldRect.width() || next.height() != oldRect.height();
    bool clientSized = w->clientRect.width() != oldClient.width() ||
                       w->clientRect.height() != oldClient.height();
    if (sized) {
        w->frame.resize(next.width(), next.height(), 0x00C0C0C0);
        w->frameNeeded = hasNonClient(w);
    }
    if (clientSized) {
        int ow = oldClient.width(), oh = oldClient.height();
        int nw = w->clientRect.width(), nh = w->clientRect.height();
        w->client.resize(nw, nh);
        UINT cs = w->cls->wc.style;
        // The class style decides whether a new width or height invalidates everything. Without
        // the matching style the old content stays valid and only the newly exposed strips are
        // added.
        if (((cs & CS_HREDRAW) && nw != ow) || ((cs & CS_VREDRAW) && nh != oh)) {
            invalidateWhole(w, true);
        } else {
            // Growing from 100 by 50 to 120 by 60 adds {100, 0, 120, 60} on the right and {0, 50,
            // 120, 60} at the bottom. Shrinking adds nothing.
            if (nw > ow) addToUpdateRegion(w, {ow, 0, nw, nh}, true);
            if (nh > oh) addToUpdateRegion(w, {0, oh, nw, nh}, true);
            // After shrinking, older update rectangles can reach past the new client area. They
            // are clipped to it, and those left empty are dropped.
            std::vector<Rect> kept;
            for (const Rect& u : w->update) {
                Rect c = intersectRect(u, {0, 0, nw, nh});
                if (!c.empty()) kept.push_back(c);
            }
            w->update.swap(kept);
        }
    }
    if (wasShown && repaint) markScreenDirty(oldScreen);
    if (repaint) markWindowDirty(w);
    HWND h = w;
    // What is compared is the client origin within the parent, not the outer corner. A change of
    // frame or menu that shifts the client area therefore sends WM_MOVE even if the window stayed
    // put.
    if (w->rect.left + w->clientRect.left != oldRect.left + oldClient.left ||
        w->rect.top + w->clientRect.top != oldRect.top + oldClient.top)
        SendMessage(h, WM_MOVE, 0,
                    MAKELPARAM(w->rect.left + w->clientRect.left, w->rect.top + w->clientRect.top));
    // The WM_MOVE handler may have destroyed the window, so it is looked up again. WM_SIZE is sent
    // after all geometry is stored, and a handler that asks for the client size gets the new one.
    if (win(h) && clientSized)
        SendMessage(h, WM_SIZE, sizeKind, MAKELPARAM(w->clientRect.width(), w->clientRect.height()));
}

// Climbs parent links until the window sits directly under the desktop. Null gives null, and the
// desktop itself comes back unchanged, so callers that must not get the desktop test for it.
Window* topLevelOf(Window* w) {
    while (w && w->parent && !isTopLevel(w)) w = w->parent;
    return w;
}

// Activates the best remaining top-level window after 'gone' stops being eligible.
void activateNext(Window* gone) {
    DesktopState& s = state();
    // Only the loss of the active window calls for a successor. Hiding or destroying some other
    // window leaves activation alone.
    if (s.active != gone) return;
    Window* next = nullptr;
    // The owner is preferred, so closing a dialog goes back to the window that opened it and not
    // to whatever happens to be next in z-order.
    if (gone->owner && win(gone->owner) && gone->owner->visible && !gone->owner->disabled &&
        !gone->owner->destroying)
        next = gone->owner;
    // The list is front to back, so the first match is the uppermost window that can still be
    // used. Minimized windows are passed over here.
    if (!next)
        for (Window* c : desktopWindow()->children)
            if (c != gone && c->visible && !c->disabled && !c->destroying && !c->minimized) {
                next = c;
                break;
            }
    // SetActiveWindow also sends the deactivation message to the window that is leaving. Only the
    // branch without a successor has to send it itself.
    if (next) {
        SetActiveWindow(next);
    } else {
        HWND old = s.active;
        s.active = nullptr;
        if (win(old)) {
            old->frameNeeded = hasNonClient(old);
            SendMessage(old, WM_ACTIVATE, WA_INACTIVE, 0);
        }
    }
}

// Shows or hides without changing the size state.
void setShown(Window* w, bool show, bool activate) {
    HWND h = w;
    // No WM_SHOWWINDOW is sent when the visibility already matches, but a request to show with
    // activation still brings a visible top-level window to the front.
    if (show == w->visible) {
        if (show && activate && isTopLevel(w)) SetActiveWindow(h);
        return;
    }
    // The message goes out before the flag changes, so the handler still sees the old visibility.
    // It may also destroy the window, hence the check that follows.
    SendMessage(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (!win(h)) return;
    if (show) {
        // The flag has to be set first, since markWindowDirty ignores hidden windows. The whole
        // client area is invalidated so that the window gets painted afresh.
        w->visible = true;
        invalidateWhole(w, true);
        w->frameNeeded = hasNonClient(w);
        markWindowDirty(w);
        if (activate && isTopLevel(w)) SetActiveWindow(h);
    } else {
        // Marked while still visible. Once the flag is cleared, the area would no longer be
        // reported for repainting.
        markWindowDirty(w);
        w->visible = false;
        DesktopState& s = state();
        if (s.capture && inSubtree(w, s.capture)) ReleaseCapture();
        if (isTopLevel(w)) activateNext(w);
        // Tested after activateNext, which may already have moved the focus elsewhere. If it is
        // still inside the hidden subtree, it goes to the top-level window above a hidden child.
        // For a hidden top-level window the search ends at the desktop, and the focus is cleared.
        if (s.focus && inSubtree(w, s.focus)) {
            Window* top = topLevelOf(w->parent);
            SetFocus(top && top != desktopWindow() && reallyVisible(top) ? top : nullptr);
        }
    }
}

// The area a window maximises or minimises in: the screen or the parent's client area.
Rect parentArea(const Window* w) {
    if (isTopLevel(w)) return desktopWindow()->rect;
    return {0, 0, w->parent->clientRect.width(), w->parent->clientRect.height()};
}

// Fills the parent area, the frame's edges just outside it.
void placeMaximized(Window* w) {
    Rect area = parentArea(w);
    int e = edgeWidth(w->style);
    // On an 800 by 600 screen with an edge of 4 this gives {-4, -4, 804, 604}. The frame falls
    // outside the screen and the caption starts exactly at its top.
    placeWindow(w, {area.left - e, area.top - e, area.right + e, area.bottom + e}, true, SIZE_MAXIMIZED);
}

void maximize(Window* w) {
    if (w->maximized) return;
    // A minimized window already holds its normal rectangle in restoreRect. Saving the current one
    // would overwrite it with the small minimized bar.
    if (!w->minimized) w->restoreRect = w->rect;
    w->maximized = true;
    w->minimized = false;
    placeMaximized(w);
}

// Sends WM_DESTROY to the window first and then to its descendants, without freeing anything. The
// child list is copied because handlers may change it, and each copied entry is checked before
// use.
void sendDestroy(Window* w) {
    SendMessage(w, WM_DESTROY, 0, 0);
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (win(c)) sendDestroy(c);
}

// Frees the subtree from the bottom up, so children are gone before their parent gets
// WM_NCDESTROY. The window must leave the shared pointers, timers, queue, live set and sibling
// list before the delete, or those would keep a dangling pointer.
void finishDestroy(Window* w) {
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (win(c)) finishDestroy(c);
    DesktopState& s = state();
    if (s.focus == w) s.focus = nullptr;
    if (s.capture == w) s.capture = nullptr;
    if (s.active == w) s.active = nullptr;
    killWindowTimers(w);
    dropWindowMessages(w);
    forgetWindowInput(w);
    SendMessage(w, WM_NCDESTROY, 0, 0);
    // Windows that still name this one as owner lose the link, since the sort order and
    // activateNext both follow owner pointers.
    for (Window* c : desktopWindow()->children)
        if (c->owner == w) c->owner = nullptr;
    removeFromParent(w);
    s.live.erase(w);
    // Pairs with the increment in CreateWindowEx. UnregisterClass refuses a class while this count
    // is above zero.
    w->cls->windows--;
    delete w;
}

}  // namespace

// Sends a maximized window through placeMaximized again, which recalculates its rectangle from the
// current parent area. Other windows are left alone, and restoreRect is not touched.
void refitMaximized(HWND hwnd) {
    Window* w = win(hwnd);
    if (w && w->maximized) placeMaximized(w);
}

// ---- Classes -----------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
    // Returns 0 without registering when the name is missing or empty, the procedure is null, an
    // extra size is negative or the name is already taken in either case.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
    if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0) return 0;
    DesktopState& s = state();
    if (findClass(wc->lpszClassName)) return 0;
    auto rec = std::make_shared<WindowClassRec>();
    rec->name = wc->lpszClassName;
    rec->wc = *wc;
    // Clearing the copied pointer keeps the record independent of the caller's string, which may
    // not outlive the call.
    rec->wc.lpszClassName = nullptr;  // the name lives in rec->name
    rec->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
    s.classes.push_back(rec);
    // The size is taken after the insertion, so the first class registered gets 0xC001 and 0 stays
    // free to mean failure.
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

bool UnregisterClass(const char* className) {
    auto c = findClass(className);
    if (!c || c->windows > 0) return false;
    auto& list = state().classes;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    return true;
}

bool GetClassInfo(const char* className, WNDCLASS* out) {
    auto c = findClass(className);
    if (!c || !out) return false;
    *out = c->wc;
    // The returned name points into the class record, so it must not be used once that class has
    // been removed.
    out->lpszClassName = c->name.c_str();
    return true;
}

int GetClassName(HWND hwnd, char* buffer, int size) {
    Window* w = win(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // One byte is kept for the terminator. With a size of 5, "Button" is cut to "Butt" and 4 is
    // returned.
    int n = std::min<int>(size - 1, static_cast<int>(w->cls->name.size()));
    std::memcpy(buffer, w->cls->name.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

LONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    WindowClassRec& c = *w->cls;
    switch (index) {
    case GCLP_HCURSOR:
        return reinterpret_cast<LONG_PTR>(c.wc.hCursor);
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<LONG_PTR>(c.wc.hbrBackground);
    case GCLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(c.wc.lpfnWndProc);
    case GCL_STYLE:
        return c.wc.style;
    case GCL_CBWNDEXTRA:
        return c.wc.cbWndExtra;
    case GCL_CBCLSEXTRA:
        return c.wc.cbClsExtra;
    default:
        break;
    }
    // Indexes not handled above are byte offsets into the class's extra storage, and the full
    // value must fit. With 16 extra bytes and an 8-byte LONG_PTR, offsets 0 to 8 are accepted. The
    // copy by memcpy allows unaligned offsets.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > c.extra.size()) return 0;
    LONG_PTR v;
    std::memcpy(&v, c.extra.data() + index, sizeof v);
    return v;
}

LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    Window* w = win(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetClassLongPtr(hwnd, index);
    WindowClassRec& c = *w->cls;
    switch (index) {
    case GCLP_HCURSOR:
        c.wc.hCursor = reinterpret_cast<HCURSOR>(value);
        return old;
    case GCLP_HBRBACKGROUND:
        c.wc.hbrBackground = reinterpret_cast<HBRUSH>(value);
        return old;
    case GCLP_WNDPROC:
        // Reaches only windows created later, because CreateWindowEx copies the procedure into
        // each window. The class style below differs: placeWindow reads it from the class each
        // time, so existing windows follow the change.
        c.wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GCL_STYLE:
        c.wc.style = static_cast<UINT>(value);
        return old;
    default:
        break;
    }
    // The extra sizes can be read through GetClassLongPtr but have no case here, so their negative
    // indexes end at this test and change nothing.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > c.extra.size()) return 0;
    std::memcpy(c.extra.data() + index, &value, sizeof value);
    return old;
}

// ---- Creation and destruction ---------------------------------------------

HWND CreateWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, void* /*instance*/,
                    void* param) {
    // Checks the class and parent before allocating, so those failures leave nothing to undo.
    // After that the window is linked into the tree first and told about itself second, which lets
    // the WM_CREATE handler use its own handle and create children.
    DesktopState& s = state();
    auto cls = findClass(className);
    if (!cls) return nullptr;
    bool child = (style & WS_CHILD) != 0;
    if (child && !win(parent)) return nullptr;
    if (!child && parent && !win(parent)) return nullptr;

    Window* w = new Window;
    w->cls = cls;
    cls->windows++;
    w->proc = cls->wc.lpfnWndProc;
    w->text = title ? title : "";
    // A window that is neither child nor popup always gets a caption. The changed style is also
    // what the handler sees in CREATESTRUCT.
    if (!child && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // Visible, disabled, maximized and minimized live in separate flags and are kept out of
    // w->style. GetWindowLongPtr puts the bits back together when asked.
    w->style = style & ~(WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
    w->exStyle = exStyle;
    w->disabled = (style & WS_DISABLED) != 0;
    w->extra.assign(static_cast<std::size_t>(cls->wc.cbWndExtra), 0);
    if (child) {
        w->parent = parent;
        // The same argument carries a control id for a child and a menu for any other window.
        w->id = static_cast<int>(reinterpret_cast<std::intptr_t>(menuOrId));
    } else {
        w->parent = desktopWindow();
        Window* owner = win(parent);
        // An owner is always stored as a top-level window, so passing a button as parent makes the
        // window around it the owner. Passing the desktop means no owner.
        w->owner = owner ? topLevelOf(owner) : nullptr;
        if (w->owner == desktopWindow()) w->owner = nullptr;
        w->menu = menuOrId;
    }
    Size screen = s.backend->screenSize();
    if (x == CW_USEDEFAULT) {
        if (child) {
            x = y = 0;
        } else {
            // Default positions step down a diagonal and start again after eight: with three
            // top-level windows present, the next one opens at 78, 78.
            int n = static_cast<int>(desktopWindow()->children.size() % 8);
            x = y = 26 * n;
        }
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : screen.cx * 3 / 4;
        height = child ? 0 : screen.cy * 3 / 4;
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    w->rect = {x, y, x + width, y + height};
    w->restoreRect = w->rect;
    w->clientRect = clientAreaOf(w, width, height);
    w->frame.resize(width, height, 0x00C0C0C0);
    w->client.resize(w->clientRect.width(), w->clientRect.height());
    invalidateWhole(w, true);
    w->frameNeeded = hasNonClient(w);

    s.live.insert(w);
    auto& siblings = w->parent->children;
    // New windows enter at the front, which is the top of the z-order. For top-level windows the
    // sort that follows may then move them below topmost ones.
    siblings.insert(siblings.begin(), w);
    if (!child) normalizeTopLevelOrder();

    HWND h = w;
    // This structure lives on the stack, so a handler must copy what it needs from it during
    // WM_CREATE.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = style;
    cs.lpszName = w->text.c_str();
    cs.lpszClass = cls->name.c_str();
    cs.dwExStyle = exStyle;
    LRESULT created = SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!win(h)) return nullptr;
    // A result of -1 is the handler's way to refuse creation. The window is already linked and may
    // have children, so it has to go through the full DestroyWindow path.
    if (created == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientRect.width(), w->clientRect.height()));
    if (!win(h)) return nullptr;
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->clientRect.left, w->rect.top + w->clientRect.top));
    if (!win(h)) return nullptr;
    // Maximizing comes before showing, so the window first appears at its final size and the
    // rectangle asked for is kept in restoreRect.
    if (style & WS_MAXIMIZE) maximize(w);
    if (win(h) && (style & WS_VISIBLE) && !w->visible) ShowWindow(h, SW_SHOW);
    // Asks once more, since handlers run by maximizing or showing may have destroyed the window.
    // The caller then gets null instead of a stale handle.
    return win(h);
}

// Runs in stages: owned windows, hiding, handing on activation, focus and capture, WM_DESTROY down
// the tree, and last the freeing. It returns true when a handler finished the job midway, and
// false for the desktop or a window already being destroyed.
bool DestroyWindow(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || w == desktopWindow() || w->destroying) return false;
    DesktopState& s = state();
    // Owned windows go first.
    std::vector<HWND> owned;
    // Collected first, because each destruction changes the desktop's child list and would disturb
    // a loop over it.
    for (Window* c : desktopWindow()->children)
        if (c->owner == w) owned.push_back(c);
    for (HWND o : owned) DestroyWindow(o);
    if (!win(hwnd)) return true;
    // Set before any message of this window's own destruction, so a handler that calls
    // DestroyWindow on it again gets false and does not start a second round. It also keeps
    // SetFocus and SetActiveWindow from picking the window again.
    w->destroying = true;
    if (w->visible) setShown(w, false, false);
    if (!win(hwnd)) return true;
    // Hiding has already done this for a visible window. The call still matters for a window that
    // is active while hidden.
    if (isTopLevel(w)) activateNext(w);
    if (s.focus && inSubtree(w, s.focus)) SetFocus(nullptr);
    if (s.capture && inSubtree(w, s.capture)) ReleaseCapture();
    markWindowDirty(w);
    sendDestroy(w);
    if (!win(hwnd)) return true;
    finishDestroy(w);
    return true;
}

bool IsWindow(HWND hwnd) { return win(hwnd) != nullptr; }

// ---- Procedures ---------------------------------------------------------------

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, message, wParam, lParam);
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HWNDPARENT:
        // For a top-level window this reports the owner, not the desktop. SetWindowLongPtr uses
        // the same index to change the owner and ignores it for children.
        return reinterpret_cast<LONG_PTR>(isTopLevel(w) ? w->owner : w->parent);
    case GWLP_ID:
        return w->id;
    case GWLP_USERDATA:
        return w->userData;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) |
                                     (w->disabled ? WS_DISABLED : 0) | (w->maximized ? WS_MAXIMIZE : 0) |
                                     (w->minimized ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE:
        return w->exStyle;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    Window* w = win(hwnd);
    if (!w) return 0;
    // The old value is read before anything changes and returned in the forms this getter uses, so
    // a replaced window procedure can be kept and passed to CallWindowProc.
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is ignored, which keeps the window able to receive messages.
        if (value) w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HWNDPARENT:
        if (isTopLevel(w)) {
            Window* o = win(reinterpret_cast<HWND>(value));
            w->owner = o ? topLevelOf(o) : nullptr;
            normalizeTopLevelOrder();
        }
        return old;
    case GWLP_ID:
        w->id = static_cast<int>(value);
        return old;
    case GWLP_USERDATA:
        w->userData = value;
        return old;
    case GWL_STYLE: {
        auto v = static_cast<std::uint32_t>(value);
        // Only the stored style changes here. The client area keeps its old layout until the
        // window is resized or SetWindowPos is called with SWP_FRAMECHANGED, and the maximized and
        // minimized bits have no effect.
        w->style = v & ~(WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
        bool shown = (v & WS_VISIBLE) != 0;
        if (shown != w->visible) {
            // Called on both sides of the change because only the visible side marks anything: the
            // first call serves hiding, the second showing. No WM_SHOWWINDOW is sent on this path.
            markWindowDirty(w);
            w->visible = shown;
            markWindowDirty(w);
        }
        w->disabled = (v & WS_DISABLED) != 0;
        return old;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<std::uint32_t>(value);
        // The topmost bit may have changed, and the z-order depends on it.
        if (isTopLevel(w)) normalizeTopLevelOrder();
        return old;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

std::int32_t GetWindowLong(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    // Negative indexes are named values and are cut to 32 bits, so pointers may not survive the
    // trip. Other indexes read four bytes of extra storage: with 8 extra bytes, offsets 0 to 4 are
    // accepted.
    if (index < 0) return static_cast<std::int32_t>(GetWindowLongPtr(hwnd, index));
    if (static_cast<std::size_t>(index) + 4 > w->extra.size()) return 0;
    std::int32_t v;
    std::memcpy(&v, w->extra.data() + index, 4);
    return v;
}

std::int32_t SetWindowLong(HWND hwnd, int index, std::int32_t value) {
    Window* w = win(hwnd);
    if (!w) return 0;
    if (index < 0) {
        // Style words are widened without a sign, so 0x80000000 does not fill the upper half with
        // ones. Other values keep their sign.
        LONG_PTR v = index == GWL_STYLE || index == GWL_EXSTYLE
                         ? static_cast<LONG_PTR>(static_cast<std::uint32_t>(value))
                         : static_cast<LONG_PTR>(value);
        return static_cast<std::int32_t>(SetWindowLongPtr(hwnd, index, v));
    }
    if (static_cast<std::size_t>(index) + 4 > w->extra.size()) return 0;
    std::int32_t old;
    std::memcpy(&old, w->extra.data() + index, 4);
    std::memcpy(w->extra.data() + index, &value, 4);
    return old;
}

bool SetWindowText(HWND hwnd, const char* text) {
    if (!win(hwnd)) return false;
    // The text travels as a message, so a replaced window procedure can watch or change it. Null
    // is sent as an empty string, and success is whatever non-zero result the handler gives.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
    if (!win(hwnd) || !buffer || size <= 0) return 0;
    // Terminated up front, so the buffer holds an empty string even if the handler writes nothing.
    buffer[0] = 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!win(hwnd)) return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Relations ----------------------------------------------------------------

HWND GetDesktopWindow() { return desktopWindow(); }

HWND GetParent(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || w == desktopWindow()) return nullptr;
    if (isTopLevel(w)) return w->owner;
    return w->parent;
}

// Returns the old parent, or null on failure. A null new parent means the desktop. The window's
// rectangle keeps its numbers but now counts from the new parent's client area, so the window may
// jump on the screen.
HWND SetParent(HWND child, HWND newParent) {
    Window* w = win(child);
    if (!w || w == desktopWindow()) return nullptr;
    Window* p = newParent ? win(newParent) : desktopWindow();
    // Refuses to put a window under itself or one of its descendants, which would make a loop in
    // the parent links and hang every walk up the tree.
    if (!p || inSubtree(w, p)) return nullptr;
    HWND old = w->parent;
    // Marked here for the place it leaves and again below for the place it takes, since its screen
    // position depends on the parent.
    markWindowDirty(w);
    removeFromParent(w);
    w->parent = p;
    p->children.insert(p->children.begin(), w);
    if (p == desktopWindow()) normalizeTopLevelOrder();
    markWindowDirty(w);
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = win(hwnd);
    if (!w) return nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER) return isTopLevel(w) ? w->owner : nullptr;
    // The desktop has no siblings. Beyond this point the window is in its parent's list, so the
    // list is not empty and first and last can be read directly.
    if (!w->parent) return nullptr;
    auto& list = w->parent->children;
    auto it = std::find(list.begin(), list.end(), w);
    switch (relation) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    // Next means one step further back in z-order, and previous one step nearer the front. Both
    // give null at the end of the list.
    case GW_HWNDNEXT:
        return (it + 1 != list.end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it != list.begin() ? *(it - 1) : nullptr;
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND parent) {
    Window* p = parent ? win(parent) : desktopWindow();
    if (!p || p->children.empty()) return nullptr;
    return p->children.front();
}

HWND GetAncestorTopLevel(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || w == desktopWindow()) return nullptr;
    return topLevelOf(w);
}

bool IsChild(HWND parent, HWND hwnd) {
    Window* p = win(parent);
    Window* w = win(hwnd);
    if (!p || !w || p == w) return false;
    // The walk stops short of the desktop, so top-level windows do not count as its children here.
    // A window is not its own child either.
    for (Window* q = w->parent; q && q != desktopWindow(); q = q->parent)
        if (q == p) return true;
    return false;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = win(hwnd);
    return (w && (w->style & WS_CHILD)) ? w->id : 0;
}

HWND GetDlgItem(HWND parent, int id) {
    Window* p = win(parent);
    if (!p) return nullptr;
    // Looks at direct children only. If two share an id, the one in front is returned.
    for (Window* c : p->children)
        if (c->id == id) return c;
    return nullptr;
}

HWND WindowFromPoint(Point pt) {
    Window* d = desktopWindow();
    Window* found = nullptr;
    // Only the frontmost visible top-level window under the point is considered, even when it is
    // disabled.
    for (Window* t : d->children) {
        if (!t->visible || !screenWindowRect(t).contains(pt)) continue;
        found = t;
        break;
    }
    if (!found) return nullptr;
    for (;;) {
        // A point on the frame, caption or menu belongs to the window itself, so the descent into
        // children ends.
        if (!screenClientRect(found).contains(pt)) break;
        Window* next = nullptr;
        for (Window* c : found->children)
            if (c->visible && screenWindowRect(c).contains(pt)) {
                next = c;
                break;
            }
        // A disabled child ends the search and its parent is returned. Siblings lying behind that
        // child are not tried.
        if (!next || next->disabled) break;
        found = next;
    }
    return found;
}

HWND ChildWindowFromPoint(HWND parent, Point client) {
    Window* p = win(parent);
    if (!p) return nullptr;
    // The point and the children's rectangles are both in the parent's client coordinates. Outside
    // the client area the answer is null. Inside it, but on no visible child, the answer is the
    // parent itself. Disabled children do count, unlike in WindowFromPoint.
    if (!Rect{0, 0, p->clientRect.width(), p->clientRect.height()}.contains(client)) return nullptr;
    for (Window* c : p->children)
        if (c->visible && c->rect.contains(client)) return c;
    return p;
}

namespace {
// Visits each window before its own children. The callback may create or destroy windows, so the
// walk uses a copy of the list and checks each entry before and after the call. A false from the
// callback stops the whole walk, not just the current branch.
bool enumTree(Window* p, WNDENUMPROC fn, LPARAM lParam) {
    std::vector<HWND> kids = p->children;
    for (HWND c : kids) {
        if (!win(c)) continue;
        if (!fn(c, lParam)) return false;
        if (win(c) && !enumTree(c, fn, lParam)) return false;
    }
    return true;
}
}  // namespace

bool EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
    Window* p = parent ? win(parent) : desktopWindow();
    if (!p || !fn) return false;
    return enumTree(p, fn, lParam);
}

// ---- Placement ------------------------------------------------------------------

bool ShowWindow(HWND hwnd, int command) {
    Window* w = win(hwnd);
    if (!w || w == desktopWindow()) return false;
    // The answer is the window's own flag before the call, not whether the command succeeded.
    // Hidden ancestors are not considered.
    bool was = w->visible;
    bool top = isTopLevel(w);
    Rect area = parentArea(w);
    switch (command) {
    case SW_HIDE:
        setShown(w, false, false);
        break;
    case SW_SHOWMAXIMIZED:
        maximize(w);
        if (win(hwnd)) setShown(w, true, true);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        if (!w->minimized) {
            // A maximized window already saved its normal rectangle when it was maximized, so the
            // full-screen one must not replace it.
            if (!w->maximized) w->restoreRect = w->rect;
            w->minimized = true;
            w->maximized = false;
            // The bar is one caption plus both edges high. With a dialog frame on a 600 high
            // screen that is 20 + 2 * 3 = 26, which gives {0, 574, 160, 600}.
            int h = kCaptionHeight + 2 * edgeWidth(w->style);
            placeWindow(w, {area.left, area.bottom - h, area.left + kMinimizedWidth, area.bottom}, true,
                        SIZE_MINIMIZED);
        }
        if (!win(hwnd)) break;
        setShown(w, true, command == SW_SHOWMINIMIZED);
        // Plain minimizing passes activation on, SW_SHOWMINIMIZED takes it, and SW_SHOWMINNOACTIVE
        // does neither.
        if (command == SW_MINIMIZE && top) activateNext(w);
        break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->maximized || w->minimized) {
            // Cleared before the window is placed, so the handlers for WM_MOVE and WM_SIZE already
            // see it as normal.
            w->maximized = w->minimized = false;
            placeWindow(w, w->restoreRect, true, SIZE_RESTORED);
        }
        if (win(hwnd)) setShown(w, true, true);
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        setShown(w, true, false);
        break;
    case SW_SHOW:
    default:
        setShown(w, true, true);
        break;
    }
    return was;
}

// Slides the bar without resizing it, so WM_MOVE may be sent but not WM_SIZE. The restore
// rectangle stays as it was, and restoring returns the window to its old place.
void moveMinimizedWindow(HWND hwnd, Point topLeft) {
    Window* w = win(hwnd);
    if (!w || !w->minimized) return;
    placeWindow(w, offsetRect(w->rect, topLeft.x - w->rect.left, topLeft.y - w->rect.top), true,
                SIZE_MINIMIZED);
}

bool IsWindowVisible(HWND hwnd) {
    Window* w = win(hwnd);
    return w && reallyVisible(w);
}

bool IsIconic(HWND hwnd) {
    Window* w = win(hwnd);
    return w && w->minimized;
}

bool IsZoomed(HWND hwnd) {
    Window* w = win(hwnd);
    return w && w->maximized;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Works in a fixed order: z-order, frame, position and size, visibility, activation. Each part can
// be switched off or on by its flag, and other functions here use it for just one of them.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* w = win(hwnd);
    if (!w || w == desktopWindow()) return false;
    bool top = isTopLevel(w);
    if (!(flags & SWP_NOZORDER)) {
        auto& list = w->parent->children;
        Window* after = nullptr;
        if (insertAfter == HWND_TOPMOST) {
            if (top) w->exStyle |= WS_EX_TOPMOST;
        } else if (insertAfter == HWND_NOTOPMOST) {
            if (top) w->exStyle &= ~WS_EX_TOPMOST;
        } else if (insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM) {
            after = win(insertAfter);
            // A reference window that is gone, has another parent or is the window itself is
            // dropped, and the window then goes to the front.
            if (!after || after->parent != w->parent || after == w) after = nullptr;
        }
        removeFromParent(w);
        if (insertAfter == HWND_BOTTOM) {
            list.push_back(w);
        } else if (after) {
            // The position is looked up after the removal, since taking the window out can shift
            // the entries behind it.
            list.insert(std::find(list.begin(), list.end(), after) + 1, w);
        } else {
            list.insert(list.begin(), w);
        }
        if (top) normalizeTopLevelOrder();
        markWindowDirty(w);
    }
    if (flags & SWP_FRAMECHANGED) {
        // The outer rectangle stays the same while the client area is worked out again from the
        // current style and menu. This is how SetMenu makes room for a menu.
        w->clientRect = clientAreaOf(w, w->rect.width(), w->rect.height());
        w->client.resize(w->clientRect.width(), w->clientRect.height());
        invalidateWhole(w, true);
        w->frameNeeded = hasNonClient(w);
        markWindowDirty(w);
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        Rect r = w->rect;
        if (!(flags & SWP_NOMOVE)) r = offsetRect(r, x - r.left, y - r.top);
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(0, width);
            r.bottom = r.top + std::max(0, height);
        }
        // Any explicit move or resize turns a maximized or minimized window into a normal one at
        // the given rectangle. Calls with both SWP_NOMOVE and SWP_NOSIZE do not reach this.
        if (w->maximized || w->minimized) {
            w->maximized = w->minimized = false;
        }
        placeWindow(w, r, !(flags & SWP_NOREDRAW), SIZE_RESTORED);
        if (!win(hwnd)) return true;
    }
    if (flags & SWP_SHOWWINDOW) setShown(w, true, top && !(flags & SWP_NOACTIVATE));
    if (flags & SWP_HIDEWINDOW) setShown(w, false, false);
    // SetActiveWindow calls back into this function to raise the window. It passes SWP_NOACTIVATE,
    // which keeps the two from calling each other without end.
    if (win(hwnd) && top && !(flags & SWP_NOACTIVATE) && w->visible && state().active != w)
        SetActiveWindow(hwnd);
    return true;
}

bool BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

bool GetWindowRect(HWND hwnd, Rect* rect) {
    Window* w = win(hwnd);
    if (!w || !rect) return false;
    *rect = screenWindowRect(w);
    return true;
}

bool GetClientRect(HWND hwnd, Rect* rect) {
    Window* w = win(hwnd);
    if (!w || !rect) return false;
    *rect = {0, 0, w->clientRect.width(), w->clientRect.height()};
    return true;
}

bool ClientToScreen(HWND hwnd, Point* pt) {
    Window* w = win(hwnd);
    if (!w || !pt) return false;
    Rect c = screenClientRect(w);
    pt->x += c.left;
    pt->y += c.top;
    return true;
}

bool ScreenToClient(HWND hwnd, Point* pt) {
    Window* w = win(hwnd);
    if (!w || !pt) return false;
    Rect c = screenClientRect(w);
    pt->x -= c.left;
    pt->y -= c.top;
    return true;
}

int MapWindowPoints(HWND from, HWND to, Point* points, int count) {
    Point a{0, 0}, b{0, 0};
    // A null window stands for the screen, whose origin is 0, 0. A dead handle gives 0, which is
    // also the answer when the two origins coincide.
    if (from && !ClientToScreen(from, &a)) return 0;
    if (to && !ClientToScreen(to, &b)) return 0;
    // With origins at (100, 50) and (30, 70) the shift is 70, -20, so the point (5, 5) becomes
    // (75, -15).
    int dx = a.x - b.x, dy = a.y - b.y;
    for (int i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(static_cast<std::uint32_t>(dx & 0xFFFF) |
                            (static_cast<std::uint32_t>(dy & 0xFFFF) << 16));
}

// The frame, caption and menu sizes come from the same constants that clientAreaOf uses, so a
// program that adds them up gets the layout it will see. Unknown indexes give 0.
int GetSystemMetrics(int index) {
    Size screen = state().backend->screenSize();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return screen.cx;
    case SM_CYSCREEN:
        return screen.cy;
    case SM_CYFULLSCREEN:
        return screen.cy - kCaptionHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kDialogFrameWidth;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrameWidth;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return kMenuHeight;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}

// ---- Activation, focus, capture, enabling -----------------------------------------

HWND SetActiveWindow(HWND hwnd) {
    DesktopState& s = state();
    HWND old = s.active;
    Window* w = win(hwnd);
    if (!w || w == desktopWindow()) return old;
    // Only top-level windows can be active, so a child stands for the window around it.
    w = topLevelOf(w);
    if (w->destroying) return old;
    if (s.active == w) {
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return old;
    }
    if (win(old)) {
        // Nothing is active while the old window handles its message. That handler may destroy the
        // new window, in which case the call ends here with no active window set by it.
        s.active = nullptr;
        old->frameNeeded = hasNonClient(old);
        markWindowDirty(old);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w));
        if (!win(w)) return old;
    }
    // Stored before WM_ACTIVATE is sent, so a handler that calls SetFocus finds its window already
    // active and does not start another activation.
    s.active = w;
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    w->frameNeeded = hasNonClient(w);
    SendMessage(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(win(old)));
    return win(old);
}

HWND GetActiveWindow() { return win(state().active); }
// The comma operator drops the result of the activation. The answer is only whether the window is
// still alive afterwards, because SetActiveWindow returns null when nothing was active before.
bool SetForegroundWindow(HWND hwnd) { return win(hwnd) && SetActiveWindow(hwnd), win(hwnd) != nullptr; }
HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetFocus(HWND hwnd) {
    DesktopState& s = state();
    HWND old = win(s.focus);
    if (!hwnd) {
        if (!old) return nullptr;
        s.focus = nullptr;
        SendMessage(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = win(hwnd);
    if (!w || w == desktopWindow() || w->destroying) return nullptr;
    Window* top = topLevelOf(w);
    HWND previous = old;  // the answer: the focus when the call began
    if (s.active != top) {
        // Handlers for the activation may set the focus or destroy the target, so both are read
        // again before going on.
        SetActiveWindow(top);  // may move the focus to the top-level window first
        if (!win(hwnd)) return previous;
        old = win(s.focus);
    }
    if (old == w) return previous;
    // Changed before either message, so GetFocus already gives the new window while the old one
    // handles WM_KILLFOCUS.
    s.focus = w;
    if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    // If the WM_KILLFOCUS handler moved the focus on or destroyed the target, WM_SETFOCUS would be
    // out of date and is not sent.
    if (win(hwnd) && s.focus == w) SendMessage(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

HWND GetFocus() { return win(state().focus); }

HWND SetCapture(HWND hwnd) {
    DesktopState& s = state();
    HWND old = win(s.capture);
    Window* w = win(hwnd);
    if (!w || w == desktopWindow()) return old;
    s.capture = w;
    // Sent after the new capture is stored, and not at all when the same window captures again.
    if (old && old != w) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(w));
    return old;
}

HWND GetCapture() { return win(state().capture); }

bool ReleaseCapture() {
    DesktopState& s = state();
    HWND old = win(s.capture);
    // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
    // release and the calls do not nest further.
    s.capture = nullptr;
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

bool EnableWindow(HWND hwnd, bool enable) {
    Window* w = win(hwnd);
    if (!w) return false;
    bool wasDisabled = w->disabled;
    // The result tells whether the window was disabled before, not whether the call worked. When
    // nothing changes, no WM_ENABLE is sent.
    if (wasDisabled == !enable) return wasDisabled;
    w->disabled = !enable;
    DesktopState& s = state();
    if (!enable) {
        // The subtree is tested, so disabling a dialog also takes focus and capture away from the
        // controls inside it.
        if (s.focus && inSubtree(w, s.focus)) SetFocus(nullptr);
        if (s.capture && inSubtree(w, s.capture)) ReleaseCapture();
    }
    if (win(hwnd)) SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
    Window* w = win(hwnd);
    return w && !w->disabled;
}

HMENU GetMenu(HWND hwnd) {
    Window* w = win(hwnd);
    return (w && !(w->style & WS_CHILD)) ? w->menu : nullptr;
}

bool SetMenu(HWND hwnd, HMENU menu) {
    Window* w = win(hwnd);
    if (!w || (w->style & WS_CHILD)) return false;
    // Only the pointer is replaced. The former menu is not destroyed here and remains the caller's
    // concern.
    w->menu = menu;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

// ---- Shared helpers -----------------------------------------------------------

Rect screenWindowRect(const Window* w) {
    Rect r = w->rect;
    // Each ancestor adds its own position and the offset of its client area. A child at 10 in a
    // parent at 100 with an edge of 4 lands at 114, given a desktop at 0.
    for (const Window* p = w->parent; p; p = p->parent)
        r = offsetRect(r, p->rect.left + p->clientRect.left, p->rect.top + p->clientRect.top);
    if (w == state().desktop.get()) return w->rect;
    return r;
}

Rect screenClientRect(const Window* w) {
    Rect r = screenWindowRect(w);
    return offsetRect(w->clientRect, r.left, r.top);
}

bool reallyVisible(const Window* w) {
    // A window counts as visible only if every ancestor up to and including the desktop is visible
    // too.
    for (const Window* p = w; p; p = p->parent)
        if (!p->visible) return false;
    return true;
}

void resetWindowSystem() {
    DesktopState& s = state();
    std::vector<HWND> tops = s.desktop->children;
    // Destroying one window also destroys those it owns, so later entries of the copied list may
    // already be gone.
    for (HWND t : tops)
        if (win(t)) DestroyWindow(t);
    // Emptied after the windows, whose handlers can still post messages or start timers while
    // being destroyed. The classes must also outlast them. The desktop window itself stays.
    s.queue.clear();
    s.orphanedKeys = false;
    s.timers.clear();
    s.classes.clear();
    s.quitPending = false;
}

}  // namespace desktop
