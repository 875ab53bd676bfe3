#include "desktop/message_box.h"

#include <algorithm>
#include <deque>

#include "desktop/backend.h"
#include "desktop/controls.h"
#include "desktop/gdi.h"
#include "desktop/text.h"
#include "desktop/window.h"

namespace desktop {

namespace {

struct State {
    std::deque<int> answers;
    std::vector<MessageBoxRecord> log;
    MessageBoxHandler handler;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::vector<int> messageBoxButtons(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT style) {
    State& s = state();
    MessageBoxRecord box{owner, std::string(text), std::string(caption), style, 0};
    const std::vector<int> buttons = messageBoxButtons(style);
    int answer = 0;
    if (s.handler) {
        answer = s.handler(box);
    } else if (currentBackendKind() == BackendKind::sdl) {
        answer = showMessageBoxWindow(box);
    } else if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    }
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) answer = buttons.front();
    box.answer = answer;
    s.log.push_back(std::move(box));
    return answer;
}

void pushMessageBoxAnswer(int answer) { state().answers.push_back(answer); }
void clearMessageBoxAnswers() { state().answers.clear(); }
std::size_t pendingMessageBoxAnswers() { return state().answers.size(); }

const std::vector<MessageBoxRecord>& messageBoxLog() { return state().log; }
void clearMessageBoxLog() { state().log.clear(); }

void setMessageBoxHandler(MessageBoxHandler handler) { state().handler = std::move(handler); }

// ---------------------------------------------------------------------------
// The box as a window

namespace {

constexpr const char* kBoxClass = "MessageBoxWindow";
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 420;
constexpr Color kFace = rgb(212, 208, 200);

struct ModalBox {
    HWND window = nullptr;
    std::string text;              // with lone CR turned into LF
    UINT style = 0;
    std::vector<int> buttons;
    std::vector<Rect> buttonRects;
    Rect iconRect;
    Rect textRect;
    int pressed = -1;              // button under a held mouse button
    int result = 0;
    bool done = false;
};

ModalBox* g_box = nullptr;

const char* buttonLabel(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "Abort";
        case IDRETRY: return "Retry";
        case IDIGNORE: return "Ignore";
        case IDYES: return "Yes";
        case IDNO: return "No";
        default: return "";
    }
}

bool hasButton(const ModalBox& b, int id) {
    return std::find(b.buttons.begin(), b.buttons.end(), id) != b.buttons.end();
}

void finish(ModalBox& b, int id) {
    b.result = id;
    b.done = true;
}

// Esc and closing: Cancel, or OK in a box with OK alone; nothing otherwise.
void escape(ModalBox& b) {
    if (hasButton(b, IDCANCEL)) finish(b, IDCANCEL);
    else if (b.buttons.size() == 1 && b.buttons[0] == IDOK) finish(b, IDOK);
}

int buttonAt(const ModalBox& b, Point p) {
    for (std::size_t i = 0; i < b.buttonRects.size(); ++i)
        if (b.buttonRects[i].contains(p)) return static_cast<int>(i);
    return -1;
}

void drawIcon(HDC dc, const Rect& r, UINT icon) {
    if (icon == 0) return;
    const int standard = icon == MB_ICONHAND       ? IDI_HAND
                         : icon == MB_ICONQUESTION ? IDI_QUESTION
                         : icon == MB_ICONASTERISK ? IDI_ASTERISK
                                                   : IDI_EXCLAMATION;
    drawStandardIcon(dc, r.left, r.top, standard);
}

void paint(ModalBox& b, HDC dc) {
    Rect client;
    GetClientRect(b.window, &client);
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(dc, &client, face);
    DeleteObject(reinterpret_cast<HGDIOBJ>(face));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    drawIcon(dc, b.iconRect, b.style & MB_ICONMASK);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, rgb(0, 0, 0));
    Rect text = b.textRect;
    DrawText(dc, b.text.c_str(), -1, &text, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    HBRUSH frame = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (std::size_t i = 0; i < b.buttons.size(); ++i) {
        Rect r = b.buttonRects[i];
        FrameRect(dc, &r, frame);
        if (i == 0) {   // the default button has a double frame
            Rect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            FrameRect(dc, &inner, frame);
        }
        if (static_cast<int>(i) == b.pressed) {
            Rect inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            InvertRect(dc, &inner);
        }
        DrawText(dc, buttonLabel(b.buttons[i]), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

LRESULT boxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ModalBox* b = g_box;
    if (!b || b->window != hwnd) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc) paint(*b, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN:
            b->pressed = buttonAt(*b, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, false);
            return 0;
        case WM_LBUTTONUP: {
            const int at = buttonAt(*b, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (GetCapture() == hwnd) ReleaseCapture();
            if (at >= 0 && at == b->pressed) finish(*b, b->buttons[static_cast<std::size_t>(at)]);
            b->pressed = -1;
            InvalidateRect(hwnd, nullptr, false);
            return 0;
        }
        case WM_KEYDOWN: {
            const UINT vk = static_cast<UINT>(wParam);
            if (vk == VK_RETURN || vk == VK_SPACE) finish(*b, b->buttons.front());
            else if (vk == VK_ESCAPE) escape(*b);
            else
                for (int id : b->buttons)
                    if (static_cast<unsigned char>(buttonLabel(id)[0]) == vk) {
                        finish(*b, id);
                        break;
                    }
            return 0;
        }
        case WM_CLOSE: escape(*b); return 0;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Places icon, text and buttons; returns the client size the box needs.
Size layout(ModalBox& b) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const bool icon = (b.style & MB_ICONMASK) != 0;
    const int textLeft = kMargin + (icon ? kIconSize + kMargin : 0);
    Rect text{textLeft, kMargin, textLeft + kMaxTextWidth, kMargin};
    if (!b.text.empty()) DrawText(dc, b.text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    // DT_CALCRECT with word breaks keeps the width: shrink it to the widest line.
    int widest = 0;
    {
        HDC measure = GetDC(nullptr);
        HGDIOBJ f = SelectObject(measure, GetStockObject(DEFAULT_GUI_FONT));
        std::size_t start = 0;
        while (start <= b.text.size()) {
            std::size_t end = b.text.find('\n', start);
            if (end == std::string::npos) end = b.text.size();
            Size sz;
            if (end > start && GetTextExtentPoint32(measure, b.text.c_str() + start, static_cast<int>(end - start), &sz))
                widest = std::max(widest, sz.cx);
            start = end + 1;
        }
        SelectObject(measure, f);
        ReleaseDC(nullptr, measure);
    }
    text.right = text.left + std::min(kMaxTextWidth, std::max(widest, 1));
    b.textRect = text;
    b.iconRect = {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
    const int contentBottom = std::max(text.bottom, icon ? b.iconRect.bottom : text.bottom);
    const int buttonsWidth = static_cast<int>(b.buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::max(text.right + kMargin, buttonsWidth + 2 * kMargin);
    const int top = contentBottom + kMargin;
    int left = (width - buttonsWidth) / 2;
    b.buttonRects.clear();
    for (std::size_t i = 0; i < b.buttons.size(); ++i) {
        b.buttonRects.push_back({left, top, left + kButtonWidth, top + kButtonHeight});
        left += kButtonWidth + kButtonGap;
    }
    return {width, top + kButtonHeight + kMargin};
}

}  // namespace

int showMessageBoxWindow(const MessageBoxRecord& box) {
    WNDCLASS known;
    if (!GetClassInfo(kBoxClass, &known)) {   // the class goes when the desktop stops
        WNDCLASS wc;
        wc.lpfnWndProc = boxProc;
        wc.lpszClassName = kBoxClass;
        RegisterClass(&wc);
    }
    ModalBox b;
    b.style = box.style;
    b.buttons = messageBoxButtons(box.style);
    for (std::size_t i = 0; i < box.text.size(); ++i) {
        const char c = box.text[i];
        const bool loneCr = c == '\r' && (i + 1 >= box.text.size() || box.text[i + 1] != '\n');
        if (c != '\r' || loneCr) b.text.push_back(loneCr ? '\n' : c);
    }
    const Size client = layout(b);

    ModalBox* outer = g_box;   // a box opened from a box keeps the outer one
    g_box = &b;
    b.window = CreateWindowEx(WS_EX_TOPMOST, kBoxClass, box.caption.c_str(), WS_POPUP | WS_CAPTION, 0, 0,
                              client.cx, client.cy, box.owner, nullptr, nullptr, nullptr);
    if (!b.window) {
        g_box = outer;
        return b.buttons.front();
    }
    // Size the frame around the wanted client area and centre it on the screen.
    Rect outerRect, clientRect;
    GetWindowRect(b.window, &outerRect);
    GetClientRect(b.window, &clientRect);
    const int w = client.cx + outerRect.width() - clientRect.width();
    const int h = client.cy + outerRect.height() - clientRect.height();
    MoveWindow(b.window, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, false);
    const bool ownerWasEnabled = box.owner && IsWindowEnabled(box.owner);
    if (ownerWasEnabled) EnableWindow(box.owner, false);
    ShowWindow(b.window, SW_SHOW);
    SetActiveWindow(b.window);
    SetFocus(b.window);
    UpdateWindow(b.window);

    MSG msg;
    while (!b.done && IsWindow(b.window)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            escape(b);
            if (!b.done) finish(b, b.buttons.front());
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (!b.done) finish(b, hasButton(b, IDCANCEL) ? IDCANCEL : b.buttons.front());
    if (ownerWasEnabled) EnableWindow(box.owner, true);
    if (IsWindow(b.window)) DestroyWindow(b.window);
    if (box.owner && IsWindow(box.owner)) SetActiveWindow(box.owner);
    g_box = outer;
    return b.result;
}

HWND activeMessageBoxWindow() { return g_box ? g_box->window : nullptr; }

Rect messageBoxButtonRect(int index) {
    if (!g_box || index < 0 || index >= static_cast<int>(g_box->buttonRects.size())) return {};
    return g_box->buttonRects[static_cast<std::size_t>(index)];
}

}  // namespace desktop
