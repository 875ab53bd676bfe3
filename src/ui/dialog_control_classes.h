#pragma once
// The program's own dialog control window classes, used by the dialog
// templates beside the standard controls:
//   COLORCONTROL  colour button beside the edit holding a colour number 1..99
//                 (window text: the partner's control id)
//   BITMAP        a picture (window text: bitmap id); 4 pixels high or less a
//                 separator strip 2 pixels high
//   PLOTOFFSET    the plot sheet preview (window text: the control numbers of
//                 the x offset, y offset, orientation and scale fields)
//   BUTTONCTRL    a row of picture buttons, one selected (window text: first
//                 bitmap id, columns, cell width, cell height, count)
//   STATICLIST    a table with a scroll bar
//   UPDN          up-down arrows stepping a numeric edit: a press notifies at
//                 once, again after 400 ms, then every 55 ms while the cursor
//                 stays on the pressed arrow
//   LINE, USER    a black line / an empty area; clicks fall through to the dialog
// The classes that wrap a toolkit control keep it at window extra offset 0.
#include "desktop/types.h"

class WControl;

// Registers the eight classes (again after a desktop restart); the dialog
// manager calls it when it opens its first dialog.
void registerDialogControlClasses(void* instance);
// The toolkit control behind a program-class dialog control; nullptr for
// another window.
WControl* dialogControlObject(desktop::HWND window);

// The up-down arrows' timers.
constexpr unsigned kUpDownStartDelayMs = 400;
constexpr unsigned kUpDownRepeatMs = 55;
// Where the arrows of an UPDN window are, for a client height h.
desktop::Rect upDownUpArrow();
desktop::Rect upDownDownArrow(int clientHeight);
