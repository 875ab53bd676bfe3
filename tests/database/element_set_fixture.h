// A document for the insertion of element sets: plateaus and boundaries to
// insert, the lanes and plateaus stored, and the double beeps of refusals;
// lanes of segments to insert.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "edit_fixture.h"
#include "roads/lane_fixtures.h"

#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "desktop/beep.h"
#include "roads/element_sets.h"

constexpr std::uint32_t kRoadPlateau = 0x40000;

class ElementSetTest : public EditDocumentTest {
protected:
    void SetUp() override {
        EditDocumentTest::SetUp();
        createDefaultLayers();
        desktop::clearBeepLog();
    }

    // The double beeps of refusals so far.
    static int doubleBeeps() {
        int n = 0;
        for (const desktop::BeepRecord& b : desktop::beepLog())
            if (b.frequency == 700 && b.duration == 60) ++n;
        return n;
    }

    static PlateauItem plateau(const std::vector<Point2D>& corners, std::uint32_t flags = 0) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        initPlateauRecord(&p);
        for (std::size_t i = 0; i <= corners.size(); ++i) {
            const Point2D& c = corners[i % corners.size()];
            setPlateauNode(&p, {c.x, c.y, 2.0}, static_cast<int>(i));
        }
        p.level = 2.0;
        p.props.flags |= flags;
        return p;
    }
    static PlateauItem rectPlateau(double x0, double y0, double x1, double y1, std::uint32_t flags = 0) {
        return plateau({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, flags);
    }

    // A U-shaped boundary: the bar y 20..30 across it leaves it between its
    // arms (x 20..40).
    static BoundaryItem uBoundary() {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        initBoundaryRecord(&b);
        const Point3D nodes[] = {{0, 0, 0},   {60, 0, 0},  {60, 50, 0}, {40, 50, 0}, {40, 10, 0},
                                 {20, 10, 0}, {20, 50, 0}, {0, 50, 0},  {0, 0, 0}};
        for (int i = 0; i < 9; ++i) setBoundaryNode(&b, nodes[i], i);
        return b;
    }

    // Inserts the record as its own operation; the index insertItemChecked
    // gives and the record's buffers freed.
    template <class T, class Free>
    int insertChecked(T record, Free freeRecord, int dbIndex = -1, int* status = nullptr) {
        newOperationSerial();
        int s = 0;
        const int index = insertItemChecked(&record.header, dbIndex, s);
        if (status) *status = s;
        freeRecord(&record);
        return index;
    }
    int insertPlateau(PlateauItem p, int dbIndex = -1) { return insertChecked(p, freePlateauRecord, dbIndex); }
    int insertBoundary(BoundaryItem b) { return insertChecked(b, freeBoundaryRecord); }

    PlateauItem& plateauAt(int i) { return *tableRecord<PlateauItem>(doc_.plateaus, i); }
    // The live plateaus: their item ids.
    std::vector<std::int32_t> livePlateaus() {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < doc_.plateaus.count; ++i)
            if (plateauAt(i).header.state > 0) ids.push_back(plateauAt(i).header.itemId);
        return ids;
    }
    int laneCount() {
        int count = 0;
        kindRecordHeader(Kind::Lane, 0, count);
        return count;
    }
    const DBLane* laneAt(int i) {
        int count = 0;
        return reinterpret_cast<const DBLane*>(kindRecordHeader(Kind::Lane, i, count));
    }
};

class LaneCutTest : public ElementSetTest {
protected:
    // A lane as the road tool builds it: segment by segment, with its free
    // ends marked.
    static DBLane toolLane(std::initializer_list<DBLaneSegment> segments) {
        DBLane lane;
        EXPECT_TRUE(makeTemporaryLane(lane) && lane.segments.reset(5, 5));
        for (const DBLaneSegment& s : segments) EXPECT_TRUE(lane.appendSegment(s));
        EXPECT_TRUE(lane.calcBounds());
        return lane;
    }
    static DBLane laneFrom(std::initializer_list<DBLaneSegment> segments) {
        DBLane lane = laneOf(0, segments);
        lane.header.kind = Kind::Lane;
        EXPECT_TRUE(lane.calcBounds());
        return lane;
    }
    int insertLane(DBLane lane, int dbIndex = -1) {
        newOperationSerial();
        return insertItemChecked(&lane.header, dbIndex);
    }
    std::vector<const DBLane*> liveLanes() {
        std::vector<const DBLane*> live;
        for (int i = 0; i < laneCount(); ++i)
            if (laneAt(i)->header.state > 0) live.push_back(laneAt(i));
        return live;
    }
    // A pass over every lane finds no mark to change: the marks kept up so
    // far are the ones it would set.
    void expectMarksOfAFullPass() {
        newOperationSerial();
        markOverlappingSegments();
        for (int k = 0; k < laneCount(); ++k)
            EXPECT_NE(laneAt(k)->header.serial, doc_.currentSerial) << "lane " << k << " had stale marks";
    }
    static const DBLaneSegment& segmentOf(const DBLane* lane, int i) { return *lane->segments.elementAt(i); }
};
