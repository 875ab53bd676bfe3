#pragma once
// The glue between the current tool or selection and the settings dialogs:
// Options > Settings... opens the dialog that fits the selection or, with
// nothing fitting selected, the current tool family; and the texts and
// enable states of the menu items that depend on the tool (Edit > Select
// All, Options > Settings... and the six transform commands of Edit).

// Options > Settings...: the selection's settings panel decides first, then
// the current tool family. Families and panels without a dialog do nothing.
void dispatchToolOptions();

// Recomputes the tool-dependent menu items; called after every change of
// tool, selection, view mode or undo.
void updateToolOptionItems();

// Sets string stringId followed by the suffix as the text of menu item
// (group, item); with setEnable it also enables or greys the item.
void setToolMenuItem(int group, int item, int stringId, const char* suffix, bool setEnable, bool enable);
