// The face models of the terrain-model file's binary 3D sections, read by
// the independent parser (tests/docfile/library_part_parser.py): joined by
// their coordinates they use every edge twice, once each way.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "docfile/library_part.h"
#include "terrain/earth_balance_site.h"
#include "platform/file_object.h"
#include "support/pil_images.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model_open.h"

namespace {

class BinarySectionsClosedTest : public EarthBalanceSiteTest {
protected:
    // The eight sections of the open model written back to back into the
    // file at `path`.
    static void writeSections(const std::string& path) {
        std::remove(path.c_str());
        EXPECT_EQ(createFileWithType(path.c_str()), 0);
        EXPECT_EQ(openFile(path.c_str(), -1, nullptr, false), 0);
        beginLibraryPartIo(true);
        libraryPartState().writePosition = 0;
        setBinaryModelEmpty(false);
        EXPECT_EQ(writeBinarySections(0), PartWriteResult::Written);
        endLibraryPartIo();
        closeFile();
    }
    static std::string fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The current site's model built and written, then joined by the
    // parser; its output.
    std::string writeAndJoin(const char* name) {
        const std::string path = ::testing::TempDir() + name;
        EXPECT_TRUE(open3DModel(1));
        EXPECT_EQ(computeEarthBalance(0, nullptr), 1);
        writeSections(path);
        close3DModel();
        return join(path);
    }
    static std::string join(const std::string& path) {
        // The parser run as a script on the file.
        const pil::PythonRun run = pil::runPython(
            "import runpy, sys\nsys.argv = ['parser', 'closed', sys.argv[1]]\n"
            "runpy.run_path('" LUMBRIX_SOURCE_DIR
            "/tests/docfile/library_part_parser.py', run_name='__main__')\n",
            path);
        std::remove(path.c_str());
        EXPECT_TRUE(run.ok) << run.output;
        return run.output;
    }
    // The volume the parser found enclosed.
    static double enclosedVolume(const std::string& output) {
        const std::size_t at = output.find("volume=");
        return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + 7);
    }
};

const std::vector<Point2D> kLShapedSite = {{0.5, 0.5},   {99.5, 0.5},  {99.5, 31.5},
                                           {63.5, 31.5}, {63.5, 59.5}, {0.5, 59.5}};

// The writer keeps its numbering while the model is open: a second write
// gives the same bytes, and another model's write starts from nothing.
TEST_F(BinarySectionsClosedTest, AWriteAgainAndAnotherModelsWriteKeepNoNumbersOfTheLast) {
    const std::vector<Point2D> small = {{0.5, 0.5}, {40.5, 0.5}, {40.5, 20.5}, {0.5, 20.5}};
    const auto writeSite = [&](const std::string& path) {
        ASSERT_TRUE(open3DModel(1));
        ASSERT_EQ(computeEarthBalance(0, nullptr), 1);
        writeSections(path);
        close3DModel();
    };
    const std::string dir = ::testing::TempDir();
    installSite(small, 0, 0, 41, 21, 5, 3, [](double, double) { return 0.0; });
    writeSite(dir + "small_site.3DBN");

    // A larger, hilly site written twice while its model stays open.
    installSite(kLShapedSite, 0, 0, 100, 60, 11, 7, [](double x, double y) { return 0.05 * x + 0.02 * y; });
    ASSERT_TRUE(open3DModel(1));
    ASSERT_EQ(computeEarthBalance(0, nullptr), 1);
    writeSections(dir + "first_write.3DBN");
    writeSections(dir + "write_again.3DBN");
    close3DModel();
    const std::string bytes = fileBytes(dir + "first_write.3DBN");
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_EQ(fileBytes(dir + "write_again.3DBN"), bytes);
    const std::string output = join(dir + "write_again.3DBN");
    EXPECT_NE(output.find("CLOSED faces="), std::string::npos) << output;

    // The small site again: numbers left from the larger model would name
    // its records wrongly.
    installSite(small, 0, 0, 41, 21, 5, 3, [](double, double) { return 0.0; });
    writeSite(dir + "small_again.3DBN");
    const std::string smallBytes = fileBytes(dir + "small_site.3DBN");
    EXPECT_GT(smallBytes.size(), 1000u);
    EXPECT_EQ(fileBytes(dir + "small_again.3DBN"), smallBytes);
    for (const char* name : {"small_site.3DBN", "first_write.3DBN", "small_again.3DBN"})
        std::remove((dir + name).c_str());
}

// The bytes of the eight sections of a hilly site with a plateau, a house, a
// road and a path, pinned by their SHA-256: a change in how the writer walks
// and numbers the faces must leave every byte as it was.  (Pinned again when
// the terrain's faces came to lie on each cell's two ground triangles.)
TEST_F(BinarySectionsClosedTest, TheSectionsOfASiteWithFeaturesKeepTheirBytes) {
    installSite(kLShapedSite, 0, 0, 100, 60, 23, 15,
                [](double x, double y) { return 0.05 * x + 0.5 * std::sin(0.3 * y); });
    doc_->minElevation = -2.0;
    addPlateauHouseRoadAndPath();
    const std::string path = ::testing::TempDir() + "pinned_sections.3DBN";
    ASSERT_TRUE(open3DModel(1));
    ASSERT_EQ(computeEarthBalance(0, nullptr), 1);
    writeSections(path);
    close3DModel();
    EXPECT_GT(fileBytes(path).size(), 10000u);
    const pil::PythonRun run = pil::runPython(
        "import hashlib, sys\nprint(hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest())\n", path);
    std::remove(path.c_str());
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(run.output.substr(0, 64), "306216d0dffdea1f1756a0493cce988aec735bf398b5f3cf911c3c5ed5528494")
        << run.output;
}

TEST_F(BinarySectionsClosedTest, FaceModelsOfASiteWithFeaturesUseEachEdgeTwiceOppositeWays) {
    installSite(kLShapedSite, 0, 0, 100, 60, 11, 7, [](double, double) { return 0.0; });
    doc_->minElevation = -2.0;
    addPlateauHouseRoadAndPath();
    const std::string output = writeAndJoin("closed_faces.3DBN");
    EXPECT_NE(output.find("CLOSED faces="), std::string::npos) << output;
}

// A flat site of area S stands on a floor one metre under its lowest point:
// the joined faces enclose S x 1.
TEST_F(BinarySectionsClosedTest, AFlatSiteEnclosesItsAreaTimesOne) {
    installSite(kLShapedSite, 0, 0, 100, 60, 11, 7, [](double, double) { return 0.0; });
    doc_->minElevation = 0.0;
    const double area = 99.0 * 59.0 - 36.0 * 28.0;
    const std::string output = writeAndJoin("flat_site.3DBN");
    EXPECT_NEAR(enclosedVolume(output), area * 1.0, 1e-6) << output;
}

}  // namespace
