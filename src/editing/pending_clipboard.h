#pragma once
// Placeholder for the paste of the clipboard's items before the clipboard
// editing code provides it; that code replaces it.

// Placeholder for pasteFromClipboard: inserts the items of the program's own
// clipboard format. Beeps (nothing can be pasted yet) and does nothing else.
void pasteFromClipboard();
