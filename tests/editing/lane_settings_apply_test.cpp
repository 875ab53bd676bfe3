// Road and path settings applied to the selected lanes: a lane whose
// segments all hold the settings keeps its slot; any other is replaced by a
// copy with its id, whose segments take the colour (look changed only) or
// the slopes (shape changed, left for the next road rebuild); the width is
// never written; one Undo brings the lane back.
#include <gtest/gtest.h>

#include <vector>

#include "editing/clipboard_fixture.h"
#include "database/document_record.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "editing/selection_apply.h"
#include "editing/selection_settings.h"
#include "roads/lane_records.h"

namespace {

constexpr std::uint32_t kColourBit = 0x80;
constexpr std::uint32_t kShapeBit = 0x40;

class LaneSettingsApplyTest : public ClipboardDocumentTest {
protected:
    // A selected lane of two straight segments of the type (road or path
    // flag): colour 3, slopes -2 to 8, side angles 30, half width 1.5.
    static void addLane(std::int32_t id, std::uint32_t type) {
        DBLane lane;
        lane.header.kind = Kind::Lane;
        lane.header.itemId = id;
        ASSERT_TRUE(lane.segments.reset(2, 0));
        for (int i = 0; i < 2; ++i) {
            DBLaneSegment seg;
            seg.header.itemId = id * 10 + i;
            seg.props.flags = type;
            seg.props.colour = 3;
            seg.segmentKind = LaneSegmentShape::Straight;
            seg.maxSlope = 8.0;
            seg.minSlope = -2.0;
            seg.slantUp = seg.slantDown = 30.0;
            for (double& w : seg.halfWidths) w = 1.5;
            ASSERT_TRUE(lane.segments.append(seg));
        }
        const long at = insertItem(&lane.header);
        ASSERT_GE(at, 0);
        int count = 0;
        ItemHeader* in = kindRecordHeader(Kind::Lane, static_cast<int>(at), count);
        ASSERT_NE(in, nullptr);
        in->state = StateSelected;
    }
    // The live lane with the id, null when there is none.
    static DBLane* liveLane(std::int32_t id, int* index = nullptr) {
        DBLane* out = nullptr;
        forEachRecord(ItemTable::Lanes, [&](ItemHeader& h, int i) {
            if (h.state > 0 && h.itemId == id) {
                out = &recordAs<DBLane>(h);
                if (index) *index = i;
            }
        });
        return out;
    }
    static std::vector<DBLaneSegment*> segments(DBLane& lane) {
        std::vector<DBLaneSegment*> out;
        for (int i = 0; i < lane.segments.usedCount(); ++i) out.push_back(lane.segments.elementAt(i));
        return out;
    }
    static int retiredLanes() {
        int n = 0;
        forEachRecord(ItemTable::Lanes, [&](ItemHeader& h, int) { n += h.state < 0 ? 1 : 0; });
        return n;
    }
};

TEST_F(LaneSettingsApplyTest, ALaneWhoseSegmentsAllMatchIsUntouchedAndTheWidthIsNeverCompared) {
    addLane(7, LaneSegmentFlag::Road);
    int before = -1;
    DBLane* lane = liveLane(7, &before);
    ASSERT_NE(lane, nullptr);
    const std::int32_t serial = lane->header.serial;
    RoadSettings s;
    s.common.colourEqual = true;
    s.common.colour = 3;
    s.maxSlopeEqual = true;
    s.maxSlope = 8.0;
    s.widthEqual = true;  // the lane is 3 wide: the width is not the dialog's to change here
    s.width = 10.0;
    applySettingsToSelection(Kind::Road, s, true);
    int after = -1;
    lane = liveLane(7, &after);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(after, before);
    EXPECT_EQ(lane->header.serial, serial);
    EXPECT_EQ(retiredLanes(), 0);
    for (DBLaneSegment* seg : segments(*lane)) EXPECT_EQ(seg->props.flags & (kColourBit | kShapeBit), 0u);
}

TEST_F(LaneSettingsApplyTest, ARecolouredRoadKeepsItsIdAndWidthAndOneUndoBringsItBack) {
    addLane(7, LaneSegmentFlag::Road);
    addLane(8, LaneSegmentFlag::Path);  // selected, but not a road
    RoadSettings s;
    s.common.colourEqual = true;
    s.common.colour = 5;
    s.common.layerEqual = true;  // site features never take a layer
    s.common.layer = 99;
    s.widthEqual = true;
    s.width = 10.0;
    const std::int32_t stamp = doc_.buildAttemptStamp.current;
    applySettingsToSelection(Kind::Road, s, true);

    DBLane* lane = liveLane(7);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->header.serial, doc_.currentSerial);
    EXPECT_EQ(lane->header.state, StateSelected);
    EXPECT_NE(lane->props.layerId, 99);
    ASSERT_EQ(segments(*lane).size(), 2u);
    for (DBLaneSegment* seg : segments(*lane)) {
        EXPECT_EQ(seg->props.colour, 5);
        EXPECT_EQ(seg->props.flags & (kColourBit | kShapeBit), kColourBit);
        EXPECT_EQ(seg->width(), 3.0);
        EXPECT_EQ(seg->maxSlope, 8.0);
    }
    EXPECT_EQ(doc_.buildAttemptStamp.current, stamp);  // a colour needs no rebuild
    DBLane* path = liveLane(8);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->segments.elementAt(0)->props.colour, 3);
    EXPECT_EQ(retiredLanes(), 1);

    undoRedoLastOperation();
    lane = liveLane(7);
    ASSERT_NE(lane, nullptr);
    for (DBLaneSegment* seg : segments(*lane)) {
        EXPECT_EQ(seg->props.colour, 3);
        EXPECT_EQ(seg->props.flags & (kColourBit | kShapeBit), 0u);
    }
}

// Each shape value a kind takes marks its segments for the next rebuild and
// stamps the operation; a path has no side slopes to take.
TEST_F(LaneSettingsApplyTest, ShapeValuesMarkTheSegmentsForTheRebuild) {
    struct Case {
        const char* what;
        std::uint32_t type;
        void (*set)(RoadSettings&, PathSettings&);
        bool (*written)(const DBLaneSegment&);
    };
    const Case cases[] = {
        {"road maximum slope", LaneSegmentFlag::Road,
         [](RoadSettings& r, PathSettings&) {
             r.maxSlopeEqual = true;
             r.maxSlope = 12.0;
         },
         [](const DBLaneSegment& g) { return g.maxSlope == 12.0; }},
        {"road slant down", LaneSegmentFlag::Road,
         [](RoadSettings& r, PathSettings&) {
             r.slantDownEqual = true;
             r.slantDown = 45.0;
         },
         [](const DBLaneSegment& g) { return g.slantDown == 45.0 && g.slantUp == 30.0; }},
        {"road make slopes off", LaneSegmentFlag::Road,
         [](RoadSettings& r, PathSettings&) {
             r.makeSlopesEqual = true;
             r.makeSlopes = false;
         },
         [](const DBLaneSegment& g) { return g.makeSlopes == 0; }},
        {"path minimum slope", LaneSegmentFlag::Path,
         [](RoadSettings&, PathSettings& p) {
             p.minSlopeEqual = true;
             p.minSlope = -5.0;
         },
         [](const DBLaneSegment& g) { return g.minSlope == -5.0 && g.maxSlope == 8.0; }},
    };
    std::int32_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        addLane(id, c.type);
        RoadSettings road;
        PathSettings path;
        c.set(road, path);
        if (c.type == LaneSegmentFlag::Road)
            applySettingsToSelection(Kind::Road, road, true);
        else
            applySettingsToSelection(Kind::Path, path, true);
        DBLane* lane = liveLane(id);
        ASSERT_NE(lane, nullptr);
        EXPECT_EQ(lane->header.serial, doc_.currentSerial);
        for (DBLaneSegment* seg : segments(*lane)) {
            EXPECT_TRUE(c.written(*seg));
            EXPECT_EQ(seg->props.flags & (kColourBit | kShapeBit), kColourBit | kShapeBit);
            EXPECT_EQ(seg->props.colour, 3);
            EXPECT_EQ(seg->width(), 3.0);
        }
        EXPECT_EQ(doc_.buildAttemptStamp.current, doc_.currentSerial);
        lane->header.state = StateNormal;  // out of the next case's selection
    }
}

}  // namespace
