// The moves of the random Undo sequences on built surfaces: Select All and
// Edit > Drag, a part of the drawing picked by a click and dragged, and
// Edit > Drag a Copy, each driven by clicks through the program's own
// input.  A drag moves the site boundary with the rest, so that the contours
// are found again around it; a copy leaves the boundary where it is.  What
// changes the selection before the operation begins (Select All, the click
// that picks, the drag tool dropping from the selection what it does not
// move) is a step of its own, so that the save before the operation frames
// it.
#pragma once

#include <random>
#include <string>

#include "undo_model_edits.h"

namespace undo_moves {

constexpr int kSelectAll = 308;
constexpr int kDrag = 16;
constexpr int kDragACopy = 19;

enum class SurfaceMove { SelectAllAndDrag, DragAPart, DragACopy };

// The document as a save writes it, for telling whether a step changed it.
using SavedBytes = std::string (*)();

// Edit > Drag (or Drag a Copy) started, and the mouse moved to the client
// point: the tool gathers there what it moves.  False when the tool did not
// start (nothing selected that it takes).
inline bool startDrag(int item, dt::Point at, const undo_edits::ToolSnapshot& selection) {
    DispatchMenuCommand(undo_edits::kEditMenu, item);
    undo_edits::runLoopSteps();
    if (currentDocument->toolState.currentTool == selection.tool) return false;
    dt::Point screen = at;
    dt::ClientToScreen(activeDocument()->window, &screen);
    dt::injectMouseMove(screen);
    undo_edits::runLoopSteps();
    return true;
}

// A drag started at the client point `from` placed at `to`, by their clicks.
inline void placeDrag(dt::Point from, dt::Point to, const undo_edits::ToolSnapshot& selection) {
    undo_edits::clickUntilOperation({from, to});
    selection.restore();
}

// Edit > Drag (or Drag a Copy) of the selection from the plan point `from`
// to the plan point `to`, by the clicks of the tool where the view shows
// them; false when the tool did not start.
inline bool dragBetween(int item, Point2D from, Point2D to, const undo_edits::ToolSnapshot& selection) {
    const undo_edits::RoutedInput routed;
    const dt::Point a = worldToDevice(from.x, from.y), b = worldToDevice(to.x, to.y);
    if (!startDrag(item, a, selection)) return false;
    placeDrag(a, b, selection);
    return true;
}

// Edit > Drag or Drag a Copy of the selection, from one random point of the
// view to another.  The tool first drops from the selection what it does
// not take (a copy leaves the site boundary): when that changed the
// document's save, the tool is ended by Esc and that is the step.
inline int dragSelection(std::mt19937& rng, int item, const undo_edits::ToolSnapshot& selection,
                         SavedBytes saved) {
    const undo_edits::RoutedInput routed;
    const std::string before = saved();
    const dt::Point from = undo_edits::randomPixel(rng), to = undo_edits::randomPixel(rng);
    if (!startDrag(item, from, selection)) return 0;
    if (saved() != before) {
        undo_edits::pressKey(dt::VK_ESCAPE);
        selection.restore();
        return 0;
    }
    placeDrag(from, to, selection);
    return undo_edits::kEditMenu + item;
}

// Select All, when it selects more than is selected: a step of its own.
inline bool selectsMore(const undo_edits::ToolSnapshot& selection, SavedBytes saved) {
    const std::string before = saved();
    DispatchMenuCommand(kSelectAll, 0);
    undo_edits::runLoopSteps();
    selection.restore();
    return saved() != before;
}

// One move of the drawing on a built surface, or the change of selection
// that comes before it; the Edit menu command of the move, 0 for a step
// that only selects.
inline int moveOnSurface(std::mt19937& rng, const undo_edits::ToolSnapshot& selection, SavedBytes saved) {
    switch (static_cast<SurfaceMove>(rng() % 3)) {
    case SurfaceMove::SelectAllAndDrag:
        if (selectsMore(selection, saved)) return 0;
        return dragSelection(rng, kDrag, selection, saved);
    case SurfaceMove::DragAPart:
        // The item under a click, dragged once it is picked.
        if (selectedItemCount() == 0) {
            undo_edits::clickToSelect(rng, selection);
            return 0;
        }
        return dragSelection(rng, kDrag, selection, saved);
    case SurfaceMove::DragACopy:
        // Of everything but the boundary, once Select All and the tool
        // have made that the selection.
        if (selectedItemCount() == 0 && selectsMore(selection, saved)) return 0;
        return dragSelection(rng, kDragACopy, selection, saved);
    }
    return 0;
}

}  // namespace undo_moves
