// Placeholders for the pond result holder's life cycle, which the document
// tables call before the contour subsystem provides it.
#pragma once

struct PondResults;

// A new pond result holder (state -1, both result slots empty).
// Placeholder: returns null (no holder) until the pond search exists.
PondResults* newPondResults();
// Destroys and frees a holder; null is passed over.
// Placeholder: does nothing (no holder is ever made).
void deletePondResults(PondResults* results);
