// The face models of the terrain-model file's binary 3D sections, read by
// the independent parser (tests/docfile/library_part_parser.py): joined by
// their coordinates they use every edge twice, once each way.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "docfile/library_part.h"
#include "earth_balance_site.h"
#include "platform/file_object.h"
#include "support/pil_images.h"
#include "view3d/earth_balance_driver.h"
#include "view3d/site_model_open.h"

namespace {

class BinarySectionsClosedTest : public EarthBalanceSiteTest {
protected:
    // The eight sections of the current site's model written back to back,
    // then joined by the parser; its output.
    std::string writeAndJoin(const char* name) {
        const std::string path = ::testing::TempDir() + name;
        std::remove(path.c_str());
        EXPECT_EQ(createFileWithType(path.c_str()), 0);
        EXPECT_EQ(openFile(path.c_str(), -1, nullptr, false), 0);
        EXPECT_TRUE(open3DModel(1));
        EXPECT_EQ(computeEarthBalance(0, nullptr), 1);
        beginLibraryPartIo(true);
        libraryPartState().writePosition = 0;
        setBinaryModelEmpty(false);
        EXPECT_EQ(writeBinarySections(0), PartWriteResult::Written);
        endLibraryPartIo();
        close3DModel();
        closeFile();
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
