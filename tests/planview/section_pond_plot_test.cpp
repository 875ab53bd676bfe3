// A site with a pond and a section across it, plotted as HP-GL and rendered
// by hp2xx: the plot holds the section as the plan draws it, without the
// hidden water lines that close the pond's region in the section.
#include "planview/plot_fixture.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <regex>

#include "app/commands.h"
#include "contours/pond_results.h"
#include "contours/section_computation.h"
#include "contours/section_flags.h"
#include "contours/section_recalculation.h"
#include "database/hatch_helpers.h"
#include "database/item_drawing.h"
#include "planview/drawing_primitives.h"
#include "platform/memory.h"
#include "support/site_grid.h"
#include "terrain/surface_height.h"

using namespace plot_test;

namespace {

constexpr int kShowPonds = 521;
constexpr double kScale = 200.0;  // 1 : 200, so one metre is 5 mm on paper

// A bowl 21 m across spilling at 8.5 m over its rim, as terrain surface and
// as the site's height grid that the ponds are found on.
double bowlHeight(double x, double y) {
    const double r = std::hypot(x - 10.0, y - 10.0);
    return r <= 7.0 ? 2.0 + 0.1 * r * r : 8.5;
}

struct BowlSurface : SurfaceHeightSource {
    bool heightAt(double x, double y, double& h) override {
        if (x < 0.0 || y < 0.0 || x > 20.0 || y > 20.0) return false;
        h = bowlHeight(x, y);
        return true;
    }
};

struct Segment {
    double x0, y0, x1, y1;  // mm
};

// The straight pieces of the paths of an hp2xx SVG, in mm.
std::vector<Segment> svgSegments(const std::string& svg) {
    constexpr double kPtPerMm = 2.834645669;
    std::vector<Segment> out;
    const std::regex step(R"(([ML]) (-?[0-9.]+), (-?[0-9.]+))");
    double x = 0.0, y = 0.0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), step); it != std::sregex_iterator(); ++it) {
        const double nx = std::stod((*it)[2]) / kPtPerMm, ny = -std::stod((*it)[3]) / kPtPerMm;
        if ((*it)[1] == "L") out.push_back({x, y, nx, ny});
        x = nx, y = ny;
    }
    return out;
}

// Horizontal pieces of the given length (mm) on paper.
int horizontalPiecesOfLength(const std::vector<Segment>& segments, double length) {
    int n = 0;
    for (const Segment& s : segments)
        if (std::fabs(s.y1 - s.y0) < 0.05 && std::fabs(std::fabs(s.x1 - s.x0) - length) < 0.2) ++n;
    return n;
}

class SectionPondPlotTest : public PlotDocumentTest {
protected:
    void SetUp() override {
        PlotDocumentTest::SetUp();
        previous_ = setSurfaceHeightSource(&bowl_);
    }
    void TearDown() override {
        setSurfaceHeightSource(previous_);
        PlotDocumentTest::TearDown();
    }

    // The section line across the bowl and its drawing, placed as the
    // section tool places them; the drawing's record.
    const SectionDrawingItem& placeSection() {
        LineItem line;
        initItemFromDefaults(Kind::Line, &line.header, true);
        line.header.kind = Kind::Line;
        line.start = {-2, 10, 0};
        line.end = {22, 10, 0};
        line.props.flags = (line.props.flags & 0xFFFFu) | sectionLineFlag;
        SectionDrawingItem drawing;
        initItemFromDefaults(Kind::SectionDrawing, &drawing.header, false);
        const std::vector<Point2D> seeds = SectionProfile(line.start, line.end, 0, 'A', {0, 30, 0}, drawing);
        const int lineIndex = insertItem(Kind::Line, &line.header);
        drawing.header.ownerKind = sectionOwnerKind;
        drawing.header.linkId = getItemLinkId(Kind::Line, lineIndex);
        const int index = insertItem(Kind::SectionDrawing, &drawing.header);
        createSectionDrawing(index, drawing.header.linkId, seeds, 24.0, false);
        freeSectionDrawing(&drawing);
        return handleData<SectionDrawingItem>(currentDocument->sectionDrawings.storage)[index];
    }

    // The plot as HP-GL at 1 : 200, rendered by hp2xx.
    std::vector<Segment> plottedSegments() {
        settings([](PlotSettings& s) { s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl); });
        const std::string file = path("pond.plt"), svg = path("pond.svg");
        {
            std::FILE* f = std::fopen(file.c_str(), "wb");
            const std::string plot = plotToFile(kScale, 0, 0);
            EXPECT_FALSE(plot.empty());
            std::fwrite(plot.data(), 1, plot.size(), f);
            std::fclose(f);
        }
        EXPECT_EQ(std::system(("hp2xx -q -m svg -t -f " + svg + " " + file + " >/dev/null 2>&1").c_str()), 0);
        return svgSegments(readAll(svg));
    }

    BowlSurface bowl_;
    SurfaceHeightSource* previous_ = nullptr;
};

TEST_F(SectionPondPlotTest, ThePlotLeavesOutTheSectionsWaterLinesAsThePlanDoes) {
    ASSERT_TRUE(loadPaletteTable());
    const int n = 21;
    std::vector<double> framed(static_cast<std::size_t>(n + 2) * (n + 2), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            framed[static_cast<std::size_t>(i + 1) * (n + 2) + (j + 1)] = bowlHeight(i, j);
    installSiteBoundary(currentDocument, n, n, 0, 0, n - 1.0, n - 1.0, 2.0, 8.5, framed);
    DispatchMenuCommand(kShowPonds, 0);
    ASSERT_TRUE(pondsShown());

    const SectionDrawingItem& section = placeSection();
    ASSERT_TRUE(section.props.flags & pondWaterShownFlag);
    // The section's lines: those the plan draws, and the water surface
    // across the pond that it leaves out.
    const LineItem* lines = handleData<LineItem>(section.lines);
    std::vector<const LineItem*> drawn, water;
    for (int i = 0; i < section.lineCount; ++i)
        (passesHiddenFilter(&lines[i].header) ? drawn : water).push_back(&lines[i]);
    ASSERT_EQ(water.size(), 1u) << "one pond, closed by its surface alone";
    ASSERT_FALSE(drawn.empty());

    const std::vector<Segment> plotted = plottedSegments();
    const double mmPerMetre = 1000.0 / kScale;
    const double surface = std::fabs(water[0]->end.x - water[0]->start.x) * mmPerMetre;
    EXPECT_EQ(horizontalPiecesOfLength(plotted, surface), 0)
        << "a water line of " << surface << " mm is plotted";
    // The lines the plan draws are on the plot.
    for (const LineItem* l : drawn) {
        if (std::fabs(l->end.y - l->start.y) > 1e-9) continue;
        const double length = std::fabs(l->end.x - l->start.x) * mmPerMetre;
        if (l->props.lineStyle == 0 && length > 1.0)
            EXPECT_GE(horizontalPiecesOfLength(plotted, length), 1) << "no line of " << length << " mm";
    }
}

}  // namespace
