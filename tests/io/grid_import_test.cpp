// Height grids opened by type: node order and spacing, the surface built at
// once, and damaged files refused before anything is allocated.
#include <gtest/gtest.h>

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
    const std::string path = writeFile("line.GRD", "SITE,1;3,500,900,0,1000,0,0,7,8,9");
    metresPerUnit = 0.01;  // a centimetre document
    ASSERT_EQ(importGridFile(path.c_str()), GridImport::Read);
    const std::vector<Point3D>& list = currentDocument->documentPointList;
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(list[i].x, 5.0) << "nx = 1: spacing 0";
    EXPECT_DOUBLE_EQ(list[1].y, 5.0);
    EXPECT_DOUBLE_EQ(list[2].y, 10.0);
    EXPECT_DOUBLE_EQ(list[2].z, 0.09);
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

}  // namespace
