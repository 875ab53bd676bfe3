// From an empty document to a 3D drawing of the site, as a new user makes
// it: the running frame under the headless backend gets only injected mouse
// and key input (File > New by its key, the tools chosen on the tool
// palette, elevations and levels typed into the input bar, clicks in the
// plan view, Build Surface by its key), then File > Save As with the DXF 3D
// line of the dialog; ezdxf reads the drawing back.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "database/document_record.h"
#include "io/dxf_export_fixture.h"
#include "palette_frame_fixture.h"
#include "planview/drawing_grid.h"
#include "database/tool_input_state.h"

namespace {

constexpr int kPointFamily = 4;
constexpr int kPlateauFamily = 8;
constexpr int kHousePlotFamily = 9;
constexpr int kRoadFamily = 10;
constexpr int kPathFamily = 11;
constexpr int kBlockModelFamily = 13;
constexpr int kFileMenu = 200;
constexpr int kSaveAsItem = 7;
constexpr int kDxf3DLine = 3;  // the fourth line of the type list

class SiteModelExportInputTest : public PaletteFrameTest {
protected:
    void SetUp() override {
        PaletteFrameTest::SetUp();
        dir_ = std::filesystem::path(::testing::TempDir()) / ("site_model_e2e_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        PaletteFrameTest::TearDown();
        std::filesystem::remove_all(dir_);
    }

    ToolInputState& tools() { return currentDocument->toolState; }

    // The mouse on the point offers the z field; the typed value is taken
    // with Enter on that point.
    void typeAndEnterAt(double x, double y, const char* value) {
        moveTo(x, y);
        ASSERT_EQ(tools().typingField, kTypingFieldZ);
        dt::injectText(value);
        runSteps();
        pressKeys({}, dt::VK_RETURN);
    }
    void typeThenClick(double x, double y, const char* z) {
        ASSERT_EQ(tools().typingField, kTypingFieldZ);
        dt::injectText(z);
        runSteps();
        clickAt(x, y);
    }
    static void buildSurface() { pressKeys({dt::VK_CONTROL, dt::VK_SHIFT}, 'S'); }


    std::filesystem::path dir_;
};

TEST_F(SiteModelExportInputTest, ASiteDrawnWithTheToolsIsSavedAsA3DDrawing) {
    pressKeys({dt::VK_CONTROL}, 'N');
    ASSERT_NE(activeDocument(), nullptr);

    // Nine 3D points on a 30 m grid with typed elevations, then the surface.
    clickFamily(kPointFamily);
    ASSERT_EQ(tools().currentTool, 1100);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", 2 + i + 2 * j);
            typeThenClick(30.0 * i, 30.0 * j, text);
        }
    buildSurface();
    ASSERT_GE(currentDocument->boundaryIndex, 0);

    // Clicks land on the nodes of a 10 m snap grid.
    ASSERT_TRUE(setDrawingGrid(GridSettings{}));
    setGridFlags(false, true, false);

    // A plateau at 6 and a house plot at 5, each a rectangle of three
    // corners; the plateau's slants are taken with Enter.
    chooseMember(kPlateauFamily, 1);
    ASSERT_EQ(tools().currentTool, 8121);
    typeAndEnterAt(10, 10, "6");
    clickAt(20, 10);
    clickAt(20, 20);
    pressKeys({}, dt::VK_RETURN);
    chooseMember(kHousePlotFamily, 1);
    ASSERT_EQ(tools().currentTool, 8031);
    typeAndEnterAt(40, 10, "5");
    clickAt(50, 10);
    clickAt(50, 20);
    // A block model, anchored at its second corner.
    chooseMember(kBlockModelFamily, 1);
    ASSERT_EQ(tools().currentTool, 8034);
    clickAt(10, 40);
    clickAt(20, 40);
    clickAt(20, 50);
    clickAt(20, 40);
    DocumentRecord& doc = *currentDocument;
    ASSERT_EQ(doc.plateaus.count, 1);
    ASSERT_EQ(doc.housePlots.count, 1);
    ASSERT_EQ(doc.blockModels.count, 1);
    // Then a road between them and a path, each a straight centre line
    // ended by a second click on its last node.
    chooseMember(kRoadFamily, 1);
    ASSERT_EQ(tools().currentTool, 810);
    clickAt(10, 30);
    clickAt(50, 30);
    clickAt(50, 30);
    chooseMember(kPathFamily, 1);
    clickAt(30, 50);
    clickAt(50, 50);
    clickAt(50, 50);
    ASSERT_EQ(doc.lanes.count, 2);
    EXPECT_TRUE(dt::beepLog().empty());
    buildSurface();
    ASSERT_GT(doc.roads.count, 0);
    ASSERT_GT(doc.paths.count, 0);

    const std::string file = (dir_ / "site.dxf").string();
    dt::clearMessageBoxLog();
    {
        dialog_test::ModalScript script({[file] { io_test::chooseInFileDialog(file, kDxf3DLine); }});
        DispatchMenuCommand(kFileMenu, kSaveAsItem);
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(dt::messageBoxLog().empty());

    const std::vector<std::string> f = io_test::siteModelFacts(file);
    const std::string all = io_test::allLines(f);
    EXPECT_EQ(io_test::linesWith(f, "version"), std::vector<std::string>{"version AC1009"});
    EXPECT_EQ(io_test::linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"}) << all;
    for (const char* name : {"insert WALL_1", "insert WALL_2", "insert SURFACE", "insert PLATEAU_0",
                             "insert HOLE_0", "insert ROAD_0", "insert PATH_0"})
        EXPECT_FALSE(io_test::linesWith(f, name).empty()) << name << "\n" << all;
    EXPECT_EQ(io_test::linesWith(f, "insert HOUSE_WALLS_ID").size(), 1u) << all;
    for (const std::string& m : io_test::linesWith(f, "mesh "))
        EXPECT_NE(m.find(" counts 1 indices 1 "), std::string::npos) << m;
    const double top = io_test::topFacesArea(f);
    const double site = io_test::siteBoundaryArea();
    EXPECT_NEAR(top, site, 1e-9 * site) << all;
    EXPECT_FALSE(io_test::linesWith(f, "3dface HOUSE_WALLS_ID").empty()) << all;
}

}  // namespace
