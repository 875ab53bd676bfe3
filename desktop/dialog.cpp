// Dialog windows: creation from a template, the modal loop, the default
// dialog procedure and the keyboard navigation.
#include "desktop/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/beep.h"
#include "desktop/control_look.h"
#include "desktop/menu.h"
#include "desktop/modal_loop.h"
#include "desktop/resources.h"
#include "desktop/text.h"

namespace desktop {

namespace {

// One per dialog, allocated by createDialog, reached through the window's slot 0 and freed at
// WM_NCDESTROY. A pointer to it must not be kept across a call that may destroy the dialog.
struct DialogState {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;   // the template's font, owned
    Size baseUnits{6, 13};  // average character width and height of the font
    bool modal = false;
    // EndDialog sets this and the modal loop tests it between messages.
    bool ended = false;
    std::intptr_t result = 0;
    HWND savedFocus = nullptr;  // the control that had the focus when the dialog was deactivated
    int defaultId = 0;          // set by DM_SETDEFID; 0: the template's default button
};

// The class name is checked before slot 0 is read, since a window of another class may keep
// something else there. The result is null for such a window, for a dead one, and once
// WM_NCDESTROY has cleared the slot.
DialogState* dialogState(HWND hwnd) {
    char name[16] = {};
    if (!IsWindow(hwnd) || GetClassName(hwnd, name, sizeof name) == 0 || std::string(name) != kDialogClass)
        return nullptr;
    return reinterpret_cast<DialogState*>(GetWindowLongPtr(hwnd, 0));
}

// The dialog procedure sees a message first, and a zero answer passes it on to DefDlgProc.
// WM_CREATE and WM_NCDESTROY are kept from it, because they set up and tear down the state that
// holds its pointer.
LRESULT dialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(cs ? cs->lpCreateParams : nullptr));
        return 0;
    }
    DialogState* s = reinterpret_cast<DialogState*>(GetWindowLongPtr(hwnd, 0));
    // This is the last message a window gets, so the font and state can go here. Clearing the slot
    // makes later lookups find no state.
    if (message == WM_NCDESTROY) {
        if (s) {
            if (s->font) DeleteObject(reinterpret_cast<HGDIOBJ>(s->font));
            delete s;
            SetWindowLongPtr(hwnd, 0, 0);
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (s && s->proc) {
        const LRESULT handled = s->proc(hwnd, message, wParam, lParam);
        // Zero is a real answer here, telling createDialog not to set the focus, so it must not
        // fall through to the default handling.
        if (message == WM_INITDIALOG) return handled;
        // The procedure may have destroyed the dialog, and s with it; nothing after this may touch
        // either.
        if (handled || !IsWindow(hwnd)) return handled;
    }
    return DefDlgProc(hwnd, message, wParam, lParam);
}

void registerDialogClass() {
    registerStandardControls();
    registerLayerClass(kDialogClass, dialogWndProc);
}

// A negative height asks for the character height, not the cell height. The 36 is half of 72 and
// rounds to the nearest pixel: 8 points give 804 / 72, so -11, where plain division would give
// -10.
HFONT makeTemplateFont(const DialogTemplate& t) {
    // Points at 96 pixels per inch, as the display is measured.
    return CreateFont(-(t.pointSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                      t.face.c_str());
}

// Dividing by 26, adding 1 and halving is a rounded division by the 52 letters: a width of 338
// gives 13, then 14, then 7. Both results are at least 1, so that toPixels cannot flatten every
// rectangle to nothing.
Size measureBaseUnits(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    Size sz;
    GetTextExtentPoint32(dc, kAlphabet, 52, &sz);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {std::max(1, (sz.cx / 26 + 1) / 2), std::max(1, tm.tmHeight)};
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// With base 6 by 13, (7, 7, 57, 21) becomes (10, 11, 85, 34). Edges are scaled rather than sizes,
// so controls that touch in the template still touch in pixels.
Rect toPixels(const Size& base, const Rect& r) {
    return {r.left * base.cx / 4, r.top * base.cy / 8, r.right * base.cx / 4, r.bottom * base.cy / 8};
}

// Places the dialog: its client area gets the template's size; a template at
// (0, 0) is centred on the owner (or the screen), another is placed relative
// to the owner's client area.
void placeDialog(HWND dlg, HWND owner, const Rect& client) {
    Rect outer, inner;
    GetWindowRect(dlg, &outer);
    GetClientRect(dlg, &inner);
    // The difference between outer and inner size is the border and caption: with a 100 by 100
    // window whose client area is 94 by 71, a 300 by 200 client area needs 306 by 229.
    const int w = client.width() + outer.width() - inner.width();
    const int h = client.height() + outer.height() - inner.height();
    int x = 0, y = 0;
    Rect area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (client.left == 0 && client.top == 0) {
        // A hidden owner is no use as a reference, so the dialog is then centred on the screen.
        if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
        x = area.left + (area.width() - w) / 2;
        y = area.top + (area.height() - h) / 2;
    } else {
        Point origin{0, 0};
        if (owner) ClientToScreen(owner, &origin);
        x = origin.x + client.left;
        y = origin.y + client.top;
    }
    // The limit at 0 is applied last, so a dialog larger than the screen keeps its top left corner
    // visible: 900 wide on an 800 wide screen, x becomes at most -100 and then 0.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
    MoveWindow(dlg, x, y, w, h, false);
}

// Builds the window hidden, places it, adds the controls and then runs WM_INITDIALOG, so the
// dialog procedure finds every control in place. Once the window exists it owns the state. The
// result is null on failure, and also when the dialog was destroyed during its own setup.
HWND createDialog(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    registerDialogClass();
    auto* s = new DialogState;
    s->proc = proc;
    s->modal = modal;
    s->font = makeTemplateFont(t);
    s->baseUnits = measureBaseUnits(s->font);
    HWND top = owner ? GetAncestorTopLevel(owner) : nullptr;
    // WS_VISIBLE is held back so that the half-built dialog is not seen; it is looked up again in
    // the template at the end.
    const std::uint32_t style = (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    HWND dlg = CreateWindowEx(0, kDialogClass, t.caption.c_str(), style, 0, 0, 100, 100, top, nullptr, nullptr,
                              s);
    if (!dlg) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(s->font));
        delete s;
        return nullptr;
    }
    placeDialog(dlg, top, toPixels(s->baseUnits, t.rect));
    for (const DialogItemTemplate& item : t.items) {
        const Rect r = toPixels(s->baseUnits, item.rect);
        HWND c = CreateWindowEx(0, item.className.c_str(), item.text.c_str(),
                                (item.style & ~WS_POPUP) | WS_CHILD | WS_VISIBLE, r.left, r.top, r.width(),
                                r.height(), dlg, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)),
                                nullptr, nullptr);
        if (!c) {  // an unknown class fails the whole dialog
            // No delete is needed here: WM_NCDESTROY frees the font and the state.
            DestroyWindow(dlg);
            return nullptr;
        }
        // The controls only borrow the font; the dialog's state keeps it and deletes it.
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), 0);
    }
    HWND first = GetNextDlgTabItem(dlg, nullptr, false);
    // A non-zero answer asks for the focus to go to the first tab stop; zero leaves the focus as
    // the dialog procedure set it.
    const LRESULT wantsFocus = SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dlg)) return nullptr;
    if (wantsFocus && first && IsWindow(first)) {
        SetFocus(first);
        if (SendMessage(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(first, EM_SETSEL, 0, -1);
    }
    // A modal dialog is shown later by DialogBoxIndirectParam, once its owner is disabled.
    if (IsWindow(dlg) && !modal && (t.style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOW);
    return IsWindow(dlg) ? dlg : nullptr;
}

bool usable(HWND c) { return IsWindowVisible(c) && IsWindowEnabled(c); }

// With a message the control can answer for that very key; without one it describes itself in
// general.
LRESULT dlgCode(HWND c, const MSG* msg = nullptr) {
    return SendMessage(c, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The direct child of the dialog that holds the window (a combo box's edit, say).
HWND controlOf(HWND dialog, HWND hwnd) {
    while (hwnd && GetParent(hwnd) != dialog) hwnd = GetParent(hwnd);
    return hwnd;
}

// The control is tested again after SetFocus, since focus handlers may destroy it. The range 0 to
// -1 selects the whole text, so that typing replaces it.
void focusControl(HWND c) {
    if (!c) return;
    SetFocus(c);
    if (IsWindow(c) && (dlgCode(c) & DLGC_HASSETSEL)) SendMessage(c, EM_SETSEL, 0, -1);
}

// The reply carries DC_HASDEFID in its high word and the id in its low word. The message is sent
// rather than the state read, so that a dialog procedure can give its own answer.
int defaultButtonId(HWND dialog) {
    const LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID)
        return static_cast<int>(LOWORD(static_cast<std::uintptr_t>(def)));
    return IDOK;
}

// A focused push button wins over the default one. A disabled button only beeps. If no control has
// the default id, the command is still sent with a null handle, so Enter works as IDOK in a dialog
// without buttons.
void pressEnter(HWND dialog, HWND focus) {
    int id = 0;
    HWND button = nullptr;
    if (focus && (dlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        button = focus;
        id = GetDlgCtrlID(focus);
    } else {
        id = defaultButtonId(dialog);
        button = GetDlgItem(dialog, id);
    }
    if (button && !IsWindowEnabled(button)) {
        Beep(750, 100);
        return;
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The control that answers a mnemonic: after the focus, in dialog order, wrapping.
bool pickMnemonic(HWND dialog, HWND focus, char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!letter) return false;
    // Starting after the focus lets repeated presses step through controls that share a letter.
    HWND start = focus ? nextInDialogOrder(focus) : nullptr;
    if (!start) start = firstChildInDialogOrder(dialog);
    HWND c = start;
    // The walk normally ends on coming back to start; the guard ends it if start is never met
    // again.
    for (int guard = 0; c && guard < 4096; ++guard) {
        if (IsWindowVisible(c)) {
            std::string text(static_cast<std::size_t>(GetWindowTextLength(c)) + 1, '\0');
            text.resize(static_cast<std::size_t>(GetWindowText(c, text.data(), static_cast<int>(text.size()))));
            const LRESULT code = dlgCode(c);
            // Text that can be selected is the user's content and not a label, so an "&" in it is
            // no mnemonic.
            if (menuMnemonic(text) == letter && !(code & DLGC_HASSETSEL)) {
                if (code & DLGC_STATIC) {
                    // A label or group box: the focus goes to the next control that takes it.
                    for (HWND n = nextInDialogOrder(c); n; n = nextInDialogOrder(n)) {
                        if (!usable(n) || (dlgCode(n) & DLGC_STATIC)) continue;
                        focusControl(n);
                        return true;
                    }
                    // The letter did match a label, so it counts as used even when no later
                    // control can take the focus.
                    return true;
                }
                if (IsWindowEnabled(c)) {
                    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                        // A push button is clicked without being given the focus first; other
                        // controls get the focus, and of those only buttons, such as check boxes,
                        // are clicked as well.
                        SendMessage(c, BM_CLICK, 0, 0);
                    } else {
                        SetFocus(c);
                        if (code & DLGC_BUTTON) SendMessage(c, BM_CLICK, 0, 0);
                    }
                    return true;
                }
            }
        }
        c = nextInDialogOrder(c);
        if (!c) c = firstChildInDialogOrder(dialog);
        if (c == start) break;
    }
    return false;
}

// True means the key is used up; false lets IsDialogMessage pass it on. The key's own window is
// asked what it wants, while navigation starts from the dialog's direct child that holds it, as
// with the edit inside a combo box.
bool handleKeyDown(HWND dialog, MSG* msg) {
    HWND focus = controlOf(dialog, msg->hwnd);
    const LRESULT code = focus && focus != dialog ? dlgCode(msg->hwnd, msg) : 0;
    if (code & DLGC_WANTALLKEYS) return false;
    const bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
    switch (msg->wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return false;
        // The key is used up even if there is nowhere to go, so a Tab does not reach a control
        // that did not ask for it.
        if (HWND next = GetNextDlgTabItem(dialog, focus == dialog ? nullptr : focus, shift)) focusControl(next);
        return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if ((code & DLGC_WANTARROWS) || !focus || focus == dialog) return false;
        const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, focus, back);
        if (!next || next == focus) return true;
        SetFocus(next);
        // In a group of automatic radio buttons the check follows the focus; a plain radio button
        // only gets the focus. The button type is a value within BS_TYPEMASK, so it is compared
        // whole and not tested as a bit.
        if ((dlgCode(next) & DLGC_RADIOBUTTON) &&
            (static_cast<std::uint32_t>(GetWindowLong(next, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessage(next, BM_CLICK, 0, 0);
        return true;
    }
    // A control that needs Enter for itself has already left through DLGC_WANTALLKEYS above.
    case VK_RETURN:
        pressEnter(dialog, focus == dialog ? nullptr : focus);
        return true;
    case VK_ESCAPE:
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return true;
    default:
        return false;
    }
}

}  // namespace

// Returns at once with a modeless dialog. The caller's message loop has to call IsDialogMessage
// for the keyboard navigation to work, and the caller has to destroy the window, as EndDialog only
// hides it.
HWND CreateDialogIndirectParam(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    return createDialog(tmpl, owner, proc, param, false);
}

namespace {

bool loadTemplate(int id, DialogTemplate& out) {
    const Resource* res = findResource(kResDialog, id);
    return res && parseDialogTemplate(res->text(), out);
}

}  // namespace

HWND CreateDialogParam(void*, int templateId, HWND owner, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!loadTemplate(templateId, t)) return nullptr;
    return CreateDialogIndirectParam(t, owner, proc, param);
}

namespace {

// The windows that may own a modal dialog, nearest first: the owner's
// top-level window and the windows up its owner chain, then no window.
std::vector<HWND> ownerChain(HWND owner) {
    std::vector<HWND> chain;
    // The limit of 64 ends a chain that loops back on itself. The null added afterwards gives an
    // ownerless attempt as the last resort, and the only one when there is no owner.
    for (HWND w = owner ? GetAncestorTopLevel(owner) : nullptr; w && chain.size() < 64;
         w = GetWindow(w, GW_OWNER))
        chain.push_back(w);
    chain.push_back(nullptr);
    return chain;
}

}  // namespace

// Returns the value given to EndDialog, -1 when the dialog could not be made, or IDCANCEL when it
// vanished without an answer. Each attempt runs WM_INITDIALOG anew, so a dialog procedure may be
// initialised more than once with the same param.
std::intptr_t DialogBoxIndirectParam(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    // The owner is disabled for the dialog's run. Taking the focus from it
    // (the dialog's first control, or disabling it) closes a window that
    // closes when it loses the focus, and the dialog it owns goes with it;
    // the dialog is then made again for the next window up the owner chain
    // that is still there, so that the user sees it.
    HWND dlg = nullptr;
    HWND top = nullptr;
    bool ownerDisabled = false;
    for (HWND candidate : ownerChain(owner)) {
        // An earlier attempt may have closed more than one window of the chain.
        if (candidate && !IsWindow(candidate)) continue;
        HWND made = createDialog(tmpl, candidate, proc, param, true);
        const bool ownerGone = candidate && !IsWindow(candidate);
        // Failing together with the owner calls for the next candidate; failing while the owner
        // lives is a real error.
        if (!made && ownerGone) continue;
        if (!made) return -1;
        top = candidate;
        // Remembered so that an owner that was already disabled, by an outer modal dialog for
        // example, is not enabled at the end.
        ownerDisabled = top && IsWindowEnabled(top);
        if (ownerDisabled) EnableWindow(top, false);
        if (IsWindow(made)) {
            dlg = made;
            break;
        }
        if (top && IsWindow(top)) {
            // The dialog went by itself, answered by nobody.
            if (ownerDisabled) EnableWindow(top, true);
            return IDCANCEL;
        }
        top = nullptr;
        ownerDisabled = false;
    }
    if (!dlg) return -1;
    // The dialog's state lives as long as the dialog: it is read afresh
    // after every call that may have destroyed the dialog.
    const auto ended = [dlg] {
        const DialogState* s = dialogState(dlg);
        return !s || s->ended;
    };
    // A dialog procedure may call EndDialog during WM_INITDIALOG; the dialog is then never shown
    // and its result is returned directly.
    if (!ended()) {
        HWND focus = GetFocus();
        ShowWindow(dlg, SW_SHOW);
        if (IsWindow(dlg)) SetActiveWindow(dlg);
        // Activation must not take the focus from the control WM_INITDIALOG chose.
        if (focus && IsWindow(dlg) && IsChild(dlg, focus) && GetFocus() != focus) SetFocus(focus);
        if (IsWindow(dlg)) UpdateWindow(dlg);
    }
    MSG msg;
    const ModalLoop loop;
    while (!ended()) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            if (!ended()) EndDialog(dlg, IDCANCEL);
            // The quit message was taken out of the queue by this loop, so it is posted again with
            // its exit code for the loop outside to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Messages for other windows are dispatched here too, which keeps the rest of the program
        // painting while the dialog runs.
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    const DialogState* s = dialogState(dlg);
    const std::intptr_t result = s ? s->result : IDCANCEL;
    // The owner is enabled before the dialog is destroyed, because a disabled window cannot take
    // over the activation and another window would come to the front.
    if (ownerDisabled && IsWindow(top)) EnableWindow(top, true);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    if (top && IsWindow(top)) SetActiveWindow(top);
    return result;
}

std::intptr_t DialogBoxParam(void*, int templateId, HWND owner, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!loadTemplate(templateId, t)) return -1;
    return DialogBoxIndirectParam(t, owner, proc, param);
}

// Only records the result: the modal loop ends after the current message has been handled, so code
// following this call still has a live window. A second call before that replaces the result.
bool EndDialog(HWND dialog, std::intptr_t result) {
    DialogState* s = dialogState(dialog);
    if (!s) return false;
    s->ended = true;
    s->result = result;
    if (!s->modal) ShowWindow(dialog, SW_HIDE);
    return true;
}

// True means the message has been dealt with completely, dispatching included, so the caller must
// not dispatch it again. False means it belongs to a window outside this dialog, or that there is
// no dialog.
bool IsDialogMessage(HWND dialog, MSG* msg) {
    if (!dialog || !msg || !IsWindow(dialog)) return false;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return false;
    switch (msg->message) {
    case WM_KEYDOWN:
        if (handleKeyDown(dialog, msg)) return true;
        break;
    case WM_CHAR: {
        HWND focus = controlOf(dialog, msg->hwnd);
        const LRESULT code = focus && focus != dialog ? dlgCode(msg->hwnd, msg) : 0;
        if (code & DLGC_WANTALLKEYS) break;
        const auto c = static_cast<unsigned>(msg->wParam);
        if (c == '\t' || c == '\r' || c == 27) return true;  // already acted on as keys
        // A bare letter works as a mnemonic only where the control does not want characters: with
        // the focus on a button "y" picks "&Yes", while in an edit that asks for characters it is
        // typed.
        if (!(code & DLGC_WANTCHARS) && c > ' ' && c < 128 &&
            pickMnemonic(dialog, focus == dialog ? nullptr : focus, static_cast<char>(c)))
            return true;
        break;
    }
    // With Alt held the control's wishes are not asked, so a mnemonic also works from within an
    // edit.
    case WM_SYSCHAR: {
        HWND focus = controlOf(dialog, msg->hwnd);
        if (pickMnemonic(dialog, focus == dialog ? nullptr : focus, static_cast<char>(msg->wParam)))
            return true;
        break;
    }
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return true;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* s = dialogState(dialog);
    switch (message) {
    case WM_ERASEBKGND: {
        Rect r;
        GetClientRect(dialog, &r);
        fillSolid(reinterpret_cast<HDC>(wParam), r, kFaceColor);
        return 1;
    }
    // Closing is turned into a Cancel command and destroys nothing here; the dialog procedure has
    // to end the dialog in answer to it.
    case WM_CLOSE:
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    case WM_ACTIVATE:
        if (!s) break;
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // Kept for the next activation. The IsChild tests on the way back drop a control that
            // has since been destroyed.
            if (focus && IsChild(dialog, focus)) s->savedFocus = focus;
        } else {
            HWND f = (s->savedFocus && IsChild(dialog, s->savedFocus)) ? s->savedFocus : nullptr;
            HWND focus = GetFocus();
            // A control that already has the focus keeps it, so activation does not undo a choice
            // made before.
            if (focus && IsChild(dialog, focus)) return 0;
            if (!f) f = GetNextDlgTabItem(dialog, nullptr, false);
            if (f) SetFocus(f);
        }
        return 0;
    // The dialog window itself has no use for the focus and hands it to the remembered control, or
    // else to the first tab stop.
    case WM_SETFOCUS: {
        if (!s) break;
        HWND f = (s->savedFocus && IsChild(dialog, s->savedFocus)) ? s->savedFocus
                                                                   : GetNextDlgTabItem(dialog, nullptr, false);
        if (f) SetFocus(f);
        return 0;
    }
    case DM_GETDEFID: {
        if (!s) return 0;
        int id = s->defaultId;
        // An id from DM_SETDEFID wins and the loop is then skipped; otherwise the first control
        // that reports itself as the default button supplies it. Zero means neither exists, and
        // defaultButtonId falls back to IDOK.
        for (HWND c = firstChildInDialogOrder(dialog); !id && c; c = nextInDialogOrder(c))
            if (dlgCode(c) & DLGC_DEFPUSHBUTTON) id = GetDlgCtrlID(c);
        return id ? static_cast<LRESULT>(MAKELPARAM(id, static_cast<int>(DC_HASDEFID))) : 0;
    }
    case DM_SETDEFID:
        if (s) s->defaultId = static_cast<int>(wParam);
        return 1;
    case WM_NEXTDLGCTL: {
        // With a non-zero lParam, wParam is the control itself; otherwise it is the direction,
        // non-zero meaning backwards.
        HWND target = lParam ? reinterpret_cast<HWND>(wParam)
                             : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        focusControl(target);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}

// Walks the direct children in a circle and returns the first visible, enabled one with
// WS_TABSTOP. If none is found, the given control is returned when it is usable, even without
// WS_TABSTOP, and null otherwise.
HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous) {
    if (!IsWindow(dialog)) return nullptr;
    // Wraps at both ends. The last child is found by walking forward from the first.
    auto step = [&](HWND c) {
        HWND n = previous ? previousInDialogOrder(c) : nextInDialogOrder(c);
        if (n) return n;
        HWND first = firstChildInDialogOrder(dialog);
        if (!previous) return first;
        HWND last = first;
        while (HWND after = nextInDialogOrder(last)) last = after;
        return last;
    };
    HWND start = control && GetParent(control) == dialog ? control : nullptr;
    // With no starting control, going backwards means stepping back from the first child, which
    // gives the last.
    HWND c = start ? step(start)
                   : (previous ? step(firstChildInDialogOrder(dialog)) : firstChildInDialogOrder(dialog));
    for (HWND first = c; c;) {
        if (usable(c) && (GetWindowLong(c, GWL_STYLE) & WS_TABSTOP)) return c;
        c = step(c);
        // Ends after one full circle: from B among A, B and C the forward walk looks at C and A
        // and stops on reaching B.
        if (c == first || c == start) break;
    }
    return start && usable(start) ? start : nullptr;
}

// Arrow keys stay within a group, which begins at a control with WS_GROUP and ends before the next
// one. If no other member can take the focus, the control itself is returned.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, bool previous) {
    if (!IsWindow(dialog) || !control || GetParent(control) != dialog) return nullptr;
    // The group: from the control's group start up to the next WS_GROUP.
    HWND first = control;
    // Without any WS_GROUP before it, the group begins at the dialog's first child.
    while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        HWND p = previousInDialogOrder(first);
        if (!p) break;
        first = p;
    }
    std::vector<HWND> group{first};
    for (HWND c = nextInDialogOrder(first); c && !(GetWindowLong(c, GWL_STYLE) & WS_GROUP);
         c = nextInDialogOrder(c))
        group.push_back(c);
    const auto at = std::find(group.begin(), group.end(), control);
    if (at == group.end()) return control;
    const auto n = static_cast<std::ptrdiff_t>(group.size());
    std::ptrdiff_t i = at - group.begin();
    for (std::ptrdiff_t k = 1; k < n; ++k) {
        // Adding n before the second remainder keeps the index from going negative: from 0
        // backwards in a group of 3, -1 becomes 2.
        const std::ptrdiff_t j = ((previous ? i - k : i + k) % n + n) % n;
        HWND c = group[static_cast<std::size_t>(j)];
        if (usable(c) && !(dlgCode(c) & DLGC_STATIC)) return c;
    }
    return control;
}

// Converts dialog units in place with this dialog's own font measure; on failure the rectangle is
// left as it was.
bool MapDialogRect(HWND dialog, Rect* rect) {
    DialogState* s = dialogState(dialog);
    if (!s || !rect) return false;
    *rect = toPixels(s->baseUnits, *rect);
    return true;
}

// A missing control gives 0, which the caller cannot tell from a control that answered 0.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, message, wParam, lParam) : 0;
}

bool SetDlgItemText(HWND dialog, int id, const char* text) {
    HWND c = GetDlgItem(dialog, id);
    return c && SetWindowText(c, text);
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    // Emptied first, so the caller has a valid string even when the control does not exist.
    if (buffer && size > 0) buffer[0] = 0;
    HWND c = GetDlgItem(dialog, id);
    return c ? GetWindowText(c, buffer, size) : 0;
}

bool SetDlgItemInt(HWND dialog, int id, unsigned value, bool isSigned) {
    // The same bits read either way: 0xFFFFFFFF is written as "-1" when signed and "4294967295"
    // when not.
    const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

// Returns 0 on failure, so only ok tells a failed read from a field that holds 0. Spaces around
// the number are accepted.
unsigned GetDlgItemInt(HWND dialog, int id, bool* ok, bool isSigned) {
    if (ok) *ok = false;
    char buf[64];
    if (GetDlgItemText(dialog, id, buf, sizeof buf) <= 0) return 0;
    char* end = nullptr;
    const char* p = buf;
    while (*p == ' ') ++p;
    const long long v = std::strtoll(p, &end, 10);
    while (end && *end == ' ') ++end;
    // Fails when there were no digits, when something other than spaces follows, as in "12x", or
    // when the value does not fit in 32 bits. A signed "-1" passes and is returned as 0xFFFFFFFF.
    if (end == p || (end && *end) || (!isSigned && v < 0) || v > 0xFFFFFFFFLL || v < -0x80000000LL) return 0;
    if (ok) *ok = true;
    return static_cast<unsigned>(v);
}

bool CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return false;
    SendMessage(c, BM_SETCHECK, check, 0);
    return true;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// Gaps in the id range are skipped. A check id outside the range clears every button in it, and
// the result tells only whether one of the controls exists.
bool CheckRadioButton(HWND dialog, int first, int last, int check) {
    bool found = false;
    for (int id = first; id <= last; ++id) {
        HWND c = GetDlgItem(dialog, id);
        if (!c) continue;
        found = true;
        SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return found;
}

}  // namespace desktop
