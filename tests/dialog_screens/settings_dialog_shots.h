#pragma once
// The settings dialogs of the drafting items, the grid and the feature
// conversion, shown by the dialog manager from their templates and link
// tables: where their texts and their default button are, for the
// photographs of the screen tests. Kept apart from the Xlib headers, whose
// names clash with the toolkit's.
#include <functional>
#include <string>
#include <vector>

#include "desktop/types.h"

namespace settings_shots {

// A control with a text of its own, in screen pixels.
struct TextPlace {
    int id = 0;
    std::string text;
    desktop::Rect rect{};
};

struct Places {
    desktop::Rect dialog{};
    desktop::Rect okButton{};
    std::vector<TextPlace> texts;  // the static texts with a text
};

// Opens the dialog with a procedure that changes nothing (the file structure
// dialog with its own, on a sample point list), calls photograph while it
// stands, then closes it with Esc; false when it did not open.
bool showDialog(int dialogId, const std::function<void()>& photograph);
const Places& places();

}  // namespace settings_shots
