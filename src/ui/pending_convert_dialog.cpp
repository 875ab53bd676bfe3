#include "ui/pending_convert_dialog.h"

// Placeholder: the dialog is not confirmed.
bool runConvertFeaturesDialog() { return false; }
