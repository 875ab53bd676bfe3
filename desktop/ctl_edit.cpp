// The EDIT class: single- and multi-line text fields with a caret, a
// selection, the clipboard keys, a text limit and change notifications.
//
// Line breaks are kept as "\n" inside the control: character positions
// (EM_SETSEL, EM_CHARFROMPOS, ...) count a line break as one character. Text
// set with "\r\n" breaks is read back with "\r\n" from a multi-line control.
// A multi-line field without ES_AUTOHSCROLL also wraps long lines at blanks;
// the view scrolls to keep the caret visible.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "desktop/caret.h"
#include "desktop/clipboard.h"
#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/controls_internal.h"
#include "desktop/messages.h"

namespace desktop {

namespace {

constexpr int kBorder = 2;  // the sunken edge
constexpr int kMargin = 2;  // between the edge and the text
constexpr int kDefaultLimit = 30000;

// The state of one edit field. Positions are byte offsets into text, from 0 to its length, where
// the length means behind the last character. Code that changes text has to bring anchor and caret
// back into that range before the view is updated.
struct EditState {
    HFONT font = nullptr;
    std::string text;  // "\n" between lines
    // The fixed end of the selection; caret is the end that moves, and may lie before it. Equal
    // values mean that nothing is selected.
    int anchor = 0;    // selection: from anchor to caret
    int caret = 0;
    int limit = kDefaultLimit;
    bool modified = false;
    bool focused = false;
    bool selecting = false;  // the mouse button is held
    int scrollX = 0;         // pixels scrolled to the left
    int topLine = 0;         // first line shown (multi-line)
    // One step of undo: the whole text and caret from before the last edit. EM_UNDO swaps them
    // with the present ones.
    std::string undoText;
    int undoCaret = 0;
    bool canUndo = false;
};

std::uint32_t styleOf(HWND hwnd) { return static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE)); }
bool multiline(HWND hwnd) { return (styleOf(hwnd) & ES_MULTILINE) != 0; }

int selStart(const EditState& s) { return std::min(s.anchor, s.caret); }
int selEnd(const EditState& s) { return std::max(s.anchor, s.caret); }
int length(const EditState& s) { return static_cast<int>(s.text.size()); }

int lineOf(const std::vector<int>& starts, int pos) {
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}

// The end of a line: before the line break that ends it, or where the next
// line starts after a soft break (word wrap).
int lineEnd(const EditState& s, const std::vector<int>& starts, int line) {
    // The last line has no break behind it and ends with the text.
    if (line + 1 >= static_cast<int>(starts.size())) return length(s);
    const int next = starts[static_cast<std::size_t>(line) + 1];
    return s.text[static_cast<std::size_t>(next) - 1] == '\n' ? next - 1 : next;
}

// Measures text with the control's font.
class Measure {
public:
    Measure(HWND hwnd, const EditState& s) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
        old_ = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(controlFont(s.font)));
        TEXTMETRIC tm;
        GetTextMetrics(dc_, &tm);
        // At least 1, because charFromPoint and scrollToCaret divide by it.
        lineHeight_ = std::max(1, tm.tmHeight);
        password_ = (styleOf(hwnd) & ES_PASSWORD) != 0;
    }
    ~Measure() {
        // The old font goes back in before the context is released.
        SelectObject(dc_, old_);
        ReleaseDC(hwnd_, dc_);
    }
    // A copy would release the same device context twice.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    int width(const std::string& text, int from, int to) const {
        // An empty or reversed range has no width. charFromPoint relies on this when it asks for
        // the width up to one character before the start of a line.
        if (to <= from) return 0;
        Size sz;
        if (password_) {
            // A password field is measured as the asterisks it shows, so the caret and mouse
            // positions fit what is on the screen.
            const std::string stars(static_cast<std::size_t>(to - from), '*');
            GetTextExtentPoint32(dc_, stars.c_str(), to - from, &sz);
        } else {
            GetTextExtentPoint32(dc_, text.c_str() + from, to - from, &sz);
        }
        return sz.cx;
    }
    int lineHeight() const { return lineHeight_; }
    HDC dc() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
    int lineHeight_ = 16;
    bool password_ = false;
};

// Start of every line, in order: after each line break and, in a multi-line
// field without ES_AUTOHSCROLL, where a line too wide for the field wraps (after
// the last blank that fits, or inside a word wider than the field).
std::vector<int> lineStarts(HWND hwnd, const EditState& s);

// Where text may stand: 4 pixels in from the sides and 3 from top and bottom. A client area of 100
// by 24 gives x 4 to 96 and y 3 to 21.
Rect textArea(HWND hwnd) {
    Rect c;
    GetClientRect(hwnd, &c);
    return {c.left + kBorder + kMargin, c.top + kBorder + 1, c.right - kBorder - kMargin,
            c.bottom - kBorder - 1};
}

// Adds the soft line starts for one stretch of text without line breaks; the caller has already
// added its first start. With room for 8 equal characters, "hello world" fits up to "hello wo",
// the cut goes back to 6, behind the blank, and "world" fits as the last piece.
void wrapLine(const EditState& s, const Measure& m, int limit, int from, int to, std::vector<int>& starts) {
    int start = from;
    while (start < to && m.width(s.text, start, to) > limit) {
        // Taking one character even if it is too wide guarantees progress; otherwise a very narrow
        // field would loop for ever.
        int fit = start + 1;  // at least one character a line
        while (fit < to && m.width(s.text, start, fit + 1) <= limit) ++fit;
        int cut = fit;
        // Looks back for the last blank that fits; the blank stays at the end of the upper line.
        // If there is none, cut stays at fit and the word is split. A blank in first place is
        // passed over, since cutting there would leave a line with nothing but that blank.
        for (int i = fit; i > start + 1; --i)
            if (s.text[static_cast<std::size_t>(i) - 1] == ' ') {
                cut = i;
                break;
            }
        starts.push_back(cut);
        start = cut;
    }
}

// Worked out anew on each call and not stored, so a result taken before an edit is stale after it.
// There is at least one line, even for an empty text, and the starts rise strictly, which lineOf
// needs for its binary search.
std::vector<int> lineStarts(HWND hwnd, const EditState& s) {
    std::vector<int> starts{0};
    const bool wrap = multiline(hwnd) && !(styleOf(hwnd) & ES_AUTOHSCROLL);
    // Without wrapping only the line breaks count, so nothing has to be measured. A single-line
    // field holds no breaks and gets the one start 0.
    if (!wrap) {
        for (int i = 0; i < length(s); ++i)
            if (s.text[static_cast<std::size_t>(i)] == '\n') starts.push_back(i + 1);
        return starts;
    }
    Measure m(hwnd, s);
    const int limit = std::max(1, textArea(hwnd).width());
    for (int from = 0;;) {
        const std::size_t nl = s.text.find('\n', static_cast<std::size_t>(from));
        const int to = nl == std::string::npos ? length(s) : static_cast<int>(nl);
        wrapLine(s, m, limit, from, to, starts);
        if (nl == std::string::npos) break;
        from = to + 1;
        // A break at the very end opens an empty last line: "ab\n" gives {0, 3}, so the caret can
        // stand below the text.
        starts.push_back(from);
    }
    return starts;
}

// Top of line 'line' in client coordinates.
int lineTop(HWND hwnd, const EditState& s, const Measure& m, int line) {
    const Rect area = textArea(hwnd);
    // A single line is centred vertically: a text area from y 3 to 21 and a line height of 16 put
    // it at 4.
    if (!multiline(hwnd)) return area.top + (area.height() - m.lineHeight()) / 2;
    return area.top + (line - s.topLine) * m.lineHeight();
}

// The client point of the upper left corner of the character at pos. It may lie outside the text
// area when the field is scrolled, so callers must not assume that it is visible.
Point positionOf(HWND hwnd, const EditState& s, const Measure& m, int pos) {
    const std::vector<int> starts = lineStarts(hwnd, s);
    const int line = lineOf(starts, pos);
    const int start = starts[static_cast<std::size_t>(line)];
    return {textArea(hwnd).left - s.scrollX + m.width(s.text, start, pos), lineTop(hwnd, s, m, line)};
}

// The character position nearest to a point, the counterpart of positionOf. Points outside the
// text give the nearest line and the nearest end of it, so a result is always a valid position.
int charFromPoint(HWND hwnd, const EditState& s, const Measure& m, Point p) {
    const std::vector<int> starts = lineStarts(hwnd, s);
    int line = 0;
    if (multiline(hwnd)) {
        const Rect area = textArea(hwnd);
        // Above the area the line is one before the first shown, so that a drag upwards scrolls.
        // Division alone would not do this: -5 / 16 is 0 and would stay on topLine.
        line = p.y < area.top ? s.topLine - 1 : s.topLine + (p.y - area.top) / m.lineHeight();
        line = std::clamp(line, 0, static_cast<int>(starts.size()) - 1);
    }
    const int start = starts[static_cast<std::size_t>(line)];
    const int end = lineEnd(s, starts, line);
    const int x = p.x - textArea(hwnd).left + s.scrollX;
    int best = start;
    for (int i = start; i <= end; ++i) {
        const int w = m.width(s.text, start, i);
        if (w > x) {
            const int prev = m.width(s.text, start, i - 1);
            // Picks the nearer side of the character under the point. With characters 8 wide, x =
            // 11 lies between 8 and 16 and gives position 1, while x = 13 gives 2.
            best = (x - prev < w - x) ? i - 1 : i;
            // Left of the line start x is negative, the first pass takes i - 1, and this brings it
            // back to start.
            return std::max(best, start);
        }
        best = i;
    }
    return best;
}

// Scrolls so that the caret is inside the text area.
void scrollToCaret(HWND hwnd, EditState& s) {
    Measure m(hwnd, s);
    const Rect area = textArea(hwnd);
    const std::vector<int> starts = lineStarts(hwnd, s);
    const int line = lineOf(starts, s.caret);
    const int x = m.width(s.text, starts[static_cast<std::size_t>(line)], s.caret);
    const int visibleWidth = std::max(1, area.width());
    // The view jumps so that the caret lands a third of the width from the edge it crossed, which
    // saves scrolling at each further character. With a width of 90 and scrollX 0, a caret at x
    // 200 sets scrollX to 140 and appears at 60; going back to x 100 sets it to 70 and the caret
    // appears at 30.
    if (x < s.scrollX)
        s.scrollX = std::max(0, x - visibleWidth / 3);
    else if (x > s.scrollX + visibleWidth - 1)
        s.scrollX = x - visibleWidth + visibleWidth / 3;
    if (multiline(hwnd)) {
        const int rows = std::max(1, area.height() / m.lineHeight());
        if (line < s.topLine)
            s.topLine = line;
        else if (line >= s.topLine + rows)
            s.topLine = line - rows + 1;
    }
    // The system caret may belong to another window, which must not have it moved. The place is
    // worked out after scrolling, since it depends on scrollX and topLine.
    if (caretWindow() == hwnd) {
        const Point p = positionOf(hwnd, s, m, s.caret);
        SetCaretPos(p.x, p.y);
    }
}

// Brings the view up to date after the text or the selection has changed. The caret must already
// be a valid position, as lineOf and the measuring use it unchecked.
void changed(HWND hwnd, EditState& s) {
    scrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, false);
}

// Clamps both ends, so callers may pass raw values: 2 and 999 in a text of 10 characters select 2
// to 10. The parent is not notified of a selection.
void setSelection(HWND hwnd, EditState& s, int anchor, int caret) {
    s.anchor = std::clamp(anchor, 0, length(s));
    s.caret = std::clamp(caret, 0, length(s));
    changed(hwnd, s);
}

// Brings text from outside into the form kept here: "\r\n" and a lone "\r" both become "\n".
// "a\r\nb\rc" turns into "a\nb\nc" in a multi-line field and into "a" in a single-line one.
std::string normalizedInput(HWND hwnd, std::string_view in) {
    std::string out;
    const bool multi = multiline(hwnd);
    const std::uint32_t style = styleOf(hwnd);
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '\r') {
            // The "\r" of a pair is dropped; the "\n" behind it is handled in the next round.
            if (i + 1 < in.size() && in[i + 1] == '\n') continue;
            c = '\n';
        }
        if (c == '\n' && !multi) break;  // a single line ends at a break
        // The cast to unsigned char matters: toupper and tolower are undefined for negative
        // values, which characters above 127 can have.
        if (style & ES_UPPERCASE) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (style & ES_LOWERCASE) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += c;
    }
    return out;
}

// Replaces the selection with text, as far as the limit allows. Returns
// whether the text changed; tells the parent (EN_MAXTEXT, EN_UPDATE, EN_CHANGE).
bool replaceSelection(HWND hwnd, EditState& s, std::string_view input, bool byUser) {
    std::string insert = normalizedInput(hwnd, input);
    // ES_NUMBER filters what the user types or pastes. Text the program inserts with EM_REPLACESEL
    // passes unfiltered.
    if (byUser && (styleOf(hwnd) & ES_NUMBER))
        insert.erase(std::remove_if(insert.begin(), insert.end(),
                                    [](char c) { return !std::isdigit(static_cast<unsigned char>(c)); }),
                     insert.end());
    const int a = selStart(s), b = selEnd(s);
    // The selected text makes room for the new. With a limit of 10, 8 characters present and 3 of
    // them selected, 5 may go in and an insert of 7 loses its last 2.
    const int room = s.limit - (length(s) - (b - a));
    bool cut = false;
    if (static_cast<int>(insert.size()) > room) {
        // room is negative when the limit was set below the present length; without the max it
        // would turn into a huge size.
        insert.resize(static_cast<std::size_t>(std::max(0, room)));
        cut = true;
    }
    if (cut) notifyParent(hwnd, EN_MAXTEXT);
    // The handler of EN_MAXTEXT may have destroyed the field, and s with it.
    if (!IsWindow(hwnd)) return false;
    // Nothing to insert and nothing to delete: leaving here keeps the undo step of the last real
    // edit.
    if (insert.empty() && a == b) return false;
    // Saved before the text is touched; each edit overwrites the step before it.
    s.undoText = s.text;
    s.undoCaret = s.caret;
    s.canUndo = true;
    s.text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), insert);
    // The selection collapses behind the inserted text. This has to come before changed(), which
    // would otherwise work with positions of the old text.
    s.anchor = s.caret = a + static_cast<int>(insert.size());
    s.modified = true;
    changed(hwnd, s);
    notifyParent(hwnd, EN_UPDATE);
    // EN_UPDATE may have destroyed the field as well. From here on s is not used.
    if (IsWindow(hwnd)) notifyParent(hwnd, EN_CHANGE);
    return true;
}

bool readOnly(HWND hwnd) { return (styleOf(hwnd) & ES_READONLY) != 0; }

void copySelection(HWND hwnd, const EditState& s) {
    // Without a selection the clipboard keeps its present content; the text of a password field
    // does not go there at all.
    if (selStart(s) == selEnd(s) || (styleOf(hwnd) & ES_PASSWORD)) return;
    std::string text = s.text.substr(static_cast<std::size_t>(selStart(s)),
                                     static_cast<std::size_t>(selEnd(s) - selStart(s)));
    std::string out;
    for (char c : text) {
        // Text on the clipboard has "\r\n" breaks, as other programs expect; normalizedInput turns
        // them back on pasting.
        if (c == '\n') out += '\r';
        out += c;
    }
    if (!OpenClipboard(hwnd)) return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, out.size() + 1);
    if (void* p = block ? GlobalLock(block) : nullptr) {
        std::memcpy(p, out.c_str(), out.size() + 1);
        GlobalUnlock(block);
        // The block is unlocked before it is handed over. From then on it belongs to the clipboard
        // and must not be freed here.
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

void paste(HWND hwnd, EditState& s) {
    if (readOnly(hwnd) || !OpenClipboard(hwnd)) return;
    std::string text;
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(block))) {
            // The length is bounded by the size of the block, because data from another program
            // need not end with a zero byte.
            text.assign(p, strnlen(p, GlobalSize(block)));
            GlobalUnlock(block);
        }
    }
    // Closed before the text goes in, because that notifies the parent, whose handlers may want to
    // open the clipboard themselves.
    CloseClipboard();
    if (!text.empty()) replaceSelection(hwnd, s, text, true);
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Skips what lies between words, then the word itself, and stops at its first character. In "foo
// bar" position 8 goes to 5, and 5 goes to 0.
int wordLeft(const EditState& s, int pos) {
    while (pos > 0 && !isWordChar(s.text[static_cast<std::size_t>(pos) - 1])) --pos;
    while (pos > 0 && isWordChar(s.text[static_cast<std::size_t>(pos) - 1])) --pos;
    return pos;
}

// The mirror of wordLeft, but it also stops at the start of a word: in "foo  bar" position 0 goes
// to 5, past the word and the blanks behind it.
int wordRight(const EditState& s, int pos) {
    while (pos < length(s) && isWordChar(s.text[static_cast<std::size_t>(pos)])) ++pos;
    while (pos < length(s) && !isWordChar(s.text[static_cast<std::size_t>(pos)])) ++pos;
    return pos;
}

// The caret moved by a key: with Shift the selection grows, otherwise it collapses.
void moveCaret(HWND hwnd, EditState& s, int to, bool extend) {
    setSelection(hwnd, s, extend ? s.anchor : to, to);
}

// Handles the keys that move or edit without producing a character; the others come as WM_CHAR and
// go to character(). The line starts are taken once at the top, and no case uses them after
// changing the text.
void keyDown(HWND hwnd, EditState& s, UINT vk) {
    const bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
    const bool ctrl = GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
    const std::vector<int> starts = lineStarts(hwnd, s);
    const int line = lineOf(starts, s.caret);
    switch (vk) {
    case VK_LEFT:
        // A plain arrow key with a selection only drops it, with the caret at the edge on that
        // side. Ctrl moves by a word from the caret instead.
        if (!shift && selStart(s) != selEnd(s) && !ctrl)
            moveCaret(hwnd, s, selStart(s), false);
        else
            moveCaret(hwnd, s, ctrl ? wordLeft(s, s.caret) : std::max(0, s.caret - 1), shift);
        break;
    case VK_RIGHT:
        if (!shift && selStart(s) != selEnd(s) && !ctrl)
            moveCaret(hwnd, s, selEnd(s), false);
        else
            moveCaret(hwnd, s, ctrl ? wordRight(s, s.caret) : std::min(length(s), s.caret + 1), shift);
        break;
    case VK_HOME:
        moveCaret(hwnd, s, ctrl ? 0 : starts[static_cast<std::size_t>(line)], shift);
        break;
    case VK_END:
        moveCaret(hwnd, s, ctrl ? length(s) : lineEnd(s, starts, line), shift);
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!multiline(hwnd)) break;
        const int target = line + (vk == VK_UP ? -1 : 1);
        if (target < 0 || target >= static_cast<int>(starts.size())) break;
        Measure m(hwnd, s);
        const Point p = positionOf(hwnd, s, m, s.caret);
        // Aims at the middle of the target line from the caret's present x. If that line is just
        // above the view, y lies above the text area and charFromPoint answers with the line
        // before topLine, which is the target.
        const int y = lineTop(hwnd, s, m, target) + m.lineHeight() / 2;
        moveCaret(hwnd, s, charFromPoint(hwnd, s, m, {p.x, y}), shift);
        break;
    }
    case VK_DELETE:
        if (readOnly(hwnd)) break;
        if (shift) {  // Shift+Del cuts
            copySelection(hwnd, s);
            replaceSelection(hwnd, s, "", true);
            break;
        }
        if (selStart(s) == selEnd(s)) {
            if (s.caret >= length(s)) break;
            // Without a selection Delete first selects what it is to remove: the next character,
            // or up to the next word with Ctrl. replaceSelection with an empty text then deletes
            // it.
            s.anchor = ctrl ? wordRight(s, s.caret) : s.caret + 1;
        }
        replaceSelection(hwnd, s, "", true);
        break;
    case VK_INSERT:
        if (ctrl)
            copySelection(hwnd, s);
        else if (shift)
            paste(hwnd, s);
        break;
    default:
        break;
    }
}

// Takes the Ctrl combinations first, which arrive as control codes. They stand before the
// read-only test so that selecting and copying also work in a read-only field.
void character(HWND hwnd, EditState& s, unsigned c) {
    switch (c) {
    case 1:
        setSelection(hwnd, s, 0, length(s));
        return;  // Ctrl+A
    case 3:
        copySelection(hwnd, s);
        return;  // Ctrl+C
    case 22:
        paste(hwnd, s);
        return;  // Ctrl+V
    case 24:     // Ctrl+X
        if (readOnly(hwnd)) return;
        copySelection(hwnd, s);
        replaceSelection(hwnd, s, "", true);
        return;
    case 26:
        SendMessage(hwnd, EM_UNDO, 0, 0);
        return;  // Ctrl+Z
    default:
        break;
    }
    if (readOnly(hwnd)) return;
    if (c == VK_BACK) {
        if (selStart(s) == selEnd(s)) {
            if (s.caret == 0) return;
            // Backspace selects the character before the caret and deletes it. A line break is one
            // character here, so one press joins two lines.
            s.anchor = s.caret - 1;
        }
        replaceSelection(hwnd, s, "", true);
        return;
    }
    if (c == '\r' || c == '\n') {
        // Without ES_WANTRETURN the key is dropped, so no break gets into the text.
        if (multiline(hwnd) && (styleOf(hwnd) & ES_WANTRETURN)) replaceSelection(hwnd, s, "\n", true);
        return;
    }
    // Other control codes, Tab among them, are ignored, and values above 255 do not fit into a
    // char.
    if (c < 32 || c > 255) return;
    const char ch = static_cast<char>(c);
    replaceSelection(hwnd, s, std::string_view(&ch, 1), true);
}

void paint(HWND hwnd, EditState& s) {
    PAINTSTRUCT ps;
    Rect client;
    const bool enabled = IsWindowEnabled(hwnd);
    HDC dc = beginFieldPaint(hwnd, &ps, &client, !enabled || readOnly(hwnd));
    if (!dc) return;
    {
        // The block makes Measure release its own device context before EndPaint. It uses the same
        // font as the drawing, so the measured places agree with the drawn text.
        Measure m(hwnd, s);
        HDC mdc = dc;
        HGDIOBJ oldFont = SelectObject(mdc, reinterpret_cast<HGDIOBJ>(controlFont(s.font)));
        const Rect area = textArea(hwnd);
        const Rect inner{client.left + kBorder, client.top + kBorder, client.right - kBorder,
                         client.bottom - kBorder};
        // Text scrolled sideways or cut off at the bottom must not run over the sunken edge.
        IntersectClipRect(mdc, inner.left, inner.top, inner.right, inner.bottom);
        SetBkMode(mdc, TRANSPARENT);
        const std::vector<int> starts = lineStarts(hwnd, s);
        const bool password = (styleOf(hwnd) & ES_PASSWORD) != 0;
        // Without the focus the selection is kept but not shown, unless the style asks for it.
        const bool showSel = s.focused || (styleOf(hwnd) & ES_NOHIDESEL);
        for (int line = multiline(hwnd) ? s.topLine : 0; line < static_cast<int>(starts.size()); ++line) {
            const int y = lineTop(hwnd, s, m, line);
            // Lines further down cannot be seen, so a long text costs no more drawing than a short
            // one.
            if (y >= area.bottom + m.lineHeight()) break;
            const int from = starts[static_cast<std::size_t>(line)];
            const int to = lineEnd(s, starts, line);
            std::string shown = password ? std::string(static_cast<std::size_t>(to - from), '*')
                                         : s.text.substr(static_cast<std::size_t>(from),
                                                         static_cast<std::size_t>(to - from));
            const int x0 = area.left - s.scrollX;
            SetTextColor(mdc, enabled ? rgb(0, 0, 0) : kGrayTextColor);
            TextOut(mdc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
            // The part of the selection on this line: a line from 5 to 12 and a selection from 8
            // to 20 give 8 to 12. The line is first drawn plain as a whole, then this part is
            // drawn again over a filled band.
            const int a = std::max(from, selStart(s)), b = std::min(to, selEnd(s));
            if (showSel && a < b) {
                const int xa = x0 + m.width(s.text, from, a), xb = x0 + m.width(s.text, from, b);
                fillSolid(mdc, {xa, y, xb, y + m.lineHeight()}, kHighlightColor);
                SetTextColor(mdc, kHighlightTextColor);
                // Cut from the shown string, so a password field repeats asterisks here and not
                // its text.
                const std::string part = shown.substr(static_cast<std::size_t>(a - from),
                                                      static_cast<std::size_t>(b - a));
                TextOut(mdc, xa, y, part.c_str(), static_cast<int>(part.size()));
            }
        }
        if (s.focused && enabled) {
            const Point p = positionOf(hwnd, s, m, s.caret);
            // The caret is also painted as a bar one pixel wide, as part of the field's own
            // picture.
            fillSolid(mdc, {p.x, p.y, p.x + 1, p.y + m.lineHeight()}, rgb(0, 0, 0));
        }
        SelectObject(mdc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

// Copies as much as fits, with the closing zero counted in size, and returns the number of
// characters without it. For "ab\ncd" in a multi-line field and a size of 5, the buffer gets
// "ab\r\n" and the result is 4.
LRESULT getText(HWND hwnd, const EditState& s, WPARAM size, LPARAM lParam) {
    char* out = reinterpret_cast<char*>(lParam);
    if (!out || size == 0) return 0;
    std::string text;
    for (char c : s.text) {
        if (c == '\n' && multiline(hwnd)) text += '\r';
        text += c;
    }
    const std::size_t n = std::min(static_cast<std::size_t>(size) - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT textLength(HWND hwnd, const EditState& s) {
    LRESULT n = length(s);
    // Has to count as getText writes, with two characters for a break. A caller that allocates
    // this length plus one gets the whole text: "ab\ncd" counts 6.
    if (multiline(hwnd)) n += static_cast<LRESULT>(std::count(s.text.begin(), s.text.end(), '\n'));
    return n;
}

LRESULT editMessage(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<int*>(wParam) = selStart(s);
        if (lParam) *reinterpret_cast<int*>(lParam) = selEnd(s);
        // The packed result has 16 bits for each end, so a position of 70000 comes back as 4464.
        // Large positions are exact only through the two pointers, either of which may be null.
        return static_cast<LRESULT>(MAKELPARAM(selStart(s), selEnd(s)));
    case EM_SETSEL: {
        const int a = static_cast<int>(static_cast<std::intptr_t>(wParam));
        const int b = static_cast<int>(lParam);
        if (a < 0)
            setSelection(hwnd, s, s.caret, s.caret);  // -1: no selection
        else
            setSelection(hwnd, s, a, b < 0 ? length(s) : b);
        return 0;
    }
    case EM_REPLACESEL:
        // Not treated as user input: the ES_NUMBER filter and the read-only style do not hold it
        // back, but the text limit does.
        replaceSelection(hwnd, s, lParam ? reinterpret_cast<const char*>(lParam) : "", false);
        return 0;
    case EM_LIMITTEXT:
        // 0 restores the default, and the cap keeps the value within int. Text already longer than
        // the new limit stays as it is.
        s.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : kDefaultLimit;
        return 0;
    case EM_GETLIMITTEXT:
        return s.limit;
    case EM_GETMODIFY:
        return s.modified ? 1 : 0;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        const std::uint32_t style = styleOf(hwnd);
        // The style bit is the one place where this is kept; readOnly() looks it up each time.
        SetWindowLong(hwnd, GWL_STYLE,
                      static_cast<std::int32_t>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        InvalidateRect(hwnd, nullptr, false);
        return 1;
    }
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(lineStarts(hwnd, s).size());
    case EM_LINEINDEX: {
        const std::vector<int> starts = lineStarts(hwnd, s);
        // A negative number asks for the line with the caret; a line past the last gives -1.
        const int line = static_cast<int>(static_cast<std::intptr_t>(wParam)) < 0 ? lineOf(starts, s.caret)
                                                                                  : static_cast<int>(wParam);
        return line < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(line)] : -1;
    }
    case EM_LINEFROMCHAR: {
        const int pos = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // A negative position stands for the caret, and one behind the text gives the last line.
        return lineOf(lineStarts(hwnd, s), std::clamp(pos < 0 ? s.caret : pos, 0, length(s)));
    }
    case EM_LINELENGTH: {
        const std::vector<int> starts = lineStarts(hwnd, s);
        // wParam is a character position, not a line number; the result is the length of the line
        // around it, without its break.
        const int line = lineOf(starts, std::clamp(static_cast<int>(wParam), 0, length(s)));
        return lineEnd(s, starts, line) - starts[static_cast<std::size_t>(line)];
    }
    case EM_POSFROMCHAR: {
        const int pos = static_cast<int>(wParam);
        // The length itself is allowed and gives the place behind the last character.
        if (pos < 0 || pos > length(s)) return -1;
        Measure m(hwnd, s);
        const Point p = positionOf(hwnd, s, m, pos);
        return static_cast<LRESULT>(MAKELPARAM(p.x, p.y));
    }
    case EM_CHARFROMPOS: {
        Measure m(hwnd, s);
        const int pos = charFromPoint(hwnd, s, m, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The low word is the character position and the high word its line, each cut to 16 bits.
        return static_cast<LRESULT>(MAKELPARAM(pos, lineOf(lineStarts(hwnd, s), pos)));
    }
    case EM_SCROLLCARET:
        changed(hwnd, s);
        return 1;
    case EM_CANUNDO:
        return s.canUndo ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO: {
        if (!s.canUndo) return 0;
        // Swapping instead of copying makes a second undo bring the edit back. The caret travels
        // with its text, so it fits the text it was saved for.
        std::swap(s.text, s.undoText);
        std::swap(s.caret, s.undoCaret);
        s.caret = std::clamp(s.caret, 0, length(s));
        s.anchor = s.caret;
        changed(hwnd, s);
        notifyParent(hwnd, EN_CHANGE);
        return 1;
    }
    case WM_COPY:
        copySelection(hwnd, s);
        return 0;
    case WM_CUT:
        if (!readOnly(hwnd)) {
            copySelection(hwnd, s);
            replaceSelection(hwnd, s, "", false);
        }
        return 0;
    case WM_PASTE:
        paste(hwnd, s);
        return 0;
    case WM_CLEAR:
        if (!readOnly(hwnd)) replaceSelection(hwnd, s, "", false);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState* s = attachControlState<EditState>(hwnd, message);
    LRESULT result = 0;
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    // The shared code must not take WM_SETTEXT: the text lives in EditState, and the case below
    // normalizes it and resets the view.
    if (message != WM_SETTEXT && handleControlBasics(hwnd, message, wParam, lParam, s->font, &result))
        return result;
    switch (message) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The window name becomes the first text, with no notification; the caret stays at 0.
        if (cs && cs->lpszName) s->text = normalizedInput(hwnd, cs->lpszName);
        return 0;
    }
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line field that wants Return takes the keys a dialog would
        // act on, except Tab and Esc: those still move on and cancel, so the
        // dialog stays usable from the keyboard alone.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // msg is null when a dialog asks in general and not about one key; the field then wants
        // all keys.
        const bool tabOrEsc = msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                              (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE);
        if (multiline(hwnd) && (styleOf(hwnd) & ES_WANTRETURN) && !tabOrEsc) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        s->text = normalizedInput(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        if (length(*s) > s->limit && s->limit > 0) s->text.resize(static_cast<std::size_t>(s->limit));
        // The old positions and scroll offsets belong to the old text, so they are reset before
        // changed() uses them.
        s->anchor = s->caret = 0;
        s->scrollX = 0;
        s->topLine = 0;
        s->modified = false;
        // The saved step belongs to the text just replaced; setting the text this way cannot be
        // undone.
        s->canUndo = false;
        changed(hwnd, *s);
        notifyParent(hwnd, EN_CHANGE);
        return 1;
    }
    case WM_GETTEXT:
        return getText(hwnd, *s, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return textLength(hwnd, *s);
    case WM_SETFOCUS: {
        s->focused = true;
        // The caret must exist before scrollToCaret, which places it only if it belongs to this
        // window.
        CreateCaret(hwnd, nullptr, 1, fontHeight(hwnd, s->font));
        scrollToCaret(hwnd, *s);
        InvalidateRect(hwnd, nullptr, false);
        notifyParent(hwnd, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        s->focused = false;
        // The field that gets the focus may already have made a caret of its own; that one must be
        // left alone.
        if (caretWindow() == hwnd) DestroyCaret();
        s->selecting = false;
        InvalidateRect(hwnd, nullptr, false);
        notifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        // Taking the focus notifies the parent, which may have destroyed the field.
        if (!IsWindow(hwnd)) return 0;
        Measure m(hwnd, *s);
        const int pos = charFromPoint(hwnd, *s, m, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        const bool extend = (wParam & MK_SHIFT) != 0;
        // With Shift the old anchor stays and the selection reaches to the click; otherwise both
        // ends go to the click and a drag starts there.
        setSelection(hwnd, *s, extend ? s->anchor : pos, pos);
        s->selecting = true;
        // With the capture a drag goes on outside the field. Moves above or below it reach lines
        // out of view, and setSelection scrolls to them.
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->selecting) {
            Measure m(hwnd, *s);
            setSelection(hwnd, *s, s->anchor,
                         charFromPoint(hwnd, *s, m, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        }
        return 0;
    case WM_LBUTTONUP:
        s->selecting = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        // If another window takes the mouse, the button release may not arrive here; without this
        // reset later moves would go on selecting with no button held.
        s->selecting = false;
        return 0;
    case WM_KEYDOWN:
        keyDown(hwnd, *s, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        character(hwnd, *s, static_cast<unsigned>(wParam));
        return 0;
    default:
        // The edit messages and the clipboard messages end up here; what editMessage does not know
        // goes on to DefWindowProc.
        return editMessage(hwnd, *s, message, wParam, lParam);
    }
}

}  // namespace desktop
