// Lane segments in the record stream: the 520-byte record with its two
// link-point lists, written in two passes and read back in either byte
// order (a big-endian record made by an independent Python writer), the
// refusal of damaged lists, and a block holding lane segments saved and
// opened.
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

// Builds a level-in-y segment ten units long with sides one unit off the centre line, at y + 1 and
// y - 1. With links at 0 the left list is never sized, so it has no capacity either.
DBLaneSegment sampleSegment(std::int32_t id, double y, int links) {
    DBLaneSegment s;
    s.header.itemId = id;
    s.header.linkId = 5;
    EXPECT_TRUE(s.buildStraight({1, y, 3}, {11, y, 4}, 2.0, true));
    // The bounds come from the geometry, so this has to follow buildStraight.
    s.calcBounds();
    s.props.flags |= LaneSegmentFlag::CapAtStart | LaneSegmentFlag::Road;
    s.minSlope = 1.5;
    s.maxSlope = 9.0;
    s.slantUp = 35.0;
    s.slantDown = 45.0;
    // Four different bytes make a missing or doubled byte swap visible; a value such as 0 would
    // read the same in either order.
    s.centreLine.tag = 0x01020304;
    if (links > 0) {
        EXPECT_TRUE(s.leftLinks.reset(5, 5));
        // The points lie along the segment with t matching x: it runs from x = 1 to 11, so x = 3
        // gives t = 0.2, x = 4 gives 0.3 and x = 5 gives 0.4. The flags alternate 1, 0, 1.
        for (int i = 0; i < links; ++i)
            s.leftLinks.append(LinkPoint{3.0 + i, y + 1, 0.2 + 0.1 * i, i % 2 == 0 ? 1 : 0});
    }
    return s;
}

using SegmentBytes = ObjectBytes;

SegmentBytes writeSegment(const DBLaneSegment& s) { return writeObject(s); }

// Reads one segment from the bytes as a stream of the byte order.
bool readSegment(const Bytes& bytes, std::int16_t mark, DBLaneSegment& s) {
    return readObject(bytes, mark,
                      [&](std::int32_t file, Handle buffer) { return s.readRecord(file, buffer); });
}

// Like the lane comparison this wants exact equality, so expected values must be built with the
// same arithmetic or set outright.
void expectSameSegment(const DBLaneSegment& a, const DBLaneSegment& b) {
    EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof a.header), 0);
    EXPECT_EQ(std::memcmp(&a.props, &b.props, sizeof a.props), 0);
    EXPECT_EQ(a.segmentKind, b.segmentKind);
    // The pairs hold pointers, so nothing is copied and memcmp sees the segments themselves;
    // sizeof *p is the size of a CurveSegment and not of the pointer.
    for (const auto& [p, q] : {std::pair{&a.centreLine, &b.centreLine}, std::pair{&a.leftSide, &b.leftSide},
                               std::pair{&a.rightSide, &b.rightSide}})
        EXPECT_EQ(std::memcmp(p, q, sizeof *p), 0);
    EXPECT_EQ(std::memcmp(a.halfWidths, b.halfWidths, sizeof a.halfWidths), 0);
    EXPECT_EQ(std::memcmp(a.bounds, b.bounds, sizeof a.bounds), 0);
    EXPECT_EQ(a.minSlope, b.minSlope);
    EXPECT_EQ(a.maxSlope, b.maxSlope);
    EXPECT_EQ(a.makeSlopes, b.makeSlopes);
    EXPECT_EQ(a.slantUp, b.slantUp);
    EXPECT_EQ(a.slantDown, b.slantDown);
    for (const auto& [l, m] :
         {std::pair{&a.leftLinks, &b.leftLinks}, std::pair{&a.rightLinks, &b.rightLinks}}) {
        // Leaves the helper when the counts differ, before elementAt is asked for an element that
        // one of the lists lacks. The right lists are then not compared.
        ASSERT_EQ(l->_count, m->_count);
        EXPECT_EQ(l->_limit, m->_limit);
        for (int i = 0; i < l->_count; ++i) {
            EXPECT_EQ(l->elementAt(i)->x, m->elementAt(i)->x);
            EXPECT_EQ(l->elementAt(i)->t, m->elementAt(i)->t);
            EXPECT_EQ(l->elementAt(i)->flags, m->elementAt(i)->flags);
        }
    }
}

class LaneSegmentFileTest : public ReaderDocumentTest {};

TEST_F(LaneSegmentFileTest, ASegmentWithoutLinkPointsTakes584Bytes) {
    const SegmentBytes w = writeSegment(sampleSegment(7, 2, 0));
    ASSERT_TRUE(w.pass1);
    ASSERT_TRUE(w.pass2);
    // The total is the 520-byte record followed by the heads of the left and right link lists, 32
    // bytes each. The offset has moved by the same amount, ready for a next record.
    EXPECT_EQ(w.total, 584);
    EXPECT_EQ(w.offset, 584);
    ASSERT_EQ(w.bytes.size(), 584u);
    EXPECT_EQ(i16At(w.bytes, 0), 0x2323);
    EXPECT_EQ(i16At(w.bytes, 2), 1000);
    EXPECT_EQ(i32At(w.bytes, 4), 584);
    EXPECT_EQ(i32At(w.bytes, 8), 31);      // kind
    EXPECT_EQ(i32At(w.bytes, 8 + 24), 7);  // item id
    EXPECT_EQ(i32At(w.bytes, 72), 2);
    // The centre line starts at byte 80 of the record and its start point 32 bytes into it.
    EXPECT_EQ(f64At(w.bytes, 80 + 32), 1.0);  // the centre line's start x
    EXPECT_EQ(f64At(w.bytes, 480), 1.5);
    EXPECT_EQ(f64At(w.bytes, 504), 35.0);
    EXPECT_EQ(f64At(w.bytes, 512), 45.0);
    EXPECT_EQ(w.bytes[496], 1);
    // The left list head stands at 520 and the right one at 552. They are adjacent only because
    // the left list is empty; with points, the right head moves back by the payload.
    for (std::size_t head : {520u, 552u}) {
        EXPECT_EQ(i16At(w.bytes, head + 2), 93);
        EXPECT_EQ(i32At(w.bytes, head + 4), 32);
        EXPECT_EQ(i32At(w.bytes, head + 12), 0);  // count
        EXPECT_EQ(i32At(w.bytes, head + 20), 32);
        EXPECT_EQ(i32At(w.bytes, head + 24), 32);
        EXPECT_EQ(i32At(w.bytes, head + 28), 0);  // payload
    }

    // Three points of 32 bytes add 96. The list's own size field counts head and payload, 128, and
    // the head stores the capacity of 5 although three elements are written.
    const SegmentBytes linked = writeSegment(sampleSegment(8, 2, 3));
    EXPECT_EQ(linked.total, 584 + 3 * 32);
    EXPECT_EQ(i32At(linked.bytes, 520 + 4), 32 + 96);
    EXPECT_EQ(i32At(linked.bytes, 520 + 8), 5);  // capacity
    DBLaneSegment back;
    ASSERT_TRUE(readSegment(linked.bytes, kMarkLittle, back));
    expectSameSegment(sampleSegment(8, 2, 3), back);
}

TEST_F(LaneSegmentFileTest, PassTwoRefusesAPreparedRecordOfAnotherType) {
    const DBLaneSegment s = sampleSegment(7, 2, 0);
    Handle block = newHandle(16);
    std::int32_t offset = 0, total = 0;
    ASSERT_TRUE(s.writeRecord(block, offset, total, 0x2323));
    // The type is stored low byte first at offsets 2 and 3, so 0xEA and 0x03 turn 1000 (0x03E8)
    // into 1002 (0x03EA).
    static_cast<std::uint8_t*>(block->data)[2] = 0xEA;  // type 1002
    static_cast<std::uint8_t*>(block->data)[3] = 0x03;
    // Emptying the capture first makes sure that anything found in it below was written by the two
    // refused calls.
    capturedStream().clear();
    setStreamOutput(captureWrite);
    std::int32_t at = 0;
    EXPECT_FALSE(s.writeRecordData(0, block, at));
    // An offset equal to the size of the block points just behind its last byte, so pass two must
    // check for room before it looks at the record's head.
    std::int32_t past = getHandleSize(block);
    EXPECT_FALSE(s.writeRecordData(0, block, past));  // no record there at all
    // The output setting outlives this test, so it is put back before anything else runs.
    setStreamOutput(nullptr);
    EXPECT_TRUE(capturedStream().empty());
    disposeHandle(block);
}

TEST_F(LaneSegmentFileTest, ABigEndianRecordFromAnIndependentWriterReadsAsTheSameSegment) {
    const Bytes big = pythonWrittenBytes("lane_segment_writer.py");
    // The parts are the record, the left head, two points of 32 bytes and an empty right head: 648
    // bytes.
    ASSERT_EQ(big.size(), 520u + 32 + 64 + 32);
    DBLaneSegment read;
    ASSERT_TRUE(readSegment(big, kMarkBig, read));

    // The expected segment starts from the shared sample, without links, and then takes over each
    // value that the Python writer sets differently.
    DBLaneSegment expected = sampleSegment(31, 2, 0);
    expected.header.tileMaskLow = 0x40;
    expected.header.tileMaskHigh = 0;
    expected.props.penWidth = 0.35;
    expected.props.colour = 6;
    expected.props.lineStyle = 2;
    // The writer's sides lie exactly one unit off the centre line.
    expected.leftSide.start = {1, 3, 3};
    expected.leftSide.end = {11, 3, 4};
    expected.rightSide.start = {1, 1, 3};
    expected.rightSide.end = {11, 1, 4};
    // The box spans the two sides, from y = 1 on the right to y = 3 on the left, and x from 1 to
    // 11.
    const double box[4] = {1, 1, 11, 3};
    std::memcpy(expected.bounds, box, sizeof box);
    ASSERT_TRUE(expected.leftLinks.reset(5, 5));
    expected.leftLinks.append(LinkPoint{3.0, 3.0, 0.2, 1});
    expected.leftLinks.append(LinkPoint{8.0, 3.0, 0.7, 0});
    expectSameSegment(expected, read);
    // Checked here because expectSameSegment compares count and capacity of the lists but not
    // their step.
    EXPECT_EQ(read.leftLinks.delta(), 5);
}

// A segment record followed by hand-made list heads.
Bytes withHeads(std::int32_t capacity, std::int32_t count, std::int32_t step, std::int32_t elementSize,
                std::int32_t payloadBytes) {
    Bytes b = writeSegment(sampleSegment(7, 2, 0)).bytes;
    // Cuts off both empty list heads, leaving the bare record for the hand-made left list and a
    // plain right head to follow.
    b.resize(520);
    Built left(32, ByteOrder::Little);
    left.opening(93).i32(8, capacity).i32(12, count).i32(16, step).i32(20, elementSize).i32(24, 32);
    Bytes payload(static_cast<std::size_t>(payloadBytes), 0);
    // Each element's x becomes 4.0 plus its byte offset, so a value tells where it was read from.
    // An element size of 0 or less would never advance the loop; the payload size is used then.
    // The bound i + 8 keeps the whole double inside the payload.
    for (std::int32_t i = 0; i + 8 <= payloadBytes; i += elementSize > 0 ? elementSize : payloadBytes)
        putF64(payload, static_cast<std::size_t>(i), 4.0 + i);
    Built right(32, ByteOrder::Little);
    right.opening(93);
    return join({b, left.bytes(), payload, right.bytes()});
}

TEST_F(LaneSegmentFileTest, ListHeadsAreCheckedBeforeTheListIsSized) {
    struct Case {
        const char* name;
        std::int32_t capacity, count, step, elementSize, payload;
        bool ok;
        std::int32_t limit, delta;
    };
    // The count is judged against the capacity after it is cut to 9999: 10000 fits the stored
    // 20000 but is still refused. Element sizes of 28 and 40 are accepted beside the written 32,
    // and 24 is refused. In the last case 3000 elements would need 96000 bytes where 64 follow.
    const Case cases[] = {
        {"capacity 20000 reads as 9999", 20000, 1, 7, 32, 32, true, 9999, 7},
        {"step -1 keeps the step", 4, 2, -1, 32, 64, true, 4, 3},
        {"element size 28", 4, 2, 4, 28, 56, true, 4, 4},
        {"element size 40", 4, 1, 4, 40, 40, true, 4, 4},
        {"count above capacity", 2, 3, 4, 32, 96, false, 0, 0},
        {"count above capacity after the cap", 20000, 10000, 4, 32, 64, false, 0, 0},
        {"negative count", 4, -1, 4, 32, 0, false, 0, 0},
        {"element size under 28", 4, 2, 4, 24, 48, false, 0, 0},
        {"payload beyond the stream", 4000, 3000, 4, 32, 64, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBLaneSegment s;
        ASSERT_TRUE(s.leftLinks.reset(3, 3));  // the list the step -1 case keeps its step from
        s.leftLinks._delta = 3;
        const std::int32_t before = handleByteCount();
        const bool ok = readSegment(withHeads(c.capacity, c.count, c.step, c.elementSize, c.payload),
                                    kMarkLittle, s);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(s.leftLinks._limit, c.limit);
            EXPECT_EQ(s.leftLinks.delta(), c.delta);
            EXPECT_EQ(s.leftLinks._count, c.count);
            EXPECT_EQ(s.leftLinks.elementAt(0)->x, 4.0);
            if (c.count > 1) {
                // Shows that the reader steps by the element size from the file and not by the
                // size in memory: with 28 bytes per element the second x is 32.0, with 32 bytes it
                // would be 36.0.
                EXPECT_EQ(s.leftLinks.elementAt(1)->x, 4.0 + c.elementSize);
            }
        } else {
            EXPECT_LE(handleByteCount(), before) << "a refused head sized the list";
        }
    }
}

TEST_F(LaneSegmentFileTest, ABlockKeepsItsLaneSegmentsThroughSaveAndOpen) {
    BlockItem& placed = placeBlock("Crossroads");
    // One segment has link points and the other none, so the second is only found correctly if the
    // reader consumes exactly the first one's list.
    const DBLaneSegment first = sampleSegment(1, 2, 2);
    const DBLaneSegment second = sampleSegment(2, 9, 0);
    addItemToBlock(&placed, &first.header);
    addItemToBlock(&placed, &second.header);
    constexpr int kSegmentList = 14;
    ASSERT_EQ(placed.lists[kSegmentList].count, 2);

    StreamRun run;
    const BlockItem* read = saveAndReopenTheBlock(run);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->lists[kSegmentList].count, 2);
    // The segments lie side by side in one handle, in the order they were added to the block.
    const DBLaneSegment* segments = handleData<DBLaneSegment>(read->lists[kSegmentList].members);
    expectSameSegment(first, segments[0]);
    expectSameSegment(second, segments[1]);
    EXPECT_EQ(segments[0].leftLinks._count, 2);

    expectTheSameStreamSavedAgain(run);
}

TEST_F(LaneSegmentFileTest, ADamagedSegmentListFailsTheOpenWithoutHarm) {
    BlockItem& placed = placeBlock("Lane");
    const DBLaneSegment first = sampleSegment(1, 2, 2);
    addItemToBlock(&placed, &first.header);
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    // The left list's count raised above its capacity.
    Bytes damaged = run.bytes;
    // Searching from the block record on skips list heads of the same type that might stand
    // earlier in the stream.
    const std::int64_t blocks = findRecord(damaged, 242);
    ASSERT_GE(blocks, 0);
    std::size_t at = static_cast<std::size_t>(blocks);
    bool patched = false;
    // Steps bytewise to the first record start with type 93, which is the left list of the block's
    // only segment. The bound keeps both 16-bit reads inside the buffer.
    for (; at + 4 <= damaged.size(); ++at)
        if (i16At(damaged, at) == 0x2323 && i16At(damaged, at + 2) == 93) {
            put32(damaged, at + 12, 6);  // capacity 5
            patched = true;
            break;
        }
    // Without a patched head the stream would be intact, and the failure below would wrongly point
    // at the reader.
    ASSERT_TRUE(patched);
    newDocument();
    EXPECT_FALSE(readStream(damaged));
}

}  // namespace
