#pragma once
// Placeholder for the editing service that writes the selected items into the
// clipboard block; the clipboard editing code replaces it.

// Placeholder for clearOrCopySelection: with mode 2 or 3 and flag 1 writes
// every selected item and its attached labels into the current clipboard block
// (growing it with growClipboardData) and draws them on the current drawing
// device. Does nothing (the block stays empty).
void clearOrCopySelection(int mode, int flag);
