#pragma once
// Placeholders for the prompt stack of the input bar, which the long
// section computations use before the input bar keeps prompt texts.

// Placeholder for InputWControl::pushPrompt: would save the two prompt
// lines shown now.  Does nothing.
void inputBarPushPrompt();

// Placeholder for InputWControl::popPrompt: would show the prompt lines
// saved last again.  Does nothing.
void inputBarPopPrompt();
