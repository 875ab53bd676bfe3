// The face models of the terrain-model file's binary 3D sections, read by
// the independent parser (tests/docfile/library_part_parser.py): joined by
// their coordinates they use every edge twice, once each way.
#include <cstdio>
#include <string>

#include "docfile/library_part.h"
#include "earth_balance_site.h"
#include "platform/file_object.h"
#include "support/pil_images.h"
#include "view3d/earth_balance_driver.h"
#include "view3d/site_model_open.h"

namespace {

class BinarySectionsClosedTest : public EarthBalanceSiteTest {};

TEST_F(BinarySectionsClosedTest, FaceModelsOfASiteWithFeaturesUseEachEdgeTwiceOppositeWays) {
    const std::vector<Point2D> site = {{0.5, 0.5},   {99.5, 0.5},  {99.5, 31.5},
                                       {63.5, 31.5}, {63.5, 59.5}, {0.5, 59.5}};
    installSite(site, 0, 0, 100, 60, 11, 7, [](double, double) { return 0.0; });
    doc_->minElevation = -2.0;
    addPlateauHouseRoadAndPath();

    const std::string path = ::testing::TempDir() + "closed_faces.3DBN";
    std::remove(path.c_str());
    ASSERT_EQ(createFileWithType(path.c_str()), 0);
    ASSERT_EQ(openFile(path.c_str(), -1, nullptr, false), 0);
    ASSERT_TRUE(open3DModel(1));
    ASSERT_EQ(computeEarthBalance(0, nullptr), 1);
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
        "runpy.run_path('" LUMBRIX_SOURCE_DIR "/tests/docfile/library_part_parser.py', run_name='__main__')\n",
        path);
    EXPECT_TRUE(run.ok) << run.output;
    EXPECT_NE(run.output.find("CLOSED faces="), std::string::npos) << run.output;
    std::remove(path.c_str());
}

}  // namespace
