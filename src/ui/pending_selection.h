#pragma once
// Placeholders for the tool-options menu item and the property bar, which the
// selection, undo and rollback refresh after they change item states.  The
// controls subsystem replaces them.

// Placeholder for updateToolOptionItems: sets the settings entry of the
// tool-options menu after the selection changed.  Does nothing.
void updateToolOptionItems();

// Placeholder for PropertyBar::refresh with the document's property bar and
// the current tool family.  Does nothing.
void refreshPropertyBar();
