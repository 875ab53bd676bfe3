#pragma once
// Placeholder for the "Convert Site Features to Surface" dialog, which
// command 313 runs before the controls and dialogs that build it exist.

// Shows the dialog in which the user picks the feature kinds to convert
// (the document's four conversion options); true when confirmed.
// Placeholder: shows nothing and answers false (not confirmed).
bool runConvertFeaturesDialog();
