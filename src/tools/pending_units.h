#pragma once
// Placeholders for services of the tools that the input-bar helpers call
// before they exist. Each one does nothing and gives the neutral
// result; the code that builds the tools replaces them.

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
