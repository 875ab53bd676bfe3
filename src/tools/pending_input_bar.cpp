#include "tools/pending_input_bar.h"

// Placeholder: there is no input routing yet.
void inputBarPostEvent(int) {}

// Placeholder: the input bar has no edit fields yet.
void inputBarCommitActiveField() {}

// Placeholder: the input bar draws no lock frames yet.
void inputBarClearLockFrames() {}

// Placeholder: there is no input bar to take the focus from.
void inputBarFocusView() {}

// Placeholder: the input bar has no buttons yet.
void inputBarResetButtons() {}


// Placeholder: the input bar has no fields to show.
void inputBarShowField(int) {}

// Placeholder: the input bar has no prompt lines yet.
void PromptOut(int, int, int, int) {}

// Placeholder: there is no prompt stack yet.
void inputBarPushPrompt() {}

// Placeholder: there is no prompt stack yet.
void inputBarPopPrompt() {}
