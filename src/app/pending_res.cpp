#include "app/pending_res.h"

// Placeholder: the input bar does not exist until the frame creates it.
InputWControl* inputControl = nullptr;
