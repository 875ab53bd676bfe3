#pragma once
// The earth balance of the document: the net cut-and-fill volume of the
// designed site against the terrain, kept with a reference value
// (settings.earthVolumes: value, reference); the info palette shows the
// difference in cubic metres or cubic yards.

#include <cstddef>

// Recomputes the value when it is not valid (with a site boundary only);
// with keepReference the reference takes the value; then shows it.
void updateEarthBalance(bool keepReference);
// The site model's net volume in cubic metres under progress text 6005.
void computeEarthBalanceValue(double& out);
// Formats the difference into the document's text and refreshes the panel.
void showEarthBalance();
// The value no longer belongs to the surface.
void invalidateEarthBalance();

// The text of a balance of v cubic metres: " +1234 cu m", " -1 cu m",
// " 0 cu m"; imperial units convert to cubic yards. Rounded half away from
// zero; a value past the integer range is written whole all the same.
void formatEarthBalance(double v, bool metric, char* out, std::size_t size);

// Adds dz to every height the 3D views' cell index (the document's
// boundaryCells) holds: the third to fifth doubles (z, lower and upper
// level) of every entry of every kind list of every cell, so that the
// views show a shifted site at its new heights without a rebuild.
void shiftModelElevation(double dz);
