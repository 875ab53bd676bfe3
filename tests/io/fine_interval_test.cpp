// A height grid shaped like real hills, opened at a fine contour interval:
// the surface is built and its contours drawn, and a trace that runs out of
// room keeps the surface and tells the user which interval works instead of
// rolling the build back without a word.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "contours/quad_grid.h"
#include "import_fixture.h"
#include "io/open_by_type.h"
#include "records/contour_line.h"
#include "terrain/surface_items.h"

namespace {

using FineIntervalTest = io_test::ImportTest;

constexpr int kColumns = 61, kRows = 51;
#ifdef LUMBRIX_SANITIZED_BUILD
constexpr double kFineStep = 2.0;
#else
constexpr double kFineStep = 1.0;
#endif
constexpr double kSpacing = 75.0;  // metres between nodes, as a 3 arc-second model

// Ridges and valleys at several scales with a random phase each: heights of
// about 250 to 400 m, rough at the node spacing like surveyed hills.
std::string hillGrid() {
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> phase(0.0, 6.283185307179586);
    struct Wave {
        double kx, ky, amplitude, phase;
    };
    std::vector<Wave> waves;
    for (int octave = 0; octave < 5; ++octave) {
        const double k = 0.0004 * std::pow(2.0, octave), a = 60.0 / std::pow(1.8, octave);
        for (int r = 0; r < 3; ++r) {
            const double angle = phase(random);
            waves.push_back({k * std::cos(angle), k * std::sin(angle), a, phase(random)});
        }
    }
    std::string text = "SITE\n" + std::to_string(kColumns) + " " + std::to_string(kRows) + "\n0 " +
                       std::to_string((kColumns - 1) * kSpacing) + "\n0 " +
                       std::to_string((kRows - 1) * kSpacing) + "\n0 2000\n";
    char value[32];
    for (int i = 0; i < kColumns; ++i)
        for (int j = 0; j < kRows; ++j) {
            double z = 320.0;
            for (const Wave& w : waves)
                z += w.amplitude * std::sin(w.kx * i * kSpacing + w.ky * j * kSpacing + w.phase);
            std::snprintf(value, sizeof value, "%.3f\n", z);
            text += value;
        }
    return text;
}

// The levels of the live computed contour items, in whole metres.
std::set<long> contourLevels() {
    std::set<long> levels;
    for (int i = 0; i < currentDocument->contours.count; ++i) {
        const ContourLine* c = currentDocument->contours.storage.elementAt(i);
        if (c && c->header.state >= StateNormal) levels.insert(std::lround(c->level));
    }
    return levels;
}

class TraceCapacity {
public:
    explicit TraceCapacity(std::int32_t cap) : saved_(QuadGrid::traceCapacity) {
        QuadGrid::traceCapacity = cap;
    }
    ~TraceCapacity() { QuadGrid::traceCapacity = saved_; }

private:
    std::int32_t saved_;
};

TEST_F(FineIntervalTest, AFineIntervalOverRoughHillsDrawsEveryLevel) {
    currentDocument->settings.contourStep = kFineStep;
    const std::string path = writeFile("hills.GRD", hillGrid());
    ASSERT_GT(importAndRefit(path.c_str(), kFileTypeGrid), 0);
    EXPECT_NE(currentDocument->boundaryIndex, -1) << "the surface was built";
    const std::set<long> levels = contourLevels();
    ASSERT_FALSE(levels.empty()) << "no contours and no word";
    const BoundaryItem* boundary = documentBoundaryRecord();
    ASSERT_NE(boundary, nullptr);
    // Every level strictly inside the surface's height range has its line.
    const long step = std::lround(kFineStep);
    for (long z = step * std::lround(std::ceil((boundary->extentMin.z + 0.5) / step));
         z < boundary->extentMax.z - 0.5; z += step)
        EXPECT_TRUE(levels.count(z)) << "no contour at " << z;
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(FineIntervalTest, ATraceOutOfRoomKeepsTheSurfaceAndNamesAnIntervalThatWorks) {
    currentDocument->settings.contourStep = 1.0;
    const std::string path = writeFile("hills.GRD", hillGrid());
    {
        const TraceCapacity small(40000);
        ASSERT_GT(importAndRefit(path.c_str(), kFileTypeGrid), 0);
    }
    EXPECT_NE(currentDocument->boundaryIndex, -1) << "the surface was rolled back";
    EXPECT_TRUE(contourLevels().empty());
    const std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("interval of 1 "), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("40000"), std::string::npos) << messages[0];
    const std::size_t advice = messages[0].find("Choose a contour interval of ");
    ASSERT_NE(advice, std::string::npos) << messages[0];
    const double suggested = std::atof(messages[0].c_str() + advice + 28);
    EXPECT_GT(suggested, 1.0);

    // The interval it names fits in the same room.
    currentDocument->settings.contourStep = suggested;
    const TraceCapacity small(40000);
    ASSERT_GT(importAndRefit(path.c_str(), kFileTypeGrid), 0);
    EXPECT_FALSE(contourLevels().empty()) << "at " << suggested;
    for (const std::string& m : takeMessages()) EXPECT_EQ(m.find("not drawn"), std::string::npos) << m;
}

}  // namespace
