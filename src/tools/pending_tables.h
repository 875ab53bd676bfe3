// Placeholders for input services of the tools subsystem that the block
// helpers call before that subsystem provides them.
#pragma once

// Resets the tool input state of the current document.
// Placeholder: does nothing.
void resetToolInput();
