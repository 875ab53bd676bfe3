// The layers dialog, its two name dialogs, the crossing rounding dialog and
// the two plateau dialogs on a real X server (its own Xvfb, the SDL2
// backend): each opened by its launcher, read back from the X screen while
// it runs and closed with Esc. PIL reads the PNG (kept in the scratch
// folder) and finds the caption, every text of the template and the default
// button's frame where the dialog manager placed them. The SDL2 backend
// keeps its X connection for the life of the process, so every dialog shown
// on a real screen in this program is a case of this one suite and server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "desktop/backend.h"
#include "desktop/dialog.h"
#include "desktop/input.h"
#include "desktop/png.h"
#include "desktop/dialog_helpers.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "support/png_folder.h"
#include "support/dialog_shot_checks.h"
#include "support/virtual_x_server.h"
#include "ui/crossing_rounding_dialog.h"
#include "ui/dialog_manager.h"
#include "ui/layer_dialogs.h"
#include "ui/plateau_settings_dialogs.h"

// Xlib last: its macros must not meet the headers above.
#include "support/x_screen.h"

namespace dt = desktop;
using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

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

class DialogScreenTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    static void SetUpTestSuite() {
        if (!xtest::VirtualServer::available()) return;
        server_ = new xtest::VirtualServer;
        if (!server_->start("1024x768x24")) return;
        server_->exportDisplay();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        x_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(x_, nullptr);
        ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {kWidth, kHeight}));
        ensureProgramResources();
        loadPaletteTable();
    }
    void TearDown() override {
        dt::stopDesktop();
        if (x_) XCloseDisplay(x_);
    }

    // The backend's window on the X screen, waited for while the dialog's
    // loop runs (the picture is presented, never taken from the queue).
    bool findWindow(int* x, int* y) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            dt::presentNow();
            XSync(x_, False);
            xtest::TopWindow top;
            if (xtest::findTopWindow(
                    x_, [](int w, int h) { return w == kWidth && h == kHeight; }, &top)) {
                *x = top.x;
                *y = top.y;
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    static xtest::VirtualServer* server_;
    Display* x_ = nullptr;
};

xtest::VirtualServer* DialogScreenTest::server_ = nullptr;

TEST_P(DialogScreenTest, ShowsItsTextsAndDefaultButtonOnTheRealScreen) {
    const ScreenCase& c = GetParam();
    const std::string path = pngPath(std::string(c.name) + "_x11.png");
    dialog_shot::Places places;
    std::string caption;
    bool shown = false;
    dialog_test::ModalScript script({[&] {
                                         dt::HWND box = dt::GetActiveWindow();
                                         char text[128] = {};
                                         dt::GetWindowText(box, text, sizeof text);
                                         caption = text;
                                         places = dialog_shot::placesOf(box);
                                         int wx = 0, wy = 0;
                                         ASSERT_TRUE(findWindow(&wx, &wy));
                                         // A busy server may show the box in steps: the
                                         // caption's letters are the last to come.
                                         const auto deadline = std::chrono::steady_clock::now() + 10s;
                                         dt::Pixmap real;
                                         do {
                                             std::this_thread::sleep_for(100ms);
                                             dt::presentNow();
                                             XSync(x_, False);
                                             real = xtest::grabScreen(x_, wx, wy, kWidth, kHeight);
                                             shown = real.at(places.defaultButton.left,
                                                             places.defaultButton.top + 5) == 0;
                                         } while (!shown && std::chrono::steady_clock::now() < deadline);
                                         ASSERT_TRUE(dt::writePng(real, path));
                                     },
                                     [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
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
                                           ScreenCase{"Dialog1012", "", plateauSettings},
                                           ScreenCase{"Dialog1013", "", edgeSlants}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
