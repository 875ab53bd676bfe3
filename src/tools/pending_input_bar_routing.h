#pragma once
// Placeholders for the services of the coordinate input bar that the input
// routing and the drawing tools call before the input bar offers them. Each
// does nothing and gives the neutral result; the code that builds the input
// bar replaces them.

// Placeholder for InputWControl::resolveTypedPoint: combines the typed values
// into the cursor point of the tool input state. Does nothing (the cursor
// point stays as it is).
void inputBarResolveTypedPoint();

// Placeholder: puts the two 3D read-out buttons (106, 107) up. Does nothing.
void inputBarRelease3DButtons();

// Placeholder: draws the OK (104) or Cancel (105) button enabled or
// disabled, as the tool input state's mirrors now say. Does nothing.
void inputBarShowOkCancel();

// Placeholder: moves typing into the field (118-122), which gets the
// keyboard and shows its text selected. Does nothing.
void inputBarSelectField(int field);
