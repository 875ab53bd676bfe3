#pragma once
// The five pages of the preferences: Drawing Units (dialog 2000), Mouse
// Constraints (2005), Dimensions (2020), Autosave (2030) and Miscellaneous
// (2040). Each page is a modal dialog of its own over the preferences working
// copy; a page list at the top of every page closes the page and opens the
// chosen one, after storing the page's fields as OK would.
//
// Cancel on any page loads the working copy again from the live settings,
// so the apply after the pages leaves them as they were. The one exception
// is the custom angle of Mouse Constraints: leaving that page by OK or by
// the page list gives the document the new angle at once.
#include "ui/dialog_manager.h"

// The page the loop runs: 0 Drawing Units, 1 Mouse Constraints, 2
// Dimensions, 3 Autosave, 4 Miscellaneous (the order of every page list).
extern int preferencesPageIndex;
// The dialog id of the page to open next; -1 ends the loop.
extern int nextPreferencesPage;

// Runs the page with that dialog id, then every page another page asks for,
// until a page closes with OK or Cancel. An id that is no page shows nothing.
// The caller loads the working copy before and applies it after.
void runPreferencesDialog(int page);

// One page each, at event level 2 over the frame window.
void runUnitsPrefsPage();
void runAnglePrefsPage();
void runUnits2PrefsPage();
void runAutosavePrefsPage();
void runDisplayPrefsPage();

int unitsPrefsProc(int dialog, DialogEvent* event);
int anglePrefsProc(int dialog, DialogEvent* event);
int units2PrefsProc(int dialog, DialogEvent* event);
int autosavePrefsProc(int dialog, DialogEvent* event);
int displayPrefsProc(int dialog, DialogEvent* event);
