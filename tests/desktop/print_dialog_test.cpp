// The Print dialog: the printers CUPS names (a stand-in "lpstat" first on
// PATH), the default one selected, and print to file.
#include "desktop/print_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/controls.h"
#include "desktop/gdi.h"
#include "desktop/input.h"
#include "dialog_helpers.h"

using namespace desktop;

namespace {

namespace fs = std::filesystem;

// Puts a folder with a scripted lpstat ahead of the real one on PATH, so the printer list comes
// from the test and not from the machine. The desktop runs headless, and dialogs are answered by
// injected input.
class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless);
        std::string templ = (fs::temp_directory_path() / "lumbrix-lpstat-XXXXXX").string();
        // mkdtemp fills in the six X characters in place, so it needs a writable, null-terminated
        // copy of the template.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        ::setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        stopDesktop();
    }
    // "lpstat -e" lists the printers, "lpstat -d" names the default.
    void writeLpstat(const std::vector<std::string>& printers, const std::string& defaultName) {
        const std::string script = dir_ + "/lpstat";
        std::ofstream out(script);
        // The script tests its first argument alone: -d prints the default line and exits, while
        // anything else, such as -e, falls through to the printer names.
        out << "#!/bin/sh\nif [ \"$1\" = -d ]; then\n";
        if (defaultName.empty())
            out << "echo 'no system default destination'\n";
        else
            out << "echo 'system default destination: " << defaultName << "'\n";
        out << "exit 0\nfi\n";
        for (const std::string& p : printers) out << "echo '" << p << "'\n";
        // Closing flushes the script and drops the write handle; the system refuses to run a file
        // that is still open for writing.
        out.close();
        ::chmod(script.c_str(), 0755);
    }
    static int comboCount(HWND d) {
        return static_cast<int>(SendDlgItemMessage(d, kPrintPrinterBox, CB_GETCOUNT, 0, 0));
    }
    static int comboSelection(HWND d) {
        return static_cast<int>(SendDlgItemMessage(d, kPrintPrinterBox, CB_GETCURSEL, 0, 0));
    }

    std::string dir_, oldPath_;
};

TEST_F(PrintDialogTest, ListsCupsPrintersWithTheDefaultSelectedAndReturnsTheChosenOne) {
    writeLpstat({"office", "plotter-room", "lab"}, "plotter-room");
    EXPECT_EQ(listPrinters(), (std::vector<std::string>{"office", "plotter-room", "lab"}));
    EXPECT_EQ(defaultPrinter(), "plotter-room");
    int count = 0, selected = -1;
    bool toFile = true;
    // PrintDlg blocks until the dialog closes, so the step must be queued beforehand. It stores
    // its findings in locals captured by reference, and these are checked after PrintDlg has
    // returned.
    dialog_test::ModalScript script({[&] {
        HWND d = activePrintDialog();
        count = comboCount(d);
        selected = comboSelection(d);
        toFile = IsDlgButtonChecked(d, kPrintToFileBox) == BST_CHECKED;
        // Entries count from 0, so 2 picks "lab", a different one from the preselected
        // "plotter-room" at 1; the result can then not be just the default.
        SendDlgItemMessage(d, kPrintPrinterBox, CB_SETCURSEL, 2, 0);
        injectKeyPress(VK_RETURN);
    }});
    PRINTDLG pd;
    pd.Flags = PD_RETURNDC;
    pd.setup.resolution = 72;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(toFile);
    EXPECT_EQ(pd.setup.printer, "lab");
    EXPECT_EQ(pd.Flags & PD_PRINTTOFILE, 0u);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_TRUE(IsPrinterDC(pd.hDC));
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 72);
    DeleteDC(pd.hDC);
}

TEST_F(PrintDialogTest, WithoutPrintersOnlyAFileRemainsAndCancelReturnsNothing) {
    writeLpstat({}, "");
    bool toFile = false, boxEnabled = true;
    dialog_test::ModalScript script({[&] {
        HWND d = activePrintDialog();
        toFile = IsDlgButtonChecked(d, kPrintToFileBox) == BST_CHECKED;
        // With nothing to choose from, the box is checked and disabled, so Return accepts printing
        // to a file.
        boxEnabled = IsWindowEnabled(GetDlgItem(d, kPrintToFileBox));
        injectKeyPress(VK_RETURN);
    }});
    PRINTDLG pd;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_TRUE(toFile);
    EXPECT_FALSE(boxEnabled);
    EXPECT_NE(pd.Flags & PD_PRINTTOFILE, 0u);
    EXPECT_EQ(pd.hDC, nullptr) << "no device context was asked for";

    dialog_test::ModalScript cancel({[] { injectKeyPress(VK_ESCAPE); }});
    PRINTDLG again;
    again.Flags = PD_RETURNDC;
    EXPECT_FALSE(PrintDlg(&again));
    EXPECT_EQ(again.hDC, nullptr);

    // No step is queued for this call: with PD_RETURNDEFAULT it has to return by itself, and it
    // succeeds with an empty printer name when there is no default.
    PRINTDLG quiet;
    quiet.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlg(&quiet));
    EXPECT_EQ(quiet.setup.printer, "");
}

}  // namespace
