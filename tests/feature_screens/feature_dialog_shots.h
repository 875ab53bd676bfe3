#pragma once
// The settings dialogs of the site features, section drawings and fills,
// opened by their launchers over a new document of the program's defaults:
// where their texts, their colour swatches and their default button are,
// for the photographs of the screen tests. Kept apart from the Xlib headers,
// whose names clash with the toolkit's.
#include <functional>
#include <string>
#include <vector>

#include "desktop/types.h"

namespace feature_shots {

// A control that draws a text of its own (static, button), in screen pixels.
struct TextPlace {
    int id = 0;
    std::string text;
    desktop::Rect rect{};
};

// A colour control's swatch and the colour number its edit holds.
struct SwatchPlace {
    int id = 0;
    int colour = 0;
    desktop::Rect rect{};
};

struct Places {
    desktop::Rect dialog{};
    desktop::Rect okButton{};
    std::vector<TextPlace> texts;
    std::vector<SwatchPlace> swatches;
};

// Runs the dialog's launcher over a new document, calls photograph while
// the dialog stands, then closes it with Esc; false when it did not open.
bool showDialog(int dialogId, const std::function<void()>& photograph);
const Places& places();

}  // namespace feature_shots
