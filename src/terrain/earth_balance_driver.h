// The earth balance: the site model built cell by cell over the site
// boundary's height grid, then the features' faces.
#pragma once

// Mode 1 opens the model, writes the site's volume in cubic metres (terrain
// prisms inside the boundary less the feature pieces cut out of them, plus
// the roads' prisms and the plateau records' level x top area) and closes
// the model again.  Modes 0 and 2 fill the model the caller opened and
// leave it open; the volume is not written.
// Result: 1 done; 2 cancelled (modes 0 and 2); 0 without a height grid, with
// grid heights or feature levels and points that are not numbers (a message
// says so, and nothing is built) or when the model could not hold the site
// (the store's message), the volume then unchanged.  A face builder's result
// other than 1 ends a model run with that result.
int computeEarthBalance(int mode, double* volume);
