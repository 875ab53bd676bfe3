/*
 * Satisfies printing's prompt calls with an empty body, ignoring all arguments.
 */
#include "tools/pending_prompt.h"

void inputBarPromptOut(int, int, int, int) {}
