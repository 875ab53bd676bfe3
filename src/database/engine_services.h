// What the engine asks of the window that shows its work: the input bar's
// prompt lines, progress indicator, its buttons and the cancel poll of long
// operations.
// The floor that owns the window fills engineServices in at start-up
// (tools/input_wcontrol.cpp); unset, every call does nothing (the poll says
// go on), so the engine runs without a window.
#pragma once

// The input bar's services, each set by the input window's owner.
struct EngineServices {
    void (*promptOut)(int id, int line, int argument, int second) = nullptr;
    void (*beginProgress)() = nullptr;
    void (*endProgress)() = nullptr;
    void (*clearPrompt)() = nullptr;
    void (*pushPrompt)() = nullptr;
    void (*popPrompt)() = nullptr;
    void (*dropPushedPrompt)() = nullptr;
    void (*suspendProgress)() = nullptr;
    void (*resumeProgress)() = nullptr;
    void (*resetButtons)() = nullptr;
    void (*disableOk)() = nullptr;
    void (*disableCancel)() = nullptr;
    // The cancel poll (see checkCancel below).
    int (*cancelPoll)(int range, int position) = nullptr;
};
extern EngineServices engineServices;

// ---- The bar's services as the program calls them ------------------------------
// Each forwards to engineServices and does nothing where it is unset.

// Shows the text of the id on prompt line 0 or 1. Id 6035 is formatted with
// the two numbers (page, pages; 1 and 1 when argument is 0). A line-0 prompt
// empties line 1. An id of 0 or less gives an empty line.
void PromptOut(int id, int line, int argument, int second = 0);

void inputBarBeginProgress();
void inputBarEndProgress();
void inputBarClearPrompt();
void inputBarPushPrompt();
void inputBarPopPrompt();
void inputBarDropPushedPrompt();
void inputBarSuspendProgress();
void inputBarResumeProgress();
// Brings the bar's buttons in line with a reset tool state.
void inputBarResetButtons();
// Greys the bar's OK and Cancel buttons.
void inputBarDisableOk();
void inputBarDisableCancel();
// Puts the progress text of the id on prompt line 0.
void inputBarShowProgressText(int textId);

// The cancel poll of long operations: updates the progress indicator with the
// range and position and answers kPollCancel (Esc or Ctrl+Break pressed),
// kPollContinue, or kPollLeft..kPollDown for an arrow key (platform/alerts.h).
// Without a window it answers kPollContinue.
int checkCancel(int range, int position);
