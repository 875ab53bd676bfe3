#pragma once
// What a click on a tool-palette family does: the family and its chosen
// sub-tool give the current tool code and its previous-tool code (the tool
// group) of the document's tool input state, a change of family cancels the
// construction under way, and a double click opens the family's settings.

// Event kinds of the palette notification.
inline constexpr int kFamilyClicked = 2;
inline constexpr int kFamilyDoubleClicked = 4;

// The codes a family and sub-tool select; previousTool -1 keeps the one the
// document holds. False for a family or sub-tool outside the table.
struct FamilyTool {
    int currentTool = 0;
    int previousTool = 0;
};
bool toolOfFamily(int family, int subTool, FamilyTool* out);

// The notification of the tool palette for the family (1-23) and the event
// kind; always 1.
int ToolPaletteHandler(int family, int eventKind);
