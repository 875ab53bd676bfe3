#pragma once
// The defaults every new document starts from. They live in the program-wide
// preferences block: its factory values, the copy of its document part into
// a new document, and the copy of a document's settings and default records
// back into it (Options > Set As Default).

#include "platform/units_length.h"

class PreferencesBlock;
struct DocumentRecord;

// Writes the factory values into the preferences block: its own settings
// (metric or imperial by text 9063) and one factory default record per item
// kind, with the road and path settings that follow from their widths.
void loadDefaultSettings();
// The same factory values, for the unit system given, into a block.
void writeFactorySettings(PreferencesBlock& block, bool imperial);

// The defaults' length unit changed from `before` to `after`. When that moves
// them from metric to imperial units or back, every unit-dependent value of
// the block that still holds the old system's factory value (contour
// interval and label height, grid steps, dimension length unit, the lengths
// of the default records and the road and path settings derived from them)
// takes the new system's factory value, as in a new installation with that
// unit system; the values the user changed stay.
void followDefaultUnitSystem(PreferencesBlock& block, LengthUnitType before, LengthUnitType after);

// Copies the block's document defaults into the current document: units,
// contour, view and 3D settings, the drawing grid, the paper colours and
// the default records. Does nothing without a current document.
void applyDefaultSettingsToDocument();

// A document whose road slants are both 0 was saved while new documents
// did not take the default slants; every road lane drawn in it took the 0
// too, and a 0-degree side face never meets the ground.  Such a document
// and those of its road lane segments whose two slants are 0 take the
// default settings' slants.  False when nothing changed: the document has
// a slant, or the defaults hold none either.
bool takeDefaultRoadSlantsWhereUnset(DocumentRecord& doc);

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
