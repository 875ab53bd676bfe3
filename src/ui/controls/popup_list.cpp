#include "ui/controls/popup_list.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "desktop/menu.h"
#include "desktop/messages.h"
#include "ui/controls/control_drawing.h"

using namespace desktop;

namespace {

// The face's text sits inside the bevel, clear of the drop arrow.
constexpr RectI kFaceInset{5, 1, 14, 2};
constexpr int kFacePointSize = 8;
// The palette colour of a chosen row's text over the highlight.
constexpr int kChosenTextColour = 91;
constexpr Color kHighlightColour = rgb(0, 0, 128);
// Resting on a scroll arrow waits this long per pixel of distance from the
// arrow's outer edge before the next row scrolls in.
constexpr double kScrollWaitPerPixel = 0.01666;
constexpr int kMenuTextLimit = 254;

void waitSeconds(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool strictlyInside(Point p, const RectI& r) {
    return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

}  // namespace

PopupListWControl::PopupListWControl(HWND w, const RectI& r) {
    face.setup(w, {0, 0, 1, 1}, "", true);
    face.pointSize = kFacePointSize;
    setRect(r);
    init(w);
}

void PopupListWControl::setRect(const RectI& r) {
    rect = r;
    face.setRect({r.left + kFaceInset.left, r.top + kFaceInset.top, r.right - kFaceInset.right,
                  r.bottom - kFaceInset.bottom});
}

void PopupListWControl::enable(bool redrawNow) {
    face.enable(false);
    WControl::enable(redrawNow);
}

void PopupListWControl::disable(bool redrawNow) {
    face.disable(false);
    WControl::disable(redrawNow);
}

void PopupListWControl::hide(bool erase) { SurfaceWControl::hide(erase); }

void PopupListWControl::highlight(bool redrawNow) {
    highlighted = 1;
    face.visible = 0;
    if (redrawNow) redraw(true);
}

void PopupListWControl::unhighlight() {
    highlighted = 0;
    face.visible = 1;
}

bool PopupListWControl::fillFromMenu(int menuId) {
    HMENU menu = LoadMenu(menuId);
    if (!menu) return false;
    HMENU items = GetSubMenu(menu, 0);
    const int n = items ? GetMenuItemCount(items) : 0;
    for (int i = 0; i < n; ++i) {
        char text[kMenuTextLimit + 1] = {};
        GetMenuString(items, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        appendRow(0, text);
    }
    DestroyMenu(menu);
    return n > 0;
}

void PopupListWControl::clearRows() {
    rows.clear();
    selectedRow = topRow = visibleCount = 0;
}

void PopupListWControl::appendRow(int value, const std::string& text) {
    rows.push_back({value, text});
    if (selectedRow == 0) selectedRow = topRow = 1;
}

int PopupListWControl::rowValue(int row) const {
    return row >= 1 && row <= rowCount() ? rows[row - 1].value : -1;
}

int PopupListWControl::rowOfValue(int value) const {
    for (int i = 0; i < rowCount(); ++i)
        if (rows[i].value == value) return i + 1;
    return 0;
}

void PopupListWControl::selectKey(int key) {
    unhighlight();
    if (const int row = rowOfValue(key)) selectedRow = row;
}

int PopupListWControl::chosenValue() const { return highlighted ? -1 : rowValue(selectedRow); }

void PopupListWControl::draw(bool erase) {
    if (!visible) return;
    beginDraw();
    ::Region saved(window);
    saveClip(saved);
    if (clipToRect(*this, rect)) {
        if (erase) eraseRect(rect);
        const bool showRow = !highlighted && selectedRow >= 1 && selectedRow <= rowCount();
        face.setText(showRow ? rows[selectedRow - 1].text.c_str() : "", false);
        if (enabled) {
            drawBevel(rect.left, rect.top, rect.right, rect.bottom, 0, 0, true);
            if (rowCount() >= 2) {
                selectPen(kPenBlack, 1, kPenSolid);
                const int y0 = rect.top + (rect.bottom - rect.top - 5) / 2;
                for (int i = 0; i < 5; ++i) {
                    moveTo(rect.right - 12 + i, y0 + i);
                    lineTo(rect.right - 3 - i, y0 + i);
                }
            }
        }
        if (highlighted)
            face.hide(true);
        else
            face.redraw(false);
    }
    restoreClip(&saved);
    endDraw();
}

// The pop-up's place on the screen: its bottom-left corner on the face's,
// opening upward; a list taller than 180 pixels gets scroll arrows.
void PopupListWControl::layoutOpen() {
    Point corner{face.rect.left, face.rect.bottom};
    clientToScreen(&corner);
    const int total = rowCount() * kRowHeight + 1;
    const bool arrows = total >= kMaxOpenHeight;
    const int height = arrows ? kScrollingHeight : total + 3;
    popup = {corner.x, corner.y - height + 1, corner.x + kOpenWidth - 1, corner.y};
    RectI inner = popup;
    inner.left += 2;
    inner.top += 2;
    inner.right -= 2;
    inner.bottom -= 2;
    if (arrows) {
        upArea = {inner.left, inner.top, inner.right, inner.top + kArrowArea};
        downArea = {inner.left, inner.bottom - kArrowArea, inner.right, inner.bottom};
        listArea = {inner.left, inner.top + kArrowArea - 1, inner.right, inner.bottom - kArrowArea + 1};
    } else {
        upArea = downArea = {0, 0, 1, 1};
        listArea = inner;
    }
    visibleCount = std::max(1, (listArea.bottom - listArea.top) / kRowHeight);
    visibleCount = std::min(visibleCount, rowCount());
}

void PopupListWControl::bringIntoView(int row) {
    if (row < 1) return;
    if (row < topRow) topRow = row;
    if (row > topRow + visibleCount - 1)
        topRow = row + visibleCount - 1 > rowCount() ? rowCount() - visibleCount + 1 : row;
    topRow = std::max(1, topRow);
}

void PopupListWControl::open() {
    layoutOpen();
    underPopup.save(popup.left, popup.top, popup.right + 1, popup.bottom + 1);
    useDisplayDC();
    setClipRect(popup.left, popup.top, popup.right, popup.bottom);
    eraseRect(popup);
    RectI frame = popup;
    drawRaisedBorder(frame);
    listMixed = highlighted != 0;
    if (listMixed || topRow < 1)
        topRow = 1;
    else
        bringIntoView(selectedRow);
    drawOpenRows();
    drawArrows();
}

void PopupListWControl::drawOpenRows() {
    HDC dc = drawingDC();
    eraseRect(listArea);
    HFONT font = makeControlFont(dc, face.faceName, kFacePointSize, 0);
    HFONT oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    Color chosenText = rgb(255, 255, 255);
    colorOfIndex(kChosenTextColour, &chosenText);
    for (int i = 0; i < visibleCount; ++i) {
        const int row = topRow + i;
        if (row > rowCount()) break;
        const RectI r{listArea.left, listArea.top + i * kRowHeight, listArea.right,
                      listArea.top + (i + 1) * kRowHeight - 1};
        const bool chosen = row == selectedRow && !listMixed;
        if (chosen) {
            HBRUSH brush = CreateSolidBrush(kHighlightColour);
            const Rect fill{r.left, r.top, r.right + 1, r.bottom + 1};
            FillRect(dc, &fill, brush);
            DeleteObject(brush);
        }
        const Color old = SetTextColor(dc, chosen ? chosenText : rgb(0, 0, 0));
        const std::string& text = rows[row - 1].text;
        textOut(r.left + 5, r.bottom - 1, text.c_str(), static_cast<int>(text.size()));
        SetTextColor(dc, old);
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
}

void PopupListWControl::drawArrows() {
    if (upArea.right - upArea.left < 2) return;
    eraseRect({upArea.left, upArea.top, upArea.right, upArea.top + kArrowArea - 2});
    eraseRect({downArea.left, downArea.bottom - kArrowArea + 2, downArea.right, downArea.bottom});
    selectPen(kPenBlack, 1, kPenSolid);
    const int cx = (upArea.left + upArea.right) / 2;
    if (canScrollUp())
        for (int i = 0; i < 5; ++i) {
            moveTo(cx - i, upArea.top + 2 + i);
            lineTo(cx + i + 1, upArea.top + 2 + i);
        }
    if (canScrollDown())
        for (int n = 4; n >= 0; --n) {
            moveTo(cx - n, downArea.bottom - n - 2);
            lineTo(cx + n + 1, downArea.bottom - n - 2);
        }
}

int PopupListWControl::rowAt(Point p) const {
    if (!hitTest(p, listArea)) return 0;
    const int row = topRow + (p.y - listArea.top) / kRowHeight;
    return row >= topRow && row < topRow + visibleCount && row <= rowCount() ? row : 0;
}

void PopupListWControl::scrollBy(int direction) {
    topRow = direction > 0 ? std::max(1, topRow - 1) : std::min(rowCount() - visibleCount + 1, topRow + 1);
    drawOpenRows();
}

// Follows the cursor until the button is released: the row under it is
// chosen; leaving the pop-up puts the choice of the start back. Nothing
// happens before the cursor leaves the point of the press.
void PopupListWControl::trackChoice(Point press) {
    const int startRow = selectedRow;
    const bool startMixed = listMixed;
    capture();
    bool moved = false, restored = false;
    for (;;) {
        Point p{};
        cursorPos(&p);
        trackHook(p);
        if (!moved && (p.x != press.x || p.y != press.y)) moved = true;
        if (moved) {
            if (strictlyInside(p, upArea) && canScrollUp()) {
                waitSeconds((p.y - upArea.top) * kScrollWaitPerPixel);
                scrollBy(1);
            } else if (strictlyInside(p, downArea) && canScrollDown()) {
                waitSeconds((downArea.bottom - p.y) * kScrollWaitPerPixel);
                scrollBy(-1);
            } else if (const int row = rowAt(p)) {
                restored = false;
                if (row != selectedRow || listMixed) {
                    selectedRow = row;
                    listMixed = false;
                    drawOpenRows();
                }
            } else if (!hitTest(p, popup) && !restored) {
                restored = true;
                if (selectedRow != startRow || listMixed != startMixed) {
                    selectedRow = startRow;
                    listMixed = startMixed;
                    if (listMixed)
                        topRow = 1;
                    else
                        bringIntoView(selectedRow);
                    drawOpenRows();
                }
            }
            drawArrows();
        }
        if (pollMessage()) break;
    }
    ReleaseCapture();
}

bool PopupListWControl::choose(bool, int x, int y) {
    if (!enabled || rowCount() < 2) return false;
    Point press{x, y};
    clientToScreen(&press);
    beginDraw();
    open();
    trackChoice(press);
    underPopup.restore(true);
    SelectClipRgn(drawingDC(), nullptr);
    useWindowDC();
    if (listMixed) {
        listMixed = false;
        highlight(false);
    } else {
        unhighlight();
    }
    draw(true);
    endDraw();
    return true;
}
