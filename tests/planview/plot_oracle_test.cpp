// File > Plot (Ctrl+Shift+P) into a plot file named in the Save As dialog,
// judged by programs that read the plotter languages themselves: hp2xx
// renders HP-GL and HP-GL/2, Ghostscript measures and renders the EPS.
#include "planview/plot_fixture.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <regex>

#include "../desktop/dialog_helpers.h"
#include "database/window_selection.h"
#include "desktop/file_dialog.h"
#include "support/pil_images.h"

using namespace plot_test;

namespace {

struct Mm {
    double x, y;
};

// Runs a command; its standard output and error.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
        ::pclose(p);
    }
    return out;
}

// The path points of an hp2xx SVG in mm, y upward.
std::vector<Mm> svgPoints(const std::string& svg) {
    constexpr double kPtPerMm = 2.834645669;
    std::vector<Mm> points;
    const std::regex pair(R"([ML] (-?[0-9.]+), (-?[0-9.]+))");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), pair); it != std::sregex_iterator(); ++it)
        points.push_back({std::stod((*it)[1]) / kPtPerMm, -std::stod((*it)[2]) / kPtPerMm});
    return points;
}

Mm lowerLeft(const std::vector<Mm>& points) {
    Mm m{1e300, 1e300};
    for (const Mm& p : points) m = {std::min(m.x, p.x), std::min(m.y, p.y)};
    return m;
}

// Every expected point has a rendered one within the tolerance and every
// rendered one an expected one, once both are placed at their lower-left
// corner (hp2xx moves the picture to its own origin).
void expectSamePoints(const std::vector<Mm>& expected, const std::vector<Mm>& rendered, double tolerance) {
    ASSERT_FALSE(rendered.empty());
    const Mm e0 = lowerLeft(expected), r0 = lowerLeft(rendered);
    const auto near = [&](const Mm& a, const std::vector<Mm>& in, Mm from, Mm to) {
        for (const Mm& b : in)
            if (std::hypot(a.x - from.x - (b.x - to.x), a.y - from.y - (b.y - to.y)) <= tolerance) return true;
        return false;
    };
    for (const Mm& p : expected) EXPECT_TRUE(near(p, rendered, e0, r0)) << p.x << " " << p.y;
    for (const Mm& p : rendered) EXPECT_TRUE(near(p, expected, r0, e0)) << p.x << " " << p.y;
}

class PlotOracleTest : public PlotDocumentTest {
protected:
    // The drawing of the oracle tests: a frame and a diagonal in three pens.
    void drawSite() {
        addLine(0, 0, 100, 0, 1);
        addLine(100, 0, 100, 50, 2);
        addLine(20, 10, 80, 40, 3);
        lines_ = {{0, 0, 100, 0}, {100, 0, 100, 50}, {20, 10, 80, 40}};
        // Margins keep the drawing off the sheet's edges.
        settings([](PlotSettings& s) {
            s.marginLeft = kMargin;
            s.marginBottom = kMargin;
        });
    }

    // Ctrl+Shift+P with the destination File; Enter takes the plot dialog
    // as it opens (1 : 1000, offsets 0) and the Save As dialog is answered by
    // typing the name and Enter.
    std::string plotByKeys(const std::string& name) {
        settings([](PlotSettings& s) { s.plotDestination = static_cast<int>(PlotDestination::File); });
        const std::string file = path(name);
        {
            dialog_test::ModalScript script(
                {[] { desktop::injectKeyPress(desktop::VK_RETURN); },
                 [file] {
                     desktop::SetFocus(
                         desktop::GetDlgItem(desktop::activeFileDialog(), desktop::kFileDialogName));
                     desktop::injectText(file.c_str());
                     desktop::injectKeyPress(desktop::VK_RETURN);
                 }});
            desktop::injectKey(desktop::VK_CONTROL, true);
            desktop::injectKey(desktop::VK_SHIFT, true);
            desktop::injectKeyPress('P');
            desktop::injectKey(desktop::VK_SHIFT, false);
            desktop::injectKey(desktop::VK_CONTROL, false);
            runSteps();
        }
        EXPECT_FALSE(plotErrorShown());
        return file;
    }

    // The paper points of the line ends at 1 : 1000 with offsets 0.
    std::vector<Mm> expectedEnds() const {
        Point3D lo{}, hi{};
        getItemsExtent(lo, hi, 1, 0, 0);
        std::vector<Mm> out;
        for (const auto& l : lines_) {
            out.push_back({l[0] - lo.x + kMargin, l[1] - lo.y + kMargin});
            out.push_back({l[2] - lo.x + kMargin, l[3] - lo.y + kMargin});
        }
        return out;
    }

    static constexpr double kMargin = 10.0;
    std::vector<std::array<double, 4>> lines_;
};

TEST_F(PlotOracleTest, HpglAndHpglTwoPlotFilesRenderTheLinesWhereTheyBelong) {
    drawSite();
    for (const PlotLanguage language : {PlotLanguage::Hpgl, PlotLanguage::Hpgl2}) {
        SCOPED_TRACE(static_cast<int>(language));
        settings([&](PlotSettings& s) { s.plotLanguage = static_cast<int>(language); });
        const std::string file = plotByKeys(language == PlotLanguage::Hpgl ? "site1.PLT" : "site2.PLT");
        const std::string plot = readAll(file);
        ASSERT_FALSE(plot.empty());
        const std::string svg = path("site.svg");
        run("hp2xx -q -m svg -t -f " + svg + " " + file);
        expectSamePoints(expectedEnds(), svgPoints(readAll(svg)), 0.05);
    }
}

TEST_F(PlotOracleTest, TheEpsBoxAndItsRenderMatchTheDrawing) {
    drawSite();
    settings([](PlotSettings& s) {
        s.plotLanguage = static_cast<int>(PlotLanguage::PostScript);
        s.paperWidth = 210;
        s.paperHeight = 148;
    });
    const std::string file = plotByKeys("site.eps");
    const std::string eps = readAll(file);
    ASSERT_NE(eps.find("%%BoundingBox: 0 0 595 420\n"), std::string::npos);
    // The drawn box: the lines' extent in points, widened by half a line.
    const std::string bbox = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + file);
    const std::regex hi(R"(%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bbox, m, hi)) << bbox;
    const std::vector<Mm> ends = expectedEnds();
    const Mm lo = lowerLeft(ends);
    Mm top{-1e300, -1e300};
    for (const Mm& p : ends) top = {std::max(top.x, p.x), std::max(top.y, p.y)};
    constexpr double pt = 2.834645669;
    const double halfWidth = 0.2 * pt / 2 + 0.01;
    EXPECT_NEAR(std::stod(m[1]), lo.x * pt, 1.0 + halfWidth);
    EXPECT_NEAR(std::stod(m[2]), lo.y * pt, 1.0 + halfWidth);
    EXPECT_NEAR(std::stod(m[3]), top.x * pt, 1.0 + halfWidth);
    EXPECT_NEAR(std::stod(m[4]), top.y * pt, 1.0 + halfWidth);

    // Rendered at 72 dpi (one pixel a point): dark pixels on the lines.
    const std::string png = path("site.png");
    run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -dEPSCrop -sOutputFile=" + png + " " + file);
    const auto image = pil::decodeImage(png);
    ASSERT_FALSE(image.empty());
    const int height = static_cast<int>(image.size()), width = static_cast<int>(image[0].size());
    const auto darkAt = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const desktop::Color c = image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        return desktop::redOf(c) + desktop::greenOf(c) + desktop::blueOf(c) < 3 * 128;
    };
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
        const double mx = (ends[i].x + ends[i + 1].x) / 2, my = (ends[i].y + ends[i + 1].y) / 2;
        const int px = static_cast<int>(mx * pt), py = height - 1 - static_cast<int>(my * pt);
        bool dark = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) dark = dark || darkAt(px + dx, py + dy);
        EXPECT_TRUE(dark) << px << "," << py;
    }
}

}  // namespace
