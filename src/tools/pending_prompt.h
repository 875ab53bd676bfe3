#pragma once
// Placeholder for the prompt line of the status bar's input control, which
// printing uses to show its page progress before the input control has its
// prompt lines. The tools code that builds them replaces it.

// Placeholder for InputWControl::PromptOut(textId, line, ...): shows the text
// of the string id in a prompt line, formatted with the two numbers. Does nothing.
void inputBarPromptOut(int textId, int line, int first, int second);
