#pragma once
// Placeholder for the input bar of the frame, which the alerts and the cancel
// poll use before the input window exists; the code that builds the input
// window replaces it.

class InputWControl;
// Placeholder: the program-wide input bar (declared with InputWControl), made
// by the input window's creation; null until the frame creates it.
extern InputWControl* inputControl;
