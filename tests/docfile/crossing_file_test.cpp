// Crossings in the record stream: the corner chain record (1003), the
// crossing object (1004 with its four sub-records) written in two passes
// and read back in either byte order (a big-endian object made by an
// independent Python writer), the checks of its counts, the crossing table
// (record 1009) through Save and Open, and a block that keeps a crossing.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "database/blocks.h"
#include "docfile/record_stream.h"
#include "docfile/stream_reader.h"
#include "geometry/item_snap_points.h"
#include "object_reader.h"
#include "reader_fixture.h"
#include "roads/crossing_records.h"
#include "stream_files.h"
#include "stream_fixture.h"
#include "stream_twin.h"

namespace {

using namespace streamfiles;

CurveSegment curve(std::int32_t kind, Point3D centre, Point3D start, Point3D end, double radius, double a1,
                   double a2, std::int32_t tag) {
    CurveSegment c;
    c.kind = kind;
    c.centre = centre;
    c.start = start;
    c.end = end;
    c.radius = radius;
    c.startAngle = a1;
    c.endAngle = a2;
    c.tag = tag;
    return c;
}

// Spreads six points over the two arrays: k 0 to 2 fill laneEnds, k 3 to 5 fill cutPoints[0] to
// cutPoints[2]. With base 1, k = 4 gives cutPoints[1] = (5, -3, 2), the point the snap check in
// the table test looks for. A changed formula breaks that test too.
CrossingSide side(std::int32_t lane, std::int32_t segment, std::int32_t flags, double base) {
    CrossingSide s;
    s.laneId = lane;
    s.segmentId = segment;
    s.flags = flags;
    for (int k = 0; k < 6; ++k) {
        Point3D& p = k < 3 ? s.laneEnds[k] : s.cutPoints[k - 3];
        p = {base + k, base - k, 0.5 * k};
    }
    return s;
}

// The two sides get x and y in opposite order and different numbers throughout the rest, so a
// reader that mixes up sideA and sideB fails the bytewise comparison.
NetEdge edge(double x, double y, std::int32_t segA, std::int32_t segB) {
    NetEdge e;
    e.x = x;
    e.y = y;
    e.sideA = NetEdgeSide{1, segA, 2, 0x101, x, y, 0.25};
    e.sideB = NetEdgeSide{1, segB, 5, 0x205, y, x, 0.75};
    return e;
}

// The crossing the Python writer writes.
void fillSample(DBCrossing& c) {
    // Several tests derive offsets and totals from this sample: two sides, two chains (one of two
    // curves, one empty), one centre point and two side points. A change here must be carried into
    // those sums and into the Python writer's output.
    c.header.state = 1;
    c.header.linkId = 7;
    c.header.itemId = 42;
    c.header.tileMaskHigh = 0xffff;
    c.ext.word = 3;
    c.ext.processed[0] = -2;
    c.props.penWidth = 0.5;
    c.props.colour = 4;
    c.props.flags = CrossingFlag::Roads | 0x10000;
    c.sparePoint = {0.5, 0.25, 0.125};
    const double box[4] = {0, 0, 8, 8};
    std::memcpy(c.bounds, box, sizeof box);
    c.level = 12.5;
    // An ASSERT in a helper leaves only the helper. After a failure here the calling test goes on
    // with a half-filled crossing, so the first failure reported is the one to look at.
    ASSERT_TRUE(c.segmentList.setSize(5, 5));
    ASSERT_TRUE(c.segmentList.append(side(1, 10, 0x8 | 0x20, 1.0)));
    ASSERT_TRUE(c.segmentList.append(side(1, 20, 0x1 | 0x8 | 0x40, 7.0)));
    ASSERT_TRUE(c.corners.setSize(4, 2));
    // The count is set directly, which makes entry 1 part of the list without filling it. It is
    // written as an empty chain of 48 bytes, so the sample covers a chain with curves and one
    // without.
    c.corners._count = 2;
    NumberedChain& first = *c.corners.elementAt(0);
    first.value = 1;
    // Capacity 3 with two curves in use leaves one spare entry. The damage test relies on this: a
    // stored count of 4 is the first one above the capacity.
    first.chain = CurveSegmentList(3, 3);
    ASSERT_TRUE(first.chain.append(curve(2, {0, 0, 0}, {0, 4, 1}, {2, 4, 1}, 0, 0, 0, 0)));
    // This curve starts at (2, 4, 1), where the first one ends, and lies on the circle of radius 2
    // about (2, 2): (4, 2) stands at 0 degrees and (2, 4) at 90.
    ASSERT_TRUE(
        first.chain.append(curve(5, {2, 2, 1}, {2, 4, 1}, {4, 2, 1}, 2, 0, 90, CornerCurveFlag::Fillet)));
    ASSERT_TRUE(c.centerPoints.reset(5, 5));
    ASSERT_TRUE(c.centerPoints.append(edge(2, 2, 10, 20)));
    // 9999 is the largest capacity the tests expect after a read, so the sample matches a file
    // whose stored capacity was larger and was cut down.
    ASSERT_TRUE(c.sidePoints.reset(9999, 5));
    ASSERT_TRUE(c.sidePoints.append(edge(1, 3, 10, 20)));
    ASSERT_TRUE(c.sidePoints.append(edge(3, 1, 20, 10)));
}

// The counts are asserted before the loop, because at(k) on a shorter second chain would run past
// its end. Curves are compared as raw bytes, so padding counts as well as the fields.
void expectSameChain(const NumberedChain& a, const NumberedChain& b) {
    EXPECT_EQ(a.value, b.value);
    ASSERT_EQ(a.chain.count(), b.chain.count());
    EXPECT_EQ(a.chain.capacity(), b.chain.capacity());
    EXPECT_EQ(a.chain.step(), b.chain.step());
    for (int k = 0; k < a.chain.count(); ++k)
        EXPECT_EQ(std::memcmp(a.chain.at(k), b.chain.at(k), sizeof(CurveSegment)), 0) << "curve " << k;
}

// The capacity a list stands for: a list of crossing points read from a
// file has room only for its entries but keeps its stored capacity.
template <typename T>
std::int32_t capacityOf(const BoundedList<T>& list) {
    return list._limit;
}
// This overload wins over the template for an EdgeList, whose capacity() gives the stored value
// rather than the room it has allocated.
std::int32_t capacityOf(const EdgeList& list) { return list.capacity(); }

// Works for lists with count, capacity, step and flat entries. Entries are compared with memcmp,
// so it suits types that hold no list of their own; the corner chains are therefore compared one
// by one in expectSameCrossing.
template <typename List>
void expectSameList(const List& a, const List& b) {
    ASSERT_EQ(a._count, b._count);
    EXPECT_EQ(capacityOf(a), capacityOf(b));
    EXPECT_EQ(a.delta(), b.delta());
    for (int i = 0; i < a._count; ++i)
        EXPECT_EQ(std::memcmp(a.elementAt(i), b.elementAt(i), sizeof(*a.elementAt(i))), 0) << "entry " << i;
}

// Header, ext and props are compared as whole structs, so a test that expects a changed serial or
// id must put the same value into its expected crossing first.
void expectSameCrossing(const DBCrossing& a, const DBCrossing& b) {
    EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof a.header), 0);
    EXPECT_EQ(std::memcmp(&a.ext, &b.ext, sizeof a.ext), 0);
    EXPECT_EQ(std::memcmp(&a.props, &b.props, sizeof a.props), 0);
    EXPECT_EQ(std::memcmp(&a.sparePoint, &b.sparePoint, sizeof a.sparePoint), 0);
    EXPECT_EQ(std::memcmp(a.bounds, b.bounds, sizeof a.bounds), 0);
    EXPECT_EQ(a.level, b.level);
    expectSameList(a.segmentList, b.segmentList);
    expectSameList(a.centerPoints, b.centerPoints);
    expectSameList(a.sidePoints, b.sidePoints);
    ASSERT_EQ(a.corners._count, b.corners._count);
    EXPECT_EQ(a.corners._limit, b.corners._limit);
    EXPECT_EQ(a.corners.delta(), b.corners.delta());
    for (int i = 0; i < a.corners._count; ++i) {
        SCOPED_TRACE(i);
        expectSameChain(*a.corners.elementAt(i), *b.corners.elementAt(i));
    }
}

// T has writeBody/writeBodyData (a crossing) or serialize/write (a chain);
// Pass1 and Pass2 call them.
template <class Pass1, class Pass2>
ObjectBytes writeWith(Pass1 pass1, Pass2 pass2) {
    // total is the full length of the object, while offset is how far pass 1 filled the block.
    // They differ by the entries that pass 2 takes straight from the lists: for the sample 1200
    // against 592 bytes.
    ObjectBytes out;
    Handle block = newHandle(16);
    std::int32_t offset = 0;
    out.pass1 = pass1(block, offset, out.total);
    out.offset = offset;
    // The capture buffer is shared between calls, so bytes of an earlier write must go before pass
    // 2 runs.
    capturedStream().clear();
    captureRoom() = -1;
    setStreamOutput(captureWrite);
    // Pass 2 walks the prepared block again from its start with a position of its own, so
    // out.offset keeps the end that pass 1 reached.
    std::int32_t at = 0;
    // Pass 2 runs only after a successful pass 1, since it reads the heads pass 1 left in the
    // block. If pass 1 fails, pass2 is false and bytes is empty.
    out.pass2 = out.pass1 && pass2(block, at);
    setStreamOutput(nullptr);
    out.bytes = capturedStream();
    disposeHandle(block);
    return out;
}

ObjectBytes writeCrossing(const DBCrossing& c) {
    return writeWith([&](Handle b, std::int32_t& o, std::int32_t& t) { return c.writeBody(b, o, t, 0x2323); },
                     [&](Handle b, std::int32_t& o) { return c.writeBodyData(0, b, o); });
}

// Uses the same two passes as writeCrossing, so a chain can be tested as a record of its own,
// without the crossing around it.
ObjectBytes writeChain(const NumberedChain& c) {
    return writeWith([&](Handle b, std::int32_t& o, std::int32_t& t) { return c.serialize(b, o, t, 0x2323); },
                     [&](Handle b, std::int32_t& o) { return c.write(0, b, o); });
}

// The mark names the byte order of the bytes, kMarkLittle or kMarkBig. The result is that of
// readBody, false for a refused object.
bool readCrossing(const Bytes& bytes, std::int16_t mark, DBCrossing& c) {
    return readObject(bytes, mark, [&](std::int32_t file, Handle buffer) { return c.readBody(file, buffer); });
}

bool readChain(const Bytes& bytes, std::int16_t mark, NumberedChain& c) {
    return readObject(bytes, mark, [&](std::int32_t file, Handle buffer) { return c.read(file, buffer); });
}

// Lays the pieces end to end along x at height 1: piece k runs from (k, 0, 1) to (k + 1, 0, 1).
// Only piece 1 is created as a fillet, so a chain needs at least two pieces to carry the bit. It
// uses EXPECT, as ASSERT cannot be used in a function that returns a value.
NumberedChain chainOf(int pieces, std::int32_t capacity) {
    NumberedChain c;
    c.value = 0x51;
    c.chain = CurveSegmentList(capacity, 3);
    for (int k = 0; k < pieces; ++k)
        EXPECT_TRUE(
            c.create({double(k), 0, 1}, {double(k + 1), 0, 1}, curve(2, {}, {}, {}, 0, 0, 0, 0), true, k == 1));
    return c;
}

class CrossingFileTest : public ReaderDocumentTest {};

// ------------------------------------------------------------------ the chain record

TEST_F(CrossingFileTest, AnEmptyChainIsA48ByteRecordAndReadsBackEmpty) {
    NumberedChain empty;
    empty.value = 9;
    const ObjectBytes w = writeChain(empty);
    ASSERT_TRUE(w.pass1 && w.pass2);
    // 16 bytes of chain head and 32 bytes of the curve list's own head, which starts at offset 16
    // with tag 96 and no curves after it.
    EXPECT_EQ(w.total, 48);
    ASSERT_EQ(w.bytes.size(), 48u);
    EXPECT_EQ(i16At(w.bytes, 2), 1003);
    EXPECT_EQ(i32At(w.bytes, 4), 48);
    EXPECT_EQ(i32At(w.bytes, 8), 9);
    EXPECT_EQ(i16At(w.bytes, 16 + 2), 96);
    EXPECT_EQ(i32At(w.bytes, 16 + 4), 32);
    // The target starts with value 0x51 and two curves, so the checks below show that reading an
    // empty chain replaces old content instead of leaving it.
    NumberedChain back = chainOf(2, 4);
    ASSERT_TRUE(readChain(w.bytes, kMarkLittle, back));
    EXPECT_EQ(back.value, 9);
    EXPECT_EQ(back.chain.count(), 0);
}

TEST_F(CrossingFileTest, ThreePiecesGive384BytesAndTheFilletBitSurvives) {
    const NumberedChain c = chainOf(3, 3);
    const ObjectBytes w = writeChain(c);
    ASSERT_TRUE(w.pass1 && w.pass2);
    // 16 + 32 + 3 * 112 = 384. The nested list record leaves out the 16-byte chain head, which
    // gives 368, and its curve data alone is 3 * 112 = 336.
    EXPECT_EQ(w.total, 384);
    ASSERT_EQ(w.bytes.size(), 384u);
    EXPECT_EQ(i32At(w.bytes, 4), 384);
    EXPECT_EQ(i32At(w.bytes, 16 + 4), 368);
    EXPECT_EQ(i32At(w.bytes, 16 + 12), 3);
    EXPECT_EQ(i32At(w.bytes, 16 + 20), 112);
    EXPECT_EQ(i32At(w.bytes, 16 + 28), 336);
    NumberedChain back;
    ASSERT_TRUE(readChain(w.bytes, kMarkLittle, back));
    expectSameChain(c, back);
    // Piece 1 was created with the fillet argument set and piece 0 without it, so the bit must
    // neither get lost nor spread to a neighbour.
    EXPECT_EQ(back.chain.at(1)->tag & CornerCurveFlag::Fillet, CornerCurveFlag::Fillet);
    EXPECT_EQ(back.chain.at(0)->tag & CornerCurveFlag::Fillet, 0);
}

TEST_F(CrossingFileTest, ChainHeadsAreCheckedBeforeTheChainIsSized) {
    const Bytes good = writeChain(chainOf(3, 3)).bytes;
    struct Case {
        const char* name;
        std::size_t offset;
        std::int32_t value;
        bool ok;
        std::int32_t capacity;
    };
    // The offsets count from the list head at 16: +8 is the capacity, +12 the count and +20 the
    // size of one curve. In the last case three curves of 4000 bytes would need 12000 bytes, where
    // the record holds 336.
    const Case cases[] = {
        {"capacity 12000 reads as 9999", 16 + 8, 12000, true, 9999},
        {"count above the capacity", 16 + 12, 4, false, 0},
        {"count 12000 under capacity 12000", 16 + 12, 12000, false, 0},
        {"curve size below 112", 16 + 20, 104, false, 0},
        {"negative count", 16 + 12, -1, false, 0},
        {"more curves than the stream holds", 16 + 20, 4000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        put32(damaged, c.offset, c.value);
        // Raises the stored capacity as well, so that count 12000 is not refused merely for
        // exceeding the stored 3. It must still fail, because the capacity is cut to 9999.
        if (std::strstr(c.name, "under capacity")) put32(damaged, 16 + 8, 12000);
        NumberedChain chain;
        // Taken after the chain is constructed, so growth seen later comes from the read. The
        // check is "at most", not "equal", as a refused read may also give memory back.
        const std::int64_t before = handleByteCount();
        EXPECT_EQ(readChain(damaged, kMarkLittle, chain), c.ok);
        if (c.ok) {
            EXPECT_EQ(chain.chain.capacity(), c.capacity);
            EXPECT_EQ(chain.chain.count(), 3);
        } else {
            EXPECT_EQ(chain.chain.count(), 0);
            EXPECT_LE(handleByteCount(), before) << "a refused head sized the chain";
        }
    }
}

// ------------------------------------------------------------------ the crossing record

TEST_F(CrossingFileTest, ACrossingWithoutSidesIsTheHeadAndFourEmptySubRecords) {
    DBCrossing empty;
    empty.header.itemId = 3;
    const ObjectBytes w = writeCrossing(empty);
    ASSERT_TRUE(w.pass1 && w.pass2);
    // The crossing head takes 144 bytes and each of the four list heads 32, so the heads start at
    // 144, 176, 208 and 240.
    EXPECT_EQ(w.total, 144 + 4 * 32);
    ASSERT_EQ(w.bytes.size(), 272u);
    EXPECT_EQ(i16At(w.bytes, 2), 1004);
    EXPECT_EQ(i32At(w.bytes, 4), 272);
    EXPECT_EQ(i32At(w.bytes, 8), 33);
    // In stream order: sides, corner chains, centre points, side points. The last two share tag
    // 97, so their position alone tells them apart.
    const std::size_t tags[4] = {1002, 1003, 97, 97};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::size_t at = 144 + 32 * static_cast<std::size_t>(k);
        EXPECT_EQ(i16At(w.bytes, at + 2), static_cast<std::int16_t>(tags[k]));
        EXPECT_EQ(i32At(w.bytes, at + 4), 32);
        EXPECT_EQ(i32At(w.bytes, at + 12), 0);
        EXPECT_EQ(i32At(w.bytes, at + 24), 32);
        EXPECT_EQ(i32At(w.bytes, at + 28), 0);
    }
    EXPECT_EQ(i32At(w.bytes, 144 + 20), 160);
    // The side list stores its entry size, 160, at +20. The chain list has -1 there, as its chains
    // differ in length: 272 and 48 bytes in the sample.
    EXPECT_EQ(i32At(w.bytes, 176 + 20), -1);
    DBCrossing back;
    ASSERT_TRUE(readCrossing(w.bytes, kMarkLittle, back));
    EXPECT_EQ(back.header.itemId, 3);
    EXPECT_EQ(back.segmentList._count, 0);
    EXPECT_EQ(back.corners._count, 0);
}

TEST_F(CrossingFileTest, AFullCrossingRoundTripsAndItsTotalIsTheSumOfItsParts) {
    DBCrossing c;
    fillSample(c);
    const ObjectBytes w = writeCrossing(c);
    ASSERT_TRUE(w.pass1 && w.pass2);
    // The first chain has two curves, 16 + 32 + 2 * 112 = 272 bytes, and the empty one 48,
    // together 320.
    const std::int32_t chains = (16 + 32 + 2 * 112) + 48;
    // 144 + 128 + 320 + 320 + 96 + 192 = 1200 bytes.
    EXPECT_EQ(w.total, 144 + 4 * 32 + 2 * 160 + chains + 96 + 2 * 96);
    EXPECT_EQ(static_cast<std::int32_t>(w.bytes.size()), w.total);
    // 144 + 128 + 320 = 592. The sides, centre points and side points, 608 bytes together, are
    // absent from the block and reach the stream in pass 2.
    EXPECT_EQ(w.offset, static_cast<std::int32_t>(144 + 4 * 32 + chains)) << "pass 1 holds the chain records";
    // The chain list starts at 496, after the two sides. Its length covers its own head and the
    // whole chain records: 32 + 320 = 352.
    EXPECT_EQ(i32At(w.bytes, 144 + 32 + 2 * 160 + 4), 32 + chains);
    EXPECT_EQ(std::memcmp(w.bytes.data() + 144 + 32 + 12, "\0\0\0\0", 4), 0) << "the spare side bytes are zero";
    DBCrossing back;
    ASSERT_TRUE(readCrossing(w.bytes, kMarkLittle, back));
    expectSameCrossing(c, back);
}

TEST_F(CrossingFileTest, ABigEndianCrossingFromAnIndependentWriterReadsAsTheSameCrossing) {
    const Bytes big = pythonWrittenBytes("crossing_writer.py");
    DBCrossing expected;
    fillSample(expected);
    // Comparing the length first gives a clear failure when fillSample and the Python writer have
    // drifted apart, before the bytes are read.
    ASSERT_EQ(static_cast<std::int32_t>(big.size()), writeCrossing(expected).total);
    DBCrossing read;
    ASSERT_TRUE(readCrossing(big, kMarkBig, read));
    expectSameCrossing(expected, read);
    EXPECT_EQ(read.sidePoints.capacity(), 9999) << "capacity 12000 of the side-line crossings";
}

TEST_F(CrossingFileTest, ListHeadsAreCheckedBeforeTheListsAreSized) {
    DBCrossing c;
    fillSample(c);
    const Bytes good = writeCrossing(c).bytes;
    // Offsets in the sample's stream: the side list starts at 144, the chain list at 496, the
    // first chain at 528, the centre points at 848 and the side points at 976. They must follow
    // any change to fillSample.
    const std::size_t sides = 144, chains = sides + 32 + 2 * 160;
    const std::size_t firstChain = chains + 32;
    const std::size_t centre = firstChain + (16 + 32 + 2 * 112) + 48;
    const std::size_t facing = centre + 32 + 96;
    struct Case {
        const char* name;
        std::size_t offset;
        std::int32_t value;
    };
    // Counts are chosen just above the sample's capacities: 6 over 5 sides, 5 over 4 chains, 4
    // over 3 curves, 6 over 5 centre points. The entry size 1 << 20 asks for 2 MiB of sides from a
    // stream of 1200 bytes.
    const Case cases[] = {
        {"side count above the capacity", sides + 12, 6},
        {"side capacity 12000 and count 10000", sides + 12, 10000},
        {"side entry below 160 bytes", sides + 20, 152},
        {"more sides than the stream holds", sides + 20, 1 << 20},
        {"negative side count", sides + 12, -2},
        {"chain count above the capacity", chains + 12, 5},
        {"more chains than the stream holds", chains + 8, 9999},
        {"curve count above the chain's capacity", firstChain + 16 + 12, 4},
        {"curve entry below 112 bytes", firstChain + 16 + 20, 100},
        {"centre entry below 96 bytes", centre + 20, 88},
        {"centre count above the capacity", centre + 12, 6},
        {"facing count above 9999", facing + 12, 10000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes damaged = good;
        put32(damaged, k.offset, k.value);
        // With the stored capacity at 12000, the count 10000 is below it and can be refused only
        // against the limit of 9999.
        if (std::strstr(k.name, "12000")) put32(damaged, sides + 8, 12000);
        // Count and capacity are both 9999 here, so the capacity check passes and the stream
        // length has to refuse it: even empty chains would take 9999 * 48 bytes. The offset test
        // keeps the similarly named side case out.
        if (std::strstr(k.name, "stream holds") && k.offset == chains + 8) put32(damaged, chains + 12, 9999);
        DBCrossing back;
        const std::int64_t before = handleByteCount();
        EXPECT_FALSE(readCrossing(damaged, kMarkLittle, back));
        // Memory is checked only for damage in the side list. For later lists the sides have
        // already been read, and back still holds them at this point.
        if (k.offset < chains) {
            EXPECT_LE(handleByteCount(), before) << "a refused head sized the sides";
        }
    }
}

TEST_F(CrossingFileTest, AFailedPassOneLeavesTheBlockPositionAsItWas) {
    DBCrossing c;
    fillSample(c);
    // Both start away from zero, so the checks tell an untouched offset (40) from a length that
    // was reset (7 to 0).
    std::int32_t offset = 40, length = 7;
    EXPECT_FALSE(c.writeBody(nullptr, offset, length, 0x2323));
    EXPECT_EQ(offset, 40);
    EXPECT_EQ(length, 0);
    const NumberedChain chain = chainOf(2, 3);
    EXPECT_FALSE(chain.serialize(nullptr, offset, length, 0x2323));
    EXPECT_EQ(offset, 40);
    EXPECT_EQ(length, 0);
}

TEST_F(CrossingFileTest, PassTwoRefusesPreparedHeadsThatNoLongerMatch) {
    DBCrossing c;
    fillSample(c);
    Handle block = newHandle(16);
    std::int32_t offset = 0, length = 0;
    // Pass 1 runs on intact data here; the block is damaged afterwards to show that pass 2 checks
    // the heads again.
    ASSERT_TRUE(c.writeBody(block, offset, length, 0x2323));
    capturedStream().clear();
    captureRoom() = -1;
    setStreamOutput(captureWrite);
    // A wrong tag on a chain record is refused before its bytes are written.
    const std::int32_t chainAt = 144 + 32 + 32;
    std::int32_t at = chainAt;
    std::int16_t tag = 1002;
    std::memcpy(static_cast<std::uint8_t*>(block->data) + chainAt + 2, &tag, 2);
    // In the block the first chain follows the crossing head and two list heads, at 208, since the
    // side entries are not stored there. In the stream the same chain starts at 528.
    EXPECT_FALSE(c.corners.elementAt(0)->write(0, block, at));
    EXPECT_TRUE(capturedStream().empty());
    // A crossing that lost a side since pass 1.
    c.segmentList._count = 1;
    at = 0;
    EXPECT_FALSE(c.writeBodyData(0, block, at));
    EXPECT_TRUE(capturedStream().empty());
    setStreamOutput(nullptr);
    disposeHandle(block);
}

// ------------------------------------------------------------------ the crossing table

DBCrossing& storeCrossing(DocumentRecord& doc, ItemState state, std::int32_t serial, std::int32_t id) {
    const int index = doc.crossings.count++;
    DBCrossing* slot = keyedTableRecord<DBCrossing>(doc.crossings, index);
    // The sample sets its own id and state, so the caller's values must be written after it.
    fillSample(*slot);
    slot->header.itemId = id;
    slot->header.state = state;
    slot->header.serial = serial;
    return *slot;
}

TEST_F(CrossingFileTest, TheCrossingTableKeepsLiveCrossingsThroughSaveAndOpenInBothOrders) {
    storeCrossing(doc_, StateNormal, 3, 42);
    storeCrossing(doc_, StateDeleted, 4, 43);
    DBCrossing& empty = *keyedTableRecord<DBCrossing>(doc_.crossings, doc_.crossings.count++);
    empty.header.itemId = 44;
    doc_.crossings.nextId = 45;
    // Measured before saving: 1200 bytes for the sample. The table sums below are built from it
    // and the 272 bytes of the empty crossing.
    const std::int32_t one = writeCrossing(*keyedTableRecord<DBCrossing>(doc_.crossings, 0)).total;

    const StreamRun quiet = runStream(true);
    ASSERT_TRUE(quiet.pass2);
    ASSERT_EQ(quiet.counted, quiet.written);
    const std::int64_t q = findRecord(quiet.bytes, 1009);
    ASSERT_GE(q, 0);
    EXPECT_EQ(i32At(quiet.bytes, static_cast<std::size_t>(q) + 8), 3) << "a quiet save holds every slot";
    // 24 bytes of table head, 8 bytes of tag and length, then the serial 8 bytes into the
    // crossing's header.
    EXPECT_EQ(i32At(quiet.bytes, static_cast<std::size_t>(q) + 24 + 8 + 8), 3) << "a quiet save keeps serials";

    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    ASSERT_EQ(run.counted, run.written);
    const std::int64_t at = findRecord(run.bytes, 1009);
    ASSERT_GE(at, 0);
    const auto t = static_cast<std::size_t>(at);
    // 24 + 1200 + 272 = 1496 bytes. The deleted crossing 43 is left out, so the count is 2, yet
    // the next id stays 45.
    EXPECT_EQ(i32At(run.bytes, t + 4), 24 + one + 272);
    EXPECT_EQ(i32At(run.bytes, t + 8), 2);
    EXPECT_EQ(i32At(run.bytes, t + 12), one + 272);
    EXPECT_EQ(i32At(run.bytes, t + 16), 24);
    EXPECT_EQ(i32At(run.bytes, t + 20), 45);
    EXPECT_EQ(i16At(run.bytes, t + 24 + 2), 1004);
    EXPECT_EQ(i32At(run.bytes, t + 24 + 8 + 8), 0) << "the serial of a normal save";

    DBCrossing expected;
    // fillSample sets no serial, which matches the 0 that a normal save writes in place of 3.
    fillSample(expected);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "WW");
        newDocument();
        ASSERT_TRUE(readStream(big ? twin::bigEndianTwin(run.bytes) : run.bytes));
        // The deleted crossing is gone, so the empty one, saved from slot 2, is now found in slot
        // 1.
        ASSERT_EQ(doc_.crossings.count, 2);
        EXPECT_EQ(doc_.crossings.nextId, 45);
        expectSameCrossing(expected, *keyedTableRecord<DBCrossing>(doc_.crossings, 0));
        const DBCrossing& last = *keyedTableRecord<DBCrossing>(doc_.crossings, 1);
        EXPECT_EQ(last.header.itemId, 44);
        EXPECT_EQ(last.segmentList._count, 0);

        // The snap search of the tools finds a cut point of the opened
        // crossing: side 0's edge-1 cut point lies at (5, -3).
        Point2D p{5.1, -2.9};
        // The call returns the distance and moves p onto the point found. That point comes from
        // side(1, 10, ..., 1.0) at k = 4: (1 + 4, 1 - 4).
        EXPECT_NEAR(nearestItemSnapPoint(&keyedTableRecord<DBCrossing>(doc_.crossings, 0)->header, p, false),
                    std::hypot(0.1, 0.1), 1e-12);
        EXPECT_DOUBLE_EQ(p.x, 5.0);
        EXPECT_DOUBLE_EQ(p.y, -3.0);

        const StreamRun again = runStream(false);
        ASSERT_TRUE(again.pass2);
        // This holds after the big-endian open too: the next save gives the same bytes as the
        // first one, whatever order was read.
        EXPECT_TRUE(again.bytes == run.bytes) << "the stream changed on a second save";
    }
}

TEST_F(CrossingFileTest, ADamagedCrossingTableFailsTheOpenWithoutHarm) {
    storeCrossing(doc_, StateNormal, 3, 42);
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const std::int64_t at = findRecord(run.bytes, 1009);
    ASSERT_GE(at, 0);
    const auto t = static_cast<std::size_t>(at);
    // Offsets build on the table head: t + 8 is the count, t + 24 the first crossing and t + 24 +
    // 144 its side list. A count of 5000 would need at least 5000 * 272 bytes. Each damage starts
    // from the same good stream and a new document.
    expectEachDamageRefused(run.bytes,
                            {
                                {"negative crossing count", t + 8, -1},
                                {"crossing count above the table limit", t + 8, 2000000000},
                                {"more crossings than the stream holds", t + 8, 5000},
                                {"side count above its capacity", t + 24 + 144 + 12, 30000},
                                {"side entry below 160 bytes", t + 24 + 144 + 20, 16},
                            },
                            [&] { newDocument(); });
}

TEST_F(CrossingFileTest, ABlockKeepsItsCrossingThroughSaveAndOpen) {
    BlockItem& placed = placeBlock("Junction");
    DBCrossing crossing;
    fillSample(crossing);
    addItemToBlock(&placed, &crossing.header);
    // Index of the block's list that receives crossings; the checks before and after the save both
    // read it.
    constexpr int kCrossingList = 16;
    ASSERT_EQ(placed.lists[kCrossingList].count, 1);
    expectSameCrossing(crossing, *handleData<DBCrossing>(placed.lists[kCrossingList].members));

    StreamRun run;
    const BlockItem* read = saveAndReopenTheBlock(run);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->lists[kCrossingList].count, 1);
    DBCrossing saved;
    fillSample(saved);
    // Block members lose their serial in the save as table entries do, so the expected crossing
    // carries 0.
    saved.header.serial = 0;
    expectSameCrossing(saved, *handleData<DBCrossing>(read->lists[kCrossingList].members));

    expectTheSameStreamSavedAgain(run);
}

TEST_F(CrossingFileTest, WritesCrossingSeedsWhenAsked) {
    const char* dir = std::getenv("LUMBRIX_SEED_CORPUS");
    // The test checks little itself and writes two files into the given folder, so an ordinary run
    // without the variable skips it.
    if (!dir) GTEST_SKIP() << "LUMBRIX_SEED_CORPUS not set";
    storeCrossing(doc_, StateNormal, 3, 42);
    // The big-endian twin knows the crossing table but not the members of
    // blocks: its seed holds the table alone.
    const StreamRun table = runStream(false);
    ASSERT_TRUE(table.pass2);
    writeAll(std::string(dir) + "/crossings-mm.rxq", twin::bigEndianTwin(table.bytes));
    BlockItem& placed = placeBlock("Junction");
    // The block takes the crossing already in the table, so the second file holds it both as a
    // table entry and as a block member.
    addItemToBlock(&placed, &keyedTableRecord<DBCrossing>(doc_.crossings, 0)->header);
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    writeAll(std::string(dir) + "/crossings.rxq", run.bytes);
}

}  // namespace
