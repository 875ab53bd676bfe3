// Height grids opened by type: node order and spacing, the surface built at
// once, the order the header names, layouts that cannot be right refused
// with a message that says why, and damaged files refused before anything
// is allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "import_fixture.h"
#include "io/grid_import.h"
#include "io/open_by_type.h"

namespace {

using GridImportTest = io_test::ImportTest;

TEST_F(GridImportTest, NodesRunColumnByColumnAndTheSurfaceIsBuilt) {
    const std::string path = writeFile("site.GRD",
                                       "SITE\n  3  2\n  0  10\n  0  4\n  1  6\n"
                                       "1 2\n3 4\n5 6\n");
    EXPECT_EQ(importAndRefit(path.c_str(), kFileTypeGrid), 6);
    const std::vector<Point3D>& list = currentDocument->documentPointList;
    const Point3D expected[6] = {{0, 0, 1}, {0, 4, 2}, {5, 0, 3}, {5, 4, 4}, {10, 0, 5}, {10, 4, 6}};
    ASSERT_EQ(list.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(list[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(list[i].y, expected[i].y);
        EXPECT_DOUBLE_EQ(list[i].z, expected[i].z);
    }
    EXPECT_EQ(livePoints().size(), 6u);
    EXPECT_NE(currentDocument->boundaryIndex, -1) << "a grid import builds the surface";
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(GridImportTest, CentimetreGridAndSingleColumnSpacing) {
    const std::string path = writeFile("line.GRD", "SITE,1;3,500,900,0,1000,7,9,7,8,9");
    metresPerUnit = 0.01;  // a centimetre document
    ASSERT_EQ(importGridFile(path.c_str()), GridImport::Read);
    const std::vector<Point3D>& list = currentDocument->documentPointList;
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(list[i].x, 5.0) << "nx = 1: spacing 0";
    EXPECT_DOUBLE_EQ(list[1].y, 5.0);
    EXPECT_DOUBLE_EQ(list[2].y, 10.0);
    EXPECT_DOUBLE_EQ(list[2].z, 0.09);
}

// A grid file many times the size of one read from the file: heights that
// straddle the ends of the reads arrive whole and in order.
TEST_F(GridImportTest, HeightsAcrossTheFileReadsArriveWhole) {
    const int nodes = 30000;
    std::string text = "SITE 1 " + std::to_string(nodes) + " 0 0 0 " + std::to_string(nodes - 1) +
                       " 0 100000\n";
    for (int i = 0; i < nodes; ++i) text += std::to_string(i) + ".5" + (i % 7 == 6 ? ",\t" : " ");
    ASSERT_GT(text.size(), 3u * 65536u);
    ASSERT_EQ(importGridFile(writeFile("long.GRD", text).c_str()), GridImport::Read);
    const std::vector<Point3D>& list = currentDocument->documentPointList;
    ASSERT_EQ(list.size(), static_cast<std::size_t>(nodes));
    for (int i = 0; i < nodes; ++i) {
        ASSERT_DOUBLE_EQ(list[i].y, i) << i;
        ASSERT_DOUBLE_EQ(list[i].z, i + 0.5) << i;
    }
}

TEST_F(GridImportTest, DamagedGridsOpenNothing) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"zero.GRD", "SITE 0 2 0 1 0 1 0 0"},
        {"negative.GRD", "SITE 3 -2 0 1 0 1 0 0 1 2 3 4 5 6"},
        {"short.GRD", "SITE 3 2 0 10 0 4 0 0 1 2 3 4 5"},
        {"huge.GRD", "SITE 100000 100000 0 1 0 1 0 0 1 2 3 4 5 6"},
        {"overflow.GRD", "SITE 4294967296 4294967296 0 1 0 1 0 0 1"},
        {"nanrange.GRD", "SITE 2 2 nan 1 0 1 0 0 1 2 3 4"},
        {"nanheight.GRD", "SITE 2 2 0 1 0 1 0 0 1 2 inf 4"},
        {"header.GRD", "SITE 2 2 0 1"},
        {"empty.GRD", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(c.name, c.bytes);
        EXPECT_EQ(importAndRefit(path.c_str(), kFileTypeGrid), -1);
        const std::vector<std::string> messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.name), std::string::npos);
        EXPECT_TRUE(currentDocument->documentPointList.empty());
        EXPECT_TRUE(livePoints().empty());
    }
    EXPECT_EQ(importAndRefit((folder_ + "/missing.GRD").c_str(), kFileTypeGrid), -1);
    EXPECT_EQ(takeMessages().size(), 1u);
}

// The 3 x 2 grid over x 0..10 and y 0..4 with the heights 1..6 in the
// order (x 0, y 0), (x 0, y 4), (x 5, y 0), ...
const Point3D kSmallGrid[6] = {{0, 0, 1}, {0, 4, 2}, {5, 0, 3}, {5, 4, 4}, {10, 0, 5}, {10, 4, 6}};

std::string randomBytes(std::size_t n) {
    std::mt19937 random(20261215);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

// Every fixture gives either the small grid's nodes, without a word, or
// nothing and one message about grids that says what is wrong.
TEST_F(GridImportTest, EachGridLayoutGivesItsNodesOrSaysWhatIsWrong) {
    const std::string header = "  3  2\n  0  10\n  0  4\n  1  6\n";
    metresPerUnit = 1.0;  // a metre document
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // a part of the message, or null when read
    } cases[] = {
        {"columns.GRD", "SITE\n" + header + "1\n2\n3\n4\n5\n6\n", nullptr},
        {"columnlines.GRD", "SITE\n" + header + "1 2\n3 4\n5 6\n", nullptr},
        {"rows.GRD", "DSAA\r\n3 2\r\n0 10\r\n0 4\r\n1 6\r\n1 3 5\r\n2 4 6\r\n", nullptr},
        {"rowsoneperline.GRD", "dsaa\n" + header + "1\n3\n5\n2\n4\n6\n", nullptr},
        {"wrappedrows.GRD", "DSAA\n" + header + "1 3\n5\n\n2 4\n6\n", nullptr},
        {"transposed.GRD", "SITE\n" + header + "1 3 5\n2 4 6\n",
         "its lines hold 3 heights each, one line along x at a time (row by row), but a grid beginning "
         "with SITE runs column by column, 2 heights along y per line"},
        {"dsaacolumns.GRD", "DSAA\n" + header + "1 2\n3 4\n5 6\n",
         "its lines hold 2 heights each, one line along y at a time (column by column), but a grid "
         "beginning with DSAA runs row by row, 3 heights along x per line"},
        {"rowlength.GRD", "SITE\n" + header + "1 2\n3 4 5\n6\n",
         "line 2 of its heights holds 3 heights, but every line of this grid holds 2"},
        {"wrappedlength.GRD", "DSAA\n" + header + "1 3\n\n5 2\n4 6\n",
         "line 1 of its heights holds 2 heights, but every line of this grid holds 3"},
        {"range.GRD", "SITE\n" + header + "1\n2\n3\n4\n50\n6\n",
         "height number 5 (x node 3, y node 1) lies outside the z range of its header"},
        {"below.GRD", "DSAA\n" + header + "1 3 5\n2 -4 6\n",
         "height number 5 (x node 2, y node 2) lies outside the z range of its header"},
        {"fewer.GRD", "SITE\n" + header + "1\n2\n3\n4\n5\n",
         "it holds 5 heights, but its header announces 3 x 2 = 6 grid nodes"},
        {"more.GRD", "SITE\n" + header + "1\n2\n3\n4\n5\n6\n7\n",
         "it holds 7 heights, but its header announces 3 x 2 = 6 grid nodes"},
        {"word.GRD", "SITE\n" + header + "1\n2\nthree\n4\n5\n6\n", "height number 3 is not a number"},
        {"invertedrange.GRD", "SITE\n  3  2\n  0  10\n  0  4\n  6  1\n1\n2\n3\n4\n5\n6\n",
         "is not a height grid"},
        {"empty.GRD", "", "is not a height grid"},
        {"blank.GRD", "\r\n \n\t\n", "is not a height grid"},
        {"random.GRD", randomBytes(4096), "is not a height grid"},
        {"points.GRD", "1;100.5;200.25;12.0\n2;101.5;200.25;12.5\n", "is not a height grid"},
        {"toolarge.GRD", "SITE 2000 2000 0 1 0 1 0 1 1", "a drawing holds at most 1000000 grid nodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(c.name, c.bytes);
        const GridImport read = importGridFile(path.c_str());
        const std::vector<std::string> messages = takeMessages();
        const std::vector<Point3D>& list = currentDocument->documentPointList;
        if (!c.message) {
            EXPECT_EQ(read, GridImport::Read);
            EXPECT_TRUE(messages.empty());
            ASSERT_EQ(list.size(), 6u);
            for (int i = 0; i < 6; ++i) {
                SCOPED_TRACE(i);
                EXPECT_DOUBLE_EQ(list[i].x, kSmallGrid[i].x);
                EXPECT_DOUBLE_EQ(list[i].y, kSmallGrid[i].y);
                EXPECT_DOUBLE_EQ(list[i].z, kSmallGrid[i].z);
            }
            continue;
        }
        EXPECT_EQ(read, GridImport::Damaged);
        EXPECT_TRUE(list.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(std::string("\"") + c.name + "\""), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find("X, Y"), std::string::npos) << "not the point-list message";
    }
}

// A header whose z range is printed as a plain "%g" writes it (six
// significant digits) rounded past heights that lie inside the true range;
// the grid is read with its heights as the file gives them. A height beyond
// the printed range by more than that rounding is still refused.
TEST_F(GridImportTest, AZRangePrintedWithSixDigitsKeepsItsHeights) {
    metresPerUnit = 1.0;
    struct Case {
        const char* name;
        const char* range;  // zmin zmax as "%g" prints the lowest and highest height
        double heights[2];
        bool read;
    } cases[] = {
        {"above.GRD", "100.5 107.109", {100.5, 107.109375}, true},
        {"below.GRD", "-12.3456 -3", {-12.345649, -3.0}, true},
        {"millions.GRD", "1.23456e+06 1.23457e+06", {1234560.0, 1234574.9}, true},
        {"beyond.GRD", "100.5 107.109", {100.5, 107.12}, false},
        {"beyondmillions.GRD", "1.23456e+06 1.23457e+06", {1234560.0, 1234600.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[256];
        std::snprintf(text, sizeof text, "SITE 1 2 0 0 0 10 %s\n%.15g\n%.15g\n", c.range, c.heights[0],
                      c.heights[1]);
        const GridImport read = importGridFile(writeFile(c.name, text).c_str());
        const std::vector<std::string> messages = takeMessages();
        const std::vector<Point3D>& list = currentDocument->documentPointList;
        if (!c.read) {
            EXPECT_EQ(read, GridImport::Damaged);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("height number 2 (x node 1, y node 2) lies outside the z range"),
                      std::string::npos)
                << messages[0];
            continue;
        }
        EXPECT_EQ(read, GridImport::Read) << text;
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_DOUBLE_EQ(list[0].z, c.heights[0]);
        EXPECT_DOUBLE_EQ(list[1].z, c.heights[1]);
    }
}

// A file that cannot be opened says so in words about grids.
TEST_F(GridImportTest, AMissingGridFileSaysItCannotBeOpened) {
    EXPECT_EQ(importGridFile((folder_ + "/missing.GRD").c_str()), GridImport::Unreadable);
    const std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("height grid file is missing or cannot be opened"), std::string::npos)
        << messages[0];
}

}  // namespace
