// Plots of a document in the running frame: plot settings written into the
// preferences block, items put into the document, and plots taken into a
// scratch file through the plot-file export's entry point.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/frame_fixture.h"
#include "app/preferences.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "planview/plot/plot_settings.h"
#include "planview/plot/plotting_pass.h"
#include "platform/file_object.h"

namespace plot_test {

namespace fs = std::filesystem;

// Counts the non-overlapping occurrences of a text.
inline int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

inline std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlotDocumentTest : public app_test::FrameTest {
protected:
    void SetUp() override {
        app_test::FrameTest::SetUp();
        saved_ = preferences;
        dir_ = fs::path(::testing::TempDir()) / ("plots_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        doc_ = newDocument();
        ASSERT_NE(doc_, nullptr);
        setFactoryPreferences(preferences, false);
        desktop::clearMessageBoxLog();
    }
    void TearDown() override {
        preferences = saved_;
        app_test::FrameTest::TearDown();
        fs::remove_all(dir_);
    }

    // Changes the plot settings of the preferences block.
    template <class Change>
    void settings(Change&& change) {
        PlotSettings s = readPlotSettings(preferences);
        change(s);
        writePlotSettings(preferences, s);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Plots through the plot-file export's entry point into a new file; the
    // file's text, and whether the plot answered success.
    std::string plotToFile(double scale, double xOffset, double yOffset, bool* answered = nullptr) {
        const std::string file = path("out.plt");
        std::ofstream(file, std::ios::binary).close();
        std::int32_t ref = 0;
        EXPECT_EQ(openFile(file.c_str(), -1, &ref, false), 0);
        const bool ok = startPlot(ref, scale, xOffset, yOffset, 0);
        globalFile().flushToDisk();
        closeFile();
        if (answered) *answered = ok;
        return readAll(file);
    }

    int addLine(double x0, double y0, double x1, double y1, int pen) {
        LineItem line;
        initItemFromDefaults(Kind::Line, &line.header, true);
        line.header.kind = Kind::Line;
        line.props.colour = pen;
        line.props.lineStyle = 0;
        line.start = Point3D{x0, y0, 0.0};
        line.end = Point3D{x1, y1, 0.0};
        return static_cast<int>(insertItem(&line.header));
    }

    bool plotErrorShown() const {
        for (const auto& box : desktop::messageBoxLog())
            if (box.text == "Plot error!") return true;
        return false;
    }

    PreferencesBlock saved_;
    fs::path dir_;
    OpenDocument* doc_ = nullptr;
};

}  // namespace plot_test
