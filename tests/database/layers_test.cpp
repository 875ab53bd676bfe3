/*
 * Checks the layer table of a new document: its default contents, the visible and locked flags,
 * lookups by id and name, and the ways records get in. The fixture fills the current document's
 * table with the defaults before a test runs, so expected positions and ids build on those 18
 * records. Tests change the table through the layer functions, or poke its count, state and nextId
 * directly, then read back through the lookups or a raw copy of a slot. Id and position are
 * separate: the table is not sorted by id.
 */
#include "database/layers.h"

#include <cstring>
#include <string>

#include "document_tables_fixture.h"

namespace {

class LayerTest : public NewDocumentTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the default layers go into the table of the
        // current document.
        NewDocumentTest::SetUp();
        createDefaultLayers();
    }
    static LayerRecord named(const char* name, std::int32_t id, bool visible, bool locked) {
        LayerRecord r;
        // Initialising first gives the fields not set below a defined value. The name is then
        // copied without a length check, so it must fit the name field with its terminator.
        initLayerRecord(&r);
        std::strcpy(r.name, name);
        r.id = id;
        r.visible = visible;
        r.locked = locked;
        return r;
    }
    // Reads a slot by position and returns a copy, so a later insert cannot change it. The table's
    // handle is looked up afresh on every call, which keeps this correct after the table has
    // grown. Removed records are returned too, and the index is not checked.
    static LayerRecord at(int index) { return handleData<LayerRecord>(currentLayerTable()->table)[index]; }
};

}  // namespace

TEST_F(LayerTest, DefaultLayersInOrderWithTheirNames) {
    // Rows are in table order, not id order: hidden layer 100 sits at index 3, between 113 and
    // 114. Ids 100 to 103 start hidden, 111 to 124 start shown, and nextId 125 is one above the
    // highest.
    struct Case {
        std::int32_t id;
        const char* name;
        bool visible;
    } cases[] = {
        {111, "Lumbrix", true},  {112, "3D Terrain Model", true},
        {113, "3D Point", true}, {100, "Zero level 3D Point", false},
        {114, "Contour", true},  {101, "Zero level contour", false},
        {115, "Section", true},  {116, "Hotspot", true},
        {102, "Comment", false}, {103, "Saved origins", false},
        {117, "Line", true},     {118, "Polyline", true},
        {119, "Arc", true},      {120, "Spline", true},
        {121, "Freehand", true}, {122, "Text", true},
        {123, "Hatch", true},    {124, "Dimension", true},
    };
    LayerTable* t = currentLayerTable();
    ASSERT_EQ(t->count, 18);
    EXPECT_EQ(t->nextId, 125);
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        const LayerRecord r = at(i);
        EXPECT_EQ(r.id, cases[i].id);
        EXPECT_STREQ(r.name, cases[i].name);
        EXPECT_EQ(r.visible != 0, cases[i].visible);
        EXPECT_EQ(r.locked, 0);
        EXPECT_EQ(isLayerVisible(cases[i].id), cases[i].visible);
    }
    EXPECT_EQ(layerIndexById(100), 3);
}

TEST_F(LayerTest, HidingTheTerrainLayerHidesItsLinkedLayers) {
    EXPECT_TRUE(setLayerVisible(false, 112));
    EXPECT_FALSE(isLayerVisible(112));
    EXPECT_FALSE(isLayerVisible(113));
    EXPECT_FALSE(isLayerVisible(114));
    // Showing a linked layer also shows 112, but not the other linked layer: 113 stays hidden
    // until it is shown itself or through 112.
    EXPECT_TRUE(setLayerVisible(true, 114));
    EXPECT_TRUE(isLayerVisible(114));
    EXPECT_TRUE(isLayerVisible(112));
    EXPECT_FALSE(isLayerVisible(113));
    // Other layers are not linked.
    EXPECT_TRUE(setLayerVisible(false, 117));
    EXPECT_TRUE(isLayerVisible(111));
}

TEST_F(LayerTest, LockingFollowsTheSameLinks) {
    EXPECT_TRUE(setLayerLocked(true, 112));
    EXPECT_TRUE(isLayerLocked(113));
    EXPECT_TRUE(isLayerLocked(114));
    // Unlocking 113 releases 112 as well, while 114 keeps the lock it got from 112.
    EXPECT_TRUE(setLayerLocked(false, 113));
    EXPECT_FALSE(isLayerLocked(113));
    EXPECT_FALSE(isLayerLocked(112));
    EXPECT_TRUE(isLayerLocked(114));
}

TEST_F(LayerTest, MissingAndRemovedLayers) {
    // An unknown id reads as visible and unlocked, so an item on a missing layer is not hidden by
    // it. The setter and the name lookup report the failure instead.
    EXPECT_TRUE(isLayerVisible(555));
    EXPECT_FALSE(isLayerLocked(555));
    EXPECT_FALSE(setLayerVisible(false, 555));
    char name[LayerNameBytes];
    EXPECT_FALSE(getLayerName(name, 555));

    // A negative state marks the layer as removed while its record stays in slot 10 and the count
    // stays 18.
    handleData<LayerRecord>(currentLayerTable()->table)[10].state = -1;  // "Line", id 117
    setLayerLocked(true, 117);
    EXPECT_EQ(layerIndexById(117), -1);
    EXPECT_TRUE(isLayerVisible(117));
    EXPECT_FALSE(isLayerLocked(117));
    EXPECT_FALSE(getLayerName(name, 117));
    LayerRecord out;
    // Index 10 is below the count, so it is the removed state that makes this fail.
    EXPECT_FALSE(getLayerAt(&out, 10));
    // The name lookup still finds the removed record, unlike the id lookup, and it is
    // case-sensitive.
    EXPECT_EQ(layerIdByName("Line"), 117);
    EXPECT_EQ(layerIdByName("line"), -1);
    EXPECT_TRUE(getLayerName(name, 118));
    EXPECT_STREQ(name, "Polyline");
}

TEST_F(LayerTest, IsItemVisibleHonoursTheNeverShownFlag) {
    PropertyBlock p;
    p.layerId = 117;
    EXPECT_TRUE(isItemVisible(&p));
    // The layer is still shown here, so the flag alone hides the item. It is cleared again below
    // to let hidden layer 100 be the only cause.
    p.flags = 0x20;
    EXPECT_FALSE(isItemVisible(&p));
    p.flags = 0;
    p.layerId = 100;
    EXPECT_FALSE(isItemVisible(&p));
}

TEST_F(LayerTest, InsertBetweenNeighbours) {
    // Positions 0 and 1 hold ids 111 and 112: no id fits between them.
    const int before = currentLayerTable()->count;
    LayerRecord r = named("Between", 50, true, false);
    insertLayerAt(&r, 1);
    EXPECT_EQ(currentLayerTable()->count, before);

    // Positions 8 and 9 hold 102 and 103; after 9 comes 117: 103 < id < 117.
    insertLayerAt(&r, 10);
    EXPECT_EQ(currentLayerTable()->count, before + 1);
    // The record's own id 50 lies outside 103 to 117, so it is replaced by the midpoint, 220 / 2 =
    // 110.
    EXPECT_EQ(at(10).id, (103 + 117) / 2);
    EXPECT_STREQ(at(10).name, "Between");
    EXPECT_EQ(at(11).id, 117);

    // A record whose id already fits keeps it.
    LayerRecord fits = named("Fits", 105, true, false);
    // The neighbours are now 103 at index 9 and 110 at index 10, so 105 fits. Inserted ids come
    // from the gap, which is why nextId stays 125.
    insertLayerAt(&fits, 10);
    EXPECT_EQ(at(10).id, 105);
    EXPECT_EQ(currentLayerTable()->nextId, 125);
}

TEST_F(LayerTest, AppendGrowsTheTableByFiftyRecords) {
    LayerRecord r = named("extra", 0, true, false);
    LayerTable* t = currentLayerTable();
    while (t->count < 49) appendLayer(&r);
    // Room is counted in records of 280 bytes. With 49 records there is still room for 50; storing
    // the 50th already enlarges it to 100.
    EXPECT_EQ(getHandleSize(t->table) / 280, 50);
    appendLayer(&r);
    EXPECT_EQ(getHandleSize(t->table) / 280, 100);
    // The id 0 in the record is ignored: index 18 got 125, so index 49 gets 125 + 31 = 156.
    EXPECT_EQ(at(49).id, 125 + 49 - 18);
}

TEST_F(LayerTest, MergeOutOfIdOrderNeitherDropsNorDuplicates) {
    // Loaded records in no particular order: two defaults with saved states
    // (the 3D point layer hidden and locked, the fixed hidden layer 101 shown)
    // and two layers of the file that the table does not have.
    currentLayerTable()->nextId = 200;
    const LayerRecord loaded[] = {
        named("Trees", 150, false, true),
        named("3D Point", 113, false, true),
        named("Kerbs", 126, true, false),
        named("Zero level contour", 101, true, false),
    };
    mergeLayers(4, loaded);
    LayerTable* t = currentLayerTable();
    // Two of the four loaded ids match defaults and update them, so only two are added: 18 + 2 =
    // 20.
    ASSERT_EQ(t->count, 20);
    // Every id appears exactly once.
    for (std::int32_t id :
         {100, 101, 102, 103, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 126, 150}) {
        // Counted by scanning the slots, since the id lookup returns a single index and would not
        // reveal a duplicate.
        int n = 0;
        for (int i = 0; i < t->count; ++i) n += at(i).id == id;
        EXPECT_EQ(n, 1) << id;
    }
    EXPECT_FALSE(isLayerVisible(113));
    EXPECT_TRUE(isLayerLocked(113));
    EXPECT_TRUE(isLayerVisible(101));
    EXPECT_FALSE(isLayerVisible(150));
    EXPECT_TRUE(isLayerLocked(150));
    EXPECT_EQ(layerIdByName("Kerbs"), 126);
    // The defaults keep their places; the new ones follow.
    EXPECT_EQ(layerIndexById(113), 2);
    // New layers are appended in the order they were loaded, 150 before 126, not by id.
    EXPECT_EQ(layerIndexById(150), 18);
    EXPECT_EQ(layerIndexById(126), 19);
}

TEST_F(LayerTest, MergeTwiceChangesNothingMore) {
    currentLayerTable()->nextId = 200;
    const LayerRecord loaded[] = {named("Trees", 150, true, false), named("Lumbrix", 111, false, false)};
    mergeLayers(2, loaded);
    mergeLayers(2, loaded);
    // The first merge adds 150 to the 18 defaults; the second finds both ids present and adds
    // nothing.
    EXPECT_EQ(currentLayerTable()->count, 19);
    EXPECT_FALSE(isLayerVisible(111));
}

TEST_F(LayerTest, SetLayerRecordOverwritesTheWholeRecord) {
    LayerRecord r = named("Renamed", 117, false, true);
    EXPECT_TRUE(setLayerRecord(&r, 117));
    char name[LayerNameBytes];
    EXPECT_TRUE(getLayerName(name, 117));
    EXPECT_STREQ(name, "Renamed");
    EXPECT_FALSE(setLayerRecord(&r, 999));
}
