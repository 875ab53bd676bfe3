// The layers dialog, its two name dialogs and the crossing rounding dialog
// photographed headless while they run, opened the way the user opens them
// (Ctrl+L, its buttons, the rounding launcher) and closed with Esc: PIL reads
// the PNG (kept in the test's scratch folder) and finds the caption, every
// text of the template drawn and the default button's frame.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/frame_fixture.h"
#include "desktop/png.h"
#include "support/png_folder.h"
#include "support/dialog_shot_checks.h"
#include "ui/controls/list_controls.h"
#include "ui/crossing_rounding_dialog.h"
#include "ui/dialog_control_classes.h"

namespace {

using Steps = std::vector<std::function<void()>>;

// Ctrl+L through the program's loop, which runs the dialog.
void ctrlL() {
    dialog_test::pressWith(dt::VK_CONTROL, 'L');
    dt::MSG msg;
    for (int guard = 0; guard < 1000 && dt::PeekMessage(&msg, nullptr, 0, 0, dt::PM_NOREMOVE); ++guard)
        EventStep();
}
void rounding() { runCrossingRoundingDialog(); }
void escape() { dt::injectKeyPress(dt::VK_ESCAPE); }

// Selects the row of layer 115 with a click (the list takes no keys) and
// presses Rename... with the keyboard.
void selectAndRename() {
    dt::HWND box = dt::GetActiveWindow();
    dt::HWND listWindow = dt::GetDlgItem(box, 106);
    auto* s = static_cast<ScrollListWControl*>(dialogControlObject(listWindow));
    const int row = s->list.rowOfValue(115);
    const RectI& r = s->list.rows[static_cast<std::size_t>(row - 1)].cells[2].control->rect;
    dialog_test::clickAt(listWindow, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
void focusRename() {
    dt::SetFocus(dt::GetDlgItem(dt::GetActiveWindow(), 109));
    dt::injectKeyPress(dt::VK_RETURN);
}

struct ShotCase {
    const char* name;
    const char* caption;
    void (*open)();
    // Steps before the photograph, and Esc presses after it.
    std::vector<void (*)()> before;
    int escapes;
};

class DialogPictureTest : public DrawingFrameTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(DialogPictureTest, ShowsItsTextsAndDefaultButtonHeadless) {
    const ShotCase& c = GetParam();
    const std::string path = pngPath(std::string(c.name) + "_headless.png");
    dialog_shot::Places places;
    std::string caption;
    Steps steps;
    for (auto step : c.before) steps.push_back(step);
    steps.push_back([&] {
        dt::HWND box = dt::GetActiveWindow();
        char text[128] = {};
        dt::GetWindowText(box, text, sizeof text);
        caption = text;
        places = dialog_shot::placesOf(box);
        dt::Pixmap shot;
        ASSERT_TRUE(dt::captureScreen(&shot));
        ASSERT_TRUE(dt::writePng(shot, path));
    });
    for (int k = 0; k < c.escapes; ++k) steps.push_back(escape);
    {
        dialog_test::ModalScript script(std::move(steps));
        c.open();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(caption, c.caption);
    EXPECT_GE(places.texts.size(), 2u);
    dialog_shot::expectDrawn(path, places, caption);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogPictureTest,
    ::testing::Values(ShotCase{"Dialog1118", "Layer Settings", ctrlL, {}, 1},
                      ShotCase{"Dialog1119",
                               "New layer name:",
                               ctrlL,
                               {[] {
                                   dt::SetFocus(dt::GetDlgItem(dt::GetActiveWindow(), 107));
                                   dt::injectKeyPress(dt::VK_RETURN);
                               }},
                               2},
                      ShotCase{"Dialog1120", "Current layer name:", ctrlL, {selectAndRename, focusRename}, 2},
                      ShotCase{"Dialog1019", "Road/Path Crossing's Rounding", rounding, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
