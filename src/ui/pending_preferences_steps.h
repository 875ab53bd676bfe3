#pragma once
// Placeholders for two steps of applying changed units, before the code
// behind them exists. Each does nothing.

// Placeholder for relabelContours: every contour line labelled again in the
// document's length unit and decimals. Does nothing.
void relabelContours();
// Placeholder for refreshFillAreaLabels: the area labels of the fills shown
// again after the metric flag changed. Does nothing.
void refreshFillAreaLabels();
