// Plateau settings applied, and a Drag Copy of a plateau, in a document
// whose surface is built: the contours and sections depending on the
// plateau are refreshed after the change; Esc during that refresh takes the
// whole change back, and the point, text and contour tables are left
// unlocked either way.
#include "survey_points.h"

#include "app/frame_fixture.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "database/table_walk.h"
#include "editing/selection_apply.h"
#include "editing/selection_settings.h"
#include "planview/drawing_primitives.h"
#include "records/contour_line.h"
#include "tools/selection_transform.h"

namespace {

constexpr int kBuildSurface = 314;

// The live records of a table of plateaus or contours: item id and level.
template <class Record>
std::vector<std::pair<std::int32_t, double>> idsAndLevels(ItemTable table) {
    std::vector<std::pair<std::int32_t, double>> out;
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (h.state > 0) out.emplace_back(h.itemId, recordAs<Record>(h).level);
    });
    return out;
}

std::vector<std::pair<std::int32_t, double>> plateaus() {
    return idsAndLevels<PlateauItem>(ItemTable::Plateaus);
}

void expectTablesUnlocked() {
    EXPECT_EQ(currentDocument->points.storage._data.lockCount, 0);
    EXPECT_EQ(currentDocument->texts.storage._data.lockCount, 0);
    EXPECT_EQ(currentDocument->contours.storage._data.lockCount, 0);
}

class PlateauRefreshTest : public FrameTest {
protected:
    // A surveyed surface, built, and a selected plateau at level 2 on it.
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        ASSERT_NE(newDocument(), nullptr);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) addSurveyPoint(-40 + 20.0 * i, -40 + 20.0 * j, 2 + i);
        DispatchMenuCommand(kBuildSurface, 0);
        PlateauItem p;
        initPlateauRecord(&p);
        p.header.kind = Kind::Plateau;
        p.level = 2.0;
        const Point3D corners[] = {{-10, -10, 2}, {10, -10, 2}, {10, 10, 2}, {-10, 10, 2}, {-10, -10, 2}};
        for (int i = 0; i < 5; ++i) setPlateauNode(&p, corners[i], i);
        newOperationSerial();
        const long at = insertItem(&p.header);
        freePlateauRecord(&p);
        ASSERT_GE(at, 0);
        tableRecord<PlateauItem>(currentDocument->plateaus, static_cast<int>(at))->header.state = StateSelected;
        before_ = plateaus();
        ASSERT_EQ(before_.size(), 1u);
    }
    static PlateauSettings raisedTo(double level) {
        PlateauSettings s;
        s.elevationEqual = true;
        s.elevation = level;
        return s;
    }
    std::vector<std::pair<std::int32_t, double>> before_;
};

TEST_F(PlateauRefreshTest, ARaisedPlateauIsKeptWhenTheRefreshRunsThrough) {
    applySettingsToSelection(Kind::Plateau, raisedTo(6.0), true);
    const auto after = plateaus();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].second, 6.0);
    EXPECT_NE(after[0].first, before_[0].first);
    expectTablesUnlocked();
}

TEST_F(PlateauRefreshTest, EscDuringTheRefreshTakesTheWholeChangeBack) {
    const bool draw = drawOnInsert, refresh = autoRefreshFeatures;
    dt::injectKeyPress(dt::VK_ESCAPE);
    applySettingsToSelection(Kind::Plateau, raisedTo(6.0), true);
    EXPECT_EQ(plateaus(), before_);
    EXPECT_EQ(drawOnInsert, draw);
    EXPECT_EQ(autoRefreshFeatures, refresh);
    expectTablesUnlocked();
}

std::vector<std::pair<std::int32_t, double>> liveContours() {
    return idsAndLevels<ContourLine>(ItemTable::Contours);
}

// Drag Copy of the plateau 30 m to the east: the copy and the contours it
// recomputes go in as one operation. Esc during the contour refresh takes
// the copy back and leaves the contours as they were; the copy given again
// without Esc goes in.
bool dragCopyPlateau() {
    TransformWork work;
    if (!buildTransformSet(TransformMode::Move, true, work)) return false;
    for (int i = 0; i < work.set.count(); ++i) work.set.at(i)->translate(30.0, 0.0);
    return commitTransformSet(work.set, true);
}

TEST_F(PlateauRefreshTest, EscDuringTheRefreshOfADragCopyTakesTheCopyBack) {
    const auto contoursBefore = liveContours();
    ASSERT_FALSE(contoursBefore.empty());
    dt::injectKeyPress(dt::VK_ESCAPE);
    EXPECT_FALSE(dragCopyPlateau());
    EXPECT_EQ(plateaus(), before_);
    EXPECT_EQ(liveContours(), contoursBefore);
    expectTablesUnlocked();

    EXPECT_TRUE(dragCopyPlateau());
    EXPECT_EQ(plateaus().size(), 2u);
    EXPECT_NE(liveContours(), contoursBefore);
    expectTablesUnlocked();
}

}  // namespace
