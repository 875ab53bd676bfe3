#pragma once
// Driving a settings dialog of the running frame by keys only: steps run one
// per timer tick of its modal loop that Tab to a control (and move inside a
// radio group with the arrows), type into the focused field, press buttons
// with the space bar, Enter for OK and Esc for Cancel; and the default record
// a dialog edits.
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "desktop/beep.h"
#include "desktop/input.h"
#include "desktop/window.h"

namespace dt = desktop;

namespace settings_keys {

using Steps = std::vector<std::function<void()>>;

// The 5-unit beep of a corrected field.
inline constexpr dt::BeepRecord kCorrectionBeep{700, 150};

inline dt::HWND shown() { return dt::GetActiveWindow(); }

inline std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(shown(), id, text, sizeof text);
    return text;
}

// The dialogs carry their title in control 103.
inline std::string windowTitle() { return fieldText(103); }

inline int focusedId() { return dt::GetDlgCtrlID(dt::GetFocus()); }

// A key goes to the control that has the focus when it is pressed, so every
// press that moves the focus is a step of its own.
inline constexpr int kMostPresses = 16;

// Tab presses until the focus is on a control with an id in [first, last],
// then, inside a group, arrow presses until it is on the target.
inline Steps reach(int target, int first = 0, int last = 0) {
    if (first == 0) first = last = target;
    Steps steps;
    for (int i = 0; i < kMostPresses; ++i)
        steps.push_back([=] {
            if (focusedId() < first || focusedId() > last) dt::injectKeyPress(dt::VK_TAB);
        });
    for (int i = 0; i < kMostPresses; ++i)
        steps.push_back([=] {
            if (focusedId() >= first && focusedId() <= last && focusedId() != target)
                dt::injectKeyPress(dt::VK_RIGHT);
        });
    steps.push_back([=] { ASSERT_EQ(focusedId(), target) << "the keys do not reach control " << target; });
    return steps;
}

// The field's text replaced by typing.
inline Steps typing(int id, const std::string& text) {
    Steps steps = reach(id);
    steps.push_back([text] {
        dialog_test::pressWith(dt::VK_CONTROL, 'A');
        if (text.empty())
            dt::injectKeyPress(dt::VK_DELETE);
        else
            dt::injectText(text.c_str());
    });
    return steps;
}

// A press of the space bar on a button.
inline Steps pressing(int id) {
    Steps steps = reach(id);
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    return steps;
}

using dialog_test::join;
using dialog_test::step;

inline void pressEnter() { dt::injectKeyPress(dt::VK_RETURN); }
inline void pressEsc() { dt::injectKeyPress(dt::VK_ESCAPE); }

// The document's default record of the kind (a record without buffers of
// its own).
template <class Record>
Record defaultsOf(ItemKind kind) {
    Record r;
    initItemFromDefaults(kind, &r.header, false);
    return r;
}

// The values of the default record of a kind whose records own buffers
// (boundaries, house plots, fills, section drawings): the buffers are
// released at once, so only the values are read.
template <class Record>
Record defaultValuesOf(ItemKind kind) {
    Record r = defaultsOf<Record>(kind);
    releaseItemBuffers(&r.header);
    return r;
}

}  // namespace settings_keys
