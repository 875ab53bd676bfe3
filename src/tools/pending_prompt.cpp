#include "tools/pending_prompt.h"

void inputBarPushPrompt() {}
void inputBarPopPrompt() {}
void inputBarPromptOut(int, int, int, int) {}
