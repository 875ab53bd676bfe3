#pragma once
// The plot dialog standing after Fit in Page, for the photograph of the
// screen test: where its preview drew the paper, the printable area and the
// drawing. Kept apart from the Xlib headers, whose names clash with the
// toolkit's.
#include <functional>

#include "desktop/types.h"

namespace plot_shot {

// The preview's rectangles in screen pixels, edges included.
struct PreviewPlaces {
    desktop::Rect paper{}, printable{}, drawing{};
};

// Runs the plot dialog on the current document, presses Fit in Page by keys,
// calls photograph with the places while the dialog stands, then closes it
// with Esc. False when the dialog did not stand through the steps or
// answered OK.
bool fitInPageAndPhotograph(const std::function<void(const PreviewPlaces&)>& photograph);

}  // namespace plot_shot
