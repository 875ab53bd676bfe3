// The destinations of File > Plot: the plotter on a port (a pseudo-terminal
// or a file standing for the device) and the preview window.
#include "planview/plot_fixture.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>

#include "../desktop/dialog_helpers.h"
#include "desktop/gdi.h"
#include "desktop/registry.h"
#include "database/window_selection.h"
#include "desktop/window.h"
#include "planview/plot/plot_destinations.h"
#include "scoped_config_home.h"

using namespace plot_test;

namespace {

class PlotDestinationTest : public PlotDocumentTest {
protected:
    void SetUp() override {
        PlotDocumentTest::SetUp();
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        ASSERT_EQ(ptsname_r(master_, slaveName_, sizeof slaveName_), 0);
        mapPort("COM4", slaveName_);
        addLine(0, 0, 10, 0, 1);
        addLine(10, 0, 10, 5, 2);
        addLine(0, 5, 10, 5, 2);
    }
    void TearDown() override {
        if (master_ >= 0) ::close(master_);
        PlotDocumentTest::TearDown();
    }
    static void mapPort(const char* name, const std::string& device) {
        desktop::HKEY key = nullptr;
        ASSERT_EQ(desktop::regCreateKey(desktop::HKEY_LOCAL_MACHINE, "Ports", &key), desktop::kRegOk);
        desktop::regSetString(key, name, device);
        desktop::regCloseKey(key);
    }
    std::string readMaster() {
        std::string out;
        char buffer[4096];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 200) > 0) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    // The plot as a plot file holds it, without the newline after each piece.
    std::string filePlotWithoutNewlines() {
        std::string text = plotToFile(1000, 0, 0);
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        return text;
    }

    // The port names are mapped in a settings store of the test's own.
    ScopedConfigHome home_{"lumbrix-plot-ports"};
    int master_ = -1;
    char slaveName_[256] = {};
};

TEST_F(PlotDestinationTest, ThePortReceivesThePlotFilesBytesWithItsSettings) {
    settings([](PlotSettings& s) {
        s.plotDestination = static_cast<int>(PlotDestination::Port);
        s.portChoice = 3;  // COM4
        s.baudChoice = 5;  // 3600
        s.parityChoice = 2;
        s.handshakeChoice = 1;
    });
    const std::string expected = filePlotWithoutNewlines();
    ASSERT_TRUE(startPlot(1000, 0, 0));
    EXPECT_EQ(readMaster(), expected);
    EXPECT_FALSE(plotErrorShown());
    const int slave = ::open(slaveName_, O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios2 t {};
    ASSERT_EQ(ioctl(slave, TCGETS2, &t), 0);
    EXPECT_EQ(t.c_ospeed, 3600u);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    // The port was closed: nobody holds its lock.
    EXPECT_EQ(flock(slave, LOCK_EX | LOCK_NB), 0);
    ::close(slave);
}

TEST_F(PlotDestinationTest, AFileMayStandForAParallelPortAndALockedPortIsRefused) {
    const std::string device = path("lpt2");
    std::ofstream(device).close();
    mapPort("LPT2", device);
    settings([](PlotSettings& s) {
        s.plotDestination = static_cast<int>(PlotDestination::Port);
        s.portChoice = 5;  // LPT2
    });
    const std::string expected = filePlotWithoutNewlines();
    ASSERT_TRUE(startPlot(1000, 0, 0));
    EXPECT_EQ(readAll(device), expected);

    const int other = ::open(device.c_str(), O_RDONLY);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    desktop::clearMessageBoxLog();
    EXPECT_FALSE(startPlot(1000, 0, 0));
    EXPECT_TRUE(plotErrorShown());
    ::close(other);
}

TEST_F(PlotDestinationTest, APortThatNeverTakesTheDataEndsInPlotErrorAndIsClosed) {
    desktop::HKEY key = nullptr;
    ASSERT_EQ(desktop::regCreateKey(desktop::HKEY_LOCAL_MACHINE, "Ports", &key), desktop::kRegOk);
    const std::uint32_t ms = 100;
    desktop::regSetValue(key, "WriteTimeout", desktop::kRegDword, &ms, sizeof ms);
    desktop::regCloseKey(key);
    // Enough lines to fill the terminal's buffer that nobody reads.
    for (int i = 0; i < 3000; ++i) addLine(0, i, 10, i, 1);
    settings([](PlotSettings& s) {
        s.plotDestination = static_cast<int>(PlotDestination::Port);
        s.portChoice = 3;
        s.handshakeChoice = 1;
    });
    EXPECT_FALSE(startPlot(1000, 0, 0));
    EXPECT_TRUE(plotErrorShown());
    const int slave = ::open(slaveName_, O_RDWR | O_NOCTTY);
    EXPECT_EQ(flock(slave, LOCK_EX | LOCK_NB), 0);
    ::close(slave);
}

// A port that takes the opening but fails its first write is closed again
// before "Plot error!".
TEST_F(PlotDestinationTest, APortWhoseFirstWriteFailsIsClosed) {
    mapPort("LPT1", "/dev/full");
    settings([](PlotSettings& s) {
        s.plotDestination = static_cast<int>(PlotDestination::Port);
        s.portChoice = 4;  // LPT1
    });
    EXPECT_FALSE(startPlot(1000, 0, 0));
    EXPECT_TRUE(plotErrorShown());
    const int device = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(device, 0);
    EXPECT_EQ(flock(device, LOCK_EX | LOCK_NB), 0);
    ::close(device);
}

// The preview: "Plotter" at (40, 40), 520 x 416; the drawing twice as wide
// as high fills the width; a mouse move leaves it open, a key closes it.
TEST_F(PlotDestinationTest, ThePreviewFitsTheDrawingAndClosesOnAKey) {
    settings([](PlotSettings& s) { s.plotDestination = static_cast<int>(PlotDestination::Preview); });
    desktop::HWND seen = nullptr;
    desktop::Rect frame{}, client{};
    bool openAfterMove = false;
    int darkOnLine = 0, darkOffLine = 0;
    {
        dialog_test::ModalScript script({[&] {
                                             seen = desktop::GetCapture();
                                             desktop::GetWindowRect(seen, &frame);
                                             desktop::GetClientRect(seen, &client);
                                             desktop::injectMouseMove(desktop::Point{200, 200});
                                         },
                                         [&] {
                                             openAfterMove = desktop::IsWindow(seen);
                                             // Twice as wide as high: the width decides the scale.
                                             Point3D lo{}, hi{};
                                             getItemsExtent(lo, hi, 1, 0, 0);
                                             const double s = client.right / (hi.x - lo.x);
                                             EXPECT_LE(s, client.bottom / (hi.y - lo.y));
                                             const auto px = [&](double v) {
                                                 return static_cast<int>(std::trunc(s * v + 0.5));
                                             };
                                             desktop::HDC dc = desktop::GetDC(seen);
                                             const desktop::Color white = desktop::rgb(255, 255, 255);
                                             // The line from (0, 0) to (10, 0), and nothing above it.
                                             const int y = client.bottom - px(0 - lo.y);
                                             for (int x = px(0 - lo.x) + 2; x < px(10 - lo.x) - 2; x += 7) {
                                                 if (desktop::GetPixel(dc, x, y) != white) ++darkOnLine;
                                                 if (desktop::GetPixel(dc, x, y - 20) != white) ++darkOffLine;
                                             }
                                             desktop::ReleaseDC(seen, dc);
                                             desktop::injectKeyPress('A');
                                         }});
        EXPECT_TRUE(startPlot(1000, 0, 0));
    }
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 40);
    EXPECT_EQ(frame.right - frame.left, 520);
    EXPECT_EQ(frame.bottom - frame.top, 416);
    EXPECT_TRUE(openAfterMove);
    EXPECT_FALSE(desktop::IsWindow(seen));
    EXPECT_GT(darkOnLine, 0);
    EXPECT_EQ(darkOffLine, 0);
}

// The preview of drawings without width or height, and the ends of its
// wait besides a key: the window closed, the program quit.
class PlotPreviewTest : public PlotDocumentTest {
protected:
    void SetUp() override {
        PlotDocumentTest::SetUp();
        settings([](PlotSettings& s) { s.plotDestination = static_cast<int>(PlotDestination::Preview); });
    }
};

// A drawing's extent always has some width and height when it comes from
// the document; the preview still fits one without either by its other side,
// and one without both at one pixel per unit.
TEST_F(PlotPreviewTest, AFlatDrawingIsFittedByItsOtherSide) {
    struct Case {
        const char* fit;
        double width, height;
    };
    const Case cases[] = {{"width", 10, 0}, {"height", 0, 5}, {"none", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fit);
        PlotterState state;
        ASSERT_TRUE(plotPreviewBegin(state, c.width, c.height));
        const double scale = plotPreviewScale();
        desktop::Rect client{};
        {
            dialog_test::ModalScript script({[&] {
                desktop::GetClientRect(desktop::GetCapture(), &client);
                desktop::injectKeyPress('A');
            }});
            plotPreviewEnd(state);
        }
        ASSERT_GT(client.right, 0);
        const double expected = c.width > 0    ? client.right / c.width
                                : c.height > 0 ? client.bottom / c.height
                                               : 1.0;
        EXPECT_DOUBLE_EQ(scale, expected);
        EXPECT_EQ(plotPreviewScale(), 0.0);
    }
}

TEST_F(PlotPreviewTest, TheWaitEndsWhenTheWindowClosesOrTheProgramQuits) {
    addLine(0, 0, 10, 5, 1);
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "close");
        desktop::HWND seen = nullptr;
        {
            dialog_test::ModalScript script({[&] {
                seen = desktop::GetCapture();
                if (quit)
                    desktop::PostQuitMessage(3);
                else
                    desktop::PostMessage(seen, desktop::WM_CLOSE, 0, 0);
            }});
            EXPECT_TRUE(startPlot(1000, 0, 0));
        }
        ASSERT_NE(seen, nullptr);
        EXPECT_FALSE(desktop::IsWindow(seen));
        // The quit is handed on to the program's own loop.
        desktop::MSG m;
        const bool handedOn = desktop::PeekMessage(&m, nullptr, desktop::WM_QUIT, desktop::WM_QUIT,
                                                   desktop::PM_REMOVE);
        EXPECT_EQ(handedOn, quit);
        EXPECT_EQ(handedOn ? m.wParam : 3u, 3u);
    }
}

}  // namespace
