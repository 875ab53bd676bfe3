// A surveyor's point file in national grid coordinates (x about 2,603,000,
// y about 1,202,000 m) opened as a new user would: the import moves the
// points near the world's zero point and leaves the origin marker at the
// real zero, far away. The view shows the site filling the window, right
// after the import and after Fit in Window on the saved and reopened
// document; the window takes the file's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "../desktop/dialog_helpers.h"
#include "app/file_commands.h"
#include "app/file_paths.h"
#include "desktop/window.h"
#include "import_fixture.h"
#include "database/view_mapping.h"

namespace {

using SurveyFitTest = io_test::ImportTest;

constexpr int kPoints = 5000;
constexpr double kEast = 2603000.0, kNorth = 1202000.0;
constexpr double kSiteWidth = 600.0, kSiteHeight = 450.0;
// The view's scroll bars and the document window's bars.
constexpr int kScrollBars = 19;
constexpr int kFitInsetPixels = 39;
constexpr int kCommandFitInWindow = 507;

std::string surveyText() {
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string text;
    char line[128];
    for (int i = 0; i < kPoints; ++i) {
        const double x = kEast + 412.0 + kSiteWidth * unit(random);
        const double y = kNorth + 268.0 + kSiteHeight * unit(random);
        std::snprintf(line, sizeof line, "%d;%.3f;%.3f;%.3f\n", i + 1, x, y, 430.0 + 20.0 * unit(random));
        text += line;
    }
    return text;
}

struct PixelBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The box of the black pixels in the view (the client area less the scroll
// bars): where the survey's points show (the grid and the paper have colours
// of their own).
PixelBox inkedBox(desktop::HWND window) {
    desktop::UpdateWindow(window);
    desktop::Rect client;
    desktop::GetClientRect(window, &client);
    desktop::HDC dc = desktop::GetDC(window);
    PixelBox box;
    for (int y = 1; y < client.bottom - kScrollBars; ++y)
        for (int x = 1; x < client.right - kScrollBars; ++x) {
            if (desktop::GetPixel(dc, x, y) != desktop::rgb(0, 0, 0)) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    desktop::ReleaseDC(window, dc);
    return box;
}

// The site fills the view: its drawn points reach across nearly all of the
// fitted width or height (the fit leaves a margin), and the view shows the
// whole site.
void expectSiteFillsTheView(desktop::HWND window) {
    desktop::Rect client;
    desktop::GetClientRect(window, &client);
    const int fitWidth = client.right - kFitInsetPixels, fitHeight = client.bottom - kFitInsetPixels;
    const PixelBox ink = inkedBox(window);
    ASSERT_GE(ink.right, 0) << "nothing drawn";
    EXPECT_TRUE(ink.width() >= 0.9 * fitWidth || ink.height() >= 0.9 * fitHeight)
        << "the site shows " << ink.width() << " x " << ink.height() << " pixels of " << fitWidth << " x "
        << fitHeight;
    EXPECT_LE(ink.width(), fitWidth + 8);
    EXPECT_LE(ink.height(), fitHeight + 8);
}

TEST_F(SurveyFitTest, AnImportedSurveyFillsTheViewAndFitDoesAfterReopening) {
    const std::string path = writeFile("survey.XYZ", surveyText());
    {
        // The file structure dialog shows the factory layout; OK keeps it.
        dialog_test::ModalScript script({[] { desktop::injectKeyPress(desktop::VK_RETURN); }});
        ASSERT_TRUE(OpenDocumentFile(path));
        EXPECT_TRUE(script.finished());
    }
    OpenDocument* imported = activeDocument();
    ASSERT_NE(imported, nullptr);
    ASSERT_NE(imported, doc_);
    ASSERT_EQ(livePoints().size(), static_cast<std::size_t>(kPoints));
    // The points were moved by whole thousands; the marker stayed at the
    // real zero point, millions of metres away.
    const PointItem* marker = originMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_LT(marker->position.x, -2e6);
    expectSiteFillsTheView(imported->window);
    EXPECT_EQ(imported->title, "survey.XYZ");
    char shown[64] = {};
    desktop::GetWindowText(imported->window, shown, sizeof shown);
    EXPECT_STREQ(shown, "survey.XYZ");

    // Saved, closed and opened again, then Fit in Window.
    const std::string saved = folder_ + "/survey.RXQ";
    dialogPath.set(saved, kPathWhole);
    ASSERT_TRUE(saveDocumentToDialogPath(*imported, 1, true));
    CloseDocumentWindow();
    ASSERT_TRUE(OpenDocumentFile(saved));
    OpenDocument* reopened = activeDocument();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->title, "survey");
    ASSERT_EQ(livePoints().size(), static_cast<std::size_t>(kPoints));
    DispatchMenuCommand(0, kCommandFitInWindow);
    runSteps();
    expectSiteFillsTheView(reopened->window);
}

}  // namespace
