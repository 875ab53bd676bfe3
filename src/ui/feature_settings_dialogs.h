#pragma once
// The settings dialogs of the site features, of section drawings and of
// fills: 3D points (1006), the site boundary (1000), house plots (1014),
// hotspots (1020), contour lines (1010), the scan label (1004), section
// drawings (1002) and fills (1112, both in section_fill_settings_dialogs).
//
// All but the scan label work like the drafting-item dialogs: with items of
// their kind selected they show what the items share, leave the rest blank
// or mixed and on OK change only what the user changed, as one undoable
// operation; with none selected they edit the document's default record of
// the kind and the document-wide settings beside it. A default elevation
// typed there also becomes the elevation the input bar offers.
#include "ui/dialog_manager.h"

// The launchers: the dialog run inside the dialog-decimals bracket, then the
// change applied to the selection unless the dialog was cancelled or only the
// defaults changed. Each returns the item that closed the dialog (0 when it
// could not open).
int run3DPointSettingsDialog();
int runBoundarySettingsDialog();
int runHousePlotSettingsDialog();
int runHotspotSettingsDialog();
// Contour lines: a selected label first brings its contour into the
// selection. Without a selection it also edits the document's contour label
// face, colour and size.
int runContourSettingsDialog();
// The scan label's decimals and whether it shows x and y besides z: the
// document's settings, whatever is selected; nothing is applied afterwards.
int runScanLabelDialog();
// Section drawings: a selected section line first brings its drawings into
// the selection. Without a selection it also edits how new sections line up
// (the "Align sections" option and the anchor point).
int runSectionSettingsDialog();
// Fills and hatches.
int runFillSettingsDialog();

// The dialog procedures.
int point3DSettingsProc(int dialog, DialogEvent* event);
int boundarySettingsProc(int dialog, DialogEvent* event);
int housePlotSettingsProc(int dialog, DialogEvent* event);
int hotspotSettingsProc(int dialog, DialogEvent* event);
int contourSettingsProc(int dialog, DialogEvent* event);
int scanLabelProc(int dialog, DialogEvent* event);
int sectionSettingsProc(int dialog, DialogEvent* event);
int fillSettingsProc(int dialog, DialogEvent* event);

// The elevation offered for new site features: the z value of the input
// bar, whose field shows it at once. Nothing without a document.
void setCurrentElevation(double z);
