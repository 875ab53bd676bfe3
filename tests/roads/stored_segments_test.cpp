// Copies of lane segments fetched from the lanes stored in the current
// document, by lane id and segment id, with the road result code.
#include <gtest/gtest.h>

#include <cstdint>

#include "database/document_record.h"
#include "database/document_tables_fixture.h"
#include "roads/lane_records.h"

namespace {

CurveSegment linePiece(double x1, double y1, double x2, double y2) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = {x1, y1, 0.0};
    s.end = {x2, y2, 0.0};
    return s;
}

class StoredSegmentTest : public NewDocumentTest {
protected:
    // Stores a lane of `n` straight segments (ids firstSegmentId, +1, ...)
    // along y = `y` in the next slot of the lane table; each segment's left
    // link list holds one point at x = 100 * lane id + segment index.
    int storeLane(std::int32_t laneId, int n, std::int32_t firstSegmentId, double y, ItemState state) {
        DBLane lane;
        lane.header.itemId = laneId;
        lane.header.state = state;
        EXPECT_TRUE(lane.segments.reset(n, 0));
        for (int i = 0; i < n; ++i) {
            DBLaneSegment s;
            s.header.itemId = firstSegmentId + i;
            s.segmentKind = LaneSegmentShape::Straight;
            s.centreLine = linePiece(10.0 * i, y, 10.0 * i + 10.0, y);
            s.leftSide = linePiece(10.0 * i, y + 1, 10.0 * i + 10.0, y + 1);
            s.rightSide = linePiece(10.0 * i, y - 1, 10.0 * i + 10.0, y - 1);
            EXPECT_TRUE(s.leftLinks.reset(2, 2));
            EXPECT_TRUE(s.leftLinks.append(LinkPoint{100.0 * laneId + i, y + 1, 0.5, 0}));
            EXPECT_TRUE(lane.segments.append(s));
        }
        const int index = doc_->lanes.count++;
        keyedTableRecord<DBLane>(doc_->lanes, index)->assign(lane);
        return index;
    }
};

TEST_F(StoredSegmentTest, GetDocumentLaneSegmentSetsTheRoadResultCode) {
    storeLane(7, 2, 70, 5.0, StateDeleted);  // an older, deleted copy of lane 7
    storeLane(3, 1, 30, 0.0, StateNormal);
    const int live = storeLane(7, 3, 71, 9.0, StateSelected);

    struct Case {
        const char* name;
        std::int32_t laneId, segmentId;
        bool found;
        std::int32_t code;
        double y;  // of the copied centre line
    };
    const Case cases[] = {
        {"segment of a live lane", 7, 72, true, 0, 9.0},
        {"segment of another lane", 3, 30, true, 0, 0.0},
        {"lane id that no stored lane has", 8, 72, false, 8, 0},
        {"lane id 0", 0, 72, false, 8, 0},
        {"segment only in the deleted copy", 7, 70, false, 11, 0},
        {"segment of another lane", 7, 30, false, 11, 0},
        {"segment id 0", 7, 0, false, 11, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        roadErrorCode = -5;  // every call sets the code
        DBLaneSegment out;
        out.header.itemId = -1;
        EXPECT_EQ(getDocumentLaneSegment(out, k.laneId, k.segmentId), k.found);
        EXPECT_EQ(roadErrorCode, k.code);
        if (k.found) {
            EXPECT_EQ(out.header.itemId, k.segmentId);
            EXPECT_EQ(out.centreLine.start.y, k.y);
            ASSERT_EQ(out.leftLinks._count, 1);
        } else {
            EXPECT_EQ(out.header.itemId, -1);  // untouched
        }
    }

    // The copy owns its link points: changing it leaves the stored lane alone.
    DBLaneSegment copy;
    ASSERT_TRUE(getDocumentLaneSegment(copy, 7, 73));
    const DBLane& stored = *keyedTableRecord<DBLane>(doc_->lanes, live);
    const DBLaneSegment& original = *stored.segments.elementAt(2);
    EXPECT_NE(copy.leftLinks._handle, original.leftLinks._handle);
    EXPECT_EQ(copy.leftLinks.elementAt(0)->x, 702.0);
    copy.leftLinks.elementAt(0)->x = -1.0;
    EXPECT_EQ(original.leftLinks.elementAt(0)->x, 702.0);
}

}  // namespace
