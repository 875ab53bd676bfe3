#include "editing/pending_grip_editor.h"

// Placeholder: there are no grips to find yet.
bool GripEditor::hitTest(Point2D) { return false; }

// Placeholder: no working copies yet.
void GripEditor::prepare() {}

// Placeholder: no grip edit can begin yet.
int GripEditor::begin(Point2D) { return 0; }

// Placeholder: no grip edit to show.
void GripEditor::track(Point2D) {}

// Placeholder: no grip edit to apply.
bool GripEditor::commit(Point2D) { return false; }

// Placeholder: no feedback to erase.
void GripEditor::cancel() {}

// Placeholder: no working copies to free.
void GripEditor::reset() {}

// Placeholder: the one context of the stand-in editor.
GripEditor& gripEditor() {
    static GripEditor editor;
    return editor;
}
