#pragma once
// Placeholders for services of the drawing database that the input-bar
// helpers call before they exist. Each one does nothing and gives the neutral
// result; the code that builds them replaces them.

// Placeholder for setFeedbackItems (count, items...): replaces the document's
// temporary highlight block with the given items; a count of 0 erases the old
// set. Does nothing.
void setFeedbackItems(int count, ...);
