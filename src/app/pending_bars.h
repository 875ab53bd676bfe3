#pragma once
// Placeholders for the property bar of a document's status-bar window, which
// the document windows lay out before the property bar exists. Each does
// nothing and gives the neutral result (no bar); the code that builds the
// property bar replaces them.
#include "desktop/types.h"

class PropertyBar;

// Placeholder for createDocumentControls' property bar: the bar of the
// status-bar window. Makes none and returns nullptr.
PropertyBar* createPropertyBar(desktop::HWND statusBar);

// Placeholder: the width the laid-out property bar takes. 0 (no bar).
int propertyBarWidth(PropertyBar* bar);

// Placeholder: shows and draws (true) or hides (false) the property bar.
// Does nothing.
void showPropertyBar(PropertyBar* bar, bool show);

// Placeholder: deletes the property bar. Does nothing.
void deletePropertyBar(PropertyBar* bar);
