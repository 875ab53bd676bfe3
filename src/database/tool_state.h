// What the engine does with the active document's tool state: reads the
// active tool, returns the state to its start with a new document, and asks
// the layer question before an item is placed on a hidden or locked layer.
//
// Every function does nothing (or gives the neutral result) while no
// document is open.
#pragma once

#include <cstdint>

// The current tool code of the active document; 0 without a document.
int currentToolCode();

// Returns the document's tool input state to its start: no tool, step -1,
// idle, no locks, no relative modes, no typing field, empty feedback state;
// then brings the input bar's buttons in line.
void resetToolInput();

// Asks before an item is placed on a hidden or locked layer (preferred
// selects the texts that speak of the preferred layer). Yes makes the layer
// usable and gives 1, any other answer changes nothing and gives 0; a usable
// layer gives 1 without a question.
int checkLayerBeforePlacing(std::int32_t layerId, int preferred);
