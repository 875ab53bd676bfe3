#pragma once
// What the frame and its document windows offer the rest of the program: the
// frame window, the current document's window, names and change state, and
// the walk over all document windows.
#include <cstdint>
#include <string>

#include "desktop/types.h"

// The frame window, owner of the message boxes; null before it exists.
desktop::HWND frameWindowHandle();

// The file name with its extension of the current document's path, copied
// into buffer (at most size - 1 characters and a zero); empty while no
// document is open or the document has no path.
void currentDocumentFileName(char* buffer, int size);
// The current document's title, copied like the file name.
void currentDocumentTitle(char* buffer, int size);
// The path a file written from the current document is first offered under:
// the document's folder and name with the extension given (".pdf"), or,
// while it has no path, its title without an extension of its own and with
// the one given; empty while no document is open.
std::string currentDocumentOutputPath(const char* extension);

// True when the window is the current document's plan view window.
bool isCurrentPlanViewWindow(desktop::HWND window);
// Clears the current document's Shift-held flag.
void clearDocumentShiftHeld();

// Whether the frame is the active window while a document window exists.
bool frameIsActive();

// The active document window; null while no document is open.
desktop::HWND currentDocumentWindow();

// Scroll bar 1 (vertical) or 2 (horizontal) of the active document window;
// null while no document is open.
desktop::HWND viewScrollBar(int bar);

// The window-created flag: set when a document window has been completed,
// cleared at the start of a creation. take returns it and clears it.
bool takeWindowCreatedFlag();
void setWindowCreatedFlag();

// Calls fn for every document window of the frame.
void forEachDocumentWindow(void (*fn)(desktop::HWND window, void* argument), void* argument);

// Sets the current document's change state (1 modified, 2 modified and
// autosaved, 3 clean).
void setDocumentChangeState(int state);

// The fields of the current document that the template menu state and the
// save question read.
struct DocumentFrameState {
    std::int32_t changeState = 0;        // 1 modified, 2 modified and autosaved, 3 clean
    std::uint8_t untitled = 0;           // 1 until saved under a name
    std::int32_t viewKind = 2;           // 2 plan view
    std::int32_t templatePresent = 0;    // non-zero: a raster template is held
    std::uint8_t templateShown = 0;      // non-zero: the template is displayed
    std::int32_t templateLockState = 0;  // 1 unlocked, 2 locked
};
// Copies the current document's frame state into out; false (out untouched)
// while no document window is open.
bool currentDocumentFrameState(DocumentFrameState* out);

// Closes the active document window and releases its document.
void closeActiveDocument();

// The machine's speed class (4 to 12), measured at start-up.
int machineSpeedClass();
