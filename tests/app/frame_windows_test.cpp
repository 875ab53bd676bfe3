// The frame's windows under the headless backend: the About box and the
// splash window with their pictures, the bars of the document windows, their
// painting, and whole runs of the program's entry point.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/about_windows.h"
#include "app/app_services.h"
#include "app/document_bars.h"
#include "app/file_commands.h"
#include "app/input_window.h"
#include "app/tool_palette.h"
#include "app/frame_fixture.h"
#include "app/property_bar_handler.h"
#include "app/shortcut_window.h"
#include "desktop/controls.h"
#include "desktop/png.h"
#include "desktop/resources.h"
#include "support/pil_images.h"

namespace {

dt::HWND findAboutWindow() {
    for (dt::HWND w = dt::GetWindow(dt::GetDesktopWindow(), dt::GW_CHILD); w;
         w = dt::GetWindow(w, dt::GW_HWNDNEXT)) {
        char name[64] = "";
        dt::GetClassName(w, name, sizeof name);
        if (std::string(name) == kAboutClass && w != splashWindow) return w;
    }
    return nullptr;
}

// The client area of a window as the screen shows it.
dt::Pixmap clientPixels(dt::HWND window) {
    dt::Pixmap out;
    dt::captureWindow(window, &out, true);
    return out;
}

// The pixels of a picture of the resources, read by the independent library.
std::vector<std::vector<dt::Color>> resourcePicture(const char* name) {
    return pil::decodeImage(std::string(LUMBRIX_SOURCE_DIR) + "/resources/bitmaps/" + name + ".xpm");
}

std::uint32_t pixelOf(dt::Color c) { return (dt::redOf(c) << 16) | (dt::greenOf(c) << 8) | dt::blueOf(c); }

TEST_F(FrameTest, AboutBoxShowsItsPicturesAndClosesOnAClick) {
    nameHelpMenuItems();
    DispatchMenuCommand(700, 6);
    runSteps();
    dt::HWND about = findAboutWindow();
    ASSERT_NE(about, nullptr);
    char title[64] = "";
    dt::GetWindowText(about, title, sizeof title);
    EXPECT_STREQ(title, "About Lumbrix...");
    dt::Rect client;
    dt::GetClientRect(about, &client);
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 350);

    // The main picture at (0, 0) and the second one at (6, 92), as the image
    // library reads the pictures.
    const auto main = resourcePicture(kSplashPicture);
    const auto second = resourcePicture(kAboutSecondPicture);
    ASSERT_EQ(main.size(), 350u);
    ASSERT_FALSE(second.empty());
    const dt::Pixmap shown = clientPixels(about);
    for (auto [x, y] : {std::pair{5, 5}, {400, 300}, {470, 20}})
        EXPECT_EQ(shown.at(x, y), pixelOf(main[y][x])) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {160, 10}})
        EXPECT_EQ(shown.at(6 + x, 92 + y), pixelOf(second[y][x])) << x << "," << y;

    dt::Point inside{20, 20};
    dt::ClientToScreen(about, &inside);
    dt::injectClick(inside);
    runSteps();
    EXPECT_FALSE(dt::IsWindow(about));
}

// The list scrolls up one row a step and wraps from its last row to its first.
TEST_F(FrameTest, AboutListScrollsAndWrapsWithoutAGap) {
    DispatchMenuCommand(700, 6);
    runSteps();
    dt::HWND about = findAboutWindow();
    ASSERT_NE(about, nullptr);
    const auto list = resourcePicture(kAboutListPicture);
    ASSERT_GT(list.size(), 119u);
    const int last = static_cast<int>(list.size()) - 1;
    // A column that crosses text, so that the rows differ.
    auto sameRow = [&](const dt::Pixmap& shown, int areaRow, int pictureRow) {
        for (int x = 0; x < 130; ++x)
            if (shown.at(186 + x, 159 + areaRow) != pixelOf(list[pictureRow][x])) return false;
        return true;
    };
    aboutScrollRow = last - 1;
    scrollBlit(about);
    dt::Pixmap shown = clientPixels(about);
    EXPECT_TRUE(sameRow(shown, 0, last - 1));
    EXPECT_TRUE(sameRow(shown, 1, last));
    EXPECT_TRUE(sameRow(shown, 2, 0));
    EXPECT_TRUE(sameRow(shown, 118, 116));
    EXPECT_EQ(aboutScrollRow, last);
    scrollBlit(about);
    EXPECT_EQ(aboutScrollRow, 0);
    shown = clientPixels(about);
    EXPECT_TRUE(sameRow(shown, 0, last));
    EXPECT_TRUE(sameRow(shown, 1, 0));
    dt::DestroyWindow(about);
}

TEST_F(FrameTest, SplashIgnoresClicksAndClosesWhenTold) {
    showSplash(true);
    ASSERT_NE(splashWindow, nullptr);
    EXPECT_TRUE(dt::IsWindowVisible(splashWindow));
    dt::SendMessage(splashWindow, dt::WM_LBUTTONDOWN, 0, 0);
    dt::SendMessage(splashWindow, dt::WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(dt::IsWindow(splashWindow));
    showSplash(false);
    runSteps();
    EXPECT_EQ(splashWindow, nullptr);
}

TEST(AboutTexts, MenuTextsLoseTheirMarksAndTheirBracket) {
    EXPECT_EQ(stripMenuText("&About Lumbrix..."), "About Lumbrix...");
    EXPECT_EQ(stripMenuText("Lumbrix &shortcuts (F1)"), "Lumbrix shortcuts ");
    EXPECT_EQ(stripMenuText(""), "");
    EXPECT_EQ(greyLevel(5), dt::rgb(125, 125, 125));
    EXPECT_EQ(greyLevel(11), dt::rgb(19, 19, 19));  // 275 modulo 256
}

// The four children follow the right and bottom edges; a narrow window keeps
// 100 pixels for the horizontal bar's place.
TEST_F(FrameTest, DocumentBarsAreLaidOutAlongTheEdges) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (int width : {400, 300, 90}) {
        dt::MoveWindow(doc->window, 0, 0, width, 300, true);
        layoutDocumentBars(doc->window);
        dt::Rect c;
        dt::GetClientRect(doc->window, &c);
        // The split point: the property bar's width, at most R - 100.
        const int barWidth = propertyBarWidth(doc->record->propertyBar);
        const int split = c.right - barWidth < 100 ? c.right - 100 : barWidth;
        auto placeOf = [&](dt::HWND child) {
            dt::Rect r;
            dt::GetWindowRect(child, &r);
            dt::Point origin{0, 0};
            dt::ClientToScreen(doc->window, &origin);
            return dt::Rect{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
        };
        EXPECT_EQ(placeOf(doc->verticalBar), (dt::Rect{c.right - 18, -1, c.right + 1, c.bottom - 17})) << width;
        EXPECT_EQ(placeOf(doc->horizontalBar), (dt::Rect{split, c.bottom - 18, c.right - 17, c.bottom + 1}))
            << width;
        // A window cannot be narrower than nothing.
        const int statusRight = std::max(-2, split + 1);
        EXPECT_EQ(placeOf(doc->statusBar), (dt::Rect{-2, c.bottom - 18, statusRight, c.bottom + 3})) << width;
        EXPECT_EQ(placeOf(doc->corner), (dt::Rect{c.right - 17, c.bottom - 17, c.right + 1, c.bottom + 2}))
            << width;
    }
}

TEST_F(FrameTest, ScrollBarsStartMidRangeAndTakeTheThumbPosition) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    // The first fit of the new view ends its view change, which gives each
    // bar a range from the view's size with the thumb in the middle.
    int middle[2] = {0, 0};
    for (dt::HWND bar : {doc->verticalBar, doc->horizontalBar}) {
        int low = -1, high = -1;
        dt::GetScrollRange(bar, dt::SB_CTL, &low, &high);
        EXPECT_EQ(low, 0);
        EXPECT_GT(high, 2);
        EXPECT_EQ(dt::GetScrollPos(bar, dt::SB_CTL), high / 2);
        middle[bar == doc->verticalBar ? 0 : 1] = high / 2;
    }
    EXPECT_EQ(viewScrollBar(1), doc->verticalBar);
    EXPECT_EQ(viewScrollBar(2), doc->horizontalBar);
    dt::SendMessage(doc->window, dt::WM_VSCROLL, dt::MAKEWPARAM(dt::SB_THUMBPOSITION, middle[0] + 1),
                    reinterpret_cast<dt::LPARAM>(doc->verticalBar));
    EXPECT_EQ(dt::GetScrollPos(doc->verticalBar, dt::SB_CTL), middle[0] + 1);
    EXPECT_EQ(dt::GetScrollPos(doc->horizontalBar, dt::SB_CTL), middle[1]);
}

// Painting a window in the background uses its own document and leaves the
// active one current.
TEST_F(FrameTest, PaintingABackgroundWindowKeepsTheActiveDocument) {
    OpenDocument* first = newDocument();
    OpenDocument* second = newDocument();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(activeDocumentWindow, second->window);
    dt::InvalidateRect(first->window, nullptr, true);
    dt::UpdateWindow(first->window);
    EXPECT_EQ(activeDocumentWindow, second->window);
    EXPECT_EQ(currentDocument, second->record.get());
}

TEST_F(FrameTest, EscapeInADocumentWindowCancelsTheTool) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    dt::injectKeyPress(dt::VK_ESCAPE);
    runSteps();
    ASSERT_FALSE(only('t').empty());
    EXPECT_EQ(only('t').front().a, kCursorCancel);
}

// A rectangle of the screen that a window covers: its client area, or the
// whole window.
dt::Rect screenRectOf(dt::HWND window, bool clientOnly) {
    dt::Rect r;
    if (!clientOnly) {
        dt::GetWindowRect(window, &r);
        return r;
    }
    dt::GetClientRect(window, &r);
    dt::Point origin{0, 0};
    dt::ClientToScreen(window, &origin);
    return {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

bool inside(const dt::Rect& inner, const dt::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The display made smaller and larger again, as the user resizes the
// program's window: the MDI client follows the frame, and the input bar, the
// tool palette and the document window with its scroll bars stay whole
// inside it.
TEST_F(FrameTest, AResizedDisplayKeepsTheBarsAndTheDocumentWindowWholeInsideTheFrame) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    runSteps();
    const dt::Rect docBefore = screenRectOf(doc->window, false);
    for (dt::Size display : {dt::Size{800, 600}, dt::Size{660, 580}, dt::Size{1024, 768}}) {
        const std::string size = std::to_string(display.cx) + " x " + std::to_string(display.cy);
        dt::resizeDisplay(display);
        runSteps();
        const dt::Rect frame = screenRectOf(frameWindow, true);
        EXPECT_LE(frame.right, display.cx) << size;
        EXPECT_LE(frame.bottom, display.cy) << size;
        const dt::Rect room = screenRectOf(mdiClientWindow, true);
        EXPECT_TRUE(inside(room, frame)) << size;
        EXPECT_EQ(room.width(), frame.width()) << size;
        const struct {
            const char* name;
            dt::HWND window;
        } bars[] = {{"input bar", inputWindowHandle()}, {"tool palette", paletteWindowHandle()}};
        for (const auto& bar : bars) {
            ASSERT_NE(bar.window, nullptr) << bar.name;
            EXPECT_TRUE(inside(screenRectOf(bar.window, false), room)) << bar.name << " cut off at " << size;
        }
        const dt::Rect docRect = screenRectOf(doc->window, false);
        EXPECT_TRUE(inside(docRect, room)) << "document window cut off at " << size;
        for (dt::HWND scrollBar : {doc->verticalBar, doc->horizontalBar}) {
            EXPECT_TRUE(dt::IsWindowVisible(scrollBar)) << size;
            EXPECT_TRUE(inside(screenRectOf(scrollBar, false), docRect))
                << "scroll bar not laid out at " << size;
        }
    }
    // Back at the first size nothing had to move: the document window keeps
    // its corner.
    const dt::Rect docAfter = screenRectOf(doc->window, false);
    EXPECT_EQ(docAfter.left, docBefore.left);
    EXPECT_EQ(docAfter.top, docBefore.top);
}

// Whole runs of the entry point under the headless backend: the program
// starts, runs its loop until no input can come, and ends with code 0.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, dt::Size{1024, 768}));
        dt::clearMessageBoxLog();
    }
    void TearDown() override { dt::stopDesktop(); }
};

TEST_F(HeadlessRun, EndsCleanlyWhenNoInputCanCome) {
    const std::uint32_t started = dt::GetTickCount();
    EXPECT_EQ(WinMain(""), 0);
    EXPECT_FALSE(appRunning);
    EXPECT_EQ(frameWindow, nullptr);
    EXPECT_EQ(openDocumentCount, 0);
    EXPECT_EQ(splashWindow, nullptr);
    // The splash stood its 5000 ms (on the headless clock) before the loop.
    EXPECT_GE(dt::GetTickCount() - started, 5000u);
}

// A command-line path with blanks in double quotes is opened without the
// quotes; a file that cannot be read is reported and the program goes on.
TEST_F(HeadlessRun, OpensTheQuotedCommandLinePathAndReportsAFailure) {
    const std::string path = ::testing::TempDir() + "/no such site.rxq";
    EXPECT_EQ(WinMain("\"" + path + "\""), 0);
    ASSERT_FALSE(dt::messageBoxLog().empty());
    // The damaged or missing document is reported with its text; the path
    // tried is the one inside the quotes.
    char expected[256];
    loadEditionString(8024, expected, sizeof expected);
    EXPECT_EQ(dt::messageBoxLog().back().text, expected);
    EXPECT_EQ(dialogPath.compose(kPathWhole), path);
}

}  // namespace

namespace {

dt::HWND findWindowOfClass(const char* className) {
    for (dt::HWND w = dt::GetWindow(dt::GetDesktopWindow(), dt::GW_CHILD); w;
         w = dt::GetWindow(w, dt::GW_HWNDNEXT)) {
        char name[64] = "";
        dt::GetClassName(w, name, sizeof name);
        if (std::string(name) == className) return w;
    }
    return nullptr;
}

// Pages of 540 x 340 give D = 138: Previous spans x 138 to 200, Next 338 to
// 400, both y 295 to 315. Previous on the first page and Next on the last do
// nothing.
TEST_F(FrameTest, ShortcutWindowPagesWithItsButtons) {
    nameHelpMenuItems();
    DispatchMenuCommand(700, 1);
    runSteps();
    dt::HWND help = findWindowOfClass(kHelpClass);
    ASSERT_NE(help, nullptr);
    char title[64] = "";
    dt::GetWindowText(help, title, sizeof title);
    EXPECT_STREQ(title, "Lumbrix shortcuts...");
    dt::Rect client;
    dt::GetClientRect(help, &client);
    EXPECT_EQ(client.right, 540);
    EXPECT_EQ(client.bottom, 340);
    EXPECT_EQ(pageButtonRect(help, kPreviousButton), (dt::Rect{138, 295, 200, 315}));
    EXPECT_EQ(pageButtonRect(help, kNextButton), (dt::Rect{338, 295, 400, 315}));
    const int pages = shortcutPageCount(help);
    ASSERT_GE(pages, 2);

    auto click = [&](const dt::Rect& r) {
        dt::Point p{r.left + 5, r.top + 5};
        dt::ClientToScreen(help, &p);
        dt::injectClick(p);
        runSteps();
    };
    click(pageButtonRect(help, kPreviousButton));
    EXPECT_EQ(shortcutPage(help), 1);
    for (int i = 0; i < pages + 2; ++i) click(pageButtonRect(help, kNextButton));
    EXPECT_EQ(shortcutPage(help), pages);
    click(pageButtonRect(help, kPreviousButton));
    EXPECT_EQ(shortcutPage(help), pages - 1);

    // The page shown is the page's picture, as the image library reads it.
    const auto picture = resourcePicture(("PAGE" + std::to_string(pages - 1)).c_str());
    ASSERT_EQ(picture.size(), 340u);
    const dt::Pixmap shown = clientPixels(help);
    int same = 0;
    for (int y = 0; y < 280; y += 7)
        for (int x = 0; x < 540; x += 5)
            if (shown.at(x, y) == pixelOf(picture[y][x])) ++same;
    EXPECT_EQ(same, 40 * 108);

    dt::injectKeyPress('A');
    runSteps();
    EXPECT_FALSE(dt::IsWindow(help));
}

}  // namespace

namespace {

dt::Rect placeInClient(dt::HWND window) {
    dt::Rect r;
    dt::GetWindowRect(window, &r);
    dt::Point origin{0, 0};
    dt::ClientToScreen(mdiClientWindow, &origin);
    return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

// Tile Windows puts the documents side by side over the whole client area;
// Stack Windows lays them over each other, each a step lower and further right.
TEST_F(FrameTest, WindowMenuTilesAndStacksTheDocuments) {
    OpenDocument* first = newDocument();
    OpenDocument* second = newDocument();
    ASSERT_NE(second, nullptr);
    DispatchMenuCommand(0, 601);
    runSteps();
    const dt::Rect a = placeInClient(first->window), b = placeInClient(second->window);
    const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    EXPECT_TRUE(apart);
    dt::Rect client;
    dt::GetClientRect(mdiClientWindow, &client);
    const long long covered = static_cast<long long>(a.right - a.left) * (a.bottom - a.top) +
                              static_cast<long long>(b.right - b.left) * (b.bottom - b.top);
    EXPECT_EQ(covered, static_cast<long long>(client.right) * client.bottom);

    DispatchMenuCommand(0, 602);
    runSteps();
    const dt::Rect c = placeInClient(first->window), d = placeInClient(second->window);
    EXPECT_NE(c.left, d.left);
    EXPECT_NE(c.top, d.top);
    EXPECT_EQ(c.right - c.left, d.right - d.left);
}

}  // namespace
