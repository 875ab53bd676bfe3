// The plotter hand-over reaches whichever receiver is installed, and only
// while it is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/item_records.h"
#include "database/plotter_output.h"

namespace {

// Writes each call down as one line of text, so a test can compare the order and the arguments of
// several calls in a single check.
class Recorder final : public PlotterOutput {
public:
    void line(double x1, double y1, double x2, double y2) override {
        calls.push_back("line " + fmt(x1) + " " + fmt(y1) + " " + fmt(x2) + " " + fmt(y2));
    }
    void point(double x, double y) override { calls.push_back("point " + fmt(x) + " " + fmt(y)); }
    void arc(double cx, double cy, double r, double startDeg, double endDeg) override {
        calls.push_back("arc " + fmt(cx) + " " + fmt(cy) + " " + fmt(r) + " " + fmt(startDeg) + " " +
                        fmt(endDeg));
    }
    void item(const ItemHeader* item) override {
        // A null item is recorded as kind -1 instead of being dereferenced.
        calls.push_back("item " + std::to_string(item ? item->kind : -1));
    }
    std::vector<std::string> calls;

private:
    // Cuts the value to a whole number to keep the expected texts short; test coordinates must
    // therefore be whole numbers, or differences in the fraction go unnoticed.
    static std::string fmt(double v) { return std::to_string(static_cast<int>(v)); }
};

TEST(PlotterOutputTest, EveryEntryPointReachesTheInstalledReceiverInOrder) {
    Recorder recorder;
    PlotterOutput* before = setPlotterOutput(&recorder);
    ItemHeader header;
    header.kind = 7;
    plotLine(1, 2, 3, 4);
    plotPoint(5, 6);
    plotArcItem(7, 8, 9, 10, 11);
    plotItem(&header);
    // Installing returns the receiver that was active until then, which both restores the earlier
    // one and proves the recorder was still installed.
    EXPECT_EQ(setPlotterOutput(before), &recorder);
    const std::vector<std::string> expected = {"line 1 2 3 4", "point 5 6", "arc 7 8 9 10 11", "item 7"};
    EXPECT_EQ(recorder.calls, expected);
}

TEST(PlotterOutputTest, ReceiversNestAndTheRemovedOneHearsNothingMore) {
    Recorder outer, inner;
    PlotterOutput* before = setPlotterOutput(&outer);
    plotPoint(1, 1);
    // The returned pointer is the only record of the outer receiver; nesting works because each
    // caller puts back what it was given.
    PlotterOutput* saved = setPlotterOutput(&inner);
    EXPECT_EQ(saved, &outer);
    plotPoint(2, 2);
    setPlotterOutput(saved);
    plotPoint(3, 3);
    setPlotterOutput(before);
    plotPoint(4, 4);  // the program's plotter takes it; neither recorder hears it
    EXPECT_EQ(outer.calls, (std::vector<std::string>{"point 1 1", "point 3 3"}));
    EXPECT_EQ(inner.calls, (std::vector<std::string>{"point 2 2"}));
}

TEST(PlotterOutputTest, TheProgramsPlotterTakesTheOutputWhileNoReceiverIsInstalled) {
    Recorder program, installed;
    // Both receivers are replaced here and both are restored at the end, since the local recorders
    // die with the test.
    PlotterOutput* programBefore = setProgramPlotter(&program);
    PlotterOutput* before = setPlotterOutput(nullptr);
    plotPoint(1, 1);
    setPlotterOutput(&installed);
    // The installed receiver takes the output instead of the program's plotter, not in addition to
    // it: point 2 reaches only one list.
    plotPoint(2, 2);
    setPlotterOutput(nullptr);
    setProgramPlotter(nullptr);
    plotPoint(3, 3);  // no receiver at all: the output goes nowhere
    ItemHeader header;
    plotItem(&header);
    // Returns null because the program's plotter was removed above, and puts the earlier one back.
    EXPECT_EQ(setProgramPlotter(programBefore), nullptr);
    setPlotterOutput(before);
    EXPECT_EQ(program.calls, (std::vector<std::string>{"point 1 1"}));
    EXPECT_EQ(installed.calls, (std::vector<std::string>{"point 2 2"}));
}

}  // namespace
