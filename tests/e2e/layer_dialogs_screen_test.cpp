// The layers dialog, its two name dialogs, the crossing rounding dialog and
// the five preferences pages and the two plateau dialogs on a real X server
// (the test program's Xvfb, the SDL2 backend): each opened by its launcher,
// read back from the X screen while it runs and closed with Esc. PIL reads
// the PNG (kept in the scratch folder) and finds the caption (the pages and
// the plateau dialogs have no caption bar), every text of the template and
// the default button's frame where the dialog manager placed them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "desktop/backend.h"
#include "desktop/dialog.h"
#include "desktop/png.h"
#include "desktop/dialog_helpers.h"
#include "desktop/input.h"
#include "support/png_folder.h"
#include "ui/crossing_rounding_dialog.h"
#include "ui/dialog_manager.h"
#include "ui/layer_dialogs.h"
#include "ui/plateau_settings_dialogs.h"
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

// The plateau dialogs over a document of their own: the plateau settings
// with nothing selected (the defaults of new plateaus), the slants of an
// edge. Neither box has a title bar.
class ScratchDocument {
public:
    ScratchDocument() : doc_(std::make_unique<DocumentRecord>()) {
        currentDocument = doc_.get();
        initDocumentDatabase();
    }
    ~ScratchDocument() {
        releaseDocumentDatabase();
        currentDocument = nullptr;
    }
    ScratchDocument(const ScratchDocument&) = delete;
    ScratchDocument& operator=(const ScratchDocument&) = delete;

private:
    std::unique_ptr<DocumentRecord> doc_;
};
void plateauSettings() {
    const ScratchDocument document;
    PlateauSettings shown, gathered;
    runPlateauSettingsDialog(shown, gathered);
}
void edgeSlants() {
    const ScratchDocument document;
    runPlateauFinishDialog();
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
                                           ScreenCase{"Dialog2000", "", preferencesPage<2000>},
                                           ScreenCase{"Dialog2005", "", preferencesPage<2005>},
                                           ScreenCase{"Dialog2020", "", preferencesPage<2020>},
                                           ScreenCase{"Dialog2030", "", preferencesPage<2030>},
                                           ScreenCase{"Dialog2040", "", preferencesPage<2040>},
                                           ScreenCase{"Dialog1012", "", plateauSettings},
                                           ScreenCase{"Dialog1013", "", edgeSlants}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
