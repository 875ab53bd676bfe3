// The layers dialog, its two name dialogs, the crossing rounding dialog and
// the five preferences pages on a real X server (its own Xvfb, the SDL2
// backend): each opened by its launcher, read back from the X screen while it
// runs and closed with Esc. PIL reads the PNG (kept in the scratch folder)
// and finds the caption (the pages have no caption bar), every text of the
// template and the default button's frame where the dialog manager placed
// them.
#include <gtest/gtest.h>

#include <string>

#include "desktop/dialog_helpers.h"
#include "desktop/input.h"
#include "support/png_folder.h"
#include "ui/crossing_rounding_dialog.h"
#include "ui/dialog_manager.h"
#include "ui/layer_dialogs.h"
#include "ui/preferences_pages.h"

// Xlib comes with the fixture: after the program's headers.
#include "dialog_screen_fixture.h"

namespace dt = desktop;

namespace {

// The layers dialog without a document: its template and buttons, no rows.
void layersTemplate() {
    if (const int dialog = OpenDialog(1118, 2)) {
        RunDialog(dialog, layersDialogProc, nullptr);
        CloseDialog(dialog);
    }
}
void newLayerName() { runNewLayerDialog(); }
void renameLayer() { runRenameLayerDialog("Section"); }
void rounding() { runCrossingRoundingDialog(); }
// The preferences pages without a document, each started by the page loop.
template <int page>
void preferencesPage() {
    runPreferencesDialog(page);
}

struct ScreenCase {
    const char* name;
    const char* caption;
    void (*open)();
};

using DialogScreenTest = DialogScreenFixture<ScreenCase>;

TEST_P(DialogScreenTest, ShowsItsTextsAndDefaultButtonOnTheRealScreen) {
    const ScreenCase& c = GetParam();
    const std::string path = pngPath(std::string(c.name) + "_x11.png");
    dialog_shot::Places places;
    std::string caption;
    bool shown = false;
    dialog_test::ModalScript script(
        {[&] { shown = photograph(path, &places, &caption); }, [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    c.open();
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, c.caption);
    dialog_shot::expectDrawn(path, places, caption);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogScreenTest,
                         ::testing::Values(ScreenCase{"Dialog1118", "Layer Settings", layersTemplate},
                                           ScreenCase{"Dialog1119", "New layer name:", newLayerName},
                                           ScreenCase{"Dialog1120", "Current layer name:", renameLayer},
                                           ScreenCase{"Dialog1019", "Road/Path Crossing's Rounding", rounding},
                                           // One suite: its X server lives until the last case.
                                           ScreenCase{"Dialog2000", "", preferencesPage<2000>},
                                           ScreenCase{"Dialog2005", "", preferencesPage<2005>},
                                           ScreenCase{"Dialog2020", "", preferencesPage<2020>},
                                           ScreenCase{"Dialog2030", "", preferencesPage<2030>},
                                           ScreenCase{"Dialog2040", "", preferencesPage<2040>}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
