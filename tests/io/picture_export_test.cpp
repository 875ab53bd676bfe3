// The picture export of the 3D views in the running frame: File > Save As
// with the BMP line and a name, then OK in the picture dialog, writes the
// view as PIL reads it; what fails leaves the target as it was and no
// temporary file behind.
#include "io/picture_export.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/commands.h"
#include "desktop/dialog_helpers.h"
#include "desktop/file_dialog.h"
#include "desktop/png.h"
#include "export_fixture.h"
#include "io/export_dispatcher.h"
#include "io/picture_dialog.h"
#include "planview/drawing_primitives.h"
#include "support/pil_images.h"
#include "view3d/view_buffers.h"

namespace {

namespace pd = picture_dialog;
using Steps = std::vector<std::function<void()>>;

constexpr int kCommandSaveAs = 207;
constexpr int kCommandMeshView = 511;
constexpr int kCommandShadingView = 513;

dt::HWND pictureDialogShown() {
    dt::HWND active = dt::GetActiveWindow();
    // The resolution field tells the picture dialog from the file dialog, which is shown before it
    // in the same Save As.
    return active && dt::GetDlgItem(active, pd::kResolution) ? active : nullptr;
}

// What PIL reads: "width height mode dpiX dpiY" and the palette's first
// entries as hex, or the reason it could not.
std::string pilHeader(const std::string& path) {
    // im.load() decodes all the rows, so a file cut short fails here and not only one with a bad
    // header. The dpi are rounded because BMP stores whole pixels per metre: 96 dpi becomes 3780,
    // which reads back as 96.01. The second output line is the palette in hex, or "-" when the
    // mode has none.
    const pil::PythonRun run = pil::runPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
        "dpi = im.info.get('dpi', (0, 0))\n"
        "print(im.width, im.height, im.mode, round(dpi[0]), round(dpi[1]))\n"
        "pal = im.getpalette() if im.mode == 'P' else None\n"
        "print(bytes(pal[:768]).hex() if pal else '-')\n",
        path);
    // A failure becomes part of the returned text, so the comparison in the test fails and shows
    // PIL's reason.
    return run.ok ? run.output : "PIL failed: " + run.output;
}

std::string programPaletteHex() {
    std::string hex;
    char t[8];
    for (int i = 0; i < 256; ++i) {
        std::uint8_t r = 0, g = 0, b = 0;
        lookupPaletteRGB(i, r, g, b);
        // Six hex digits per entry and 256 entries match the 768 bytes that pilHeader prints, in
        // the same order of red, green and blue.
        std::snprintf(t, sizeof t, "%02x%02x%02x", r, g, b);
        hex += t;
    }
    return hex;
}

class PictureExportTest : public io_test::ExportTest {
protected:
    void SetUp() override {
        io_test::ExportTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        lastPictureSettings.clear();
        // A 40 m x 30 m site rising 1 m per 10 m eastwards.
        installGrids(5, 4, 0, 0, 40, 30, 0, 4, [](int i, int) { return static_cast<double>(i); });
    }
    void TearDown() override {
        script_.reset();
        lastPictureSettings.clear();
        io_test::ExportTest::TearDown();
    }

    void showView(int command) {
        DispatchMenuCommand(command, 0);
        runSteps();
        // An ASSERT in a helper leaves only the helper; the test goes on after it, with the
        // failure recorded.
        ASSERT_EQ(is3DViewValid(), kView3DValid);
    }
    // File > Save As, the BMP line of the type list and the name typed, then
    // the steps in the picture dialog.
    bool saveAsThroughTheMenu(const std::string& name, Steps inPictureDialog) {
        // The steps run across two modal dialogs in turn: first the file dialog's type and name,
        // then the caller's steps once the picture dialog is up. One script has to serve both,
        // because the menu command returns only after the last of them has closed.
        Steps steps{[] {
                        dt::SetFocus(dt::GetDlgItem(dt::activeFileDialog(), dt::kFileDialogTypes));
                        for (int i = 0; i < 12; ++i) dt::injectKeyPress(dt::VK_DOWN);  // the last line: BMP
                    },
                    [this, name] {
                        dt::SetFocus(dt::GetDlgItem(dt::activeFileDialog(), dt::kFileDialogName));
                        dialog_test::pressWith(dt::VK_CONTROL, 'A');
                        // The full path is typed, so the target does not depend on the folder in
                        // which the file dialog opens.
                        dt::injectText(path(name).c_str());
                        dt::injectKeyPress(dt::VK_RETURN);
                    }};
        steps.insert(steps.end(), inPictureDialog.begin(), inPictureDialog.end());
        script_ = std::make_unique<dialog_test::ModalScript>(std::move(steps));
        DispatchMenuCommand(kCommandSaveAs, 0);
        // Success is judged by the file being there, so the name must not exist before the call.
        const bool saved = std::filesystem::exists(path(name));
        EXPECT_TRUE(script_->finished());
        script_.reset();
        return saved;
    }
    // The export of type 12 to the target with the steps in the picture dialog.
    bool exportWith(const std::string& target, Steps inPictureDialog) {
        script_ = std::make_unique<dialog_test::ModalScript>(std::move(inPictureDialog));
        // Goes straight to the dispatcher, without the file dialog, so an existing target can be
        // used and the dispatcher's own result is returned.
        const bool written = ExportDispatcher(filePath(target), kFileTypeBitmap, false);
        EXPECT_TRUE(script_->finished());
        script_.reset();
        return written;
    }
    static void pressOk() { dt::injectKeyPress(dt::VK_RETURN); }

    // The size and dpi the dialog confirmed last.
    static std::string confirmedHeader(const char* mode) {
        // The text must have the form of pilHeader's first line, for example "640 480 P 96 96". It
        // is built from lastPictureSettings, so it is meaningful only after OK. Fractions of a
        // pixel are cut off.
        PictureSize pixels;
        int x = 0, y = 0;
        EXPECT_TRUE(lastPictureSettings.desiredSize(PictureUnit::Pixel, pixels));
        EXPECT_TRUE(lastPictureSettings.resolution(x, y));
        return std::to_string(static_cast<int>(pixels.width)) + " " +
               std::to_string(static_cast<int>(pixels.height)) + " " + mode + " " + std::to_string(x) + " " +
               std::to_string(y);
    }
    // The view's size in pixels: the window's client area less the scroll bars.
    static dt::Size viewPixels() {
        dt::Rect r;
        dt::GetClientRect(currentDrawWindow(), &r);
        // The 19 pixels are taken off both ways; the mesh test compares the rest with the window
        // pixel by pixel, so this figure must agree with the frame's scroll bars.
        return {r.width() - 19, r.height() - 19};
    }

    std::unique_ptr<dialog_test::ModalScript> script_;
};

TEST_F(PictureExportTest, TheShadingViewSavedAsShadedBmpIsATwentyFourBitPicture) {
    showView(kCommandShadingView);
    std::string title;
    ASSERT_TRUE(saveAsThroughTheMenu("shaded.bmp", {[&] {
                                         title = dt::GetDlgItem(pictureDialogShown(), pd::kTitle)
                                                     ? std::string("shown")
                                                     : std::string();
                                         pressOk();
                                     }}));
    EXPECT_EQ(title, "shown");
    const std::string header = pilHeader(path("shaded.bmp"));
    // The "-" in the second line says that a 24-bit picture carries no palette.
    EXPECT_EQ(header, confirmedHeader("RGB") + "\n-\n");
    const dt::Size view = viewPixels();
    EXPECT_EQ(header.substr(0, header.find(" RGB")), std::to_string(view.cx) + " " + std::to_string(view.cy))
        << "the offered size is the view's";
    // The folder holds the target alone, so the temporary written beside it is gone after a
    // successful export too.
    EXPECT_EQ(folderNames(), std::set<std::string>{"shaded.bmp"});
    EXPECT_TRUE(dt::messageBoxLog().empty());
}

TEST_F(PictureExportTest, TheMeshViewAtItsOwnSizeIsWhatTheWindowShows) {
    showView(kCommandMeshView);
    const std::string png = path("window.png");
    ASSERT_TRUE(dt::saveWindowPng(currentDrawWindow(), png, true));
    ASSERT_TRUE(saveAsThroughTheMenu("mesh.bmp", {[] { pressOk(); }}));
    const std::string header = pilHeader(path("mesh.bmp"));
    // The 8-bit file must carry the program's own 256 colours in their order, because its pixels
    // are indexes into that table.
    EXPECT_EQ(header, confirmedHeader("P") + "\n" + programPaletteHex() + "\n");

    const auto picture = pil::decodeImage(path("mesh.bmp"));
    const auto window = pil::decodeImage(png);
    const dt::Size view = viewPixels();
    ASSERT_EQ(static_cast<int>(picture.size()), view.cy);
    ASSERT_GE(static_cast<int>(window.size()), view.cy);
    int differing = 0, lines = 0;
    // The window's image also contains the scroll bars, so only the view's part, counted from the
    // top left, is compared.
    for (int y = 0; y < view.cy; ++y) {
        ASSERT_EQ(static_cast<int>(picture[y].size()), view.cx);
        for (int x = 0; x < view.cx; ++x) {
            if (picture[y][x] != window[y][x]) ++differing;
            // Two blank images would also be equal. Counting the pixels that differ from the top
            // left corner shows that something was drawn.
            if (picture[y][x] != picture[0][0]) ++lines;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lines, 100) << "the mesh is drawn";
}

TEST_F(PictureExportTest, CancelInTheDialogAndEscDuringTheRenderWriteNothing) {
    showView(kCommandMeshView);
    const std::string target = path("view.bmp");
    writeText(target, "kept");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"Cancel", [] { dt::injectKeyPress(dt::VK_ESCAPE); }},
        {"Esc during the render",
         [] {
             // Esc waits in the queue for the render's cancel poll; OK ends
             // the dialog before its loop reads another message.
             ASSERT_TRUE(dt::PostMessage(nullptr, dt::WM_KEYDOWN, dt::VK_ESCAPE, 0));
             // SendMessage handles OK before it returns, while the posted Esc is still waiting. A
             // click or Return would go through the queue behind the Esc, which would then cancel
             // the dialog and not the render.
             dt::SendMessage(pictureDialogShown(), dt::WM_COMMAND, dt::MAKEWPARAM(pd::kOk, dt::BN_CLICKED), 0);
         }},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        dt::clearMessageBoxLog();
        // Cleared for each case, so that complete() below tells whether this very run got as far
        // as OK.
        lastPictureSettings.clear();
        EXPECT_FALSE(exportWith(target, {action}));
        // OK stores the settings confirmed: the render ran and was cancelled.
        EXPECT_EQ(lastPictureSettings.complete(), std::string(name) != "Cancel");
        EXPECT_TRUE(dt::messageBoxLog().empty()) << "the user's own choice is not reported";
        EXPECT_EQ(readAll(target), "kept");
        EXPECT_EQ(folderNames(), std::set<std::string>{"view.bmp"});
    }
}

// The temporary the export made beside the target, while the dialog runs.
std::string temporaryBeside(const io_test::fs::path& folder, const std::string& target) {
    for (const auto& entry : io_test::fs::directory_iterator(folder))
        if (entry.path().filename() != target) return entry.path().string();
    return {};
}

TEST_F(PictureExportTest, AFileThatCannotBeMadeOrWrittenEndsWithDiskFullAndNoTemporary) {
    showView(kCommandShadingView);
    const std::string target = path("full.bmp");
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    // By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, it
    // lets the write fail with an error, which the export can then report as a full disk.
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"the disk refuses the rows",
         [] {
             // The limit holds while the picture is written.
             rlimit small{};
             getrlimit(RLIMIT_FSIZE, &small);
             // Only the soft limit is lowered. The hard limit stays, so the old value can be put
             // back without special rights.
             small.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &small);
         }},
        {"a link stands in place of the temporary",
         [this] {
             const std::string temporary = temporaryBeside(dir_, "full.bmp");
             ASSERT_FALSE(temporary.empty());
             io_test::fs::remove(temporary);
             // The link points to a name that does not exist. Had the export written through it,
             // elsewhere.bmp would appear in the folder and the check of the names below would
             // fail.
             io_test::fs::create_symlink(path("elsewhere.bmp"), temporary);
         }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        writeText(target, "kept");
        dt::clearMessageBoxLog();
        // The harm is done while the dialog is open: the temporary already exists, and the rows
        // are written only after OK.
        script_ = std::make_unique<dialog_test::ModalScript>(Steps{[&spoil] {
            spoil();
            pressOk();
        }});
        const bool written = ExportDispatcher(filePath(target), kFileTypeBitmap, false);
        // Restored straight after the export, before anything else in the process writes a file
        // under the small limit.
        setrlimit(RLIMIT_FSIZE, &previous);
        script_.reset();
        EXPECT_FALSE(written);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"Disk is full."});
        EXPECT_EQ(readAll(target), "kept");
        EXPECT_EQ(folderNames(), std::set<std::string>{"full.bmp"}) << "no temporary, nothing through the link";
    }
    // The signal handling belongs to the whole process, so the earlier handler is put back for the
    // tests that follow.
    std::signal(SIGXFSZ, handler);
}

TEST_F(PictureExportTest, TheSizeCallbackAsksTheWriterOnlyDuringAnExport) {
    EXPECT_EQ(pictureSizeCallback(100, 50), 0) << "no export in progress";
    // -1 is neither the answer outside an export nor a size, so it would show that the step never
    // ran.
    std::int32_t during = -1;
    currentDocument->viewKind = kMeshView;
    showView(kCommandMeshView);
    EXPECT_FALSE(exportWith(path("x.bmp"), {[&] {
                                during = pictureSizeCallback(100, 50);
                                dt::injectKeyPress(dt::VK_ESCAPE);
                            }}));
    // 54 bytes of headers, 1024 of palette and 50 rows of 100 bytes make 6078; 100 is a multiple
    // of 4, so the rows need no padding.
    EXPECT_EQ(during, 6078) << "8 bits in the mesh view";
}

}  // namespace
