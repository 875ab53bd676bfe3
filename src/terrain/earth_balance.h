#pragma once
// The earth balance of the document: the designed surface against the
// existing terrain (earthwork.h), its cut, its fill and its net (fill less
// cut), kept with a reference value (settings.earthVolumes: net, reference;
// settings.earthCut and earthFill).  Without a kept reference the read-out
// shows the net; once the keep button made one, the change of the net since
// then; either way it names the side and shows the current cut and fill, in
// cubic metres or cubic yards.

#include <cstddef>

#include "terrain/earthwork.h"

// Recomputes the figures when they are not valid (with a site boundary
// only); with keepReference the reference takes the net and is marked kept;
// then shows them.
void updateEarthBalance(bool keepReference);
// The earthwork of the design under progress text 6005.
EarthworkFigures computeEarthBalanceValue();
// Formats the read-out into the document's text and refreshes the panel.
void showEarthBalance();
// The value no longer belongs to the surface.
void invalidateEarthBalance();

// The text of a balance of v cubic metres: " +1234 cu m", " -1 cu m",
// " 0 cu m"; imperial units convert to cubic yards. Rounded half away from
// zero; a value past the integer range is written whole all the same.
void formatEarthBalance(double v, bool metric, char* out, std::size_t size);

// The whole read-out: the change v as formatEarthBalance writes it, the
// side it stands for ("fill" above 0, "cut" below, followed by "since
// kept" when sinceKept), then the current cut and fill with thousands
// separators: " +256 cu m fill (cut 1,720, fill 1,976)".
void formatEarthBalanceReadOut(double v, const EarthworkFigures& current, bool metric, bool sinceKept,
                               char* out, std::size_t size);

// Adds dz to every height the 3D views' cell index (the document's
// boundaryCells) holds: the third to fifth doubles (z, lower and upper
// level) of every entry of every kind list of every cell, so that the
// views show a shifted site at its new heights without a rebuild.
void shiftModelElevation(double dz);
