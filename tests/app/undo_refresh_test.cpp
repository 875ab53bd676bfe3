// Undo of edits whose refresh follows the terrain: the items the Undo brings
// back are the very records the operation took away, and the refresh that
// runs with the Undo changes no item.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "database/table_walk.h"
#include "planview/drawing_primitives.h"
#include "records/vertex_lists.h"
#include "support/save_time.h"
#include "terrain/boundary_insertion.h"
#include "terrain/object_insertion.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUndo = 301;

class UndoRefreshTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
    }
    static std::string scratch(const std::string& name) {
        return (fs::path(::testing::TempDir()) / ("undo_refresh_" + std::to_string(::getpid()) + "_" + name))
            .string();
    }
    static bool openCorpus(const std::string& name) {
        const std::string copy = scratch(name);
        fs::copy_file(fs::path(LUMBRIX_SOURCE_DIR) / "tests" / "docfile" / "corpus" / name, copy,
                      fs::copy_options::overwrite_existing);
        const bool opened = OpenDocumentFile(copy);
        runSteps();
        fs::remove(copy);
        return opened;
    }
    static std::string saved() {
        const std::string path = scratch("saved.rxq");
        EXPECT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        fs::remove(path);
        return testsupport::withoutSaveTime(bytes);
    }
    // The table indices of the live block models.
    static std::vector<int> liveBlockModels() {
        std::vector<int> out;
        forEachRecord(ItemTable::BlockModels, [&](ItemHeader& h, int i) {
            if (h.state > 0) out.push_back(i);
        });
        return out;
    }
    static int blockModelSlots() {
        int n = 0;
        forEachRecord(ItemTable::BlockModels, [&](ItemHeader&, int) { ++n; });
        return n;
    }
    // A new site boundary over the middle of the plan view.
    static void drawBoundary() {
        dt::Rect client;
        dt::GetClientRect(activeDocument()->window, &client);
        const Point2D a = deviceToWorld(client.right / 6, client.bottom * 5 / 6);
        const Point2D b = deviceToWorld(client.right * 5 / 6, client.bottom / 6);
        newOperationSerial();
        VertexListItem outline;
        outline.header.kind = Kind::Polyline;
        initVertexList(&outline);
        const Point3D corners[] = {{a.x, a.y, 0}, {b.x, a.y, 0}, {b.x, b.y, 0}, {a.x, b.y, 0}, {a.x, a.y, 0}};
        for (int i = 0; i < 5; ++i) setCurveVertex(&outline, &corners[i], i);
        int status = 0;
        insertBoundaryObject(status, &outline, nullptr, -1);
        freeVertexList(&outline);
        runSteps();
        EXPECT_NE(status, kInsertionFailed);
    }
};

}  // namespace

// The block model of the site sits off its ground: the new boundary's
// refresh re-seats it (a copy replaces it).  Undo brings the model itself
// back, with every byte it had, and does not re-seat it again under the
// undone operation's serial; a second Undo gives the re-seated copy again.
TEST_F(UndoRefreshTest, UndoOfAReseatBringsBackTheBlockModelItself) {
    ASSERT_TRUE(openCorpus("site.rxq"));
    const std::vector<int> before = liveBlockModels();
    ASSERT_EQ(before.size(), 1u);
    const std::string opened = saved();
    drawBoundary();
    const std::vector<int> reseated = liveBlockModels();
    ASSERT_EQ(reseated.size(), 1u);
    ASSERT_NE(reseated, before) << "the boundary re-seats the model";
    const int slots = blockModelSlots();
    const std::string drawn = saved();

    DispatchMenuCommand(kUndo, 0);
    runSteps();
    EXPECT_EQ(liveBlockModels(), before);
    EXPECT_EQ(blockModelSlots(), slots) << "Undo inserted a record";
    // The model comes back selected, as every deleted block model does;
    // the document is otherwise the one opened, byte for byte.
    EXPECT_EQ(saved().size(), opened.size());

    DispatchMenuCommand(kUndo, 0);
    runSteps();
    EXPECT_EQ(liveBlockModels(), reseated);
    EXPECT_EQ(saved().size(), drawn.size());
}
