#pragma once
// The earth-balance read-out of the property bar (children 113 to 115).

// Brings the read-out in line with the current document: with an earth
// balance, 114 shows its text, button 113 is disabled and button 115 is
// enabled when the text reads as a non-zero volume; without one 113 is
// enabled, 115 disabled and 114 empty. All three are redrawn. Nothing
// without a property bar.
void updateEarthBalancePanel();

// Whether an earth-balance text (" +1234 cu m") reads as a non-zero number.
bool earthBalanceTextIsNonZero(const char* text);
