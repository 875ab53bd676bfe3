#pragma once
// Edit > Cut: the selection goes to the clipboard and leaves the drawing.

// Copies the view's selection to the clipboard, clears it from the drawing
// (the Clear command) and greys Cut and Copy, as nothing is selected then.
void cutSelection();
