#include "tools/pending_prompt_stack.h"

// Placeholder: the input bar keeps no prompt texts yet.
void inputBarPushPrompt() {}

// Placeholder: the input bar keeps no prompt texts yet.
void inputBarPopPrompt() {}
