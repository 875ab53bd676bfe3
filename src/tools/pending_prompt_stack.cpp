#include "tools/pending_prompt_stack.h"

// Placeholder: there is no prompt stack yet.
void inputBarPushPrompt() {}

// Placeholder: there is no prompt stack yet.
void inputBarPopPrompt() {}
