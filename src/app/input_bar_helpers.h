#pragma once
// Small routines shared by the frame, the tool palette and the input bar:
// leaving a document without a tool, the template and Save menu state,
// releasing the input bar's constraint buttons, the save question, the input
// field letters and the filter of typed numeric characters.
#include <cstdint>

#include "platform/units_angle.h"

class InputWControl;

// Input field ids of the input bar.
inline constexpr int kFieldX = 118;
inline constexpr int kFieldY = 119;
inline constexpr int kFieldZ = 120;
inline constexpr int kFieldR = 121;
inline constexpr int kFieldAngle = 122;

// The labels of the input fields x, y, z, r and a (strings 9006-9010) in upper
// case, buffers of 5 characters; the shortcut key of a field is the first
// non-blank character of its label.
extern char inputFieldLabels[5][5];

// The program-wide copy of the current document's metric flag, refreshed when
// a document window is activated and when preferences are applied.
extern std::uint8_t metricFlagCopy;

// Leaves the current document without a tool (previous and current tool 0,
// step -1, idle, no angle entry) and empties the feedback items.
void clearCurrentTool();

// What updateViewMenuState decides, from the document's template fields and
// whether the automatic-contour tool is the palette's current tool.
struct ViewMenuInputs {
    std::int32_t templatePresent = 0;
    bool templateShown = false;
    std::int32_t templateLockState = 0;  // 1 unlocked, 2 locked
    bool planView = true;
    bool autoContourToolCurrent = false;
};

// The decided state of one menu command: -1 leaves a property as it is.
struct MenuCommandState {
    int command = 0;
    int enable = -1;  // 1 enabled, 0 greyed
    int check = -1;   // 1 checked, 0 not
    int textId = 0;   // string id of the new text, 0 keeps the text
};

struct ViewMenuState {
    // Commands 203, 206, 207, 515, 516, 517, 518, 519 in this order.
    MenuCommandState commands[8];
    int autosave = -1;  // 1 resume, 0 suspend, -1 leave
    const MenuCommandState* find(int command) const;
};

ViewMenuState computeViewMenuState(const ViewMenuInputs& in);

// Refreshes the template and Save commands of the main menu for the current
// document; nothing while no document window is open.
void updateViewMenuState();

// Releases the input bar's two constraint buttons (child controls 106 and
// 107); when either was pressed the bar leaves its angle field.
void releaseInputModeButtons(InputWControl* bar);

// The services the save question uses; askSaveChanges passes the frame's.
struct SaveQuestionServices {
    int (*ask)(int buttonSet, int textId) = nullptr;  // the alert's answer
    bool (*save)(bool untitled) = nullptr;            // File > Save
    void (*close)() = nullptr;                        // closes the active document
};

// Asks whether to save the active document and closes it unless the user
// cancels or the save fails. Button set 0 Yes/No/Cancel, 1 Yes/No. Returns 3
// when the close (or the quit that asked) must stop, else 0.
int askSaveChanges(int buttonSet);
int askSaveChanges(int buttonSet, std::int32_t changeState, bool untitled,
                   const SaveQuestionServices& services);

// Loads the input field labels and the compass letters; once at start-up.
void loadUnitLabels();

// The first character of text that is not a blank, or the terminating zero.
char firstNonBlank(const char* text);

// True when the typed character may go into a numeric input field of the
// current document.
bool isNumericInputChar(int c);
bool isNumericInputChar(int c, bool metric, int typingField, AngleType angleType);
