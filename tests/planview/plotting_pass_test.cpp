// The plotting pass over a real document: pen passes, the mapping onto the
// paper, the item kinds and the refusals, read back from the plot file.
#include "planview/plot_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/point_contour_ops.h"
#include "database/record_copies.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "docfile/document_save.h"
#include "database/window_selection.h"
#include "planview/plot/plot_items.h"
#include "planview/plot/plotter_front_end.h"
#include "database/plotter_output.h"
#include "database/text_item.h"
#include "support/save_time.h"

using namespace plot_test;

namespace {

// Collects what the plotter writes in a string the test owns. The plotter owns the sink but the
// sink only refers to the string, so the string must outlive the plot. Write and close answer 0,
// with which plotterEnd reports success.
class MemorySink final : public PlotSink {
public:
    explicit MemorySink(std::string& out) : out_(out) {}
    int write(const char* data, std::size_t size) override {
        out_.append(data, size);
        return 0;
    }
    int close() override { return 0; }

private:
    std::string& out_;
};

// The items the plotting pass hands over whole, kept as copies of what
// matters here.
class TextRecorder final : public PlotterOutput {
public:
    void line(double, double, double, double) override {}
    void point(double, double) override {}
    void arc(double, double, double, double, double) override {}
    void item(const ItemHeader* item) override {
        // The cast below is valid only for these two kinds, so other items are dropped first. The
        // string and height are copied during the call, because a plotted text may be a scaled
        // copy that does not last.
        if (item->kind != Kind::Text && item->kind != Kind::TextVariant) return;
        const auto* text = reinterpret_cast<const DBText*>(item);
        texts.push_back(text->text.text());
        heights.push_back(text->font.height);
    }
    std::vector<std::string> texts;
    std::vector<double> heights;
};

class PlottingPassTest : public PlotDocumentTest {
protected:
    // The drawing's lower-left corner, which the plot puts at the offsets.
    static Point3D drawingOrigin() {
        Point3D lo{}, hi{};
        getItemsExtent(lo, hi, 1, 0, 0);
        return lo;
    }
    // A section line from (0, 0) to (20, 0) with its label letter, repeat
    // count and pen.
    static void addSectionLine(char letter, int repeat, int pen) {
        // The flag turns a plain line into a section line. The repeat counts extra letters: 'B'
        // with repeat 1 is labelled BB, 'C' with repeat 0 a single C.
        LineItem line;
        initItemFromDefaults(Kind::Line, &line.header, true);
        line.header.kind = Kind::Line;
        line.props.colour = pen;
        line.props.flags |= 0x10000;
        line.sectionLabelLetter = letter;
        line.sectionLabelRepeat = repeat;
        line.start = Point3D{0, 0, 0};
        line.end = Point3D{20, 0, 0};
        insertItem(&line.header);
    }
    // Follows the driver's rounding at 40 units per mm, adding a half and cutting towards zero, so
    // that expected coordinates match to the unit, negative ones included.
    static int unitsOf(double mm) { return static_cast<int>(std::trunc(mm * 40 + 0.5)); }
    template <class... Args>
    static std::string format(const char* f, Args... args) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, f, args...);
        return buffer;
    }
};

// With eight pens, pass p takes the pens p, p + 8, p + 16 and so on: 9 falls in pass 1, 16 in pass
// 8 and 99 in pass 3, as 98 % 8 + 1 = 3. That is why the line of pen 120, inserted last, comes
// before that of pen 16. At 1:1000 one world unit is 1 mm, so 10 units are 400 plotter units.
TEST_F(PlottingPassTest, PensArePlottedPassByPassInTableOrder) {
    settings([](PlotSettings& s) {
        s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl);
        s.maxPen = 8;
    });
    addLine(0, 0, 10, 0, 1);
    addLine(0, 10, 10, 10, 9);
    addLine(0, 20, 10, 20, 2);
    addLine(0, 30, 10, 30, 0);    // pen 0: never plotted
    addLine(0, 40, 10, 40, 16);   // the last pass
    addLine(0, 50, 10, 50, 120);  // above 99: as pen 99, pass 3
    bool ok = false;
    const std::string plot = plotToFile(1000, 0, 0, &ok);
    EXPECT_TRUE(ok);
    // Every command text ends in a line break. SP 1 appears twice because the driver compares the
    // drawing's pen numbers: going from pen 1 to pen 9 is a change although both use physical pen
    // 1.
    EXPECT_EQ(plot,
              "IN;LT;SP 0;PA 0,0;\n"
              "SP 1;\nPU;PA 0,0;PD;PA 400,0;\n"
              "SP 1;\nPU;PA 0,400;PD;PA 400,400;\n"
              "SP 2;\nPU;PA 0,800;PD;PA 400,800;\n"
              "SP 3;\nPU;PA 0,2000;PD;PA 400,2000;\n"
              "SP 8;\nPU;PA 0,1600;PD;PA 400,1600;\n"
              "PU;PA 0,0;SP 0;\n");
    EXPECT_FALSE(plotErrorShown());
}

TEST_F(PlottingPassTest, TheDrawingsCornerLandsAtTheOffsetsInsideTheMargins) {
    settings([](PlotSettings& s) {
        s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl2);
        s.marginLeft = 5;
        s.marginBottom = 7;
    });
    addLine(100, 200, 110, 200, 1);
    addLine(100, 200, 100, 204, 1);
    const std::string plot = plotToFile(500, 10, 20);
    // X = (x - ox) / f + dx in mm, 40 units per mm.
    const Point3D o = drawingOrigin();
    // At 1:500 a paper millimetre is 0.5 world units. The shift is offset plus margin, 10 + 5 = 15
    // across and 20 + 7 = 27 up. The corner is read from the extent and not assumed to be (100,
    // 200).
    const int x0 = unitsOf((100 - o.x) / 0.5 + 15), y0 = unitsOf((200 - o.y) / 0.5 + 27);
    const int x1 = unitsOf((110 - o.x) / 0.5 + 15), y1 = unitsOf((204 - o.y) / 0.5 + 27);
    EXPECT_NE(plot.find(format("PU;PA %d,%d;PD;PA %d,%d;\n", x0, y0, x1, y0)), std::string::npos) << plot;
    EXPECT_NE(plot.find(format("PU;PA %d,%d;PD;PA %d,%d;\n", x0, y0, x0, y1)), std::string::npos) << plot;
    // Nine characters, the line break included, so this checks that nothing follows the closing
    // commands.
    EXPECT_EQ(plot.substr(plot.size() - 9), "PUSP0PG;\n");
}

TEST_F(PlottingPassTest, ArcsAreSplitByTheirSagitta) {
    setFactoryPreferences(preferences, false);
    settings([](PlotSettings& s) { s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl); });
    struct Case {
        double r, start, end;
        int segments;
    };
    // Radii are in world units, here equal to mm. The count grows with radius and sweep up to 96,
    // and an arc too small to show its curve is a single chord. The last case runs through 0
    // degrees: 350 to 10 must be taken as a sweep of 20, not of -340.
    const Case cases[] = {{10.0, 0.0, 360.0, 96},
                          {0.01, 0.0, 90.0, 6},
                          {0.0001, 0.0, 90.0, 1},
                          {50.0, 350.0, 10.0, 40}};
    for (const Case& c : cases) {
        std::string out;
        // The string is declared before the plot begins and read only after plotterEnd, while the
        // sink handed over here still refers to it.
        ASSERT_EQ(plotterBeginInto(std::make_unique<MemorySink>(out), 1000, 0, 0), PlotBegin::Ready);
        plotterArc(PlotPen{1, 1, 0, 0.0}, 0, 0, c.r, c.start, c.end);
        ASSERT_TRUE(plotterEnd());
        // Begin, pen, the segments, end: one line each.
        EXPECT_EQ(occurrences(out, "\n"), c.segments + 3) << c.r;
    }
    // The arguments are sweep in degrees and radius on paper; the first call repeats the 350 to 10
    // case. The huge radius shows that the limit of 96 holds where the computed count would be out
    // of reach.
    EXPECT_EQ(plotArcSegments(20.0, 50.0), 40);
    EXPECT_EQ(plotArcSegments(90.0, 1e300), 96);
}

TEST_F(PlottingPassTest, CalCompCirclesGoAsArcSegmentsAndPostScriptDrawsArcs) {
    settings([](PlotSettings& s) { s.plotLanguage = static_cast<int>(PlotLanguage::CalComp); });
    std::string out;
    ASSERT_EQ(plotterBeginInto(std::make_unique<MemorySink>(out), 1000, 0, 0), PlotBegin::Ready);
    plotterCircle(PlotPen{1, 1, 0, 0.0}, 0, 0, 10);
    plotterEnd();
    // One record each for the beginning, the pen and the end, and 96 for the circle's segments.
    EXPECT_EQ(occurrences(out, "\x03\x03\x03\n"), 1 + 1 + 96 + 1);

    settings([](PlotSettings& s) { s.plotLanguage = static_cast<int>(PlotLanguage::PostScript); });
    out.clear();
    ASSERT_EQ(plotterBeginInto(std::make_unique<MemorySink>(out), 1000, 0, 0), PlotBegin::Ready);
    plotterArc(PlotPen{1, 1, 0, 0.35}, 0, 0, 10, 0, 90);
    plotterEnd();
    // PostScript takes the arc whole, as centre, radius and angles: 10 mm is 28.35 points.
    EXPECT_NE(out.find("0.00 0.00 28.35 0.00 90.00 arc\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 10), "%%Trailer\n");
}

TEST_F(PlottingPassTest, PointsAndHotspotsAreSizedOnPaper) {
    settings([](PlotSettings& s) { s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl); });
    PointItem circled;
    initItemFromDefaults(Kind::Point, &circled.header, true);
    circled.header.kind = Kind::Point;
    circled.props.colour = 1;
    circled.props.flags = 0x10000;
    circled.position = Point3D{0, 0, 0};
    insertItem(&circled.header);
    // A copy of the circled point that differs only in its flags and position, so that the flag
    // alone accounts for the circle.
    PointItem plain = circled;
    plain.props.flags = 0;
    plain.position = Point3D{5, 5, 0};
    insertItem(&plain.header);
    const std::string plot = plotToFile(500, 0, 0);
    // Radius 0.5 world units at 1:500: 1 mm, 40 units.
    EXPECT_EQ(occurrences(plot, "CI 40,5;"), 1) << plot;
    // The only circle in the plot is the one matched above, so the plain point adds none.
    EXPECT_EQ(occurrences(plot, "CI "), 1);
}

TEST_F(PlottingPassTest, FixedTextsAreScaledToTheirSizeOnPaper) {
    DBText text;
    initItemFromDefaults(Kind::Text, &text.header, true);
    text.header.kind = Kind::Text;
    text.props.colour = 1;
    text.text.assign("Hi");
    text.font.height = 3.5;
    text.box.setReference(10, 10, 0, 0, 512);
    text.layout(false);
    insertItem(Kind::Text, &text.header);
    for (const bool toScale : {false, true}) {
        settings([&](PlotSettings& s) { s.textToScale = toScale; });
        TextRecorder recorder;
        // The recorder takes the place of the file plotter for this one plot. It lives on the
        // stack, so the previous output has to be put back before the scope ends and before an
        // assertion can leave the test.
        PlotterOutput* before = setPlotterOutput(&recorder);
        plotToFile(200, 0, 0);
        setPlotterOutput(before);
        ASSERT_EQ(recorder.heights.size(), 1u);
        // A text of fixed size is 3.5 mm on paper. At 1:200 one millimetre is 0.2 world units, so
        // it is handed over as 3.5 * 0.2 = 0.7; a text drawn to scale keeps its 3.5.
        EXPECT_DOUBLE_EQ(recorder.heights[0], toScale ? 3.5 : 0.7);
    }
}

// Fixed-size texts, hatches and dimensions are scaled on copies: the
// document saved after a plot is the document saved before it.
TEST_F(PlottingPassTest, APlotLeavesTheDocumentAsItWas) {
    DBText text;
    initItemFromDefaults(Kind::Text, &text.header, true);
    text.header.kind = Kind::Text;
    text.props.colour = 1;
    text.text.assign("Site");
    text.font.height = 3.5;
    text.box.setReference(10, 10, 0, 0, 512);
    text.layout(false);
    insertItem(Kind::Text, &text.header);
    addLine(0, 0, 30, 20, 2);
    const std::string before = path("before.RXQ"), after = path("after.RXQ");
    ASSERT_EQ(saveDocumentFile(before.c_str(), true), DocumentSaveResult::Saved);
    plotToFile(200, 0, 0);
    ASSERT_EQ(saveDocumentFile(after.c_str(), true), DocumentSaveResult::Saved);
    // The save time is taken out of both files, since two saves may differ there although the
    // document is the same.
    EXPECT_EQ(testsupport::withoutSaveTime(readAll(before)), testsupport::withoutSaveTime(readAll(after)));
}

TEST_F(PlottingPassTest, SectionLinesAreLabelledAtBothEnds) {
    addSectionLine('B', 1, 2);
    TextRecorder recorder;
    PlotterOutput* before = setPlotterOutput(&recorder);
    plotToFile(1000, 0, 0);
    setPlotterOutput(before);
    // Both ends carry the same letters, and the apostrophe tells the far end from the near one.
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"BB", "BB'"}));
}

// The section labels keep their size on paper and stand above and beyond
// the line's ends: the drawing's size that the plot dialog places on the
// sheet takes them in, so every label the plot writes lies inside it.
TEST_F(PlottingPassTest, TheDrawingsSizeTakesInTheSectionLabelsAsPlotted) {
    // Without margins the plot's coordinates start at the drawing's corner and can be compared
    // directly with the drawing's size.
    settings([](PlotSettings& s) {
        s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl);
        s.marginLeft = s.marginBottom = 0;
    });
    addSectionLine('C', 0, 1);
    addLine(0, -5, 20, -5, 1);
    for (const double scale : {200.0, 1000.0, 5000.0})
        for (const bool toScale : {false, true}) {
            SCOPED_TRACE(std::to_string(scale) + (toScale ? " to scale" : " fixed"));
            settings([&](PlotSettings& s) { s.textToScale = toScale; });
            PlotLayout layout;
            layout.scale = scale;
            computePlotSize(layout, true);
            computePlotSize(layout, false);
            computePlotSize(layout, true);
            // Plot units (40 per mm on paper) of the drawing's size.
            const double right = layout.drawingWidth / scale * 40.0, top = layout.drawingHeight / scale * 40.0;
            const std::string plot = plotToFile(scale, 0, 0);
            // Every label: "SI w,h;...PA x,y;LB<text>", w and h in cm, the
            // text's cells w * 1.5 wide (the driver writes 2/3 of the width).
            int labels = 0;
            // Walks from one SI to the next. The first PA after it is the label's place and the
            // byte 3 after LB its end.
            for (std::size_t at = plot.find("SI "); at != std::string::npos; at = plot.find("SI ", at + 1)) {
                double w = 0, h = 0;
                int x = 0, y = 0;
                ASSERT_EQ(std::sscanf(plot.c_str() + at, "SI %lf,%lf;", &w, &h), 2);
                const std::size_t pa = plot.find("PA ", at), lb = plot.find(";LB", at);
                ASSERT_NE(lb, std::string::npos);
                ASSERT_EQ(std::sscanf(plot.c_str() + pa, "PA %d,%d;LB", &x, &y), 2);
                const std::size_t end = plot.find('\x03', lb);
                ASSERT_NE(end, std::string::npos);
                // Counts the characters between the three of ";LB" and the closing byte 3.
                const double chars = static_cast<double>(end - lb - 3);
                EXPECT_GE(x, 0);
                EXPECT_GE(y, 0);
                // One centimetre is 400 plotter units. The width is multiplied by 1.5 to get back
                // from the written two thirds to the full cell. The allowance of one unit covers
                // rounding to whole units and to three decimals.
                EXPECT_LE(y + h * 400.0, top + 1.0) << plot;
                EXPECT_LE(x + chars * w * 1.5 * 400.0, right + 1.0) << plot;
                ++labels;
            }
            // Makes sure that the checks above ran, once for each end of the section line; without
            // labels the loop would pass unnoticed.
            EXPECT_EQ(labels, 2);
        }
}

TEST_F(PlottingPassTest, NonFiniteGeometryIsSkippedAndTheRestPlotted) {
    settings([](PlotSettings& s) { s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl); });
    // This line is not plotted by the calls below. It gives the document an extent, from which the
    // plot takes its origin.
    addLine(0, 0, 10, 0, 1);
    std::string out;
    ASSERT_EQ(plotterBeginInto(std::make_unique<MemorySink>(out), 1000, 0, 0), PlotBegin::Ready);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    plotterSegment(PlotPen{1, 1, 0, 0}, nan, 0, 10, 0);
    plotterCircle(PlotPen{1, 1, 0, 0}, 0, 0, HUGE_VAL);
    plotterSegment(PlotPen{1, 1, 0, 0}, 0, 0, 10, 0);
    // Skipped geometry is no plot error: the plot still ends with success and the finite segment
    // after the bad ones is written.
    EXPECT_TRUE(plotterEnd());
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_EQ(occurrences(out, "CI"), 0);
    const Point3D o = drawingOrigin();
    EXPECT_EQ(occurrences(out, format("PA %d,%d;PD;PA %d,%d;", unitsOf(-o.x), unitsOf(-o.y), unitsOf(10 - o.x),
                                      unitsOf(-o.y))),
              1)
        << out;
}

// Settings outside their lists and scales that are not above 0 are refused
// with "Plot error!" before anything is written.
TEST_F(PlottingPassTest, UnusableSettingsAndScalesEndInPlotError) {
    addLine(0, 0, 10, 0, 1);
    struct Case {
        const char* what;
        void (*change)(PlotSettings&);
        double scale;
    };
    // Each entry spoils one setting and keeps a usable scale, or keeps the settings and spoils the
    // scale. Scale 0 is not among them, because it stands for the stored layout.
    const Case cases[] = {
        {"pens 0", [](PlotSettings& s) { s.maxPen = 0; }, 1000},
        {"pens 100", [](PlotSettings& s) { s.maxPen = 100; }, 1000},
        {"units 0", [](PlotSettings& s) { s.unitsPerMm = 0; }, 1000},
        {"language 6", [](PlotSettings& s) { s.plotLanguage = 6; }, 1000},
        {"baud 12", [](PlotSettings& s) { s.baudChoice = 12; }, 1000},
        {"port 7", [](PlotSettings& s) { s.portChoice = 7; }, 1000},
        {"paper", [](PlotSettings& s) { s.paperWidth = HUGE_VAL; }, 1000},
        {"scale", [](PlotSettings&) {}, -5},
        {"scale nan", [](PlotSettings&) {}, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from factory settings each time, so that the value spoiled by the case before
        // cannot cause the refusal.
        setFactoryPreferences(preferences, false);
        settings(c.change);
        desktop::clearMessageBoxLog();
        bool ok = true;
        // The file was created empty before the plot, so an empty text means that not even the
        // opening commands were written. The answer starts as true to show that the plot really
        // set it to false.
        EXPECT_EQ(plotToFile(c.scale, 0, 0, &ok), "");
        EXPECT_FALSE(ok);
        EXPECT_TRUE(plotErrorShown());
        // The log is emptied again so that the box found next comes from the second entry point,
        // the one without a file.
        desktop::clearMessageBoxLog();
        EXPECT_FALSE(startPlot(c.scale, 0, 0));
        EXPECT_TRUE(plotErrorShown());
    }
}

// The export passes scale 0: the stored layout's scale and offsets are used.
// The progress polls of a plot, as the passes make them.
struct PollLog {
    // Static because the poll is a plain function without a context argument. The list lasts from
    // case to case, so it has to be cleared before each plot.
    static inline std::vector<std::pair<int, int>> calls;
    static int record(int range, int position) {
        calls.emplace_back(range, position);
        // With this answer the plot goes on; the test below sees polls up to the last position.
        return 1;
    }
};

// Few records are polled one by one; many are polled at a bounded rate that
// still covers the plot from its first record to its last.
TEST_F(PlottingPassTest, ProgressIsPolledAtABoundedRate) {
    struct Case {
        int lines;
        std::size_t minPolls, maxPolls;
    };
    // Zero limits stand for one poll per record and pass: 3 lines in 8 passes make 24. The 3000
    // lines are added to the 3 already there, giving 3003 * 8 = 24024 positions but only 200 or
    // 201 polls.
    const Case cases[] = {{3, 0, 0}, {3000, 200, 201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        for (int i = 0; i < c.lines; ++i) addLine(i, 0, i + 1, 1, 0);  // pen 0: never plotted
        // Counted from the document instead of the case, since lines from the earlier case are
        // still in it.
        const int total = countPlotItems() * 8;
        PollLog::calls.clear();
        const PlotProgressPoll before = setPlotProgressPoll(&PollLog::record);
        plotToFile(1000, 0, 0);
        setPlotProgressPoll(before);
        const auto& calls = PollLog::calls;
        ASSERT_FALSE(calls.empty());
        if (c.maxPolls == 0) {
            EXPECT_EQ(calls.size(), static_cast<std::size_t>(total));
        } else {
            EXPECT_GE(calls.size(), c.minPolls);
            EXPECT_LE(calls.size(), c.maxPolls);
        }
        EXPECT_EQ(calls.front(), std::make_pair(total, 0));
        EXPECT_EQ(calls.back(), std::make_pair(total, total - 1));
        // Positions rise strictly across the pen passes too, so progress does not start again with
        // each pen.
        for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_LT(calls[i - 1].second, calls[i].second);
    }
}

TEST_F(PlottingPassTest, TheExportsScaleZeroTakesTheStoredLayout) {
    settings([](PlotSettings& s) { s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl); });
    PlotLayout layout = readPlotLayout(preferences);
    layout.scale = 500;
    layout.xOffset = 1;
    layout.yOffset = 2;
    writePlotLayout(preferences, layout);
    addLine(0, 0, 10, 0, 1);
    bool ok = false;
    // The zeros passed as offsets are not used either: the expected places carry the stored 1 and
    // 2 mm, at 0.5 world units per millimetre.
    const std::string plot = plotToFile(0, 0, 0, &ok);
    EXPECT_TRUE(ok);
    const Point3D o = drawingOrigin();
    const int y = unitsOf((0 - o.y) / 0.5 + 2);
    EXPECT_NE(plot.find(format("PU;PA %d,%d;PD;PA %d,%d;\n", unitsOf(-o.x / 0.5 + 1), y,
                               unitsOf((10 - o.x) / 0.5 + 1), y)),
              std::string::npos)
        << plot;
}

}  // namespace

namespace {

// What the block members hand to the plotter: segments, arcs and whole items.
class BlockRecorder final : public PlotterOutput {
public:
    void line(double x1, double y1, double x2, double y2) override { lines.push_back({x1, y1, x2, y2}); }
    void point(double, double) override {}
    void arc(double cx, double cy, double r, double startDeg, double endDeg) override {
        arcs.push_back({cx, cy, r, startDeg, endDeg});
    }
    // Keeps the kind alone, so nothing points to an item after the call that handed it over.
    void item(const ItemHeader* item) override { items.push_back(item->kind); }
    std::vector<std::array<double, 4>> lines;
    std::vector<std::array<double, 5>> arcs;
    std::vector<int> items;
};

class PlotBlockTest : public PlottingPassTest {
protected:
    // Appends a block to the document's table, growing the storage by one record and raising the
    // count once the record is in place. The returned pointer leads into that storage, which the
    // next call resizes, so fill the block before adding another.
    BlockItem* addBlock(const char* name) {
        RecordTable& blocks = currentDocument->blocks;
        BlockItem b;
        b.header.kind = Kind::Block;
        b.header.state = 1;
        std::strncpy(b.name, name, BlockNameBytes - 1);
        initBlockRecord(&b);
        const int i = blocks.count;
        if (!blocks.storage) blocks.storage = newHandle(0);
        setHandleSize(blocks.storage, static_cast<std::int32_t>((i + 1) * sizeof(BlockItem)));
        handleData<BlockItem>(blocks.storage)[i] = b;
        blocks.count = i + 1;
        return handleData<BlockItem>(blocks.storage) + i;
    }
    // Reads the vertices as raw bytes, size apart, so size must be that of the kind's own vertex
    // type: Point3D, ArcVertex or CurveNode in these tests. The caller releases the list with
    // freeVertexList.
    static VertexListItem vertexList(ItemKind kind, const void* vertices, int count, std::size_t size) {
        VertexListItem v;
        v.header.kind = kind;
        v.header.state = 1;
        v.props.colour = 1;
        initVertexList(&v);
        for (int i = 0; i < count; ++i) setCurveVertex(&v, static_cast<const char*>(vertices) + i * size, i);
        return v;
    }
    // Copies stand in a grid from the insertion point, 5 units apart in x and 3 in y, at natural
    // size.
    static BlockReferenceItem referenceTo(const char* name, double x, double y, int columns, int rows) {
        BlockReferenceItem r;
        r.header.kind = Kind::BlockReference;
        r.header.state = 1;
        r.insertion = Point3D{x, y, 0};
        r.scaleX = r.scaleY = r.scaleZ = 1.0;
        r.copiesX = columns;
        r.copiesY = rows;
        r.spacingX = 5;
        r.spacingY = 3;
        std::strncpy(r.blockName, name, BlockReferenceNameBytes - 1);
        return r;
    }
};

// Block members are placed per copy; a one-vertex member plots nothing, an
// arc polyline plots its straight piece as a segment and its arc as an arc,
// a spline goes whole with its nodes placed.
TEST_F(PlotBlockTest, MembersArePlacedForEveryCopy) {
    BlockItem* block = addBlock("TREE");
    LineItem line;
    line.header.kind = Kind::Line;
    line.header.state = 1;
    line.props.colour = 1;
    line.start = Point3D{0, 0, 0};
    line.end = Point3D{1, 0, 0};
    addItemToBlock(block, &line.header);
    const Point3D single{4, 4, 0};
    VertexListItem lone = vertexList(Kind::Polyline, &single, 1, sizeof(Point3D));
    addItemToBlock(block, &lone.header);
    // The list is released before the plot runs, so the block has to hold its own copy of the
    // vertices.
    freeVertexList(&lone);
    ArcVertex arcVertices[3];
    arcVertices[0].point = Point3D{0, 0, 0};
    arcVertices[1].point = Point3D{2, 0, 0};  // a straight piece
    arcVertices[2].point = Point3D{3, 1, 0};  // a quarter circle about (2, 1)
    // The arc data belongs to the vertex where the piece ends. This one runs from (2, 0) to (3, 1)
    // with radius 1, while the vertex before it has none set and so ends a straight piece.
    arcVertices[2].radius = 1.0;
    arcVertices[2].turn = -1.0;
    arcVertices[2].centre = Point3D{2, 1, 0};
    VertexListItem arcs = vertexList(Kind::ArcPolyline, arcVertices, 3, sizeof(ArcVertex));
    addItemToBlock(block, &arcs.header);
    freeVertexList(&arcs);
    CurveNode node;
    node.start = Point3D{0, 0, 0};
    node.end = Point3D{1, 1, 0};
    node.startTangent = node.endTangent = Point3D{1, 1, 0};
    VertexListItem spline = vertexList(Kind::Spline, &node, 1, sizeof(CurveNode));
    addItemToBlock(block, &spline.header);
    freeVertexList(&spline);
    BlockReferenceItem reference = referenceTo("TREE", 10, 20, 3, 2);
    insertItem(&reference.header);

    BlockRecorder recorder;
    PlotterOutput* before = setPlotterOutput(&recorder);
    plotToFile(1000, 0, 0);
    setPlotterOutput(before);
    // Six copies of the line and of the arc polyline's straight piece.
    int lineCopies = 0, straightCopies = 0;
    // Tells the copies apart by length, 1 for the line and 2 for the straight piece. The x
    // comparison has a tolerance because placing the copies adds to the coordinates.
    for (const auto& l : recorder.lines) {
        if (std::abs(l[2] - l[0] - 1) < 1e-9 && l[1] == l[3]) ++lineCopies;
        if (std::abs(l[2] - l[0] - 2) < 1e-9 && l[1] == l[3]) ++straightCopies;
    }
    EXPECT_EQ(lineCopies, 6);
    EXPECT_EQ(straightCopies, 6);
    ASSERT_EQ(recorder.arcs.size(), 6u);
    // The first copy stands at the insertion point, so the arc's centre (2, 1) lands on (10 + 2,
    // 20 + 1).
    EXPECT_DOUBLE_EQ(recorder.arcs[0][0], 12.0);
    EXPECT_DOUBLE_EQ(recorder.arcs[0][1], 21.0);
    EXPECT_DOUBLE_EQ(recorder.arcs[0][2], 1.0);
    EXPECT_EQ(std::count(recorder.items.begin(), recorder.items.end(), Kind::Spline), 6);
    EXPECT_FALSE(plotErrorShown());
}

// A block that refers to itself is followed to a bounded depth only.
TEST_F(PlotBlockTest, ASelfNestingBlockEnds) {
    BlockItem* block = addBlock("SELF");
    LineItem line;
    line.header.kind = Kind::Line;
    line.header.state = 1;
    line.props.colour = 1;
    line.end = Point3D{1, 0, 0};
    addItemToBlock(block, &line.header);
    // The block's second member refers to the block itself, one unit higher, so following it
    // without a limit would never end.
    BlockReferenceItem self = referenceTo("SELF", 0, 1, 1, 1);
    addItemToBlock(block, &self.header);
    BlockReferenceItem reference = referenceTo("SELF", 0, 0, 1, 1);
    insertItem(&reference.header);
    BlockRecorder recorder;
    PlotterOutput* before = setPlotterOutput(&recorder);
    plotToFile(1000, 0, 0);
    setPlotterOutput(before);
    // Each level adds one line, so 16 lines mean 16 levels were followed, and the cut-off raises
    // no endless recursion.
    EXPECT_EQ(recorder.lines.size(), 16u);
}

// A labelled contour: the label's gap in the plotted contour fits the label
// as the plot sizes it, while the stored contour keeps the gap of its label.
class PlotContourTest : public PlottingPassTest {
protected:
    static constexpr std::int32_t kLink = 41;
    // Builds one straight contour from x = 0 to 40 and a label in its middle, tied together by the
    // link number. The contour goes in first and its index is kept; breaking it comes last, when
    // both the contour and its label are in the document.
    void SetUp() override {
        PlottingPassTest::SetUp();
        ContourLine line;
        initContourLine(&line);
        line.header.linkId = kLink;
        line.props.colour = 1;
        setContourSmoothFlag(&line, 0);
        ContourPiece piece;
        resetContourPiece(&piece);
        piece.start = {0, 0};
        piece.end = {40, 0};
        // Tangents equal to the step from start to end keep the piece straight, so the gap can be
        // measured along x alone.
        piece.startTangent = piece.endTangent = {40, 0};
        for (int i = 0; i < 2; ++i) {
            ContourVertex end;
            end.t = i;
            end.flags = 31;  // shown in every span set
            setContourPieceVertex(&piece, i, end);
        }
        setContourPiece(&line, 0, piece);
        // The line keeps its own copy of the piece, so the vertices are released here; the line is
        // released in the same way once inserted.
        freeContourPieceVertices(&piece);
        line.pieceCount = 1;
        contourBoundingBox(&line);
        contour_ = insertItem(&line.header);
        freeContourLine(&line);
        initItemFromDefaults(Kind::Text, &label_.header, true);
        label_.header.kind = Kind::Text;
        label_.header.ownerKind = Kind::ContourLine;
        label_.header.linkId = kLink;
        label_.props.colour = 2;
        label_.text.assign("100");
        label_.font.height = 3.5;
        label_.box.setReference(20, 0, 0, 0, 256 + 2);
        label_.layout(false);
        insertItem(Kind::Text, &label_.header);
        breakContourAtLabels(currentDocument->contours.storage.elementAt(static_cast<int>(contour_)));
    }
    // The x range of the box of the label scaled by v.
    std::pair<double, double> labelSpan(double v) const {
        DBText copy;
        copyTextRecord(&copy, label_);
        copy.font.height *= v;
        // Font and box are scaled together on a copy, then the box is invalidated and laid out
        // again. Otherwise the corners read below would still be those of the unscaled label.
        copy.box.width *= v;
        copy.box.height *= v;
        copy.box.invalidate();
        copy.layout(false);
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const Point2D& c : copy.box.corner) {
            lo = std::min(lo, c.x);
            hi = std::max(hi, c.x);
        }
        return {lo, hi};
    }
    // The part of 0..40 the plotted contour leaves out, as one gap.
    static std::pair<double, double> plottedGap(const BlockRecorder& recorder) {
        double lo = 0, hi = 40;
        for (const auto& l : recorder.lines) {
            const double a = std::min(l[0], l[2]), b = std::max(l[0], l[2]);
            // Pieces left of the label's middle at 20 push the lower edge up to their right end,
            // and pieces right of it pull the upper edge down. A piece crossing 20 moves neither,
            // so an unbroken contour leaves 0 and 40.
            if (b <= 20) lo = std::max(lo, b);
            if (a >= 20) hi = std::min(hi, a);
        }
        return {lo, hi};
    }
    long contour_ = -1;
    DBText label_;
};

TEST_F(PlotContourTest, LabelGapsFitTheLabelsAsPlotted) {
    for (const bool toScale : {true, false}) {
        SCOPED_TRACE(toScale ? "to scale" : "fixed");
        settings([&](PlotSettings& s) { s.textToScale = toScale; });
        const std::string before = path("before.RXQ"), after = path("after.RXQ");
        ASSERT_EQ(saveDocumentFile(before.c_str(), true), DocumentSaveResult::Saved);
        BlockRecorder recorder;
        PlotterOutput* previous = setPlotterOutput(&recorder);
        plotToFile(200, 0, 0);
        setPlotterOutput(previous);
        ASSERT_EQ(saveDocumentFile(after.c_str(), true), DocumentSaveResult::Saved);
        EXPECT_EQ(testsupport::withoutSaveTime(readAll(before)), testsupport::withoutSaveTime(readAll(after)));
        // At 1:200 a fixed label shrinks to 200 / 1000 = 0.2 of its stored size, and the gap has
        // to shrink with it. To scale, both stay as stored.
        const auto [lo, hi] = labelSpan(toScale ? 1.0 : 0.2);
        // Keeps the label's edges clear of 0 and 40, the values plottedGap returns when it finds
        // no gap, so the comparison below cannot pass by accident.
        ASSERT_GT(lo, 1.0);
        ASSERT_LT(hi, 39.0);
        const auto [gapLo, gapHi] = plottedGap(recorder);
        EXPECT_NEAR(gapLo, lo, 1e-6);
        EXPECT_NEAR(gapHi, hi, 1e-6);
        EXPECT_EQ(std::count(recorder.items.begin(), recorder.items.end(), Kind::Text), 1);
    }
}

}  // namespace
