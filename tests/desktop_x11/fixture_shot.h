#pragma once
// The fixture dialog's run for the photographs: prepared (colour 5 in the
// colour partner, a plot layout with offsets), driven by clicks and keys
// through the dialog manager, photographed by the caller at the end, closed
// with Esc. Kept apart from the Xlib headers, whose names clash with the
// toolkit's.
#include <functional>

#include "desktop/types.h"

namespace fixture_shot {

constexpr int kColour = 5;

// Where the parts the checks look at are, in screen pixels.
struct Places {
    desktop::Rect plotRect{};  // the PLOTOFFSET control
    desktop::Rect paper{};     // the preview's paper
    desktop::Rect printable{};
    desktop::Rect drawing{};
    desktop::Rect swatch{};  // the colour control's swatch
    desktop::Rect dialog{};  // the dialog window
};

// Runs the dialog; photograph is called while it stands. The places of the
// last run.
void runFixture(std::function<void()> photograph);
const Places& places();

}  // namespace fixture_shot
