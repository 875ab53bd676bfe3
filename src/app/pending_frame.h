#pragma once
// Placeholder for the frame window's state that the controls read before
// the application frame exists.

// Placeholder: whether the program's frame window is the active window.
// Returns false (no frame).
bool frameActive();
