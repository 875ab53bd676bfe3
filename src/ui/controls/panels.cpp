/*
 * Keeps a table of child controls, turns their extents into slots along one axis, and routes
 * painting, clicks and keyboard steps to them. Adding a child or changing the rectangle only sets
 * layoutDirty; the slots are worked out at the next redraw, click or width query. Painting and
 * clicking save the clip region first and put it back after narrowing it. currentId, previousId
 * and previousValue are shared by the click and selection paths, and a refused selection has to
 * bring the former child back.
 */
#include "ui/controls/panels.h"

#include "platform/alerts.h"
#include "ui/controls/groups.h"
#include "ui/controls/simple_controls.h"

using namespace desktop;

void PanelWControl::setup(HWND w, const RectI& r, int panelOrientation) {
    ChildSurface::init(w);
    setRect(r);
    drawOverflowMark = true;
    layoutDirty = true;
    total = 0;
    orientation = panelOrientation;
    // Id 0 means that no child is current; click and selectChild then skip the reset.
    currentId = previousId = previousValue = 0;
}

bool PanelWControl::addChild(int kind, int id, const RectI& r, int extent, WControl* control) {
    if (!addChildEntry(kind, id, r, control)) {
        delete control;
        return false;
    }
    // addChildEntry is not given the extent, so it is filled in on the entry just stored.
    entries.back().extent = extent;
    layoutDirty = true;
    return true;
}

bool PanelWControl::addSpacer(int extent) {
    // The one-pixel rectangles are placeholders: layoutWith gives a spacer its real local and slot
    // rectangles from the extent.
    auto* spacer = new SpacerWControl(window, {0, 0, 1, 1});
    spacer->disable(false);
    return addChild(kKindSpacer, 0, {0, 0, 1, 1}, extent, spacer);
}

void PanelWControl::layout() {
    if (!entries.empty()) layoutWith(false);
}

// Lines the visible children up; in a vertical tool palette a spacer's slot
// ends one pixel higher and counts one pixel less.
void PanelWControl::layoutWith(bool paletteSpacers) {
    // Visibility is looked at only while the layout is dirty, so code that shows or hides a child
    // must also set layoutDirty if the slots are to close up or open.
    if (!layoutDirty) return;
    const bool horizontal = orientation == kHorizontal;
    int pos = horizontal ? rect.left + 1 : rect.top + 1;
    total = 0;
    for (ChildEntry& e : entries) {
        if (!e.control || !e.control->visible) continue;
        const bool spacer = e.kind == kKindSpacer;
        const bool shortSlot = spacer && paletteSpacers && !horizontal;
        total += shortSlot ? e.extent - 1 : e.extent;
        if (horizontal) {
            // Both ends of a slot are inclusive. With rect.left 10 and extents 20 and 30 the slots
            // run 11 to 30 and 31 to 60, and total becomes 50.
            e.slotRect = {pos, rect.top + 1, pos + e.extent - 1, rect.bottom - 1};
            if (spacer) e.localRect = {0, 0, e.extent - 1, rect.bottom - rect.top - 1};
        } else {
            e.slotRect = {rect.left + 1, pos, rect.right - 1, pos + e.extent - (shortSlot ? 2 : 1)};
            if (spacer) e.localRect = {0, 0, rect.right - rect.left - 1, e.extent - 1};
        }
        // localRect is the child's place inside its slot. A local {2, 2, 22, 22} in a slot
        // starting at (31, 5) becomes {33, 7, 53, 27}.
        e.control->setRect({e.localRect.left + e.slotRect.left, e.localRect.top + e.slotRect.top,
                            e.localRect.right + e.slotRect.left, e.localRect.bottom + e.slotRect.top});
        pos = (horizontal ? e.slotRect.right : e.slotRect.bottom) + 1;
    }
    layoutDirty = false;
}

bool PanelWControl::visibleArea(RectI& r) {
    // total is stale until the layout has run, and the overflow test below depends on it.
    if (layoutDirty) layout();
    if (orientation != kHorizontal || r.right - r.left >= total - 1) return false;
    // Makes room for the jagged edge in proportion to the height: a row 100 wide and 28 high with
    // total 140 loses 28 / 7 + 4 = 8 pixels. A column is never shortened, only clipped.
    r.right -= (r.bottom - r.top) / 7 + 4;
    return true;
}

void PanelWControl::drawOverflow(const RectI& area) {
    // The mark lies to the right of the shortened area, so the clip has to cover the whole panel
    // here.
    setClipRect(rect.left, rect.top, rect.right, rect.bottom);
    selectPen(kPenDarkGrey, 1, kPenSolid);
    int x = area.right + 1;
    bool nearStep = false;
    for (int y = area.top; y <= area.bottom; y += 3) {
        moveTo(x, y);
        lineTo(x, y + 3);
        nearStep = !nearStep;
        // Alternates the column every three rows: with area.right 92 the strokes stand at 93, 94,
        // 93 and so on.
        x = area.right + (nearStep ? 2 : 1);
    }
}

void PanelWControl::redraw(bool erase) {
    if (!visible) return;
    beginDraw();
    ::Region saved(window);
    saveClip(saved);
    layout();
    if (erase) eraseRect(rect);
    RectI area = rect;
    if (visibleArea(area) && drawOverflowMark) drawOverflow(area);
    // Set after the mark is drawn, so that children cannot paint over it.
    setClipRect(area.left, area.top, area.right, area.bottom);
    // The qualified call matters: this class overrides redrawChildren to call redraw, which would
    // recurse without end.
    ChildSurface::redrawChildren(true);
    restoreClip(&saved);
    endDraw();
}

void PanelWControl::redrawChild(bool erase, int id) {
    if (!visible) return;
    beginDraw();
    ::Region saved(window);
    saveClip(saved);
    RectI area = rect;
    // The result is ignored because the mark is not repainted here; only the narrowed area is
    // wanted.
    visibleArea(area);
    setClipRect(area.left, area.top, area.right, area.bottom);
    ChildSurface::redrawChild(erase, id);
    restoreClip(&saved);
    endDraw();
}

void PanelWControl::hide(bool erase) {
    visible = 0;
    if (!erase) return;
    beginDraw();
    eraseRect(rect);
    endDraw();
}

int PanelWControl::entryUnder(int x, int y, bool passHidden) const {
    for (int i = 0; i < entryCount(); ++i) {
        const WControl* c = entries[i].control;
        if (!c || !hitTest({x, y}, c->rect)) continue;
        if (passHidden && c->enabled && !c->visible) continue;
        return i;
    }
    return -1;
}

bool PanelWControl::ownerAccepts(const ChildEntry& e, bool doubleClick) {
    if (!e.control->enabled) {
        beepTimes(5);
        return false;
    }
    return notify(e.id, doubleClick ? kNotifyBeforeDoubleClick : kNotifyBeforeClick);
}

bool PanelWControl::click(bool doubleClick, int x, int y) {
    beginDraw();
    layout();
    ::Region saved(window);
    saveClip(saved);
    const int i = entryUnder(x, y, true);
    if (i >= 0) {
        // Copied, because notify lets the owner act, and a change to the table there would
        // invalidate a reference.
        const ChildEntry e = entries[i];
        if (ownerAccepts(e, doubleClick)) {
            setClipRect(rect.left, rect.top, rect.right, rect.bottom);
            const bool taken = e.control->click(doubleClick, x, y);
            // The clip is put back before the owner hears of the click, so its handler does not
            // draw under the panel's clip.
            restoreClip(&saved);
            if (taken) notify(e.id, doubleClick ? kNotifyDoubleClickTaken : kNotifyClickTaken);
        }
    }
    endDraw();
    return true;
}

bool ToolPaletteWControl::click(bool doubleClick, int x, int y) {
    beginDraw();
    layout();
    ::Region saved(window);
    saveClip(saved);
    const int i = entryUnder(x, y, false);
    if (i >= 0) {
        const ChildEntry e = entries[i];
        if (ownerAccepts(e, doubleClick)) {
            setClipRect(rect.left, rect.top, rect.right, rect.bottom);
            // Read before the reset, which may change the value. Since the current child is reset
            // before the click, a non-cycling state button that is already down comes up first and
            // is pressed again instead of being released.
            const int v = childValue(currentId);
            if (currentId) resetChild(currentId);
            if (e.control->click(doubleClick, x, y)) {
                restoreClip(&saved);
                previousId = currentId;
                currentId = e.id;
                previousValue = v;
                notify(e.id, doubleClick ? kNotifyDoubleClickTaken : kNotifyClickTaken);
            } else {
                selectChild(currentId, 0, false);
                restoreClip(&saved);
            }
        }
    }
    endDraw();
    return true;
}

void PanelWControl::resetChild(int id) {
    if (WControl* c = findChild(id)) c->reset(true);
}

// Gives 0 for a missing child or a kind without states, 1 for a state button, and for a group its
// selected member, or -1 while the control or its group is highlighted.
int PanelWControl::childValue(int id) const {
    ChildEntry e;
    const WControl* c = findChild(id, &e);
    if (!c) return 0;
    if (e.kind == kKindStateButton) return 1;
    if (e.kind != kKindGroup) return 0;
    const WGroup* g = c->memberGroup();
    if (!g) return 0;
    return (c->highlighted || g->highlighted) ? -1 : g->selected;
}

int PanelWControl::stateCount() const {
    ChildEntry e;
    const WControl* c = findChild(currentId, &e);
    if (!c) return 0;
    if (e.kind == kKindStateButton) return 1;
    if (e.kind != kKindGroup) return 0;
    const WGroup* g = c->memberGroup();
    return g ? g->memberCount() : 0;
}

bool PanelWControl::selectChild(int id, int value, bool notifyOwner) {
    WControl* c = findChild(id);
    // Refused before anything is touched, so the current selection stays as it was.
    if (!c || !c->enabled) return false;
    const int oldPreviousId = previousId, oldPreviousValue = previousValue;
    beginDraw();
    if (currentId) resetChild(currentId);
    previousId = currentId;
    currentId = id;
    if (value != 0) previousValue = childValue(id);
    const bool ok = c->select(value, true);
    if (ok && notifyOwner) {
        // Sends the same pair as a mouse click, but the answer is ignored because the child has
        // already accepted.
        notify(id, kNotifyBeforeClick);
        notify(id, kNotifyClickTaken);
    }
    if (!ok) {
        // previousId still holds the former current child here, so it must be read before it is
        // overwritten.
        currentId = previousId;
        previousId = oldPreviousId;
        if (WControl* back = findChild(currentId)) back->select(previousValue, true);
        previousValue = oldPreviousValue;
    }
    endDraw();
    return ok;
}

// Steps to the previous (-1) or next (+1) enabled child that is not a spacer,
// wrapping at the ends. Every other entry is offered at most once, so a table
// in which every child is disabled, a spacer or refuses ends the search.
int PanelWControl::stepAcross(int direction) {
    const int n = entryCount();
    if (n == 0) return 0;
    int start = indexOf(currentId);
    // With no current child the start is chosen so that the first step lands on entry 0 going
    // forward and on the last entry going back.
    if (start < 0) start = direction > 0 ? n - 1 : 0;
    bool result = false;
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the index from going negative: n 4, start 1, direction -1 and k 3 give
        // -2, then 2.
        const ChildEntry& e = entries[((start + direction * k) % n + n) % n];
        if (!e.control || !e.control->enabled || e.kind == kKindSpacer) continue;
        result = selectChild(e.id, 1, true);
        break;
    }
    return result ? 1 : 0;
}

int PanelWControl::stepSelection(int code) {
    int n = childValue(currentId);
    const int a = stateCount();
    bool ok = false;
    switch (code) {
    case 28:  // left
        if (a <= 1) return 0;
        // Each state is tried at most once: a group whose every tool refuses
        // would otherwise be stepped through for ever.
        for (int tries = 0; tries < a && !ok; ++tries) {
            // Wraps below the first state: with three states, 1 goes to 3 and then 2. A state
            // button counts as one state, so left and right walk through groups only.
            n = n < 2 ? a : n - 1;
            ok = selectChild(currentId, n, true);
        }
        return ok ? 1 : 0;
    case 29:  // right
        if (a < 2) return 1;
        for (int tries = 0; tries < a && !ok; ++tries) {
            n = n < a ? n + 1 : 1;
            ok = selectChild(currentId, n, true);
        }
        return ok ? 1 : 0;
    case 30:
        return stepAcross(-1);  // up
    case 31:
        return stepAcross(+1);  // down
    default:
        return code - 28;
    }
}
