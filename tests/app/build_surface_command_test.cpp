// Build Surface from the menu: the document's new 3D points become the
// surface in one operation, and Edit > Undo flattens it again.
#include "app/frame_fixture.h"
#include "database/item_insertion.h"
#include "terrain/terrain_model.h"

namespace {

void runCommand(int id) { DispatchMenuCommand(id, 0); }

int addPoint(double x, double y, double z) {
    PointItem p;
    p.header.kind = Kind::Point;
    p.header.state = 1;
    p.props.layerId = 113;
    p.props.flags = 0x40000;
    p.position = Point3D{x, y, z};
    return static_cast<int>(insertItem(&p.header));
}

}  // namespace

TEST_F(FrameTest, BuildSurfaceFromTheMenuAndUndoIt) {
    ASSERT_TRUE(loadPaletteTable());
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addPoint(i * 10.0, j * 10.0, 3.0 + i - 0.5 * j);
    runCommand(314);
    TerrainModel* model = currentDocument->terrain;
    ASSERT_NE(model, nullptr);
    EXPECT_NEAR(model->heightAt(20.0, 30.0), 3.0 + 2 - 1.5, 1e-9);
    EXPECT_GE(currentDocument->boundaryIndex, 0);
    runCommand(301);
    EXPECT_EQ(model->heightAt(20.0, 30.0), 0.0);
    EXPECT_EQ(currentDocument->boundaryIndex, -1);
}
