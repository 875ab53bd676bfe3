#pragma once
// The earth-balance read-out of the property bar (children 113 to 115).

// Brings the read-out in line with the current document: with an earth
// balance, 114 shows its text, button 113 is disabled and button 115 is
// enabled when the text reads as a non-zero net or change; without one 113
// is enabled, 115 disabled and 114 empty. All three are redrawn. Nothing without a property
// bar.
void updateEarthBalancePanel();

// The hint of a child of the property bar (the string id), 0 for a child
// without one: the two earth-balance buttons and their read-out have one.
int propertyBarHintOf(int child);
// The pointer rests on a child of the bar (0: on none, or it left the bar):
// the child's hint takes prompt line 0 while it rests there, and the prompt
// it covered comes back when it leaves.
void showPropertyBarHint(int child);
// The child whose hint is shown, 0 for none.
int shownPropertyBarHint();

// Whether an earth-balance text (" +1234 cu m") reads as a non-zero number.
bool earthBalanceTextIsNonZero(const char* text);
