#include "io/text_exports.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

#include "io/export_dispatcher.h"
#include "io/export_fixture.h"
#include "io/grid_import.h"
#include "io/transfer_units.h"

namespace {

using io_test::ExportTest;

constexpr int kUnitMillimetre = 0;
constexpr int kUnitCentimetre = 1;
constexpr int kUnitMetre = 3;
constexpr int kUnitDecimalFeet = 10;

class TextExportTest : public ExportTest {
protected:
    // Exports the document as the type and gives the file's text.
    std::string exported(const std::string& name, int type) {
        const std::string target = path(name);
        EXPECT_TRUE(ExportDispatcher(filePath(target), type, false));
        EXPECT_TRUE(dt::messageBoxLog().empty());
        return readAll(target);
    }
    // The 3 x 2 grid over x 0..10 m and y 0..4 m whose node (i, j) is 100 i + j + 0.5 metres high.
    static void installSmallGrid() {
        installGrids(3, 2, 0, 0, 10, 4, 0.5, 201.5, [](int i, int j) { return 100.0 * i + j + 0.5; });
    }
};

TEST_F(TextExportTest, NumberedPointsAreInTheDocumentUnitAndOnlyMarkedPointsTakeNumbers) {
    setLengthUnit(kUnitMillimetre);
    addPoint(12.5, -3.25, 100.0, ItemFlag::PointSubKind1);
    addPoint(1.0, 2.0, 3.0, 0);  // a plain point: skipped, no number
    addPoint(0.001, 0.0, -7.5, ItemFlag::PointSubKind2);
    addPoint(4.0, 4.0, 4.0, ItemFlag::PointSubKind3);  // set by hand: not written
    EXPECT_EQ(exported("points.XYZ", kFileTypePoints),
              "      1             12500             -3250            100000\n"
              "      2                 1                 0             -7500\n");
}

// An empty file is no point list: nothing is written, the old file stays.
TEST_F(TextExportTest, NumberedPointsOfAnEmptyDocumentWriteNoFile) {
    writeText(path("none.XYZ"), "old");
    EXPECT_FALSE(ExportDispatcher(filePath(path("none.XYZ")), kFileTypePoints, false));
    EXPECT_EQ(readAll(path("none.XYZ")), "old");
    EXPECT_FALSE(std::filesystem::exists(path("none backup.XYZ")));
}

TEST_F(TextExportTest, GridPointsWriteOneLinePerNodeXOuterYInner) {
    setLengthUnit(kUnitCentimetre);
    installSmallGrid();
    EXPECT_EQ(exported("nodes", kFileTypeNone),
              "0    0    50\n"
              "0    400    150\n"
              "500    0    10050\n"
              "500    400    10150\n"
              "1000    0    20050\n"
              "1000    400    20150\n");
}

TEST_F(TextExportTest, HeightGridWritesTheLayoutTheGridImportReads) {
    setLengthUnit(kUnitCentimetre);
    installSmallGrid();
    EXPECT_EQ(exported("site.GRD", kFileTypeGrid),
              "SITE\n"
              "  3  2\n"
              "  0  1000\n"
              "  0  400\n"
              "  50  20150\n"
              "50\n150\n10050\n10150\n20050\n20150\n");
}

// What the height grid writes, the grid import reads back as the same nodes
// and heights; 15 significant digits keep millimetres of a site far from
// the origin.
TEST_F(TextExportTest, HeightGridReadsBackAsTheSameNodes) {
    struct Case {
        int unit;
        double unitMetres;
        double xMin, yMin, xMax, yMax;
    };
    const Case cases[] = {
        {kUnitCentimetre, 0.01, 0, 0, 10, 4},
        {kUnitMillimetre, 0.001, 1234.567, 98765.432, 1244.567, 98769.432},
        {kUnitDecimalFeet, 0.3048, -30.48, 3.048, 30.48, 6.096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        setLengthUnit(c.unit);
        installGrids(3, 2, c.xMin, c.yMin, c.xMax, c.yMax, 0.5, 201.5,
                     [](int i, int j) { return 100.0 * i + j + 0.5 + 0.123; });
        const std::string text = exported("back.GRD", kFileTypeGrid);
        metresPerUnit = c.unitMetres;
        ASSERT_EQ(importGridFile(path("back.GRD").c_str()), GridImport::Read) << text;
        const std::vector<Point3D>& nodes = currentDocument->documentPointList;
        ASSERT_EQ(nodes.size(), 6u);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) {
                const Point3D& p = nodes[static_cast<std::size_t>(i * 2 + j)];
                EXPECT_NEAR(p.x, c.xMin + i * (c.xMax - c.xMin) / 2, 1e-9);
                EXPECT_NEAR(p.y, c.yMin + j * (c.yMax - c.yMin), 1e-9);
                EXPECT_NEAR(p.z, 100.0 * i + j + 0.623, 1e-9);
            }
        // The next case makes a boundary of its own.
        BoundaryItem* b = documentBoundary();
        freeBoundaryRecord(b);
        currentDocument->boundaries.count = 0;
    }
}

// A text export the disk refuses halfway leaves the old file, no temporary
// file, and says so.
TEST_F(TextExportTest, ATextExportTheDiskRefusesKeepsTheOldFileAndSaysDiskFull) {
    for (int i = 0; i < 100; ++i) addPoint(i, i, i + 1.0, ItemFlag::PointSubKind1);
    writeText(path("points.XYZ"), "old");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;  // less than the 100 lines
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ExportDispatcher(filePath(path("points.XYZ")), kFileTypePoints, false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(path("points.XYZ")), "old");
    EXPECT_EQ(folderNames(), std::set<std::string>{"points.XYZ"});
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Disk is full."});
}

// A single node along a side has no spacing: every node of that side lies
// at the box's minimum, and nothing is divided by zero.
TEST_F(TextExportTest, ASingleNodeAlongASideGivesSpacingZero) {
    setLengthUnit(kUnitMetre);
    installGrids(1, 2, 5, 6, 5, 8, 1, 2, [](int, int j) { return 1.0 + j; });
    EXPECT_EQ(exported("line", kFileTypeNone), "5    6    1\n5    8    2\n");
    EXPECT_EQ(exported("line.GRD", kFileTypeGrid), "SITE\n  1  2\n  5  5\n  6  8\n  1  2\n1\n2\n");
}

TEST_F(TextExportTest, FeetDivideByTheFoot) {
    setLengthUnit(kUnitDecimalFeet);
    addPoint(3.048, 0.3048, 30.48, ItemFlag::PointSubKind1);
    EXPECT_EQ(exported("feet.XYZ", kFileTypePoints),
              "      1                10                 1               100\n");
}

// Without a site boundary, or with a grid whose buffer is shorter than its
// counts promise, the grid exports write nothing and say why.
TEST_F(TextExportTest, GridExportsWithoutASiteOrGridWriteNothing) {
    const std::string expected =
        "\" was not saved: the site has no boundary or no surface grid yet.\rBuild the "
        "surface first.";
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, type] : {std::pair<std::string, int>{"nodes", kFileTypeNone},
                                         std::pair<std::string, int>{"site.GRD", kFileTypeGrid}}) {
            SCOPED_TRACE(name);
            dt::clearMessageBoxLog();
            writeText(path(name), "kept");
            EXPECT_FALSE(ExportDispatcher(filePath(path(name)), type, false));
            EXPECT_EQ(readAll(path(name)), "kept");
            EXPECT_EQ(messageTexts(), std::vector<std::string>{"\"" + name + expected});
        }
        // Second round: a boundary whose grids claim more nodes than they hold.
        installSmallGrid();
        BoundaryItem* b = documentBoundary();
        b->gridAColumns = b->gridBColumns = 1000;
    }
    EXPECT_EQ(folderNames(), (std::set<std::string>{"nodes", "site.GRD"}));
}

}  // namespace
