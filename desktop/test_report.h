#pragma once
// A channel through which the window system tells a test that drives the
// real program from outside (real keys and clicks under an X server) what it
// has done, so that the test waits for a state instead of guessing a time.
// Silent unless the environment variable <prefix>_TEST_REPORT (desktop/product.h)
// names a file; then a line is appended to that file each time the program
// finds nothing more to do after a change: its message loop is about to wait,
// or a loop that holds the mouse capture and polls for the button's release
// finds no message for it:
//
//   idle <inputs> <x> <y> <focus class> <focus id> <active title>
//
// - inputs: the key and mouse-button events of the display taken so far; every
//   one of them has been handled, and whatever it painted is on the display;
// - x, y: the pointer on the screen;
// - focus class and id: the window class and child id of the keyboard focus
//   ("-" and 0 without one);
// - active title: the caption of the active top-level window (to the end of
//   the line; may be empty).
//
// The layer says nothing of the program above it: only its own windows,
// input and queue.
#include <cstdint>

namespace desktop {

// The backend counts one key or mouse-button event of the display.
void noteDisplayInput();

// The program waits for input: shows the screen and writes an idle line when
// anything the line tells has changed since the last one.
void reportIdle();

}  // namespace desktop
