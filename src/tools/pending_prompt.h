#pragma once
// Placeholders for the prompt stack of the status bar's input control, which
// printing uses to show its page progress before the input control has its
// prompt lines. The tools code that builds them replaces them.

// Placeholder for InputWControl::pushPrompt: saves the prompt lines. Does nothing.
void inputBarPushPrompt();
// Placeholder for InputWControl::popPrompt: restores the saved prompt lines. Does nothing.
void inputBarPopPrompt();
// Placeholder for InputWControl::PromptOut(textId, line, ...): shows the text
// of the string id in a prompt line, formatted with the two numbers. Does nothing.
void inputBarPromptOut(int textId, int line, int first, int second);
