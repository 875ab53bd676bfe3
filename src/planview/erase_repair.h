#pragma once
// Erasing an item paints it over in the paper colour, which also cuts into
// whatever lay under it: the template, the drawing grid, other items and
// their highlights. While a repair scope is open every erase on the plan
// view's window notes the item's box (its extent widened by its pen, its
// markers and one pixel); when the outermost scope closes, the union of those
// boxes is drawn again from the paper up: paper, template, pond results,
// grid, every live item whose tiles meet the box in the plan drawing order,
// then the highlight of each selected one among them, once.
#include "desktop/types.h"

struct ItemHeader;

class EraseRepairScope {
public:
    EraseRepairScope();
    ~EraseRepairScope();
    EraseRepairScope(const EraseRepairScope&) = delete;
    EraseRepairScope& operator=(const EraseRepairScope&) = delete;
};

// Notes the box of an item just erased on the current draw target; nothing
// outside a scope, on another target than a window, or for a box that is not
// finite or lies wholly outside the view's paper.
void noteErasedItem(const ItemHeader* record);

// For an item whose look changes in place inside a scope: when its box lies
// wholly on the paper of the window being drawn, notes the box and gives
// true, and the item need neither be erased nor drawn now, since the repair
// at the scope's end draws the box again with the item as it is then.
// False (nothing noted) outside a scope, outside the plan view, on another
// target than a window, while a box of another window waits, and for a box
// that is not finite or not wholly on the paper.
bool deferItemRedraw(const ItemHeader* record);

// Drops the box waiting for its repair on the window: the whole view of it
// was just drawn again from the paper up.
void forgetErasedBox(desktop::HWND window);

// The box still to be drawn again (device pixels of the view); false when
// there is none.
bool pendingErasedBox(desktop::Rect* out);

// The view's paper: the client area less the scroll bars; an empty rectangle
// while the window is smaller than its scroll bars.
desktop::Rect viewPaperRect(desktop::HWND window);

// Draws the box of the current plan view again from the paper up, clipped to
// the box and the view's paper; nothing for an empty box.
void redrawViewBox(const desktop::Rect& box);
