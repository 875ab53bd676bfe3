/*
 * Drives the plot dialog from within its own modal run. The steps are queued first, then
 * runPlotDialog holds the caller while they press keys, read the preview's pixel rectangles and
 * hand them to the callback.
 */
#include "e2e/plot_dialog_shot.h"

#include <string>
#include <vector>

#include "desktop/dialog_helpers.h"
#include "desktop/input.h"
#include "desktop/window.h"
#include "ui/controls/plot_offset.h"
#include "ui/dialog_manager.h"
#include "ui/plot_dialog.h"

namespace dt = desktop;

namespace plot_shot {

namespace {

constexpr int kPreview = 104;
constexpr int kFitInPage = 118;
constexpr int kTabStops = 12;

// Shifts both corners by the window's client origin, so the size stays the same and inclusive
// edges stay inclusive.
dt::Rect onScreen(dt::HWND window, const RectI& r) {
    dt::Point a{r.left, r.top}, b{r.right, r.bottom};
    dt::ClientToScreen(window, &a);
    dt::ClientToScreen(window, &b);
    return {a.x, a.y, b.x, b.y};
}

// Relies on the dialog being the active window; on false, places is left untouched.
bool placesShown(PreviewPlaces* places) {
    const dt::HWND box = dt::GetActiveWindow();
    const dt::HWND window = dt::GetDlgItem(box, kPreview);
    auto* preview = static_cast<PlotOffsetWControl*>(getItemObject(dialogOfWindow(box), kPreview));
    if (!window || !preview) return false;
    places->paper = onScreen(window, preview->paperPixels);
    places->printable = onScreen(window, preview->printablePixels);
    places->drawing = onScreen(window, preview->drawingPixels);
    return true;
}

}  // namespace

bool fitInPageAndPhotograph(const std::function<void(const PreviewPlaces&)>& photograph) {
    bool located = false;
    std::vector<std::function<void()>> steps;
    dialog_test::focusControl(steps, kFitInPage, kTabStops);
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    steps.push_back([] {});
    steps.push_back([&] {
        PreviewPlaces places;
        located = placesShown(&places);
        if (located) photograph(places);
    });
    // A step of its own, so Esc is sent even when the preview was not found.
    steps.push_back([] { dt::injectKeyPress(dt::VK_ESCAPE); });
    // Must exist before the modal call, which does not return until the dialog closes.
    dialog_test::ModalScript script(std::move(steps));
    const bool confirmed = runPlotDialog();
    return located && !confirmed && script.finished();
}

}  // namespace plot_shot
