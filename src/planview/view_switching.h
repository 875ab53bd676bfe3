#pragma once
// Switching the active document window between the plan view (mode 2) and
// the 3D views (3 mesh, 5 contour, 6 shading, and 4, the quick mesh preview
// shown while an arrow key turns a 3D view), with the window's controls and
// menus kept in step with the mode.
#include "desktop/types.h"

// The switch-view marker: the view mode in force when switchView began, -1
// outside a switch, and -2 once a rendering was cancelled during a switch
// that started in the plan view (the switch then returns to the plan view).
inline constexpr int kNoViewSwitch = -1;
inline constexpr int kSwitchCancelled = -2;
extern int switchViewMarker;

// Shows the current document in the view mode: arranges the controls, fits
// the view when its first fit is still pending, else redraws it. A negative
// mode keeps the current one (the controls are arranged again).
void switchView(int mode);

// The controls and menus for the current document's view mode: the view
// mode buttons, the plan tool state (saved on leaving the plan view and
// restored on returning), the plan-only menu items and property-bar
// controls, the tool palette and the 3D views' prompt and cursor. Does
// nothing while the window and the mode are those it was arranged for last.
void arrangeViewControls();
// Forgets the window the controls were arranged for when it is the one being
// destroyed: a window made later may get its handle and must be arranged anew.
void forgetArrangedWindow(desktop::HWND window);

// In a 3D mode, takes the framing of the 3D mode shown last (when it is
// another one), then remembers the current mode as the one shown last.
void syncView3DFromLast();

// Replaces the prompt with the 3D views' hint on turning them by the arrow
// keys.
void showRotateHint();

// Commits the input field being typed, keeps the document's tool input state
// in its view copy and resets the tool input.
void saveInputState();

// True while the menu command is one that only the plan view offers.
bool isPlanOnlyCommand(int command);
