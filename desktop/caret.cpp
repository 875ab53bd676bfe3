/*
 * Keeps the caret as one static record of owner, size and position. SetCaretPos, GetCaretPos and
 * caretWindow test the owner with IsWindow on each call, so a caret whose window is gone counts as
 * none even before DestroyCaret.
 */
#include "desktop/caret.h"

#include "desktop/window.h"

namespace desktop {

namespace {

struct Caret {
    HWND owner = nullptr;
    Size size;
    Point pos;
};

Caret& caret() {
    static Caret c;
    return c;
}

}  // namespace

bool CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (!IsWindow(hwnd)) return false;
    caret() = Caret{hwnd, {width, height}, {0, 0}};
    return true;
}

bool DestroyCaret() {
    if (!caret().owner) return false;
    caret() = Caret{};
    return true;
}

bool SetCaretPos(int x, int y) {
    if (!IsWindow(caret().owner)) return false;
    caret().pos = {x, y};
    return true;
}

bool GetCaretPos(Point* pt) {
    if (!pt || !IsWindow(caret().owner)) return false;
    *pt = caret().pos;
    return true;
}

HWND caretWindow() { return IsWindow(caret().owner) ? caret().owner : nullptr; }

}  // namespace desktop
