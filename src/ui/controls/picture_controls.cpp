/*
 * Loads bitmaps, each into a memory DC of its own, and copies them to the window through a strip
 * that shows one at a time. A state button keeps its pictures in such a strip and maps each state
 * to strip positions, counted from 1 with 0 for no picture. Clones of bitmaps and strips borrow
 * the original's handles or pictures, marked by the shared flag, and must not outlive it. A
 * button's init has to precede addState, because it empties both the strip and the state table.
 */
#include "ui/controls/picture_controls.h"

#include <algorithm>

#include "desktop/messages.h"
#include "ui/controls/control_drawing.h"

using namespace desktop;

// ---------------------------------------------------------------------------
// One bitmap

BitmapWControl::BitmapWControl(HWND w, int bitmapId) {
    init(w);
    beginDraw();
    bitmap = loadBitmapResource(bitmapId);
    if (bitmap) {
        const Size size = GetBitmapSize(bitmap);
        source = {0, 0, size.cx, size.cy};
        memDC = CreateCompatibleDC(drawingDC());
        // The bitmap the new DC came with is kept, since it must be selected back before the DC is
        // deleted.
        previousBitmap = SelectObject(memDC, bitmap);
    } else {
        // The object still exists after a failed load; draw then does nothing, and addBitmap
        // discards it.
        loadFailed = true;
    }
    endDraw();
}

BitmapWControl::~BitmapWControl() {
    if (shared) return;
    if (memDC) {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first, then the DC is deleted, then the bitmap.
        SelectObject(memDC, previousBitmap);
        DeleteDC(memDC);
    }
    if (bitmap) DeleteObject(bitmap);
}

WControl* BitmapWControl::clone() {
    // The private constructor loads nothing, so the copy gets by with the handles borrowed below.
    auto* copy = new BitmapWControl();
    copy->init(window);
    copy->rect = rect;
    copy->loadFailed = loadFailed;
    copy->source = source;
    copy->memDC = memDC;
    copy->bitmap = bitmap;
    copy->previousBitmap = previousBitmap;
    copy->shared = true;
    return copy;
}

void BitmapWControl::draw(int left, int top, int right, int bottom, bool popup, std::uint32_t rasterOp) {
    if (loadFailed) return;
    beginDraw();
    if (popup) useDisplayDC();
    const int tw = right - left, th = bottom - top;
    const int bw = source.right, bh = source.bottom;
    double f = 1.0;
    // The factor only moves the starting point. A 40 by 20 picture in a 20 by 20 target gives 0.5
    // and starts at left + 0, top + 5, yet is copied at full size, so the caller's clip has to cut
    // it. A 16 by 16 picture there keeps 1.0 and starts at + 2, + 2.
    if (tw < bw || bh > th) f = std::min(static_cast<double>(tw) / bw, static_cast<double>(th) / bh);
    const int x = left + static_cast<int>((tw - bw * f) * 0.5);
    const int y = top + static_cast<int>((th - bh * f) * 0.5);
    BitBlt(drawingDC(), x, y, bw, bh, memDC, 0, 0, rasterOp);
    if (popup) useWindowDC();
    endDraw();
}

// ---------------------------------------------------------------------------
// Picture strip

BitmapStripWControl::BitmapStripWControl(HWND w, const RectI& r) { setup(w, r); }

BitmapStripWControl::~BitmapStripWControl() {
    // A clone holds the same pointers, so only the strip that loaded the pictures deletes them.
    if (!shared)
        for (BitmapWControl* p : pictures) delete p;
}

void BitmapStripWControl::setup(HWND w, const RectI& r) {
    setRect(r);
    visible = 1;
    enable(false);
    current = count = 0;
    // Tested before shared is cleared below: a clone that is set up again drops its borrowed
    // pointers without deleting them.
    if (!shared)
        for (BitmapWControl* p : pictures) delete p;
    pictures.clear();
    pictures.reserve(5);
    init(w);
    rasterOp = SRCCOPY;
    shared = false;
}

bool BitmapStripWControl::addBitmap(int bitmapId) {
    auto* picture = new BitmapWControl(window, bitmapId);
    if (picture->loadFailed || count >= kMaxPictures) {
        delete picture;
        return false;
    }
    pictures.push_back(picture);
    ++count;
    // The first picture becomes current by itself; 0 stands for an empty strip.
    if (current == 0) current = 1;
    return true;
}

bool BitmapStripWControl::select(int index, bool redrawNow) {
    // An index outside 1 to count leaves the current picture alone, and the answer is still true.
    if (index >= 1 && index <= count) {
        current = index;
        if (redrawNow) redraw(true);
    }
    return true;
}

void BitmapStripWControl::reset(bool redrawNow) {
    select(1, false);
    if (redrawNow) redraw(true);
}

bool BitmapStripWControl::click(bool, int, int) {
    if (!enabled) return false;
    // Wraps from the last picture to the first. On an empty strip this gives 1, which the range
    // test in draw rejects, so the rectangle is just erased.
    current = current >= count ? 1 : current + 1;
    redraw(true);
    return true;
}

WControl* BitmapStripWControl::clone() {
    auto* copy = new BitmapStripWControl(window, rect);
    // The vector is copied but the pictures are not, so pictures added to the original later do
    // not appear in the clone.
    copy->pictures = pictures;
    copy->count = count;
    copy->rasterOp = rasterOp;
    copy->current = current;
    copy->shared = true;
    return copy;
}

void BitmapStripWControl::draw(bool erase) {
    if (!visible) return;
    beginDraw();
    // The DC is switched before the clip is saved and switched back after it is restored, so both
    // steps act on the same DC.
    if (groupState) useDisplayDC();
    ::Region saved(window);
    saveClip(saved);
    if (clipToRect(*this, rect)) {
        // Without a current picture nothing would cover the old contents, so they are erased even
        // when the caller did not ask.
        if (erase || current == 0) eraseRect(rect);
        if (current >= 1 && current <= count)
            pictures[current - 1]->draw(rect.left, rect.top, rect.right, rect.bottom, groupState != 0,
                                        rasterOp);
    }
    restoreClip(&saved);
    if (groupState) useWindowDC();
    endDraw();
}

// ---------------------------------------------------------------------------
// State button

StateButtonWControl::StateButtonWControl() : strip(nullptr, RectI{}) {}

StateButtonWControl* StateButtonWControl::create(HWND w, const RectI& r, int buttonMode) {
    auto* button = new StateButtonWControl();
    button->init(w, r, buttonMode);
    return button;
}

void StateButtonWControl::init(HWND w, const RectI& r, int buttonMode) {
    // Drops the strip's pictures, which is why the counts and the state table must be emptied
    // along with it.
    strip.setup(w, r);
    setRect(r);
    // Qualified because this class's own three-argument init hides the base one.
    DrawSurface::init(w);
    pictureCount = selected = stateCount = current = 0;
    framed = 1;
    strip.rasterOp = SRCCOPY;
    mode = buttonMode;
    states.clear();
}

void StateButtonWControl::setRect(const RectI& r) {
    rect = r;
    // Kept in step with the button, since draw paints the picture inside the strip's rectangle.
    strip.setRect(r);
}

void StateButtonWControl::setGroupState(bool flag) {
    groupState = flag ? 1 : 0;
    strip.setGroupState(flag);
}

bool StateButtonWControl::loadPicture(int id, int32_t& index) {
    // Id 0 is a picture left out on purpose: it succeeds and the index stays 0.
    if (id == 0) return true;
    if (!strip.addBitmap(id)) return false;
    index = ++pictureCount;
    return true;
}

// Loads the pictures of one state in a fixed order. Ids 10, 11, 0 for the first state give indexes
// 1, 2, 0, and 20, 0, 21 for the second give 3, 0, 4. If a later picture fails, no state is added,
// but those already loaded stay in the strip and in pictureCount, so the numbering still agrees.
bool StateButtonWControl::addState(int normalId, int pressedId, int disabledId) {
    if (normalId == 0) return false;
    if (stateCount == 0) current = 1;
    ButtonState s;
    if (!loadPicture(normalId, s.normalIndex)) return false;
    s.normalId = normalId;
    if (!loadPicture(pressedId, s.pressedIndex)) return false;
    s.pressedId = s.pressedIndex ? pressedId : 0;
    if (!loadPicture(disabledId, s.disabledIndex)) return false;
    s.disabledId = s.disabledIndex ? disabledId : 0;
    states.push_back(s);
    ++stateCount;
    return true;
}

bool StateButtonWControl::addStateLike(int index, const StateButtonWControl* other) {
    if (!other || index < 1 || index > static_cast<int>(other->states.size())) return false;
    const ButtonState& s = other->states[index - 1];
    // Loads the pictures again by id, so the two buttons share no bitmap.
    return addState(s.normalId, s.pressedId, s.disabledId);
}

int StateButtonWControl::setState(int index, bool redrawNow) {
    if (index >= 0 && index <= stateCount) {
        current = index;
        if (redrawNow) redraw(true);
    }
    return current;
}

void StateButtonWControl::reset(bool redrawNow) {
    selected = 0;
    if (redrawNow) redraw(true);
}

bool StateButtonWControl::select(int index, bool redrawNow) {
    if (!enabled) return false;
    // Index 0 keeps the present state and only presses the button.
    if (index > 0) setState(index, false);
    selected = 1;
    if (redrawNow) redraw(true);
    return true;
}

void StateButtonWControl::draw(bool erase) {
    if (!visible) return;
    beginDraw();
    if (groupState) useDisplayDC();
    RectI inner = rect;
    insetRect(inner, 1, 1);
    if (erase) eraseRect(inner);
    // State 0 (a tool group's face in the mixed state) shows no picture.
    const ButtonState* s = current >= 1 && current <= static_cast<int>(states.size()) ? &states[current - 1]
                                                                                      : nullptr;
    if (enabled) {
        // 2 marks a button last drawn as disabled. Once enabled it comes back released, so a
        // pressed look does not survive being disabled.
        if (selected == 2) selected = 0;
        if (s) {
            const int p = selected == 1 ? s->pressedIndex : s->normalIndex;
            if (p != 0) {
                strip.select(p, false);
                strip.draw(false);
            } else {
                // Pressed without a pressed picture: the normal one shifts.
                strip.select(s->normalIndex, false);
                const RectI home = strip.rect;
                // The strip clips to its own rectangle, so moving that for a moment shifts both
                // picture and clip by one pixel.
                if (selected == 1) strip.rect = {home.left + 1, home.top + 1, home.right + 1, home.bottom + 1};
                strip.draw(false);
                strip.rect = home;
            }
        }
    } else {
        selected = 2;
        if (s && s->disabledIndex) {
            strip.select(s->disabledIndex, false);
            strip.draw(false);
        } else {
            eraseRect(inner);
        }
    }
    if (framed) drawBevel(rect.left, rect.top, rect.right, rect.bottom, 0, selected, enabled != 0);
    if (groupState) useWindowDC();
    endDraw();
}

bool StateButtonWControl::track(bool, int, int) {
    if (!enabled) return false;
    const int oldCurrent = current, oldSelected = selected;
    beginDraw();
    // A cycling button always goes down; the other kind toggles between pressed and released.
    selected = mode == kCycling ? 1 : (selected == 1 ? 0 : 1);
    redraw(true);
    Sleep(5 * 1000 / 60);  // the pressed look shows at least 5/60 s
    const bool taken = trackOutside ? trackAnywhere() : trackInside(rect);
    if (mode == kCycling) {
        // Advances before the outcome is looked at: with three states, 3 goes to 1. A click that
        // was not taken is undone below from the saved values.
        current = current >= stateCount ? 1 : current + 1;
        selected = 0;
        redraw(true);
    }
    if (!taken) {
        current = oldCurrent;
        selected = oldSelected;
        redraw(true);
    }
    endDraw();
    return taken;
}
