#pragma once
// The program's frame: the program-wide windows and objects made at start-up,
// the frame window with its menu bar, the menu states that follow the open
// documents, and the start-up and shutdown around the main loop.
#include <cstdint>
#include <functional>
#include <string>

#include "desktop/types.h"

extern desktop::HWND frameWindow;
extern desktop::HWND mdiClientWindow;
extern desktop::HMENU mainMenu;
extern desktop::HMENU windowMenu;
extern desktop::HACCEL acceleratorTable;
extern std::uint32_t startTick;
extern int speedClass;
extern char uiFontFace[256];
extern int uiFontSize;
// Upper-case hot keys of the input fields x, y, z, r, a.
extern char fieldHotKeys[6];

// Full-screen client size kept for the frame's restored size.
struct FrameMetrics {
    int fullScreenWidth = 0;
    int fullScreenHeight = 0;  // less the caption height
};
extern FrameMetrics frameMetrics;
void readSystemMetrics();

// The restored size of the frame: 85 % of the full-screen client area (the
// height with the caption added back and 30 pixels more), truncated.
desktop::Size frameRestoredSize(const FrameMetrics& metrics, int captionHeight);

// Reads the user-interface font face and height from the string table.
void loadUiFont();

// Registers the program's window classes, loads the menu and creates and
// shows the frame. False when a class or the frame cannot be made.
bool RegisterWindowClasses();

// Keeps only the entries of the table whose command is in the main menu.
void FilterAccelerators(desktop::HACCEL table);

// The speed class of a benchmark that took the given (already scaled)
// milliseconds: 12 for the fastest machines down to 4.
int speedClassForMillis(int millis);
// Runs the fixed drawing and arithmetic load and sets speedClass from the
// time it took on the given millisecond clock.
void MeasureMachineSpeed(const std::function<std::uint32_t()>& clock);

// After the frame took a new size: the MDI client has followed it; every
// document window that reaches past the client (its scroll bars cut off) is
// brought inside it, narrowed where it no longer fits, and the input window
// and the tool palette are moved back inside it where they are cut off.
void layoutFrameChildren();

void enableDocumentMenus(bool enable);
void removeMenu800();

// Names the shortcut and About items of the Help menu after the program and
// enables both.
void nameHelpMenuItems();

bool appStartup();
void appShutdown();

// The whole life of the program; commandLine is the raw argument text.
// Returns the process exit code.
int WinMain(const std::string& commandLine);

// The document path of a command line: taken whole, blanks included; a pair
// of surrounding double quotes is removed.
std::string documentPathFromCommandLine(const std::string& commandLine);
