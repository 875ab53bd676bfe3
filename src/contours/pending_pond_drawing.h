#pragma once
// Placeholder for the drawing of the pond results in the plan view; the pond
// results code replaces it.

struct PondResults;

// Placeholder for drawing the document's pond results with the colour index:
// draws them when they have something to show. Does nothing.
void drawPondResults(const PondResults* results, int colourIndex);
