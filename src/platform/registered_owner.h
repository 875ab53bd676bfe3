#pragma once
// The registered owner and organisation that document files record.
#include "platform/memory.h"

// Fills the two Handles with the registered owner (the user's account name)
// and organisation (empty), each as a text with its terminator; a Handle too
// small for its text is resized. Null Handles are passed over.
void readRegisteredOwner(Handle owner, Handle organisation);
