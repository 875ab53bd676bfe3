#pragma once
// Stand-in for the status bar's progress text, which the contour calculation
// and drawing push by string id before the input bar shows prompt texts.

// Placeholder for InputWControl::showProgressText: would put the text of the
// string id on the prompt line above the progress indicator. Does nothing.
void inputBarShowProgressText(int textId);
