// File > Page Setup and File > Print reached from the menu commands: Page
// Setup keeps its paper settings in the preferences, Print shows the Print
// 2D dialog.
#include "app/frame_fixture.h"
#include "app/preferences.h"
#include "desktop/dialog_helpers.h"
#include "desktop/print_dialog.h"
#include "planview/printing.h"

namespace {

TEST_F(FrameTest, PageSetupFromTheFileMenuStoresTheOrientationInThePreferences) {
    ASSERT_NE(newDocument(), nullptr);
    // The function returns a reference to state that outlasts a test, so it is reset here.
    printerSetup() = PrinterSetupState{};
    // Starts as portrait, so landscape at the end must have come from the dialog.
    preferences.setI32(pref::PrintOrientation, dt::DMORIENT_PORTRAIT);
    // The script must exist before the command is dispatched, because it acts while the modal
    // dialog holds up that call.
    dialog_test::ModalScript script({[] {
        dt::HWND d = dt::activePrintDialog();
        dt::CheckRadioButton(d, dt::kPagePortrait, dt::kPageLandscape, dt::kPageLandscape);
        dt::SetDlgItemText(d, dt::kPageMarginTop, "1200");
        dt::injectKeyPress(dt::VK_RETURN);
    }});
    DispatchMenuCommand(200, 9);
    ASSERT_TRUE(script.finished());
    EXPECT_EQ(preferences.i32(pref::PrintOrientation), dt::DMORIENT_LANDSCAPE);
    // The top margin is the second 32-bit word of the margins.
    EXPECT_EQ(preferences.i32(pref::PageMargins + 4), 1200);
}

TEST_F(FrameTest, PrintFromTheFileMenuShowsThePrint2DDialog) {
    ASSERT_NE(newDocument(), nullptr);
    printerSetup() = PrinterSetupState{};
    std::string caption;
    dialog_test::ModalScript script({[&] {
        char text[64] = {};
        dt::GetWindowText(dt::activePrintDialog(), text, sizeof text);
        // Copied out while the dialog is open; Escape then closes it without printing.
        caption = text;
        dt::injectKeyPress(dt::VK_ESCAPE);
    }});
    DispatchMenuCommand(200, 10);
    ASSERT_TRUE(script.finished());
    EXPECT_EQ(caption, "Print 2D");
}

}  // namespace
