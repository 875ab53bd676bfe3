#pragma once
// The defaults every new document starts from. They live in the program-wide
// preferences block: its factory values, the copy of its document part into
// a new document, and the copy of a document's settings and default records
// back into it (Options > Set As Default).

// Writes the factory values into the preferences block: its own settings
// (metric or imperial by text 9063) and one factory default record per item
// kind, with the road and path settings that follow from their widths.
void loadDefaultSettings();

// Copies the block's document defaults into the current document: units,
// contour, view and 3D settings, the drawing grid, the paper colours and
// the default records. Does nothing without a current document.
void applyDefaultSettingsToDocument();

// Copies the current document's settings and default records into the
// block. The records keep no list storage there, and a drawing default on a
// layer of this document alone moves to its kind's default layer. Does
// nothing without a current document.
void storeDocumentSettingsAsDefaults();

// Options > Set As Default: after the question, the document's settings and
// the autosave settings go into the block, which is saved.
void setAsDefaultCommand();
// Options > Restore Factory Settings: after the question, the block takes
// the factory values, autosave follows them, and the block is saved.
void restoreFactorySettingsCommand();
