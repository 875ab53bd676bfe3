#pragma once
// File > Plot...: the plot dialog 6000. The user chooses the destination
// (plotter or file), the scale 1 : N, how text is sized, and places the
// drawing on the sheet (offsets and a quarter turn) in the sheet preview;
// Fit in Page finds the largest scale at which the drawing fits the
// printable area and centres it. OK stores the destination in the plot
// settings and the layout in the preferences block, where the Plot command
// takes the scale and offsets to plot with.
#include "planview/plot/plot_settings.h"
#include "ui/dialog_manager.h"

// Runs the dialog over the current document: it always opens at 1 : 1000,
// offsets 0 and orientation 1. True when OK was pressed; false when
// cancelled, without a document or when the dialog cannot open.
bool runPlotDialog();
int plotDialogProc(int dialog, DialogEvent* event);

enum class PageFit { Fitted, Refused };

// Fit in Page on the layout: the scale at which the current document's
// drawing fits the printable area of the sheet (turned with orientation 2)
// and the offsets, in whole millimetres, that centre it there. With text
// sized to the scale the drawing's size at 1 : 1 decides (N at least 1);
// with fixed text the extents at a factor are tried, and a drawing that
// cannot come within 5 % of the area is refused. A printable side of 0 or
// less is refused as well. A refused fit leaves the layout as it was.
PageFit fitLayoutInPage(PlotLayout& layout, bool textToScale);
