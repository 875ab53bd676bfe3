#pragma once
// Placeholders for services of the tools and the input bar that the input-bar
// helpers call before they exist. Each one does nothing and gives the neutral
// result; the code that builds the tools and the input bar replaces them.

class InputWControl;

// The tool fields of the current document's tool input state.
struct DocumentToolFields {
    int previousTool = 0;
    int currentTool = 0;
    int toolStep = -1;       // -1: the current tool has not started
    int idleFlag = 1;        // 1: no tool is running
    int angleEntryFlag = 0;  // 1 while an angle is typed into the angle field
    int typingField = 0;     // 118 x, 119 y, 120 z, 121 r, 122 a
};

// Placeholder: copies the current document's tool fields into out; false (out
// untouched) while no document is open, which is always the case for now.
bool currentDocumentToolFields(DocumentToolFields* out);

// Placeholder: stores the tool fields into the current document's tool input
// state. Does nothing.
void setCurrentDocumentToolFields(const DocumentToolFields& fields);

// Placeholder for the value of a child control of the input bar
// (DrawSurface::findChild on the bar, then the control's value field; 1 while
// a state button is pressed). Returns 0: no child controls exist yet.
int inputBarChildValue(InputWControl* bar, int childId);

// Placeholder: sets the value field of the input bar's child control and
// redraws it (its redraw operation with 1). Does nothing.
void setInputBarChildValue(InputWControl* bar, int childId, int value);

// Placeholder for InputWControl::leaveAngleField: deactivates the angle field
// 122 and clears its typing state. Does nothing.
void inputBarLeaveAngleField(InputWControl* bar);
