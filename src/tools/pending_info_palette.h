#pragma once
// Placeholder for the info palette's earth-balance panel, which the surface
// build refreshes before the tools subsystem provides the palette.

// Redraws the panel from the document's earth-balance text.
// Placeholder: does nothing.
void updateEarthBalancePanel();
