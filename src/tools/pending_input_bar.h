#pragma once
// Placeholders for the services of the coordinate input bar and of the input
// routing that the tool input state and the dispatcher call before the input
// bar and the routing exist. Each does nothing and gives the neutral result;
// the code that builds the input bar and the routing replaces them.

// Placeholder for InputWControl::postEvent(kind): routes an event of the kind
// with the current cursor point to the current tool. Does nothing.
void inputBarPostEvent(int kind);

// Placeholder for InputWControl::commitActiveField: takes over the value of
// the field being edited. Does nothing.
void inputBarCommitActiveField();

// Placeholder for the frame side of InputWControl::clearLocks: removes the
// lock frames of the five fields. Does nothing.
void inputBarClearLockFrames();

// Placeholder: returns the keyboard focus to the view. Does nothing.
void inputBarFocusView();

// Placeholder for the input bar's part of a reset: removes the lock frames,
// puts the relative and polar relative buttons (101, 102) up with their
// markers hidden and releases the 3D read-out buttons (106, 107). Does
// nothing.
void inputBarResetButtons();


// Placeholder: shows the state's value of the field (118-122) again. Does
// nothing.
void inputBarShowField(int field);

// Placeholder for PromptOut(id, line, ...): shows the text of the id on
// prompt line 0 or 1 of the input bar, formatted with the numbers (the
// tools give one, the print loop its page and page count). Does nothing.
void PromptOut(int id, int line, int argument, int second = 0);

// Placeholder for InputWControl::pushPrompt: saves both prompt lines on the
// prompt stack. Does nothing.
void inputBarPushPrompt();
// Placeholder for InputWControl::popPrompt: restores the prompt lines saved
// last. Does nothing.
void inputBarPopPrompt();
