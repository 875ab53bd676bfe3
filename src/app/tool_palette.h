#pragma once
// The floating tool palette: a small child window of the MDI client, left of
// the documents, holding one column of picture buttons and tool groups (the
// tool families). A click below the drag bar goes to the family under the
// pointer, and the palette handler makes the chosen tool current; a click on
// the drag bar moves the window.
#include "desktop/types.h"
#include "ui/controls/panels.h"

class ToolGroupWControl;
class StateButtonWControl;

// The palette control of the tool families: the families' notifications go
// to the palette handler.
class ToolFamilyPalette : public ToolPaletteWControl {
public:
    using ToolPaletteWControl::ToolPaletteWControl;
    bool notify(int id, int code) override;
};

inline constexpr const char* kPaletteWindowClass = "Menu";
// The strip along the top of the palette window that drags it.
inline constexpr int kPaletteDragBarHeight = 10;
// Double clicks: the second press within this time and distance of the first.
inline constexpr unsigned kDoubleClickMillis = 300;
inline constexpr int kDoubleClickSlack = 1;

extern desktop::HWND paletteWindow;
extern ToolFamilyPalette* toolPalette;
// Set while the user moves or sizes the palette window.
extern bool paletteMoving;

// Registers the palette class and builds the palette window (hidden) with
// its families; false when the window cannot be made.
bool createToolPalettes();
// Destroys the palette window and with it the palette and its buttons.
void destroyToolPalettes();

desktop::LRESULT MenuWndProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                             desktop::LPARAM lParam);

// Waits up to 300 ms for a second press of the left button within a pixel of
// (x, y) in the window (client coordinates); the second press and its
// release are taken out of the queue. A queued move farther away ends the
// wait at once: no double click.
bool detectDoubleClick(desktop::HWND window, int x, int y);

// A palette button showing the picture of the id.
StateButtonWControl* createPaletteButton(int pictureId, desktop::HWND window);
// Adds members with the pictures firstId, firstId + 1, ... to the group
// until an id has no picture (6434 is never one); the number added.
int addPaletteGroupMembers(int firstId, ToolGroupWControl* group, desktop::HWND window);

// The palette window; null before it is made.
desktop::HWND paletteWindowHandle();
// Moves the palette's selection by the arrow code (28-31), as Ctrl with an
// arrow key asks.
void toolPaletteStepSelection(int code);
// The current tool family: the palette's selected child (1-23); 0 before
// the first choice or without a palette.
int currentToolFamily();
// The sub-tool chosen in the family (1 for a single button, 0 for none).
int toolPaletteChildValue(int family);
// Shows the palette while the active document shows the plan view and hides
// it in the 3D views; it keeps its place.
void showToolPaletteForView(bool planView);

// Window word 0 of the palette window while it moves: the windows that
// asked to paint, painted when the move ends. False when the window cannot
// be added (no move under way, or no memory); a window is added once.
bool deferPaintUntilPaletteMoved(desktop::HWND window);
