#pragma once
// Placeholders for services of the application frame and of the document
// record that the unit formatting, the input-bar helpers and the save question
// call before the frame and those document fields exist. Each one does nothing
// and gives the neutral result (no document open); the code that builds the
// frame and the document record replaces them.
#include <cstdint>

#include "platform/units_length.h"

// Placeholder: the unit and format choices of the current document (length
// unit type, fraction denominator, length decimals, angle type and decimals,
// metric flag). Returns the factory choices (UnitChoices{}) while the document
// record does not carry them.
UnitChoices currentDocumentUnitChoices();

// The fields of the current document that the template menu state and the
// save question read.
struct DocumentFrameState {
    std::int32_t changeState = 0;        // 1 modified, 2 modified and autosaved, 3 clean
    std::uint8_t untitled = 0;           // 1 until saved under a name
    std::int32_t viewKind = 2;           // 2 plan view
    std::int32_t templatePresent = 0;    // non-zero: a raster template is held
    std::uint8_t templateShown = 0;      // non-zero: the template is displayed
    std::int32_t templateLockState = 0;  // 1 unlocked, 2 locked
};

// Placeholder: copies the current document's frame state into out and returns
// true; returns false (out untouched) while no document window is open, which
// is always the case until the frame exists.
bool currentDocumentFrameState(DocumentFrameState* out);

// Placeholder for AutosaveController::suspend of the program-wide autosave
// controller: does nothing.
void suspendAutosave();

// Placeholder for AutosaveController::resume: does nothing.
void resumeAutosave();

// Placeholder for closeActiveDocument: closes the active document window and
// releases its document. Does nothing.
void closeActiveDocument();

// Placeholder for SaveDocument (File > Save; asks for a name when untitled):
// true when the document was written. Returns false (nothing saved).
bool SaveDocument(bool untitled);
