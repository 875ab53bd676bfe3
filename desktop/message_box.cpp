/*
 * Picks an answer for each message box and keeps a log of the boxes. MessageBox takes the answer
 * from an installed handler, else from a real dialog on the SDL backend, else from the queue of
 * scripted answers, and checks it against the buttons of the style. The dialog path builds a
 * template with rough positions, then measures and places everything once the window exists. Its
 * dialog procedure and the two query functions at the end find the running box through one global
 * pointer, which is set only while the dialog call runs.
 */
#include "desktop/message_box.h"

#include <algorithm>
#include <deque>

#include "desktop/backend.h"
#include "desktop/controls.h"
#include "desktop/dialog.h"
#include "desktop/gdi.h"
#include "desktop/text.h"
#include "desktop/window.h"

namespace desktop {

namespace {

struct State {
    std::deque<int> answers;
    std::deque<MessageBoxRecord> log;  // a ring of the last MessageBoxLogLimit boxes
    MessageBoxHandler handler;
};

// Built on first use, so calls made during static initialisation of other files also find it
// constructed.
State& state() {
    static State s;
    return s;
}

}  // namespace

// The result is never empty: MB_OK and unknown sets both reach the default. Callers rely on this
// when they fall back to front().
std::vector<int> messageBoxButtons(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT style) {
    State& s = state();
    MessageBoxRecord box{owner, std::string(text), std::string(caption), style, 0};
    const std::vector<int> buttons = messageBoxButtons(style);
    // 0 is no button id, so if no source supplies an answer the check below turns it into the
    // first button.
    int answer = 0;
    if (s.handler) {
        answer = s.handler(box);
    } else if (currentBackendKind() == BackendKind::sdl) {
        answer = showMessageBoxWindow(box);
    } else if (!s.answers.empty()) {
        // The scripted answer is used up even if the check below rejects it, so one bad entry does
        // not shift onto the next box.
        answer = s.answers.front();
        s.answers.pop_front();
    }
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) answer = buttons.front();
    box.answer = answer;
    if (s.log.size() >= MessageBoxLogLimit) s.log.pop_front();
    // Logged only after the answer is known, so a box opened while this one runs is recorded
    // before it.
    s.log.push_back(std::move(box));
    return answer;
}

void pushMessageBoxAnswer(int answer) { state().answers.push_back(answer); }
void clearMessageBoxAnswers() { state().answers.clear(); }
std::size_t pendingMessageBoxAnswers() { return state().answers.size(); }

// This is the live log, not a snapshot: later boxes append to it and may drop its front, which
// invalidates iterators held across a MessageBox call.
const std::deque<MessageBoxRecord>& messageBoxLog() { return state().log; }
void clearMessageBoxLog() { state().log.clear(); }

void setMessageBoxHandler(MessageBoxHandler handler) { state().handler = std::move(handler); }

// ---------------------------------------------------------------------------
// The box as a dialog: a warning (or other) icon, the text and a row of
// push buttons, the first of them the default one.

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 420;
// The icon and text ids stay outside the button ids 1 to 7, because all controls of the box are
// looked up by id in one dialog.
constexpr int kIconId = 20;
constexpr int kTextId = 21;

struct BoxRun {
    HWND window = nullptr;
    const MessageBoxRecord* box = nullptr;
    std::string text;  // with lone CR turned into LF
    std::vector<int> buttons;
};

// Points at a local of showMessageBoxWindow, null while no box runs. With nested boxes it names
// the innermost.
BoxRun* g_run = nullptr;

const char* buttonLabel(int id) {
    switch (id) {
    case IDOK:
        return "&OK";
    case IDCANCEL:
        return "&Cancel";
    case IDABORT:
        return "&Abort";
    case IDRETRY:
        return "&Retry";
    case IDIGNORE:
        return "&Ignore";
    case IDYES:
        return "&Yes";
    case IDNO:
        return "&No";
    default:
        return "";
    }
}

// The icon is a number inside the mask, not a set of flags: 0x30 contains the bits of 0x10 and
// 0x20, so it must be compared whole.
const char* iconName(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return "#32513";
    case MB_ICONQUESTION:
        return "#32514";
    case MB_ICONEXCLAMATION:
        return "#32515";
    case MB_ICONASTERISK:
        return "#32516";
    default:
        return "";
    }
}

bool hasButton(const BoxRun& b, int id) {
    return std::find(b.buttons.begin(), b.buttons.end(), id) != b.buttons.end();
}

// The text's size when broken to at most kMaxTextWidth pixels.
Size measureText(HWND dialog, const std::string& text) {
    HDC dc = GetDC(dialog);
    // Measuring needs the dialog's own font in the DC; the old object is put back before the DC is
    // released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
    Rect r{0, 0, kMaxTextWidth, 0};
    if (!text.empty())
        DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    int widest = 0;
    // Finds the widest unwrapped line. For "ab\ncd" it measures 0 to 2 and 3 to 5, then start
    // becomes 6 and the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Size sz;
        if (end > start && GetTextExtentPoint32(dc, text.c_str() + start, static_cast<int>(end - start), &sz))
            widest = std::max(widest, sz.cx);
        start = end + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    // The width is capped before 2 spare pixels are added: a 600 pixel line gives 422, an empty
    // text 3.
    return {std::min(kMaxTextWidth, std::max(widest, 1)) + 2, r.height()};
}

// Places icon, text and buttons and sizes the box around them, centred on the screen.
void layout(HWND dialog, const BoxRun& b) {
    const bool icon = (b.box->style & MB_ICONMASK) != 0;
    const Size text = measureText(dialog, b.text);
    const int textLeft = kMargin + (icon ? kIconSize + kMargin : 0);
    ShowWindow(GetDlgItem(dialog, kIconId), icon ? SW_SHOW : SW_HIDE);
    MoveWindow(GetDlgItem(dialog, kIconId), kMargin, kMargin, kIconSize, kIconSize, false);
    MoveWindow(GetDlgItem(dialog, kTextId), textLeft, kMargin, text.cx, text.cy, false);
    // With an icon, a 16 pixel high text ends at 28 but the icon at 44, so the buttons start at
    // 56.
    const int contentBottom = std::max(kMargin + text.cy, icon ? kMargin + kIconSize : 0);
    const int count = static_cast<int>(b.buttons.size());
    // The last button has no gap after it: three buttons take 3 * 84 - 8 = 244 pixels, making the
    // client area at least 268 wide.
    const int buttonsWidth = count * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::max(textLeft + text.cx + kMargin, buttonsWidth + 2 * kMargin);
    const int top = contentBottom + kMargin;
    int left = (width - buttonsWidth) / 2;
    for (int id : b.buttons) {
        MoveWindow(GetDlgItem(dialog, id), left, top, kButtonWidth, kButtonHeight, false);
        left += kButtonWidth + kButtonGap;
    }
    Rect outer, inner;
    GetWindowRect(dialog, &outer);
    GetClientRect(dialog, &inner);
    // MoveWindow takes the outer size, so the frame and caption, measured as outer minus client
    // size, are added to the wanted client size.
    const int w = width + outer.width() - inner.width();
    const int h = top + kButtonHeight + kMargin + outer.height() - inner.height();
    MoveWindow(dialog, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
               false);
}

LRESULT boxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    BoxRun* b = g_run;
    if (!b) return 0;
    switch (message) {
    case WM_INITDIALOG:
        // From here on activeMessageBoxWindow and messageBoxButtonRect can see the box.
        b->window = dialog;
        SetDlgItemText(dialog, kTextId, b->text.c_str());
        layout(dialog, *b);
        return 1;
    case WM_COMMAND: {
        const int id = static_cast<int>(LOWORD(wParam));
        if (hasButton(*b, id)) EndDialog(dialog, id);
        // Esc and closing: Cancel, or OK in a box with OK alone; nothing otherwise.
        else if (id == IDCANCEL && b->buttons.size() == 1 && b->buttons[0] == IDOK)
            EndDialog(dialog, IDOK);
        return 1;
    }
    default:
        return 0;
    }
}

DialogTemplate boxTemplate(const MessageBoxRecord& box, const std::vector<int>& buttons) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Placeholder sizes, here and in the items; layout replaces them during WM_INITDIALOG.
    t.rect = {0, 0, 100, 50};
    t.caption = box.caption;
    t.items.push_back({iconName(box.style), kIconId, "STATIC", SS_ICON, {0, 0, 20, 20}});
    // SS_NOPREFIX shows an ampersand in the text literally, matching DT_NOPREFIX in measureText.
    t.items.push_back({"", kTextId, "STATIC", SS_LEFT | SS_NOPREFIX, {0, 0, 20, 8}});
    bool first = true;
    for (int id : buttons) {
        // The control id is the answer itself, so boxProc can pass the command id straight to
        // EndDialog.
        t.items.push_back({buttonLabel(id),
                           id,
                           "BUTTON",
                           (first ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP,
                           {0, 0, 40, 14}});
        first = false;
    }
    return t;
}

}  // namespace

int showMessageBoxWindow(const MessageBoxRecord& box) {
    BoxRun run;
    run.box = &box;
    run.buttons = messageBoxButtons(box.style);
    // Leaves "\n" as the only line break, which measureText splits on: "a\r\nb\rc" becomes
    // "a\nb\nc". A "\r" at the very end counts as lone.
    for (std::size_t i = 0; i < box.text.size(); ++i) {
        const char c = box.text[i];
        const bool loneCr = c == '\r' && (i + 1 >= box.text.size() || box.text[i + 1] != '\n');
        if (c != '\r' || loneCr) run.text.push_back(loneCr ? '\n' : c);
    }
    BoxRun* outer = g_run;  // a box opened from a box keeps the outer one
    g_run = &run;
    const std::intptr_t result = DialogBoxIndirectParam(boxTemplate(box, run.buttons), box.owner, boxProc, 0);
    g_run = outer;
    // A box ended by a quit message (Cancel) without a Cancel button answers with its first button.
    if (std::find(run.buttons.begin(), run.buttons.end(), static_cast<int>(result)) == run.buttons.end())
        return run.buttons.front();
    return static_cast<int>(result);
}

// The IsWindow test covers the time before WM_INITDIALOG, when the run exists but its window is
// still null.
HWND activeMessageBoxWindow() { return g_run && IsWindow(g_run->window) ? g_run->window : nullptr; }

Rect messageBoxButtonRect(int index) {
    if (!g_run || !IsWindow(g_run->window) || index < 0 || index >= static_cast<int>(g_run->buttons.size()))
        return {};
    HWND button = GetDlgItem(g_run->window, g_run->buttons[static_cast<std::size_t>(index)]);
    Rect r;
    GetWindowRect(button, &r);
    // Only the corner is converted from screen to client coordinates; the size is the same in
    // both.
    Point p{r.left, r.top};
    ScreenToClient(g_run->window, &p);
    return {p.x, p.y, p.x + r.width(), p.y + r.height()};
}

}  // namespace desktop
