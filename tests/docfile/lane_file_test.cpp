// Lanes in the record stream: the lane object (record 1001 with its segment
// list 1000) written in two passes and read back in either byte order (a
// big-endian object made by an independent Python writer), the checks of
// its counts, the lane table (record 1008) through Save and Open, and a
// block that keeps a lane.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "database/blocks.h"
#include "docfile/record_stream.h"
#include "docfile/stream_reader.h"
#include "platform/file_object.h"
#include "object_reader.h"
#include "reader_fixture.h"
#include "roads/lane_records.h"
#include "stream_files.h"
#include "stream_fixture.h"

namespace {

using namespace streamfiles;
using namespace LaneSegmentFlag;

// Starting from a default segment clears anything the caller left in it. expectSameLane compares
// whole CurveSegment values with memcmp, so a stale radius or angle would count as a difference
// even though a line does not use it.
void setLine(CurveSegment& c, Point3D p, Point3D q) {
    c = CurveSegment{};
    c.kind = kSegmentLine;
    c.start = p;
    c.end = q;
}

// The angles are fixed at 270 to 360 degrees, the quarter from straight below the centre to its
// right. The end points are not computed from them, so the caller must pass matching ones: centre
// (10, 10) with radius 10 goes with (10, 0) and (20, 10).
void setArc(CurveSegment& c, Point3D centre, double r, Point3D p, Point3D q) {
    c = CurveSegment{};
    c.kind = kSegmentArc;
    c.centre = centre;
    c.radius = r;
    c.startAngle = 270;
    c.endAngle = 360;
    c.start = p;
    c.end = q;
}

// Fills the fields that both sample segments share. The box is taken as a reference to an array of
// four, which keeps its size known: sizeof box is 32 bytes here, where a plain pointer parameter
// would copy only the size of a pointer.
void setCommon(DBLaneSegment& s, std::int32_t id, std::int32_t shape, std::uint32_t flags,
               const double (&box)[4]) {
    s.header.itemId = id;
    s.segmentKind = shape;
    s.props.flags = flags;
    for (double& h : s.halfWidths) h = 1.0;
    std::memcpy(s.bounds, box, sizeof box);
    s.minSlope = 0.5;
    s.maxSlope = 2.5;
    s.slantUp = 30.0;
    s.slantDown = 40.0;
}

// The lane the Python writer writes: a straight and a bend.
DBLane sampleLane() {
    // The values must stay equal to those in lane_writer.py. A change on one side alone breaks the
    // big-endian test, while the round trip through the C++ writer would still pass.
    DBLane lane;
    lane.header.itemId = 4;
    lane.header.tileMaskLow = 3;
    lane.header.tileMaskHigh = 0;
    lane.props.penWidth = 0.25;
    lane.props.colour = 3;
    lane.props.flags = 0x100;
    // The box encloses both segment boxes: {0, -1, 10, 1} of the straight and {10, -1, 21, 10} of
    // the bend together give {0, -1, 21, 10}.
    const double box[4] = {0, -1, 21, 10};
    std::memcpy(lane.bounds, box, sizeof box);
    // Room for three with only two appended keeps capacity and count different, so a writer or
    // reader that mixed up the two fields would be noticed.
    EXPECT_TRUE(lane.segments.reset(3, 3));
    DBLaneSegment straight;
    setCommon(straight, 1, LaneSegmentShape::Straight, Forward | CapAtStart | Road, {0, -1, 10, 1});
    setLine(straight.centreLine, {0, 0, 1}, {10, 0, 2});
    setLine(straight.leftSide, {0, 1, 1}, {10, 1, 2});
    setLine(straight.rightSide, {0, -1, 1}, {10, -1, 2});
    DBLaneSegment bend;
    setCommon(bend, 2, LaneSegmentShape::Bend, Forward | CapAtEnd | Road, {10, -1, 21, 10});
    // The bend takes over where the straight ends, at (10, 0, 2). The three arcs share one centre
    // and differ by one unit of radius: 9 for the left side, starting at (10, 1), and 11 for the
    // right, starting at (10, -1).
    setArc(bend.centreLine, {10, 10, 0}, 10, {10, 0, 2}, {20, 10, 3});
    setArc(bend.leftSide, {10, 10, 0}, 9, {10, 1, 2}, {19, 10, 3});
    setArc(bend.rightSide, {10, 10, 0}, 11, {10, -1, 2}, {21, 10, 3});
    EXPECT_TRUE(lane.segments.append(straight));
    EXPECT_TRUE(lane.segments.append(bend));
    return lane;
}

// Compares by bytes where a part is a plain block of values, so doubles must agree to the last bit
// and not just nearly.
void expectSameLane(const DBLane& a, const DBLane& b) {
    EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof a.header), 0);
    EXPECT_EQ(std::memcmp(&a.ext, &b.ext, sizeof a.ext), 0);
    EXPECT_EQ(std::memcmp(&a.props, &b.props, sizeof a.props), 0);
    EXPECT_EQ(std::memcmp(a.bounds, b.bounds, sizeof a.bounds), 0);
    // A failed ASSERT leaves this helper at once, which keeps the loop below from indexing past
    // the shorter list. It does not end the calling test, which carries on with its next line.
    ASSERT_EQ(a.segments._count, b.segments._count);
    EXPECT_EQ(a.segments._limit, b.segments._limit);
    EXPECT_EQ(a.segments.delta(), b.segments.delta());
    for (int i = 0; i < a.segments._count; ++i) {
        SCOPED_TRACE(i);
        const DBLaneSegment& s = *a.segments.elementAt(i);
        const DBLaneSegment& t = *b.segments.elementAt(i);
        EXPECT_EQ(std::memcmp(&s.header, &t.header, sizeof s.header), 0);
        EXPECT_EQ(std::memcmp(&s.props, &t.props, sizeof s.props), 0);
        EXPECT_EQ(s.segmentKind, t.segmentKind);
        EXPECT_EQ(std::memcmp(&s.centreLine, &t.centreLine, sizeof s.centreLine), 0);
        EXPECT_EQ(std::memcmp(&s.leftSide, &t.leftSide, sizeof s.leftSide), 0);
        EXPECT_EQ(std::memcmp(&s.rightSide, &t.rightSide, sizeof s.rightSide), 0);
        EXPECT_EQ(std::memcmp(s.halfWidths, t.halfWidths, sizeof s.halfWidths), 0);
        EXPECT_EQ(std::memcmp(s.bounds, t.bounds, sizeof s.bounds), 0);
        EXPECT_EQ(s.minSlope, t.minSlope);
        EXPECT_EQ(s.slantDown, t.slantDown);
    }
}

ObjectBytes writeLane(const DBLane& lane) { return writeObject(lane); }

// The mark tells the stream reader which byte order the bytes are in; the lambda only passes the
// opened stream and its buffer on to the lane.
bool readLane(const Bytes& bytes, std::int16_t mark, DBLane& lane) {
    return readObject(bytes, mark,
                      [&](std::int32_t file, Handle buffer) { return lane.readRecord(file, buffer); });
}

// A lane record with a hand-made segment list head and `payload` zero bytes.
Bytes laneWithHead(std::int32_t capacity, std::int32_t count, std::int32_t step, std::int32_t payload) {
    // A default lane takes 144 bytes, 112 for the lane itself and 32 for an empty segment list
    // head. Cutting it to 112 drops that head so that the hand-made one can take its place. The
    // size field at offset 4 of the lane still says 144, whatever payload follows.
    Bytes lane = writeLane(DBLane()).bytes;
    lane.resize(112);
    Built head(32, ByteOrder::Little);
    head.opening(1000).i32(8, capacity).i32(12, count).i32(16, step).i32(20, -1).i32(24, 32).i32(28, payload);
    return join({lane, head.bytes(), Bytes(static_cast<std::size_t>(payload), 0)});
}

class LaneFileTest : public ReaderDocumentTest {};

TEST_F(LaneFileTest, ALaneWithoutSegmentsIsTwoHeads) {
    DBLane empty;
    empty.header.itemId = 9;
    const ObjectBytes w = writeLane(empty);
    ASSERT_TRUE(w.pass1);
    ASSERT_TRUE(w.pass2);
    // The total is 112 bytes of lane and 32 bytes of list head: a list without elements still
    // writes its head, which is why the reader can count on finding one.
    EXPECT_EQ(w.total, 144);
    ASSERT_EQ(w.bytes.size(), 144u);
    EXPECT_EQ(i16At(w.bytes, 0), 0x2323);
    EXPECT_EQ(i16At(w.bytes, 2), 1001);
    EXPECT_EQ(i32At(w.bytes, 4), 144);
    EXPECT_EQ(i32At(w.bytes, 8), 32);      // kind
    EXPECT_EQ(i32At(w.bytes, 8 + 24), 9);  // item id
    EXPECT_EQ(i16At(w.bytes, 112 + 2), 1000);
    EXPECT_EQ(i32At(w.bytes, 112 + 4), 32);
    EXPECT_EQ(i32At(w.bytes, 112 + 12), 0);  // count
    EXPECT_EQ(i32At(w.bytes, 112 + 20), -1);
    EXPECT_EQ(i32At(w.bytes, 112 + 24), 32);
    EXPECT_EQ(i32At(w.bytes, 112 + 28), 0);  // payload
    DBLane back;
    // The target gets storage for two segments beforehand, so the last check proves that reading
    // an empty list gives the old storage up and does not merely leave a fresh list untouched.
    ASSERT_TRUE(back.segments.reset(2, 2));
    ASSERT_TRUE(readLane(w.bytes, kMarkLittle, back));
    EXPECT_EQ(back.header.itemId, 9);
    EXPECT_EQ(back.segments._count, 0);
    EXPECT_FALSE(back.segments.hasStorage());
}

TEST_F(LaneFileTest, StraightsAndBendsRoundTrip) {
    const DBLane lane = sampleLane();
    const ObjectBytes w = writeLane(lane);
    ASSERT_TRUE(w.pass1 && w.pass2);
    // Each segment without link points takes 584 bytes, a 520-byte record and two empty 32-byte
    // list heads. The lane is therefore 112 + 32 + 1168 = 1312 bytes.
    EXPECT_EQ(w.total, 112 + 32 + 2 * 584);
    EXPECT_EQ(static_cast<std::int32_t>(w.bytes.size()), w.total);
    EXPECT_EQ(i32At(w.bytes, 112 + 8), 3);  // capacity
    EXPECT_EQ(i32At(w.bytes, 112 + 12), 2);
    EXPECT_EQ(i32At(w.bytes, 112 + 16), 3);  // step
    EXPECT_EQ(i32At(w.bytes, 112 + 28), 2 * 584);
    DBLane back;
    ASSERT_TRUE(readLane(w.bytes, kMarkLittle, back));
    expectSameLane(lane, back);
}

TEST_F(LaneFileTest, ABigEndianLaneFromAnIndependentWriterReadsAsTheSameLane) {
    // A round trip cannot show a layout mistake that the C++ writer and reader share. Bytes from a
    // separate writer can, and they cover the swapping of each field as well.
    const Bytes big = pythonWrittenBytes("lane_writer.py");
    ASSERT_EQ(big.size(), 112u + 32 + 2 * 584);
    DBLane read;
    ASSERT_TRUE(readLane(big, kMarkBig, read));
    expectSameLane(sampleLane(), read);
}

TEST_F(LaneFileTest, SegmentListHeadsAreCheckedBeforeTheListIsSized) {
    // The fields limit and delta are the expected capacity and step after reading. They are looked
    // at only when ok is true, so the refused cases leave them at 0.
    struct Case {
        const char* name;
        std::int32_t capacity, count, step, payload;
        bool ok;
        std::int32_t limit, delta;
    };
    // An oversized capacity is cut to 9999 and accepted, while a bad count is refused. In the last
    // case 50 segments would need 50 x 584 = 29200 bytes, but the payload has 584, room for one.
    const Case cases[] = {
        {"capacity 20000 reads as 9999", 20000, 0, 7, 0, true, 9999, 7},
        {"step -1 keeps the step", 4, 0, -1, 0, true, 4, 3},
        {"count 30000 under capacity 20000", 20000, 30000, 4, 0, false, 0, 0},
        {"count above capacity", 2, 3, 4, 0, false, 0, 0},
        {"negative count", 4, -1, 4, 0, false, 0, 0},
        {"negative capacity", -4, 0, 4, 0, false, 0, 0},
        {"more segments than the stream holds", 100, 50, 4, 584, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBLane lane;
        // The step of 3 set here is what the step -1 case expects to find again afterwards. The
        // other accepted case brings its own step, 7, which must replace it.
        ASSERT_TRUE(lane.segments.reset(1, 3));
        // The byte count of all handles is taken before reading. A refused head may release the
        // old storage but must not allocate for the claimed capacity, hence the check for less or
        // equal and not for equality.
        const std::int64_t before = handleByteCount();
        const bool ok = readLane(laneWithHead(c.capacity, c.count, c.step, c.payload), kMarkLittle, lane);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(lane.segments._limit, c.limit);
            EXPECT_EQ(lane.segments.delta(), c.delta);
            EXPECT_EQ(lane.segments._count, 0);
        } else {
            EXPECT_LE(handleByteCount(), before) << "a refused head sized the list";
        }
    }
}

TEST_F(LaneFileTest, ReadingIntoAListOfTheSameCapacityReusesItsStorage) {
    const ObjectBytes w = writeLane(sampleLane());
    DBLane lane;
    ASSERT_TRUE(lane.segments.reset(3, 3));
    // The list has no counted elements yet, but slot 0 already exists within its capacity and now
    // owns a link list. Reading reuses that slot, so it has to empty the link list as well as
    // overwrite the plain fields.
    ASSERT_TRUE(lane.segments.elementAt(0)->leftLinks.reset(4, 4));
    const Handle storage = lane.segments._handle;
    ASSERT_TRUE(readLane(w.bytes, kMarkLittle, lane));
    EXPECT_EQ(lane.segments._handle, storage);
    EXPECT_FALSE(lane.segments.elementAt(0)->leftLinks.hasStorage()) << "the old link list was emptied";
    expectSameLane(sampleLane(), lane);
}

// Stores a lane in the next slot of the document's lane table.
DBLane& storeLane(DocumentRecord& doc, const DBLane& lane, ItemState state, std::int32_t serial) {
    // The slot is taken by raising the table's count, with no check for room, so callers rely on
    // the table of a new document being large enough for the few lanes they store.
    const int index = doc.lanes.count++;
    DBLane* slot = keyedTableRecord<DBLane>(doc.lanes, index);
    slot->assign(lane);
    // State and serial are set after assign because assign brings the header of the given lane
    // along; set earlier, they would be overwritten.
    slot->header.state = state;
    slot->header.serial = serial;
    return *slot;
}

TEST_F(LaneFileTest, TheLaneTableKeepsLiveLanesThroughSaveAndOpen) {
    DBLane second = sampleLane();
    second.header.itemId = 5;
    storeLane(doc_, sampleLane(), StateNormal, 3);
    // The deleted lane stands between two live ones, so a normal save has to close the gap: the
    // third lane, item 6, comes back at index 1.
    storeLane(doc_, second, StateDeleted, 4);
    DBLane third;  // a lane without segments
    third.header.itemId = 6;
    storeLane(doc_, third, StateNormal, 4);
    doc_.laneSegmentNextId = 17;
    doc_.lanes.nextId = 7;

    const StreamRun quiet = runStream(true);
    ASSERT_TRUE(quiet.pass2);
    ASSERT_EQ(quiet.counted, quiet.written);
    const std::int64_t q = findRecord(quiet.bytes, 1008);
    ASSERT_GE(q, 0);
    EXPECT_EQ(i32At(quiet.bytes, static_cast<std::size_t>(q) + 8), 3) << "a quiet save holds every slot";

    // A normal save drops the deleted lane, unlike the quiet one above, and writes the serials as
    // 0.
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    ASSERT_EQ(run.counted, run.written);
    const std::int64_t at = findRecord(run.bytes, 1008);
    ASSERT_GE(at, 0);
    const auto t = static_cast<std::size_t>(at);
    EXPECT_EQ(i32At(run.bytes, t + 8), 2);
    // The table's payload is the sum of its lanes without the 32-byte table head: 1312 bytes for
    // the sample lane and 144 for the empty one, 1456 in all.
    EXPECT_EQ(i32At(run.bytes, t + 12), (112 + 32 + 2 * 584) + (112 + 32));
    EXPECT_EQ(i32At(run.bytes, t + 16), 32);
    EXPECT_EQ(i32At(run.bytes, t + 20), 17);
    EXPECT_EQ(i32At(run.bytes, t + 24), 7);
    EXPECT_EQ(i16At(run.bytes, t + 32 + 2), 1001);
    // The first lane starts 32 bytes into the table, its item header 8 bytes into the lane and the
    // serial 8 bytes into that header. The lane was stored with serial 3.
    EXPECT_EQ(i32At(run.bytes, t + 32 + 8 + 8), 0) << "the serial of a normal save";

    newDocument();
    ASSERT_TRUE(readStream(run.bytes));
    EXPECT_EQ(doc_.lanes.count, 2);
    EXPECT_EQ(doc_.laneSegmentNextId, 17);
    EXPECT_EQ(doc_.lanes.nextId, 7);
    DBLane expected = sampleLane();
    // sampleLane leaves the state at its default, while storeLane set it to StateNormal. Without
    // this line the byte comparison of the headers would fail.
    expected.header.state = StateNormal;
    expectSameLane(expected, *keyedTableRecord<DBLane>(doc_.lanes, 0));
    const DBLane& last = *keyedTableRecord<DBLane>(doc_.lanes, 1);
    EXPECT_EQ(last.header.itemId, 6);
    EXPECT_EQ(last.segments._count, 0);

    // The opened lanes are found by snapping.
    Point2D p{9.5, 0.8};
    // The nearest point is (10, 1), where the left sides of the straight and the bend meet: 0.5
    // away in x and 0.2 in y, about 0.539.
    EXPECT_NEAR(keyedTableRecord<DBLane>(doc_.lanes, 0)->distanceTo(p), std::hypot(0.5, 0.2), 1e-9);

    const StreamRun again = runStream(false);
    ASSERT_TRUE(again.pass2);
    EXPECT_TRUE(again.bytes == run.bytes) << "the stream changed on a second save";
}

TEST_F(LaneFileTest, ADamagedLaneTableFailsTheOpenWithoutHarm) {
    storeLane(doc_, sampleLane(), StateNormal, 3);
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const std::int64_t at = findRecord(run.bytes, 1008);
    ASSERT_GE(at, 0);
    const auto t = static_cast<std::size_t>(at);
    struct Case {
        const char* name;
        std::size_t offset;
        std::int32_t value;
    };
    // Offsets count from the table head at t: the first lane at t + 32, its segment list head 112
    // bytes further, and in that head the capacity at 8 and the count at 12.
    const Case cases[] = {
        {"negative lane count", t + 8, -1},
        {"lane count above the table limit", t + 8, 2000000000},
        {"more lanes than the stream holds", t + 8, 5000},
        {"segment count 30000 above its capacity", t + 32 + 112 + 12, 30000},
        {"segment capacity 20000, count 30000", t + 32 + 112 + 8, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = run.bytes;
        put32(damaged, c.offset, c.value);
        // A capacity of 20000 alone is no error, since it is read as 9999 and the real count of 2
        // fits. The count is raised too, so that this case has something to refuse.
        if (c.offset == t + 32 + 112 + 8) put32(damaged, t + 32 + 112 + 12, 30000);
        newDocument();
        EXPECT_FALSE(readStream(damaged));
    }
}

TEST_F(LaneFileTest, ABlockKeepsItsLaneThroughSaveAndOpen) {
    BlockItem& placed = placeBlock("Junction");
    const DBLane lane = sampleLane();
    // The block is given only the address of the lane's header, yet it must keep the whole lane,
    // segments included. The comparison after reopening checks this.
    addItemToBlock(&placed, &lane.header);
    // The position of lanes among the block's item lists. The count check below fails first if
    // lanes are ever kept in another list.
    constexpr int kLaneList = 15;
    ASSERT_EQ(placed.lists[kLaneList].count, 1);

    StreamRun run;
    const BlockItem* read = saveAndReopenTheBlock(run);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->lists[kLaneList].count, 1);
    expectSameLane(lane, *handleData<DBLane>(read->lists[kLaneList].members));

    expectTheSameStreamSavedAgain(run);
}

}  // namespace
