#pragma once
// File > Plot Setup: four pages over one working copy of the plot settings.
// The Configuration page (6020) holds the plotter's name and language, the
// paper and its margins; the Communication page (6011) the port and its
// serial settings; the Pens page (6030) the number of pens and the width and
// colour of each; the Options page (6040-6044) what the plotter language
// needs. A selector at the top of every page switches to another page after
// storing the current one (a page whose values are refused stays). OK on any
// page copies the working copy into the live settings; Cancel leaves them as
// they were, whatever pages were stored before.
#include "ui/dialog_manager.h"

// Runs the pages from the given page (0 Configuration, 1 Communication, 2
// Pens, 3 Options; any other index starts on Configuration) until OK or
// Cancel.
void runPlotSetupDialog(int page);

// The dialog procedures of the pages; the options procedure serves 6040-6044.
int plotterPageProc(int dialog, DialogEvent* event);
int portPageProc(int dialog, DialogEvent* event);
int pensPageProc(int dialog, DialogEvent* event);
int plotOptionsPageProc(int dialog, DialogEvent* event);
