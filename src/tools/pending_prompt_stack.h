#pragma once
// Placeholders for the prompt stack of the status bar's input window, which
// commands push before a long computation shows its progress text and pop
// afterwards; the input window code replaces them.

// Placeholder for InputWControl::pushPrompt: would save both prompt lines on
// the prompt stack. Does nothing.
void inputBarPushPrompt();
// Placeholder for InputWControl::popPrompt: would restore the prompt lines
// saved last. Does nothing.
void inputBarPopPrompt();
