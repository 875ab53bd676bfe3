// Sub-record 97, the stored list of crossing points of a crossing: written
// in two passes, read back in either byte order, its head checked before
// the list is sized.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "docfile/record_stream.h"
#include "object_reader.h"
#include "reader_fixture.h"
#include "roads/crossing_lists.h"
#include "stream_fixture.h"

namespace {

using namespace streamfiles;

NetEdge edgeAt(double x, std::int32_t id) {
    NetEdge e;
    e.x = x;
    e.y = -x;
    e.sideA = NetEdgeSide{1, id, 2, 0x101, x + 0.5, 0.25, 0.125};
    e.sideB = NetEdgeSide{2, id + 1, 5, 0x205, -1.5, x, 3.0};
    return e;
}

Bytes writeList(const EdgeList& list, bool& ok) {
    Handle block = newHandle(16);
    std::int32_t offset = 0, length = 0;
    ok = writeNetEdgeListHead(list, block, offset, length, 0x2323, 97);
    EXPECT_EQ(offset, 32);
    capturedStream().clear();
    captureRoom() = -1;
    setStreamOutput(captureWrite);
    std::int32_t at = 0;
    ok = ok && writeNetEdgeListData(list, 0, block, at);
    setStreamOutput(nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(capturedStream().size()), ok ? length : 0);
    disposeHandle(block);
    return capturedStream();
}

bool readList(const Bytes& bytes, std::int16_t mark, EdgeList& list) {
    return readObject(bytes, mark,
                      [&](std::int32_t file, Handle buffer) { return readNetEdgeList(file, buffer, list); });
}

void expectSameEdge(const NetEdge& a, const NetEdge& b) { EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0); }

class NetEdgeListTest : public ReaderDocumentTest {};

TEST_F(NetEdgeListTest, AnEmptyListIsAHeadWithCountAndPayloadZero) {
    EdgeList empty;
    bool ok = false;
    const Bytes b = writeList(empty, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(i16At(b, 2), 97);
    EXPECT_EQ(i32At(b, 4), 32);
    EXPECT_EQ(i32At(b, 12), 0);
    EXPECT_EQ(i32At(b, 20), 96);
    EXPECT_EQ(i32At(b, 24), 32);
    EXPECT_EQ(i32At(b, 28), 0);
    EdgeList back;
    ASSERT_TRUE(readList(b, kMarkLittle, back));
    EXPECT_EQ(back._count, 0);
    EXPECT_FALSE(back.hasStorage());
}

TEST_F(NetEdgeListTest, RecordsRoundTripInBothByteOrders) {
    EdgeList list;
    ASSERT_TRUE(list.reset(4, 2));
    list.append(edgeAt(3, 7));
    list.append(edgeAt(-8, 9));
    bool ok = false;
    const Bytes little = writeList(list, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(little.size(), 32u + 2 * 96);
    EdgeList back;
    ASSERT_TRUE(readList(little, kMarkLittle, back));
    ASSERT_EQ(back._count, 2);
    EXPECT_EQ(back.capacity(), 4);
    EXPECT_EQ(back.delta(), 2);
    expectSameEdge(*list.elementAt(0), *back.elementAt(0));
    expectSameEdge(*list.elementAt(1), *back.elementAt(1));

    // The same list in big-endian order, field by field.
    Built head(32, ByteOrder::Big);
    head.opening(97).i32(8, 4).i32(12, 2).i32(16, 2).i32(20, 96).i32(24, 32).i32(28, 192).total(224);
    Bytes big = head.bytes();
    for (int i = 0; i < 2; ++i) {
        const NetEdge& e = *list.elementAt(i);
        Built r(96, ByteOrder::Big);
        r.f64(0, e.x).f64(8, e.y);
        for (const auto& [at, s] : {std::pair{16, &e.sideA}, std::pair{56, &e.sideB}})
            r.i32(at, s->index)
                .i32(at + 4, s->id)
                .i32(at + 8, s->kind)
                .i32(at + 12, s->flags)
                .f64(at + 16, s->footX)
                .f64(at + 24, s->footY)
                .f64(at + 32, s->distance);
        big.insert(big.end(), r.bytes().begin(), r.bytes().end());
    }
    EdgeList swapped;
    ASSERT_TRUE(readList(big, kMarkBig, swapped));
    ASSERT_EQ(swapped._count, 2);
    expectSameEdge(*list.elementAt(1), *swapped.elementAt(1));
}

// A stored capacity (up to 9999) is kept, written back and filled by
// appending, but a read list has room only for the entries it holds: it
// must behave as the same list sized to the whole capacity.
TEST_F(NetEdgeListTest, AReadListHasRoomForItsEntriesAndKeepsItsStoredCapacity) {
    const struct {
        std::int32_t capacity, count, step;
    } cases[] = {{9000, 2, 0}, {5, 0, 2}, {9999, 3, 6}, {7, 7, 3}, {40, 1, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.count << " " << c.step);
        EdgeList sized;
        ASSERT_TRUE(sized.reset(c.capacity, c.step));
        for (std::int32_t i = 0; i < c.count; ++i) ASSERT_TRUE(sized.append(edgeAt(i, i)));
        bool ok = false;
        const Bytes stored = writeList(sized, ok);
        ASSERT_TRUE(ok);

        EdgeList read;
        const std::int64_t before = handleByteCount();
        ASSERT_TRUE(readList(stored, kMarkLittle, read));
        EXPECT_LE(handleByteCount() - before, std::max(c.count, 1) * 96 + 64) << "room beyond the entries";
        EXPECT_TRUE(read.hasStorage());
        EXPECT_EQ(read.capacity(), c.capacity);
        EXPECT_EQ(read._count, c.count);
        EXPECT_EQ(read.isFull(), sized.isFull());
        EXPECT_EQ(writeList(read, ok), stored);
        EXPECT_TRUE(ok);

        // Copies carry the capacity: the list's own and the crossing's.
        EdgeList copy;
        copy = read;
        EXPECT_EQ(writeList(copy, ok), stored);
        DBCrossing crossing, crossingCopy;
        crossing.centerPoints = read;
        crossing.sidePoints = read;
        crossingCopy = crossing;
        EXPECT_EQ(writeList(crossingCopy.centerPoints, ok), stored);
        EXPECT_EQ(writeList(crossingCopy.sidePoints, ok), stored);

        // Appending fills the capacity, then grows by the step or refuses,
        // as the list sized to the capacity does.
        for (std::int32_t i = c.count; i < c.capacity + 300; ++i) {
            const bool appended = sized.append(edgeAt(i, i));
            ASSERT_EQ(read.append(edgeAt(i, i)), appended) << i;
            ASSERT_EQ(read.isFull(), sized.isFull()) << i;
            ASSERT_EQ(read.capacity(), sized._limit) << i;
            if (!appended) break;
        }
        EXPECT_EQ(read._count, sized._count);
        const Bytes grown = writeList(sized, ok);
        EXPECT_EQ(writeList(read, ok), grown);
        // A reset to the same capacity keeps the storage and empties the list.
        const Handle storage = read._handle;
        ASSERT_TRUE(read.reset(read.capacity(), -1));
        EXPECT_EQ(read._handle, storage);
        EXPECT_EQ(read._count, 0);
    }
}

TEST_F(NetEdgeListTest, HeadsAreCheckedBeforeTheListIsSized) {
    struct Case {
        const char* name;
        std::int32_t capacity, count, step, entrySize, payload;
        bool ok;
        std::int32_t limit, delta;
    };
    const Case cases[] = {
        {"capacity 12000 reads as 9999", 12000, 1, 6, 96, 96, true, 9999, 6},
        {"step -1 keeps the step", 3, 1, -1, 96, 96, true, 3, 4},
        {"entries of 104 bytes", 3, 2, 6, 104, 208, true, 3, 6},
        {"count above capacity", 2, 3, 6, 96, 288, false, 0, 0},
        {"count 30000 under capacity 20000", 20000, 30000, 6, 96, 96, false, 0, 0},
        {"negative count", 3, -1, 6, 96, 0, false, 0, 0},
        {"entries under 96 bytes", 3, 2, 6, 64, 128, false, 0, 0},
        {"more entries than the stream holds", 9000, 8000, 6, 96, 96, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built head(32, ByteOrder::Little);
        head.opening(97).i32(8, c.capacity).i32(12, c.count).i32(16, c.step).i32(20, c.entrySize).i32(24, 32);
        Bytes b = head.bytes();
        Bytes payload(static_cast<std::size_t>(c.payload), 0);
        for (std::int32_t i = 0; c.entrySize > 0 && (i + 1) * c.entrySize <= c.payload; ++i)
            putF64(payload, static_cast<std::size_t>(i * c.entrySize), 10.0 + i);
        b.insert(b.end(), payload.begin(), payload.end());
        EdgeList list;
        ASSERT_TRUE(list.reset(1, 4));
        const std::int64_t before = handleByteCount();
        const bool ok = readList(b, kMarkLittle, list);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(list.capacity(), c.limit);
            EXPECT_EQ(list.delta(), c.delta);
            EXPECT_EQ(list._count, c.count);
            EXPECT_EQ(list.elementAt(c.count - 1)->x, 10.0 + c.count - 1);
        } else {
            EXPECT_LE(handleByteCount(), before) << "a refused head sized the list";
        }
    }
}

}  // namespace
