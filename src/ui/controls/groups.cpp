/*
 * Lays out controls in a grid, keeps one of them selected, and offers such a group as a popup
 * beside a face button. A group owns its members and numbers them from 1, with 0 for none; adding
 * a member marks the layout dirty, and the next draw places the members again. The tool group
 * keeps its group in screen coordinates and its face in client coordinates. Choosing a tool saves
 * the screen under the popup, follows the cursor until the button is released, restores the screen
 * and shows the selected tool on the face.
 */
#include "ui/controls/groups.h"

#include "desktop/messages.h"
#include "ui/controls/control_drawing.h"
#include "ui/controls/popup_placement.h"

using namespace desktop;

// ---------------------------------------------------------------------------
// Grid of equal cells

GridLayout::GridLayout(int n, int cols, int rowCount, int cw, int ch, int gx, int gy, int ox, int oy)
    : count(n), columns(cols), rows(rowCount) {
    cells.resize(static_cast<size_t>(std::max(0, cols)) * static_cast<size_t>(std::max(0, rowCount)));
    place(cw, ch, gx, gy, ox, oy);
}

// Fills the cells row by row. With width 20, gap 1 and origin 10, the first two cells run from 10
// to 30 and from 31 to 51; as drawing includes the right edge, they touch without overlapping.
void GridLayout::place(int cw, int ch, int gx, int gy, int ox, int oy) {
    cellWidth = cw;
    cellHeight = ch;
    gapX = gx;
    gapY = gy;
    originX = ox;
    originY = oy;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const int left = ox + j * (cw + gx), top = oy + i * (ch + gy);
            cells[i * columns + j] = {left, top, left + cw, top + ch};
        }
    if (cells.empty()) {
        bounds = {ox, oy, ox, oy};
        return;
    }
    // A first row that is not full narrows the bounds: 2 items in 4 columns end at the second
    // cell. At least one cell is counted, even for no items.
    const int lastOfFirstRow = std::max(1, std::min(count, columns));
    bounds = {cells[0].left, cells[0].top, cells[lastOfFirstRow - 1].right, cells[columns * (rows - 1)].bottom};
}

// Cells count from 1. Index 0 is accepted too, but leaves out unchanged.
bool GridLayout::cellRect(int index, RectI* out, bool* inUse) const {
    if (index < 0 || index > columns * rows) return false;
    if (out && index >= 1) *out = cells[index - 1];
    if (inUse) *inUse = index <= count;
    return true;
}

bool GridLayout::cellAt(int x, int y, int* index) const {
    if (x < bounds.left || y < bounds.top || x > bounds.right || y > bounds.bottom) return false;
    // With origin 10,10, cells of 20 by 20, gap 1 and 3 columns, the point 35,40 lies in row 30 /
    // 21 = 1 and column 25 / 21 = 1, which gives 1 * 3 + 1 + 1 = 5. A point in a gap belongs to
    // the cell before it. The index is written even when it lies beyond count and the result is
    // false.
    const int i = ((y - originY) / (cellHeight + gapY)) * columns + (x - originX) / (cellWidth + gapX) + 1;
    if (index) *index = i;
    return i <= count;
}

// ---------------------------------------------------------------------------
// Screen save buffer

bool ScreenSaveBuffer::save(int left, int top, int right, int bottom) {
    HDC screen = CreateDC("DISPLAY");
    if (!screen) return false;
    HBITMAP made = CreateCompatibleBitmap(screen, right - left + 1, bottom - top + 1);
    if (!made) {
        DeleteDC(screen);
        return false;
    }
    if (!memDC) {
        memDC = CreateCompatibleDC(screen);
        if (!memDC) {
            DeleteObject(made);
            DeleteDC(screen);
            return false;
        }
        // The bitmap the new context came with is kept, to be selected again before the context is
        // deleted.
        previousBitmap = SelectObject(memDC, made);
    } else {
        // Selecting the new bitmap first frees the old one from the context, so that it can be
        // deleted.
        SelectObject(memDC, made);
        if (bitmap) DeleteObject(bitmap);
    }
    bitmap = made;
    BitBlt(memDC, 0, 0, right - left + 1, bottom - top + 1, screen, left, top, SRCCOPY);
    rect = {left, top, right, bottom};
    DeleteDC(screen);
    return true;
}

// Does nothing to the screen when no picture is held, for example after a failed first save.
// Without discard the picture can be restored again.
void ScreenSaveBuffer::restore(bool discard) {
    if (memDC && bitmap) {
        if (HDC screen = CreateDC("DISPLAY")) {
            BitBlt(screen, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, memDC,
                   0, 0, SRCCOPY);
            DeleteDC(screen);
        }
    }
    if (discard) release();
}

void ScreenSaveBuffer::release() {
    if (memDC) {
        SelectObject(memDC, previousBitmap);
        DeleteDC(memDC);
    }
    if (bitmap) DeleteObject(bitmap);
    memDC = nullptr;
    bitmap = previousBitmap = nullptr;
}

// ---------------------------------------------------------------------------
// Group

WGroup::~WGroup() {
    for (MemberWControl* m : members) delete m;
}

// Can be called again on a used group: the old members are deleted. At least one column is kept,
// because addMember divides by the number of columns.
void WGroup::setup(HWND w, const RectI& r, int cols, int cw, int ch) {
    init(w);
    setRect(r);
    columns = cols < 1 ? 1 : cols;
    cellWidth = cw;
    cellHeight = ch;
    rows = 0;
    selected = previous = 0;
    for (MemberWControl* m : members) delete m;
    members.clear();
    members.reserve(10);
    layoutDirty = true;
}

bool WGroup::addMember(MemberWControl* member) {
    if (!member) return false;
    // A member that cannot be stored is refused and deleted: the group owns
    // what it is given.
    if (memberCount() >= memberLimit) {
        delete member;
        return false;
    }
    members.push_back(member);
    if (groupState) member->setGroupState(true);
    // The first member becomes the selected one, so a group that has members starts with a
    // selection.
    if (memberCount() == 1) {
        selected = 1;
        member->selected = 1;
    }
    // Rounds up: 7 members in 3 columns give (7 + 2) / 3 = 3 rows.
    rows = (memberCount() + columns - 1) / columns;
    layoutDirty = true;
    return true;
}

// Changes only the look, not the group's selection. Numbers out of range are ignored, so callers
// may pass a selection of 0.
void WGroup::setMemberLook(int index, int look, bool redrawNow) {
    if (index < 1 || index > memberCount()) return;
    members[index - 1]->selected = look;
    if (redrawNow) members[index - 1]->redraw(true);
}

void WGroup::selectMember(int index, bool redrawNow) {
    if (index < 1 || index > memberCount() || !members[index - 1]->enabled) return;
    unhighlight();
    setMemberLook(selected, 0, false);
    previous = selected;
    selected = index;
    setMemberLook(selected, 1, false);
    if (redrawNow) redraw(false);
}

int WGroup::memberAt(int x, int y) const {
    for (int i = 0; i < memberCount(); ++i)
        if (hitTest({x, y}, members[i]->rect)) return i + 1;
    return 0;
}

// One step of following the cursor. Away from the members the selection stays as it is, and the
// result is false only if a hit was required. Looks are redrawn only when the member changes, so
// repeated calls over one member do not repaint.
bool WGroup::trackMember(int x, int y, bool requireHit) {
    if (!enabled) return false;
    const int i = memberAt(x, y);
    if (i < 1) return !requireHit;
    if (i == selected) return true;
    setMemberLook(selected, 0, true);
    previous = selected;
    selected = i;
    setMemberLook(i, 1, true);
    return true;
}

void WGroup::layout(bool resize) {
    GridLayout grid(memberCount(), columns, rows, cellWidth, cellHeight, 1, 1, rect.left, rect.top);
    for (int i = 1; i <= memberCount(); ++i) {
        RectI cell{};
        grid.cellRect(i, &cell, nullptr);
        members[i - 1]->setRect(cell);
    }
    bounds = grid.bounds;
    // The grid starts at the left top corner of rect, so taking over its bounds changes the size
    // but not the position.
    if (resize) setRect(bounds);
    layoutDirty = false;
}

bool WGroup::hitMember(bool doubleClick, int x, int y) {
    if (!enabled || doubleClick) return false;
    const int i = memberAt(x, y);
    if (i == 0 || i == selected) return false;
    const int oldSelected = selected, oldPrevious = previous;
    setMemberLook(selected, 0, true);
    previous = selected;
    selected = i;
    // The member is already selected and drawn pressed while it handles the click. If it refuses,
    // the looks and both selection numbers go back to what they were.
    const bool taken = members[i - 1]->click(false, x, y);
    if (!taken) {
        setMemberLook(i, 0, true);
        setMemberLook(oldSelected, 1, true);
        selected = oldSelected;
        previous = oldPrevious;
    }
    if (highlighted && selected > 0) unhighlight();
    return taken;
}

void WGroup::draw(bool erase) {
    if (!visible) return;
    if (layoutDirty) layout(false);
    beginDraw();
    // A group in group state draws through the display context, where no window clipping is saved;
    // its clip is simply removed afterwards.
    if (groupState) useDisplayDC();
    ::Region saved(window);
    if (!groupState) saveClip(saved);
    bool visibleArea = true;
    if (groupState)
        setClipRect(rect.left, rect.top, rect.right, rect.bottom);
    else
        visibleArea = clipToRect(*this, rect);
    if (visibleArea) {
        if (erase) eraseRect(rect);
        const bool mixed = highlighted && selected >= 1 && selected <= memberCount();
        // While highlighted, the selected member is drawn raised, so none appears chosen. Its look
        // is put back right after, since the selection itself has not changed.
        if (mixed) members[selected - 1]->selected = 0;
        for (MemberWControl* m : members) m->redraw(false);
        if (mixed) members[selected - 1]->selected = 1;
    }
    if (!groupState)
        restoreClip(&saved);
    else {
        SelectClipRgn(drawingDC(), nullptr);
        useWindowDC();
    }
    endDraw();
}

// ---------------------------------------------------------------------------
// Tool group

ToolGroupWControl::ToolGroupWControl(HWND w, const RectI& r, int cols, int cw, int ch, int facePicture,
                                     int facePressedPicture, int faceDisabledPicture) {
    init(w);
    group.setup(w, r, cols, cw, ch);
    // Makes the popup group draw on the display context, which fits the screen coordinates
    // placePopup gives it.
    group.setGroupState(true);
    face.init(w, r, 0);
    face.addState(facePicture, facePressedPicture, faceDisabledPicture);
    rect = r;
}

void ToolGroupWControl::redraw(bool erase) {
    if (visible) face.redraw(erase);
}

void ToolGroupWControl::enable(bool redrawNow) {
    face.enable(false);
    WControl::enable(redrawNow);
}

void ToolGroupWControl::disable(bool redrawNow) {
    face.disable(false);
    WControl::disable(redrawNow);
}

void ToolGroupWControl::setRect(const RectI& r) {
    rect = r;
    face.setRect(r);
}

void ToolGroupWControl::reset(bool redrawNow) {
    face.setState(1, false);
    face.reset(redrawNow);
}

bool ToolGroupWControl::addTool(StateButtonWControl* tool) {
    if (!tool) return false;
    const StateButtonWControl* stored = tool;
    // The group deletes a tool it refuses, so the pointer must not be used after a false result.
    if (!group.addMember(tool)) return false;
    return face.addStateLike(1, stored);
}

void ToolGroupWControl::showSelectedOnFace() {
    // The constructor adds the face's own state ahead of those of the tools, so tool 2 is shown by
    // state 3. A highlighted group shows state 0.
    face.setState(group.highlighted ? 0 : group.selected + 1, false);
    face.selected = 1;
}

bool ToolGroupWControl::select(int index, bool redrawNow) {
    if (index <= 0 || index > toolCount() || !group.members[index - 1]->enabled) return false;
    group.selectMember(index, false);
    showSelectedOnFace();
    if (redrawNow) face.redraw(true);
    return true;
}

void ToolGroupWControl::placePopup() {
    RectI screen{};
    screenRect(&screen);
    Point tl{rect.left, rect.top}, br{rect.right, rect.bottom};
    clientToScreen(&tl);
    clientToScreen(&br);
    RectI faceRect = shiftOntoScreen({tl.x, tl.y, br.x, br.y}, screen);
    // This first layout only finds the size of the popup; the one at the end moves the members to
    // its final place.
    group.layout(true);
    const int w = group.rect.right - group.rect.left, h = group.rect.bottom - group.rect.top;
    RectI popup{faceRect.right + 1, faceRect.top, faceRect.right + 1 + w, faceRect.top + h};
    // A face from 1000 to 1020 and a width of 41 put the popup at 1021 to 1062. On a screen ending
    // at 1024 it goes to the left instead, at 958 to 999.
    if (!rectInRect(popup, screen))
        popup = {faceRect.left - 1 - w, faceRect.top, faceRect.left - 1, faceRect.top + h};
    group.setRect(popup);
    group.layout(true);
}

// A double click opens no popup and only refreshes the face with the current selection.
bool ToolGroupWControl::choose(bool doubleClick, int, int) {
    if (!enabled) return false;
    bool result = true;
    beginDraw();
    if (!doubleClick) {
        placePopup();
        // One more pixel on each side makes room for the frame lines, so that restoring removes
        // them too.
        const RectI grown{group.rect.left - 1, group.rect.top - 1, group.rect.right + 1, group.rect.bottom + 1};
        ScreenSaveBuffer under;
        // Must run before the popup is drawn, or the popup itself would be saved.
        under.save(grown.left, grown.top, grown.right, grown.bottom);
        group.redraw(true);
        capture();
        useDisplayDC();
        selectPen(1, 1, kPenSolid);
        moveTo(grown.left, grown.top);
        lineTo(grown.right, grown.top);
        lineTo(grown.right, grown.bottom);
        // A line leaves out its end point, so going one further colours the bottom left corner.
        lineTo(grown.left - 1, grown.bottom);
        Point p{};
        bool tracked = true;
        do {
            cursorPos(&p);
            // The cursor and the members are both in screen coordinates here. Without a required
            // hit this is false only for a disabled group, so releasing outside the popup keeps
            // the last tool passed over.
            tracked = group.trackMember(p.x, p.y, false);
        } while (!pollMessage());
        useWindowDC();
        // The rectangle of the face is in client coordinates, so the point is converted before the
        // test.
        screenToClient(&p);
        const bool overFace = hitTest(p, rect);
        ReleaseCapture();
        under.restore(true);
        result = overFace || tracked;
    }
    endDraw();
    if (result) {
        showSelectedOnFace();
        face.redraw(true);
    }
    return result;
}
