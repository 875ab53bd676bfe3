#pragma once
// The property bar of a document's status-bar window as the program builds
// and answers it: its children, what a click on each does (view commands,
// grid toggles, earth balance) and how its layer, line-style and colour
// choices reach the selection or the current tool's defaults.
#include "desktop/types.h"
#include "ui/property_bar.h"

// Event kinds of the bar's notification.
inline constexpr int kBarClicked = 2;
inline constexpr int kBarDoubleClicked = 4;

// Builds the bar in the status-bar window with its children, fills its
// lists, stores it in the window's document and makes the document window's
// two scroll bars (range 0-2000, thumb at 1000). The bar; null without a
// document.
PropertyBar* createDocumentControls(desktop::HWND statusBar);

// The width the laid-out bar takes; 0 without a bar.
int propertyBarWidth(PropertyBar* bar);
// Shows and draws (true) or hides (false) the bar.
void showPropertyBar(PropertyBar* bar, bool show);
// Deletes the bar and clears its document's pointer to it.
void deletePropertyBar(PropertyBar* bar);

// The notification of the bar for the child and the event kind; always 1.
int PropertyBarHandler(int childId, int eventKind);

// Applies the values that are not negative: in the plan view to every
// selected item as one operation, or, with nothing selected, to the defaults
// of the current tool family's item kind; in a 3D view only the pen, as the
// 3D paper colour.
void applyPropertyBarValues(int lineStyle, int pen, int layer);

// The bar lists the layers the current document has now and shows the
// values of the current tool family again; nothing without a bar.
void relistPropertyBarLayers(PropertyBar* bar);

// The item kind whose defaults the tool family's tools use; 0 for the
// families without (1 selection, 6 scan label, 7 ridge, anything outside).
int itemKindOfFamily(int family);

// A click in the input window (pending event 4) to the input control.
void forwardInputBarMouseEvent(int x, int y, bool doubleClick);
