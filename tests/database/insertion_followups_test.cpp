// Insertion follow-ups: replacing and appended points, the change-bit rule,
// the failure report, texts and the paper-size flag, the single-selection
// record, block-model ground and base levels, contour lines, lanes and
// crossings, and the feedback block.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "insertion_fixture.h"

#include "database/block_model_records.h"
#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/feedback_items.h"
#include "database/insertion_followups.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "desktop/message_box.h"
#include "database/text_item.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "terrain/terrain_model.h"

namespace {

// Bit of a text's font.style; the text test sets it on the caller's record and looks for it in the
// stored copy.
constexpr std::uint32_t kPaperSize = 0x100;

// The base is told to run with the automatic feature refresh on. Tests that need another value
// write the global switch themselves, which is harmless to later tests because the base's TearDown
// puts the saved value back.
class InsertionFollowupsTest : public InsertionDocumentTest {
protected:
    InsertionFollowupsTest() : InsertionDocumentTest(true) {}

    // The flags go into the record as given, with no change bit added, so a test sees exactly what
    // the insertion makes of them. State and id keep the values of a new record.
    static PointItem point(double x, double y, std::uint32_t flags) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = {x, y, 1.0};
        p.props.flags = flags;
        return p;
    }
    // Points into the table's own storage, which can move when the table grows. Fetch the record
    // again by index after an insertion instead of keeping the pointer.
    PointItem* storedPoint(int i) { return doc_.points.storage.elementAt(i); }

    // A block model over the given nodes (not closed unless the caller
    // repeats the first node).
    static BlockModelItem blockModel(const std::vector<Point3D>& nodes, double wallHeight,
                                     std::int32_t roofType) {
        // The record is initialised before its nodes are set, and the nodes are set in rising
        // index order. The model owns what it is given, so each caller ends with
        // freeBlockModelRecord, even after the model has been inserted.
        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        initBlockModelRecord(&m);
        for (int i = 0; i < static_cast<int>(nodes.size()); ++i) setBlockModelNode(&m, nodes[i], i);
        m.wallHeight = wallHeight;
        m.roofType = roofType;
        return m;
    }
};

// ------------------------------------------------------------------ points

TEST_F(InsertionFollowupsTest, AppendedPointGoesToTheEndAndKeepsOnlyTheReplacingBitAboveTheLowWord) {
    // Four ordinary points fill slots 0 to 3, so any later index below 4 means a reused slot and
    // any index from 4 on means an appended one.
    for (int i = 0; i < 4; ++i) {
        PointItem p = point(i, 1, 0);
        ASSERT_EQ(insertItem(Kind::Point, &p.header), i);
    }
    // Slots 1 and 2 deleted by operation 1 are free for operation 2.
    storedPoint(1)->header.state = StateDeleted;
    storedPoint(2)->header.state = StateDeleted;
    // The deleted points still carry serial 1. Without this step they would belong to the running
    // operation and be held for its undo, and the last insertion of the test could not get slot 1.
    doc_.currentSerial = 2;

    struct Case {
        std::uint32_t flags;
        std::uint32_t stored;
    };
    // In the first case 0x80000 carries neither change bit, so 0x40 is added and the append
    // request turns into 0x40000, giving 0x40040. In the second the low word 0x12B4 passes
    // unchanged, giving 0x412B4. In the third the other high bits are dropped and the 0x40 already
    // there stays, giving 0x40040 again.
    const Case cases[] = {
        {0x80000u, 0x40000u | 0x40u},                              // change bit 0x40 added first
        {0x80000u | 0x80u | 0x1234u, 0x40000u | 0x80u | 0x1234u},  // 0x80 keeps 0x40 away
        {0x80000u | 0x10000u | 0x20000u | 0x400000u | 0x80000000u | 0x40u, 0x40000u | 0x40u},
    };
    // Slots 1 and 2 are free, yet the three appended points must land in 4, 5 and 6.
    int expectedSlot = 4;
    for (const Case& c : cases) {
        PointItem p = point(7, 7, c.flags);
        EXPECT_EQ(insertItem(Kind::Point, &p.header), expectedSlot) << std::hex << c.flags;
        EXPECT_EQ(storedPoint(expectedSlot)->props.flags, c.stored) << std::hex << c.flags;
        // The caller's record keeps its append request.
        EXPECT_NE(p.props.flags & 0x80000u, 0u);
        ++expectedSlot;
    }
    // The count covers slots, deleted ones included: four from the first loop and three appended.
    EXPECT_EQ(doc_.points.count, 7);
    // An ordinary point still finds the free slots.
    PointItem q = point(3, 3, 0);
    // Both 1 and 2 are free, and the lower one is taken.
    EXPECT_EQ(insertItem(Kind::Point, &q.header), 1);
}

// Any of the bits 0x10000, 0x20000 and 0x40000 marks a stored point as replaceable, and an
// inserted point carrying 0x40000 replaces one such point. The position need not be equal bit for
// bit: an offset of 5e-9 in x and y still matches, while one of about 1e-7 does not.
TEST_F(InsertionFollowupsTest, ReplacingPointDeletesOneLiveMarkedPointAtItsPosition) {
    PointItem a = point(5, 5, 0x10000u);         // generated: marked
    PointItem b = point(5, 5, 0x20000u);         // a second marked point at the same place
    PointItem c = point(5, 5, 0);                // not marked
    PointItem d = point(5 + 1e-7, 5, 0x40000u);  // marked, but 1e-7 away
    ASSERT_EQ(insertItem(Kind::Point, &a.header), 0);
    ASSERT_EQ(insertItem(Kind::Point, &b.header), 1);
    ASSERT_EQ(insertItem(Kind::Point, &c.header), 2);
    ASSERT_EQ(insertItem(Kind::Point, &d.header), 3);
    // Set straight in the table so that the deletion below starts from a selected point. The
    // deleted state is the negated live state, which is how the selection survives an undo.
    storedPoint(0)->header.state = StateSelected;

    // Makes the four points the work of an earlier operation. Under the same serial the replaced
    // point would be freed at once instead of being kept for undo, as the next test shows.
    doc_.currentSerial = 2;
    // The point is 5e-9 off in both coordinates from the first three, but about 9.5e-8 short of d
    // in x, so d is out of reach although it is marked.
    PointItem r = point(5 + 5e-9, 5 - 5e-9, 0x40000u);
    const int index = insertItem(Kind::Point, &r.header);
    EXPECT_EQ(index, 4);
    // Deleted as selected: Undo brings it back selected.
    EXPECT_EQ(storedPoint(0)->header.state, -StateSelected);
    // The deletion stamps the slot with the current operation, which ties it to that operation's
    // undo.
    EXPECT_EQ(storedPoint(0)->header.serial, 2);
    // Each of the three is spared for its own reason: the second point matches but one insertion
    // replaces just one point, the third is not marked, and the fourth is too far away.
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(storedPoint(i)->header.state, StateNormal) << i;
        EXPECT_EQ(storedPoint(i)->header.serial, 1) << i;
    }
    // The deleted point is kept for undo: the next replacing point of this
    // operation takes the second marked point, not the deleted one's slot.
    PointItem s = point(5, 5, 0x40000u);
    // Two live marked points match now, the one in slot 1 and the replacing point just stored in
    // slot 4. The earlier slot is taken, so slot 4 stays live.
    EXPECT_EQ(insertItem(Kind::Point, &s.header), 5);
    EXPECT_EQ(storedPoint(1)->header.state, StateDeleted);
    EXPECT_EQ(storedPoint(4)->header.state, StateNormal);
}

// A point the same operation made is freed when it is replaced: Undo of the
// operation must not bring it back.
TEST_F(InsertionFollowupsTest, ReplacingPointFreesAPointOfTheSameOperation) {
    // The serial stays 1 for both insertions, which is what separates this case from the one
    // above.
    PointItem a = point(2, 2, 0x40000u);
    ASSERT_EQ(insertItem(Kind::Point, &a.header), 0);
    PointItem b = point(2, 2, 0x40000u);
    // The second point gets slot 1, so the slot of the point it replaces is not yet free when its
    // own place is chosen.
    ASSERT_EQ(insertItem(Kind::Point, &b.header), 1);
    EXPECT_EQ(storedPoint(0)->header.state, StateDeleted);
    // Serial 0 belongs to no operation of the document, so the slot is free at once and no undo
    // can find it.
    EXPECT_EQ(storedPoint(0)->header.serial, 0);
    EXPECT_EQ(storedPoint(1)->header.state, StateNormal);
}

// ------------------------------------------------------------------ failures

const char* const kFailureText =
    "type:\tERROR\nfile:\tDbase\nfunction:\tlong DBaseInsert(void *, long &)\n\nmessage:\tfunction failure";

TEST_F(InsertionFollowupsTest, RefusedKindsShowTheWarningBoxAndReturnMinusOne) {
    for (ItemKind kind : {Kind::LaneSegment, Kind::Hotspot}) {
        // Clearing in each round lets the size check below count the boxes of this kind alone.
        desktop::clearMessageBoxLog();
        ItemHeader h;
        h.kind = kind;
        long flag = 0;
        EXPECT_EQ(DBaseInsert(&h, flag), -1) << kind;
        // The flag starts at 0 and comes back as 2 on failure; a successful insertion reports 1.
        // Callers therefore have two signs of failure, the flag and the index -1.
        EXPECT_EQ(flag, 2) << kind;
        const auto& log = desktop::messageBoxLog();
        ASSERT_EQ(log.size(), 1u) << kind;
        EXPECT_EQ(log[0].text, kFailureText);
        EXPECT_EQ(log[0].caption, "Lumbrix");
        // Buttons and icon share one style word, so each is compared under its own mask.
        EXPECT_EQ(log[0].style & desktop::MB_TYPEMASK, desktop::MB_OK);
        EXPECT_EQ(log[0].style & desktop::MB_ICONMASK, desktop::MB_ICONEXCLAMATION);
    }
    // The id given before the dispatch stays with the caller's record.
    ItemHeader segment;
    segment.kind = Kind::LaneSegment;
    long flag = 0;
    DBaseInsert(&segment, flag);
    // A refused record has used up an id although nothing was stored. Code that inserts the same
    // record again must expect the id to be set already.
    EXPECT_GT(segment.itemId, 0);
}

TEST_F(InsertionFollowupsTest, ArrayTableLockedByAWalkerCannotGrowAndTheInsertionFails) {
    // Taken from the table instead of written as a number, so the test follows any change of the
    // starting size.
    const int capacity = doc_.points.storage._limit;
    for (int i = 0; i < capacity; ++i) {
        // The remainder keeps x between 0 and 69, inside the tiles, however large the table is.
        // Points repeat at the same place without replacing each other because they carry no
        // flags.
        PointItem p = point(i % 70, 2, 0);
        ASSERT_EQ(insertItem(Kind::Point, &p.header), i);
    }
    EXPECT_TRUE(desktop::messageBoxLog().empty());
    // A walk over the table holds its lock: the table must not move.
    PointItem* walked = doc_.points.storage.lock();
    PointItem p = point(1, 1, 0);
    long flag = 0;
    // The table is exactly full, so this insertion has to grow it, and the lock forbids that. The
    // result is an ordinary reported failure with the count unchanged.
    EXPECT_EQ(DBaseInsert(&p.header, flag), -1);
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(doc_.points.count, capacity);
    // The same address as before the attempt proves that the storage has not moved under the
    // walker.
    EXPECT_EQ(doc_.points.storage.elementAt(0), walked);
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_EQ(desktop::messageBoxLog()[0].text, kFailureText);
    doc_.points.storage.unlock();
    // The same record goes in once the lock is released, at the index that failed before. The flag
    // still holds 2 from the failure, so the 1 below is written by this call.
    EXPECT_EQ(DBaseInsert(&p.header, flag), capacity);
    EXPECT_EQ(flag, 1);
}

// ------------------------------------------------------------------ change bits

struct ChangeBitCase {
    const char* name;
    // Returns the index of the new record, negative on failure. The two reference arguments
    // receive the flags found in the caller's record and in the table after the insertion.
    std::function<long(std::uint32_t flags, std::uint32_t& callerFlags, std::uint32_t& storedFlags)> insert;
    // True for kinds whose insertion adds 0x40 when the record carries neither 0x40 nor 0x80;
    // false for kinds whose flags pass through as given.
    bool ruleApplies;
};

// Inserts one record of the kind with the flags; reports the caller's and the
// stored record's flags afterwards.
std::vector<ChangeBitCase> changeBitCases(DocumentRecord& doc) {
    // The functions hold the document by reference, so it must outlive the returned list. They
    // differ in how the stored record is reached, since the tables have three kinds of storage
    // with an accessor each. Kinds with an init call are freed after both flag words are read,
    // which leaves the table's copy intact.
    return {
        {"point",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             PointItem p;
             p.header.kind = Kind::Point;
             p.props.flags = f;
             const long i = insertItem(Kind::Point, &p.header);
             c = p.props.flags;
             s = doc.points.storage.elementAt(static_cast<int>(i))->props.flags;
             return i;
         },
         true},
        {"plateau",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             PlateauItem p;
             p.header.kind = Kind::Plateau;
             initPlateauRecord(&p);
             p.props.flags = f;
             const long i = insertItem(Kind::Plateau, &p.header);
             c = p.props.flags;
             s = tableRecord<PlateauItem>(doc.plateaus, static_cast<int>(i))->props.flags;
             freePlateauRecord(&p);
             return i;
         },
         true},
        {"house plot",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             HousePlotItem h;
             h.header.kind = Kind::HousePlot;
             initHousePlotRecord(&h);
             h.props.flags = f;
             const long i = insertItem(Kind::HousePlot, &h.header);
             c = h.props.flags;
             s = tableRecord<HousePlotItem>(doc.housePlots, static_cast<int>(i))->props.flags;
             freeHousePlotRecord(&h);
             return i;
         },
         true},
        {"contour",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             // No kind is set here or for lanes and crossings, because their constructors fill in
             // the header kind themselves.
             ContourLine line;
             line.props.flags = f;
             const long i = insertItem(Kind::ContourLine, &line.header);
             c = line.props.flags;
             s = doc.contours.storage.elementAt(static_cast<int>(i))->props.flags;
             freeContourLine(&line);
             return i;
         },
         true},
        {"boundary",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             // A boundary without nodes is enough: the rule looks at the flags, not at the
             // geometry.
             BoundaryItem b;
             b.header.kind = Kind::SiteBoundary;
             initBoundaryRecord(&b);
             b.props.flags = f;
             const long i = insertItem(Kind::SiteBoundary, &b.header);
             c = b.props.flags;
             s = tableRecord<BoundaryItem>(doc.boundaries, static_cast<int>(i))->props.flags;
             freeBoundaryRecord(&b);
             return i;
         },
         true},
        {"lane",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             DBLane lane;
             lane.props.flags = f;
             const long i = insertItem(Kind::Lane, &lane.header);
             c = lane.props.flags;
             s = keyedTableRecord<DBLane>(doc.lanes, static_cast<int>(i))->props.flags;
             return i;
         },
         true},
        {"crossing",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             // A crossing is stored in the same sort of table as a lane but does not follow the
             // rule, so the table type says nothing about it.
             DBCrossing crossing;
             crossing.props.flags = f;
             const long i = insertItem(Kind::Crossing, &crossing.header);
             c = crossing.props.flags;
             s = keyedTableRecord<DBCrossing>(doc.crossings, static_cast<int>(i))->props.flags;
             return i;
         },
         false},
        {"path",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             PathItem p;
             p.header.kind = Kind::Path;
             initPathRecord(&p);
             p.props.flags = f;
             const long i = insertItem(Kind::Path, &p.header);
             c = p.props.flags;
             s = tableRecord<PathItem>(doc.paths, static_cast<int>(i))->props.flags;
             freePathRecord(&p);
             return i;
         },
         false},
        {"line",
         [&doc](std::uint32_t f, std::uint32_t& c, std::uint32_t& s) {
             LineItem l;
             l.header.kind = Kind::Line;
             l.props.flags = f;
             const long i = insertItem(Kind::Line, &l.header);
             c = l.props.flags;
             s = tableRecord<LineItem>(doc.lines, static_cast<int>(i))->props.flags;
             return i;
         },
         false},
    };
}

TEST_F(InsertionFollowupsTest, ChangeBitRuleSetsTheFirstBitOnlyWhereNeitherIsCarried) {
    for (const ChangeBitCase& c : changeBitCases(doc_)) {
        struct Flags {
            std::uint32_t given;
            std::uint32_t expected;
        };
        // Either bit alone stops the rule, so 0x80 stays 0x80 and does not become 0xC0. Other bits
        // never matter: 0x3 becomes 0x43 for a kind under the rule.
        const Flags table[] = {
            {0x0u, c.ruleApplies ? 0x40u : 0x0u},
            {0x3u, c.ruleApplies ? 0x43u : 0x3u},
            {0x80u, 0x80u},
            {0x40u, 0x40u},
            {0xC0u, 0xC0u},
        };
        for (const Flags& f : table) {
            std::uint32_t caller = 0, stored = 0;
            // All rounds insert into one document, so the index rises from round to round and is
            // only checked for not being negative. Asserting it comes first because a negative
            // index would make the flag results meaningless.
            ASSERT_GE(c.insert(f.given, caller, stored), 0) << c.name;
            // The rule writes to the caller's record as well as the stored one, unlike the change
            // from append request to replacing bit, which shows in the table alone.
            EXPECT_EQ(caller, f.expected) << c.name << " flags " << std::hex << f.given;
            EXPECT_EQ(stored, f.expected) << c.name << " flags " << std::hex << f.given;
        }
    }
}

TEST_F(InsertionFollowupsTest, RoadsAndBoundariesAsk3DViewsToRebuildOnlyWithAutomaticRefresh) {
    struct Case {
        bool autoRefresh;
        ItemKind kind;
        std::uint8_t expected;
    };
    // Plateau and path are tried with the refresh on and still expect 0, which shows that the
    // request depends on the kind as well as on the switch.
    const Case cases[] = {
        {true, Kind::SiteBoundary, 1}, {false, Kind::SiteBoundary, 0}, {true, Kind::Road, 1},
        {false, Kind::Road, 0},        {true, Kind::Plateau, 0},       {true, Kind::Path, 0},
    };
    for (const Case& c : cases) {
        // Cleared in each round, or the 1 left by an earlier case would pass for a request of this
        // one.
        doc_.views3DRebuild = 0;
        autoRefreshFeatures = c.autoRefresh;
        if (c.kind == Kind::SiteBoundary) {
            BoundaryItem b = squareBoundary(0, 0, 10);
            ASSERT_GE(insertItem(c.kind, &b.header), 0);
            freeBoundaryRecord(&b);
        } else if (c.kind == Kind::Road) {
            RoadItem r;
            r.header.kind = Kind::Road;
            initRoadRecord(&r);
            ASSERT_GE(insertItem(c.kind, &r.header), 0);
            freeRoadRecord(&r);
        } else if (c.kind == Kind::Plateau) {
            PlateauItem p;
            p.header.kind = Kind::Plateau;
            initPlateauRecord(&p);
            ASSERT_GE(insertItem(c.kind, &p.header), 0);
            freePlateauRecord(&p);
        } else {
            PathItem p;
            p.header.kind = Kind::Path;
            initPathRecord(&p);
            ASSERT_GE(insertItem(c.kind, &p.header), 0);
            freePathRecord(&p);
        }
        EXPECT_EQ(doc_.views3DRebuild, c.expected) << c.kind << " auto " << c.autoRefresh;
    }
}

// ------------------------------------------------------------------ texts

TEST_F(InsertionFollowupsTest, TextDrawnOnInsertLosesItsPaperSizeFlag) {
    for (bool draw : {true, false}) {
        // Overrides the base set-up, which turns drawing off, for the first round; TearDown
        // restores the saved value.
        drawOnInsert = draw;
        DBText t;
        t.text = DString("North");
        t.font.style |= kPaperSize;
        const int index = insertItem(Kind::Text, &t.header);
        ASSERT_GE(index, 0);
        const DBText* stored = doc_.texts.storage.elementAt(index);
        // The flag survives exactly when the text was not drawn.
        EXPECT_EQ((stored->font.style & kPaperSize) != 0, !draw) << "drawOnInsert " << draw;
        // The caller's own text is not changed.
        EXPECT_NE(t.font.style & kPaperSize, 0u);
        EXPECT_STREQ(stored->text.text(), "North");
    }
}

// ------------------------------------------------------------------ selection

TEST_F(InsertionFollowupsTest, RecordInsertedSelectedBecomesTheSingleSelectionRecord) {
    // Index -1 stands for no single selection; the kind has no meaning then.
    EXPECT_EQ(doc_.singleSelectionIndex, -1);
    LineItem a;
    a.header.kind = Kind::Line;
    ASSERT_EQ(insertItem(Kind::Line, &a.header), 0);
    EXPECT_EQ(doc_.singleSelectionIndex, -1);

    LineItem b = a;
    // The first line received an id on insertion and the copy carries it along, so it is cleared
    // to let the second line get one of its own.
    b.header.itemId = 0;
    b.header.state = StateSelected;
    ASSERT_EQ(insertItem(Kind::Line, &b.header), 1);
    EXPECT_EQ(doc_.singleSelectionKind, Kind::Line);
    EXPECT_EQ(doc_.singleSelectionIndex, 1);

    PointItem p = point(3, 3, 0);
    p.header.state = StateSelected;
    ASSERT_EQ(insertItem(Kind::Point, &p.header), 0);
    EXPECT_EQ(doc_.singleSelectionKind, Kind::Point);
    // The index counts within the table of the recorded kind: the point has index 0 although two
    // lines were inserted before it. Kind and index must be read together.
    EXPECT_EQ(doc_.singleSelectionIndex, 0);

    // An insertion that fails leaves it alone.
    ItemHeader refused;
    refused.kind = Kind::Hotspot;
    // The record is marked selected so that its failure is the one thing that can keep it out of
    // the selection record.
    refused.state = StateSelected;
    long flag = 0;
    EXPECT_EQ(DBaseInsert(&refused, flag), -1);
    EXPECT_EQ(doc_.singleSelectionKind, Kind::Point);
    EXPECT_EQ(doc_.singleSelectionIndex, 0);
}

// ------------------------------------------------------------------ block models

TEST_F(InsertionFollowupsTest, BlockModelOutsideEveryBoundaryStandsOnTheLowestElevation) {
    // Set directly, since there is no boundary here. The two values differ, so the result shows
    // which end of the range is used.
    doc_.minElevation = 12.5;
    doc_.maxElevation = 40.0;
    BlockModelItem m = blockModel({{1, 1, 0}, {5, 1, 0}, {5, 4, 0}, {1, 4, 0}, {1, 1, 0}}, 3.0, FlatRoofType);
    EXPECT_DOUBLE_EQ(blockModelGroundLevel(&m), 12.5);
    ASSERT_EQ(insertItem(Kind::BlockModel, &m.header), 0);
    const BlockModelItem* stored = tableRecord<BlockModelItem>(doc_.blockModels, 0);
    // The stored elevation is the ground level plus the wall height: 12.5 + 3.0 = 15.5.
    EXPECT_DOUBLE_EQ(stored->elevation, 15.5);
    // The caller's record is not changed.
    EXPECT_DOUBLE_EQ(m.elevation, 0.0);
    EXPECT_EQ(stored->roofType, FlatRoofType);
    EXPECT_EQ(stored->header.serial, 1);
    // Edge angles are the left normals of the outline edges (a
    // counterclockwise outline: outward normals turned half round).
    const double expected[4] = {90.0, 180.0, 270.0, 360.0};
    for (int i = 0; i < 4; ++i) {
        // Starts at a value no edge has, so an angle left unwritten fails the check.
        double a = -1.0;
        getBlockModelEdgeAngle(stored, a, i);
        EXPECT_NEAR(a, expected[i], 1e-9) << i;
    }
    freeBlockModelRecord(&m);
    // With fewer than two nodes the ground level is 0.
    BlockModelItem one = blockModel({{1, 1, 0}}, 2.0, FlatRoofType);
    EXPECT_DOUBLE_EQ(blockModelGroundLevel(&one), 0.0);
    freeBlockModelRecord(&one);
}

// A hip roof is built on insertion; a pitch that gives no roof stores the
// model flat and says so with message 8049.
TEST_F(InsertionFollowupsTest, BlockModelRoofIsBuiltOrTurnedFlat) {
    struct Case {
        double pitch;
        std::int32_t roofType;
        int lines;
        bool alert;
    };
    // On the 10 by 6 rectangle a pitch of 45 gives four hip lines from the corners and one ridge
    // between (3,3) and (7,3), five lines in all. A pitch of 95 is past the vertical, so the model
    // is stored as type 3 with no lines and one message.
    for (const Case& c : {Case{45.0, 2, 5, false}, Case{95.0, 3, 0, true}}) {
        desktop::clearMessageBoxLog();
        BlockModelItem m = blockModel({{0, 0, 0}, {10, 0, 0}, {10, 6, 0}, {0, 6, 0}, {0, 0, 0}}, 3.0, 2);
        // The pitch must be on the record before insertion, because the roof is worked out during
        // that call.
        m.pitchAngle = c.pitch;
        const int index = insertItem(Kind::BlockModel, &m.header);
        ASSERT_GE(index, 0);
        const BlockModelItem* stored = tableRecord<BlockModelItem>(doc_.blockModels, index);
        EXPECT_EQ(stored->roofType, c.roofType) << c.pitch;
        EXPECT_EQ(stored->lineCount, c.lines) << c.pitch;
        ASSERT_EQ(desktop::messageBoxLog().size(), c.alert ? 1u : 0u) << c.pitch;
        if (c.alert) {
            EXPECT_NE(desktop::messageBoxLog()[0].text.find("Unable to create slanting ridge"),
                      std::string::npos);
        }
        freeBlockModelRecord(&m);
    }
}

TEST_F(InsertionFollowupsTest, BlockModelRoofFacesTakeThePitchAgainOnInsertion) {
    // The model is flat, so no roof is built and what happens to the faces comes from the pitch
    // alone.
    BlockModelItem m = blockModel({{1, 1, 0}, {5, 1, 0}, {5, 4, 0}, {1, 1, 0}}, 3.0, FlatRoofType);
    m.pitchAngle = 95.0;
    SlopeFace face;
    initSlopeFace(&face);
    setSlopeFacePoint(&face, Point3D{1, 1, 0}, 0);
    setSlopeFacePoint(&face, Point3D{5, 1, 0}, 1);
    face.active = 1;
    face.angle = 30.0;
    // The model takes a copy of the face, so one variable serves for both: the later change to -20
    // does not reach this face. The last argument is 1 for the roof face and 0 for the wall face
    // of the same edge.
    setBlockModelSlopeFace(&m, face, 0, 1);
    face.angle = -20.0;
    setBlockModelSlopeFace(&m, face, 0, 0);
    freeSlopeFace(&face);
    ASSERT_EQ(insertItem(Kind::BlockModel, &m.header), 0);
    const BlockModelItem* stored = tableRecord<BlockModelItem>(doc_.blockModels, 0);
    SlopeFace roof, wall;
    // Faces own their point lists. They are initialised before a face is read into them and freed
    // at the end.
    initSlopeFace(&roof);
    initSlopeFace(&wall);
    ASSERT_TRUE(getBlockModelSlopeFace(stored, roof, 0, 1));
    ASSERT_TRUE(getBlockModelSlopeFace(stored, wall, 0, 0));
    EXPECT_DOUBLE_EQ(stored->pitchAngle, 95.0);
    // The roof face gives up its 30 degrees for the model's pitch, held to 89.9 because 95 is too
    // steep, while the model's own pitch stays 95. The face is also switched off and loses its
    // points. The wall face keeps both its angle and its two points.
    EXPECT_DOUBLE_EQ(roof.angle, 89.9);
    EXPECT_EQ(roof.active, 0);
    EXPECT_EQ(roof.pointCount, 0);
    EXPECT_DOUBLE_EQ(wall.angle, -20.0);
    EXPECT_EQ(wall.pointCount, 2);
    // The caller's faces are its own.
    SlopeFace callerRoof;
    initSlopeFace(&callerRoof);
    ASSERT_TRUE(getBlockModelSlopeFace(&m, callerRoof, 0, 1));
    EXPECT_DOUBLE_EQ(callerRoof.angle, 30.0);
    freeSlopeFace(&roof);
    freeSlopeFace(&wall);
    freeSlopeFace(&callerRoof);
    freeBlockModelRecord(&m);
}

// Nodes inside the site boundary take the level of a plateau or house plot
// holding them, else the height of the surface (here a level terrain, raised
// to the case's height); the outline lookup is still a placeholder that
// finds no outline.
TEST_F(InsertionFollowupsTest, BlockModelGroundLevelMixesBoundaryAndLowestElevation) {
    BoundaryItem b = squareBoundary(0, 0, 10);
    ASSERT_EQ(insertItem(Kind::SiteBoundary, &b.header), 0);
    freeBoundaryRecord(&b);
    // The insertion recomputed the elevation range; the case sets its own.
    doc_.minElevation = 5.0;

    // The level found is the highest one any node asks for: nodes outside ask for the lowest
    // elevation, nodes inside for the terrain. With 5 as the lowest elevation, terrain at 21 gives
    // 21 and terrain at 1 gives 5. With no node outside, the lowest elevation has no say, so
    // terrain at 3 gives 3.
    struct Case {
        std::vector<Point3D> nodes;
        double terrain;
        double ground;
    };
    const Case cases[] = {
        // Outside nodes only: the lowest elevation.
        {{{20, 20, 30}, {25, 20, 30}, {25, 25, 30}, {20, 20, 30}}, 30.0, 5.0},
        // Nodes inside on terrain above the lowest elevation: the terrain wins.
        {{{8, 8, 20}, {12, 8, 0}, {12, 12, 0}, {9, 9, 21}, {8, 8, 20}}, 21.0, 21.0},
        // Inside nodes on terrain below the lowest elevation: an outside node wins.
        {{{8, 8, 1}, {12, 8, 0}, {8, 9, 2}, {8, 8, 1}}, 1.0, 5.0},
        // Only inside nodes: the terrain, whatever the nodes' own z.
        {{{2, 2, 3}, {4, 2, 3}, {4, 4, 3}, {2, 4, 3}, {3, 3, 50}}, 3.0, 3.0},
    };
    // The loop works on the terrain directly, so the test stops here if the inserted boundary has
    // not left one.
    ASSERT_NE(doc_.terrain, nullptr);
    double level = 0.0;
    for (const Case& c : cases) {
        // Heights are shifted by a difference, not set, so the current level is carried along: the
        // steps are 30, -9, -20 and 2.
        double dz = c.terrain - level;
        doc_.terrain->shiftHeights(dz);
        level = c.terrain;
        BlockModelItem m = blockModel(c.nodes, 2.0, FlatRoofType);
        // The level frame of the network interpolates to within rounding.
        EXPECT_NEAR(blockModelGroundLevel(&m), c.ground, 1e-6);
        const int index = insertItem(Kind::BlockModel, &m.header);
        ASSERT_GE(index, 0);
        // The stored elevation adds the wall height of 2 to the ground level, for example 21 + 2 =
        // 23 in the second case.
        EXPECT_NEAR(tableRecord<BlockModelItem>(doc_.blockModels, index)->elevation, c.ground + 2.0, 1e-6);
        freeBlockModelRecord(&m);
    }
}

// ------------------------------------------------------------------ contour lines

TEST_F(InsertionFollowupsTest, ContourLineCopyIsIndependentAndAReusedSlotDropsTheOldPieces) {
    // Piece i runs from (i, 0) to (i + 1, 1), so a piece can be recognised by its end: the third
    // one ends at x = 3.
    auto contour = [](ContourLine& c, double level, int pieces) {
        initContourLine(&c);
        c.level = level;
        for (int i = 0; i < pieces; ++i) {
            ContourPiece p;
            p.start = {double(i), 0};
            p.end = {double(i + 1), 1};
            EXPECT_TRUE(setContourPiece(&c, i, p));
        }
    };
    ContourLine first;
    contour(first, 10.0, 3);
    ASSERT_EQ(insertItem(Kind::ContourLine, &first.header), 0);
    // The caller's pieces are released before the stored line is read, so a table record sharing
    // them would show up below.
    freeContourLine(&first);
    ContourLine* stored = doc_.contours.storage.elementAt(0);
    std::int32_t pieces = 0;
    contourPieceCount(stored, pieces);
    EXPECT_EQ(pieces, 3);
    ContourPiece p;
    getContourPiece(stored, 2, p);
    EXPECT_EQ(p.end.x, 3.0);
    EXPECT_EQ(stored->header.serial, 1);

    // Deleted by operation 1, reused by operation 2.
    stored->header.state = StateDeleted;
    // Frees the slot for reuse, since its deletion belongs to serial 1.
    doc_.currentSerial = 2;
    ContourLine second;
    contour(second, 20.0, 1);
    ASSERT_EQ(insertItem(Kind::ContourLine, &second.header), 0);
    freeContourLine(&second);
    stored = doc_.contours.storage.elementAt(0);
    contourPieceCount(stored, pieces);
    // One piece, not three: the new line takes over the slot whole and nothing of the longer list
    // remains. The count of 1 below shows that no second slot was opened.
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(stored->level, 20.0);
    EXPECT_EQ(doc_.contours.count, 1);
}

TEST_F(InsertionFollowupsTest, ContourTableGrowsWithConstructedRecords) {
    const int capacity = doc_.contours.storage._limit;
    // One insertion more than the capacity, so the last one has to grow the table.
    for (int i = 0; i <= capacity; ++i) {
        ContourLine c;
        c.level = i;
        ASSERT_EQ(insertItem(Kind::ContourLine, &c.header), i);
        freeContourLine(&c);
    }
    // Growth must leave at least one unused record behind the new one, because the last check
    // reads the record at capacity + 1. Its kind is set although nothing was inserted there, so
    // spare records are constructed, not left as raw memory.
    EXPECT_GT(doc_.contours.storage._limit, capacity + 1);
    EXPECT_EQ(doc_.contours.storage.elementAt(capacity)->level, capacity);
    EXPECT_EQ(doc_.contours.storage.elementAt(capacity + 1)->header.kind, Kind::ContourLine);
}

// ------------------------------------------------------------------ lanes and crossings

template <class T>
void expectKeyedTableGrowth(KeyedRecordTable& table, ItemKind kind) {
    // The table grows when an insertion would fill it, not when it is already full: 99 records
    // leave the capacity at 100, and the hundredth makes it 200. A failed ASSERT in here ends this
    // function but not the test that called it.
    const int start = keyedTableCapacity<T>(table);
    ASSERT_EQ(start, 100);
    for (int i = 0; i < 99; ++i) {
        T record;
        ASSERT_EQ(insertItem(kind, &record.header), i);
    }
    EXPECT_EQ(keyedTableCapacity<T>(table), 100);
    T record;
    ASSERT_EQ(insertItem(kind, &record.header), 99);
    EXPECT_EQ(table.count, 100);
    // Asserted, not just expected, because the loop below reads up to index 199.
    ASSERT_EQ(keyedTableCapacity<T>(table), 200);
    // Every record of the new storage is an empty constructed one.
    const T* all = handleData<T>(table.storage);
    for (int i = 100; i < 200; ++i) {
        ASSERT_EQ(all[i].header.kind, kind) << i;
        ASSERT_EQ(all[i].header.itemId, 0) << i;
    }
    // Ids start at 1 in a new document, so the record at index 99 has id 100.
    EXPECT_EQ(all[99].header.itemId, 100);
    EXPECT_EQ(all[99].header.serial, 1);
}

TEST_F(InsertionFollowupsTest, HundredthLaneGrowsTheTableWithEmptyLanes) {
    expectKeyedTableGrowth<DBLane>(doc_.lanes, Kind::Lane);
    // Fetched after the growth, as the storage may have moved. Slot 150 lies in the added half,
    // and its null handle shows that an empty lane holds no memory for segments.
    const DBLane* all = handleData<DBLane>(doc_.lanes.storage);
    EXPECT_EQ(all[150].segments.usedCount(), 0);
    EXPECT_EQ(all[150].segments._handle, nullptr);
}

TEST_F(InsertionFollowupsTest, HundredthCrossingGrowsTheTableWithEmptyCrossings) {
    expectKeyedTableGrowth<DBCrossing>(doc_.crossings, Kind::Crossing);
    const DBCrossing* all = handleData<DBCrossing>(doc_.crossings.storage);
    // Both lists of an unused crossing are without storage until something is put in.
    EXPECT_EQ(all[150].segmentList._handle, nullptr);
    EXPECT_EQ(all[150].corners._handle, nullptr);
}

TEST_F(InsertionFollowupsTest, StoredLaneOwnsItsSegmentsAndReusedSlotKeepsNothingOfTheOldLane) {
    DBLane lane;
    ASSERT_TRUE(lane.segments.reset(3, 0));
    for (int i = 0; i < 3; ++i) lane.segments.elementAt(i)->header.itemId = 10 + i;
    // The number of used segments is set apart from the room made for them, after the elements
    // have been filled.
    lane.segments.setCount(3);
    lane.ext.processed[1] = 1;
    ASSERT_EQ(insertItem(Kind::Lane, &lane.header), 0);
    DBLane* stored = keyedTableRecord<DBLane>(doc_.lanes, 0);
    // Different handles mean that the segments were copied, not shared. The processed mark, in
    // contrast, is not taken over into the table.
    EXPECT_NE(stored->segments._handle, lane.segments._handle);
    EXPECT_EQ(stored->ext.processed[1], 0);
    // The caller's list is changed and then emptied; the stored lane must still have three
    // segments with ids 10, 11 and 12.
    lane.segments.elementAt(2)->header.itemId = 99;
    lane.segments.reset(0, -1);
    ASSERT_EQ(stored->segments.usedCount(), 3);
    EXPECT_EQ(stored->segments.elementAt(2)->header.itemId, 12);
    // The search gives the position of the segment with that id, here 1 for id 11, and -1 when
    // there is none.
    EXPECT_EQ(stored->findSegment(11), 1);

    // A slot deleted by an earlier operation takes the new lane whole.
    stored->header.state = StateDeleted;
    doc_.currentSerial = 2;
    DBLane other;
    ASSERT_TRUE(other.segments.reset(1, 0));
    other.segments.elementAt(0)->header.itemId = 77;
    other.segments.setCount(1);
    ASSERT_EQ(insertItem(Kind::Lane, &other.header), 0);
    stored = keyedTableRecord<DBLane>(doc_.lanes, 0);
    EXPECT_EQ(stored->segments.usedCount(), 1);
    EXPECT_EQ(stored->findSegment(77), 0);
    // Id 12 belonged to the old lane. Finding it here would mean that the reused slot had kept old
    // segments.
    EXPECT_EQ(stored->findSegment(12), -1);
    EXPECT_EQ(stored->header.serial, 2);
}

TEST_F(InsertionFollowupsTest, StoredCrossingOwnsItsLists) {
    DBCrossing crossing;
    ASSERT_TRUE(crossing.segmentList.setSize(2, 2));
    CrossingSide side;
    side.laneId = 4;
    side.segmentId = 9;
    ASSERT_TRUE(crossing.segmentList.append(side));
    crossing.level = 3.5;
    ASSERT_EQ(insertItem(Kind::Crossing, &crossing.header), 0);
    // Released before the stored crossing is read, so its list must be a copy of its own.
    crossing.segmentList.release();
    const DBCrossing* stored = keyedTableRecord<DBCrossing>(doc_.crossings, 0);
    ASSERT_EQ(stored->segmentList._count, 1);
    EXPECT_EQ(stored->segmentList.elementAt(0)->segmentId, 9);
    EXPECT_EQ(stored->level, 3.5);
}

// ------------------------------------------------------------------ feedback block

TEST_F(InsertionFollowupsTest, FeedbackItemsReplaceTheBlockContents) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.end = {4, 4, 0};
    PointItem p = point(2, 2, 0);
    // A reference to the document's own block, so the checks after each call see its current
    // contents.
    const BlockItem& block = doc_.feedbackBlock;
    const int lines = blockListOfKind(Kind::Line);
    const int points = blockListOfKind(Kind::Point);

    // Values that no call in this test writes, so that both keeping and resetting the range can be
    // told apart.
    doc_.feedbackDrawFirst = 3;
    doc_.feedbackDrawLast = 7;
    // The first argument says how many of the records after it are to be taken; they may be of
    // different kinds, and each goes to the list of its kind.
    setFeedbackItems(2, &l, &p);
    EXPECT_EQ(blockMemberCount(&block), 2);
    // A non-zero count keeps the draw range.
    EXPECT_EQ(doc_.feedbackDrawFirst, 3);
    EXPECT_EQ(doc_.feedbackDrawLast, 7);

    // The same items again: still one copy of each.
    setFeedbackItems(2, &l, &p);
    // Still 2 and not 4, since each call empties the block before it copies.
    EXPECT_EQ(blockMemberCount(&block), 2);
    EXPECT_EQ(block.lists[lines].count, 1);
    EXPECT_EQ(block.lists[points].count, 1);
    EXPECT_EQ(handleData<LineItem>(block.lists[lines].members)[0].end.x, 4);

    // A count below the records given takes the first ones.
    setFeedbackItems(1, &p, &l);
    EXPECT_EQ(blockMemberCount(&block), 1);
    EXPECT_EQ(block.lists[points].count, 1);

    // A count of 0 empties the block and is the one case that also resets the draw range, to 0 and
    // -1, which covers no item.
    setFeedbackItems(0);
    EXPECT_EQ(blockMemberCount(&block), 0);
    EXPECT_EQ(doc_.feedbackDrawFirst, 0);
    EXPECT_EQ(doc_.feedbackDrawLast, -1);
}

TEST_F(InsertionFollowupsTest, FeedbackCopiesOutliveTheCallersRecords) {
    VertexListItem pl;
    pl.header.kind = Kind::Polyline;
    initVertexList(&pl);
    const Point3D pts[2] = {{0, 0, 0}, {6, 8, 0}};
    // Vertices are set in index order on an initialised list, and each is passed by address.
    for (int i = 0; i < 2; ++i) setCurveVertex(&pl, &pts[i], i);
    setFeedbackItems(1, &pl.header);
    // The caller's vertices go before the block is read. The second vertex still has y = 8
    // afterwards, so the block holds its own copy of them and not just of the record.
    freeVertexList(&pl);
    const BlockItem& block = doc_.feedbackBlock;
    const int k = blockListOfKind(Kind::Polyline);
    ASSERT_EQ(block.lists[k].count, 1);
    const VertexListItem& copy = handleData<VertexListItem>(block.lists[k].members)[0];
    Point3D v;
    getCurveVertex(&copy, &v, 1);
    EXPECT_EQ(v.y, 8);
}

}  // namespace
