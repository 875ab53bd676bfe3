// A crossing in the document's record stream: the 144-byte crossing record
// (tag 1004) and its four sub-records (sides 1002, corner chains 1003, and
// the two lists of crossing points 97), and the corner chain record 1003 by
// itself.  Pass 1 prepares the heads in the stream block, pass 2 writes them
// with the entries, the reader takes them back in the stream's byte order.
#include <algorithm>
#include <vector>

#include "records/item_codecs.h"
#include "records/record_codec.h"
#include "docfile/reader_support.h"
#include "docfile/record_stream.h"
#include "docfile/stream_reader.h"
#include "roads/crossing_lists.h"
#include "roads/crossing_records.h"

namespace {

// These sizes follow from the offsets used below: the head's last field, `level`, starts at byte
// 136 and takes 8, giving 144; a side is 16 bytes of integers and spare space plus six points of
// 24 bytes, giving 160. A change to one must be made in the put and get functions too.
constexpr std::int32_t kCrossingHeadSize = 144;
constexpr std::int32_t kSubHeadSize = 32;
constexpr std::int32_t kSideSize = 160;
constexpr std::int32_t kChainHeadSize = 16;
constexpr std::int16_t kCrossingTag = 1004;
constexpr std::int16_t kSidesTag = 1002;
constexpr std::int16_t kChainTag = 1003;
constexpr std::int16_t kNetEdgeTag = 97;
// The fewest bytes a stored corner chain takes: its head and an empty chain
// body.  A chain count is checked against the stream with it.
constexpr std::int64_t kMinChainBytes = kChainHeadSize + CurveSegmentList::kBodyHeaderSize;

// A reservation can grow the block, so callers keep offsets and work out the address again after
// reserving instead of holding a pointer across it.
std::uint8_t* blockAt(Handle block, std::int32_t offset) {
    return static_cast<std::uint8_t*>(block->data) + offset;
}

// The sum is taken in 64 bits, so an offset near the int32 limit cannot wrap round and pass the
// test.
bool blockHolds(Handle block, std::int32_t offset, std::int32_t n) {
    return block && block->data && offset >= 0 && static_cast<std::int64_t>(offset) + n <= getHandleSize(block);
}

// The 32-byte head of a sub-record as pass 1 fills it.
struct SubHead {
    // writeBody fills this head by position, so the order of the fields matters: capacity, count,
    // step, entry size, then the unpadded data length.
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    std::int32_t step = 0;
    std::int32_t entrySize = 0;
    std::int32_t dataLength = 0;
};

void putSubHead(Handle block, std::int32_t at, std::int16_t mark, std::int16_t tag, const SubHead& h) {
    RecordWriter w(blockAt(block, at), kSubHeadSize, ByteOrder::Little);
    putStoredListHead(w, mark, {tag, h.capacity, h.count, h.step, h.entrySize}, h.dataLength);
}

// Gives a list of constructed entries the head's capacity and step, keeping
// its storage when the capacity is unchanged (the entries then release what
// they own).
template <typename T>
bool sizeList(BoundedDynList<T>& list, const StoredListHead& h) {
    if (!list.setSize(h.capacity, h.step)) return false;
    if (h.step != -1) list.setDelta(h.step);
    // The count stays at 0 until the caller has entries to count. A capacity of 0 is valid without
    // storage; for a larger one, missing storage is a failure.
    list._count = 0;
    return h.capacity == 0 || list.hasStorage();
}

// Bytes 12 to 15 are left unwritten and keep the zeros of the caller's buffer. The three lane ends
// start at 16, 40 and 64, the three cut points at 88, 112 and 136, so the side ends at byte 160.
void putCrossingSide(RecordWriter& w, std::size_t at, const CrossingSide& s) {
    w.putI32(at, s.laneId);
    w.putI32(at + 4, s.segmentId);
    w.putI32(at + 8, s.flags);
    for (int k = 0; k < 3; ++k) {
        w.putPoint3(at + 16 + 24 * static_cast<std::size_t>(k), s.laneEnds[k]);
        w.putPoint3(at + 88 + 24 * static_cast<std::size_t>(k), s.cutPoints[k]);
    }
}

// The side's bytes 12 to 15 are spare; they are not read.
void getCrossingSide(RecordReader& r, std::size_t at, CrossingSide& s) {
    s.laneId = r.getI32(at);
    s.segmentId = r.getI32(at + 4);
    s.flags = r.getI32(at + 8);
    s.spare = 0;
    for (int k = 0; k < 3; ++k) {
        r.getPoint3(at + 16 + 24 * static_cast<std::size_t>(k), s.laneEnds[k]);
        r.getPoint3(at + 88 + 24 * static_cast<std::size_t>(k), s.cutPoints[k]);
    }
}

bool writeSideEntries(const CrossingSideList& sides, std::int32_t count, std::int32_t fileRef) {
    if (count == 0) return true;
    // The sides never enter the stream block: they are packed here and go out in one write. Three
    // sides make 480 bytes, already a multiple of 8, so the padded length counted in pass 1 is the
    // same.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kSideSize, 0);
    RecordWriter w(bytes.data(), bytes.size(), ByteOrder::Little);
    for (std::int32_t i = 0; i < count; ++i)
        putCrossingSide(w, static_cast<std::size_t>(i) * kSideSize, *sides.elementAt(i));
    return writePaddedRecord(fileRef, static_cast<std::int32_t>(bytes.size()), bytes.data());
}

bool readSides(std::int32_t file, Handle buffer, CrossingSideList& sides) {
    StoredListHead h;
    if (!readStoredListHead(file, buffer, kSideSize, kSideSize, h) || !sizeList(sides, h)) return false;
    if (h.count == 0) return true;
    // The stored entry size is the stride, so entries longer than 160 bytes are read by their
    // first 160 and the rest is skipped. The head check has already held the product against what
    // is left of the stream.
    RecordReader r = readRecordInto(file, buffer, h.count * h.entrySize);
    if (!r.ok()) return false;
    for (std::int32_t i = 0; i < h.count; ++i)
        getCrossingSide(r, static_cast<std::size_t>(i) * h.entrySize, *sides.elementAt(i));
    sides._count = h.count;
    return r.ok();
}

bool readChains(std::int32_t file, Handle buffer, NumberedChainList& chains) {
    StoredListHead h;
    // Chains are of varying size: the stream must hold at least their heads.
    if (!readStoredListHead(file, buffer, -1, kMinChainBytes, h) || !sizeList(chains, h)) return false;
    for (std::int32_t i = 0; i < h.count; ++i) {
        if (!chains.elementAt(i)->read(file, buffer)) return false;
        // The count rises only after a chain is read in full, so a failure at chain 3 of 5 leaves
        // a list of the two complete chains.
        chains._count = i + 1;
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------------ NumberedChain

bool NumberedChain::serialize(Handle block, std::int32_t& offset, std::int32_t& length,
                              std::int16_t mark) const {
    const std::int32_t entry = offset;
    length = 0;
    // The body goes in first, behind a gap of 16 bytes, and the head is filled only once the body
    // has succeeded. A body of 120 bytes gives a record length of 136, which is also how far the
    // offset moves.
    const std::int32_t body = chain.bodyLength();
    if (!reserveBlockSpace(block, offset, kChainHeadSize + body)) return false;
    RecordWriter sub(blockAt(block, offset + kChainHeadSize), static_cast<std::size_t>(body),
                     ByteOrder::Little);
    if (!chain.writeBody(sub, mark)) {
        offset = entry;
        return false;
    }
    RecordWriter w(blockAt(block, offset), kChainHeadSize, ByteOrder::Little);
    w.putI16(0, mark);
    w.putI16(2, kChainTag);
    w.putI32(4, kChainHeadSize + body);
    w.putI32(8, value);
    w.putI32(12, 0);
    offset += kChainHeadSize + body;
    length = kChainHeadSize + body;
    return true;
}

bool NumberedChain::write(std::int32_t fileRef, Handle block, std::int32_t& offset) const {
    // The first test covers just the 48 bytes needed to read the two heads; the whole record is
    // tested below, once its length has been matched against the chain.
    if (!blockHolds(block, offset, kChainHeadSize + kSubHeadSize)) return false;
    RecordReader head(blockAt(block, offset), kChainHeadSize + kSubHeadSize, ByteOrder::Little);
    const std::int32_t total = head.getI32(4);
    // The record was made from this chain; it must still agree.
    if (head.getI16(2) != kChainTag || head.getI32(kChainHeadSize + 12) != chain.count() ||
        total != kChainHeadSize + chain.bodyLength() || !blockHolds(block, offset, total))
        return false;
    // Head and body go out as separate records, as read() takes the 16 bytes on their own. The
    // offset moves on only when both are written.
    if (!writePaddedRecord(fileRef, kChainHeadSize, blockAt(block, offset))) return false;
    if (!writePaddedRecord(fileRef, total - kChainHeadSize, blockAt(block, offset + kChainHeadSize)))
        return false;
    offset += total;
    return true;
}

bool NumberedChain::read(std::int32_t file, Handle buffer) {
    RecordReader head = readRecordInto(file, buffer, kChainHeadSize);
    if (!head.ok()) return false;
    // The number is held back in a local and stored at the very end, so a failed read leaves
    // `value` as it was.
    const std::int32_t key = head.getI32(8);
    if (!head.ok()) return false;
    RecordReader r = readRecordInto(file, buffer, kSubHeadSize);
    if (!r.ok()) return false;
    // The next read reuses the same buffer, so the body head is copied out before the curve
    // entries overwrite it.
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(buffer->data),
                                    static_cast<const std::uint8_t*>(buffer->data) + kSubHeadSize);
    // The count is compared with the capped capacity, so a count above kMaxListElements is refused
    // however large the stored capacity is.
    const std::int32_t capacity = std::min(r.getI32(8), kMaxListElements);
    const std::int32_t count = r.getI32(12);
    const std::int32_t elementSize = r.getI32(20);
    if (!r.ok() || r.getI32(24) != kSubHeadSize || capacity < 0 || count < 0 || count > capacity) return false;
    if (count > 0) {
        // A larger element size than the known one is accepted. The 64-bit product is checked
        // against the stream before it is used as an int32 read length.
        if (elementSize < CurveSegmentList::kElementSize ||
            static_cast<std::int64_t>(count) * elementSize > streamBytesLeft())
            return false;
        RecordReader curves = readRecordInto(file, buffer, count * elementSize);
        if (!curves.ok()) return false;
        const auto* data = static_cast<const std::uint8_t*>(buffer->data);
        bytes.insert(bytes.end(), data, data + static_cast<std::size_t>(count) * elementSize);
    }
    // The chain body as it lies in the file, with the length its head gives
    // for what was read.
    bytes.resize(static_cast<std::size_t>(kSubHeadSize + paddedLength(count * std::max(elementSize, 0))), 0);
    // The copied bytes are still in the stream's order, so the new length must be put in that
    // order too, or the reader below would take it wrongly. Entries of 300 bytes are padded to
    // 304, giving a length of 336.
    RecordWriter fix(bytes.data(), bytes.size(), r.order());
    fix.putI32(4, static_cast<std::int32_t>(bytes.size()));
    RecordReader body(bytes.data(), bytes.size(), r.order());
    if (!chain.readBody(body)) return false;
    value = key;
    return true;
}

// ------------------------------------------------------------------ DBCrossing

bool DBCrossing::writeBody(Handle block, std::int32_t& offset, std::int32_t& length, std::int16_t mark) const {
    // Any failure puts the offset back to the start of the crossing and leaves `length` at 0, even
    // when some chains are already in the block.
    const std::int32_t entry = offset;
    length = 0;
    auto fail = [&] {
        offset = entry;
        return false;
    };
    // Three heads are reserved together: the crossing's at 0, the sides' at 144 and the chains' at
    // 176 from the entry. The chains follow from 208, then the two point list heads.
    if (!reserveBlockSpace(block, offset, kCrossingHeadSize + 2 * kSubHeadSize)) return fail();
    std::int32_t total = kCrossingHeadSize;

    const std::int32_t sidesAt = offset + kCrossingHeadSize;
    const std::int32_t sideCount = listCount(segmentList);
    const SubHead sides{segmentList._limit, sideCount, segmentList.delta(), kSideSize, sideCount * kSideSize};
    putSubHead(block, sidesAt, mark, kSidesTag, sides);
    // The total counts side entries that are not in the block, so it is larger than the distance
    // the offset moves. Three sides and nothing else give 144 + 512 + 3 * 32 = 752.
    total += kSubHeadSize + paddedLength(sides.dataLength);

    const std::int32_t chainsAt = sidesAt + kSubHeadSize;
    offset = chainsAt + kSubHeadSize;
    const std::int32_t chainCount = listCount(corners);
    std::int32_t chainBytes = 0;
    for (std::int32_t i = 0; i < chainCount; ++i) {
        std::int32_t chainLength = 0;
        if (!corners.elementAt(i)->serialize(block, offset, chainLength, mark)) return fail();
        chainBytes += chainLength;
    }
    // This head has to wait for the loop, which finds the sum of the chain lengths. The entry size
    // is -1 because chains differ in length.
    putSubHead(block, chainsAt, mark, kChainTag, {corners._limit, chainCount, corners.delta(), -1, chainBytes});
    total += kSubHeadSize + paddedLength(chainBytes);

    // writeBodyData and readBody go through the two lists in this same order, centre points first;
    // nothing in the sub-records tells them apart.
    for (const EdgeList* list : {&centerPoints, &sidePoints}) {
        std::int32_t listLength = 0;
        if (!writeNetEdgeListHead(*list, block, offset, listLength, mark, kNetEdgeTag)) return fail();
        total += listLength;
    }

    // The crossing's head comes last because its length at byte 4 needs all four sub-records. Its
    // address is taken only now, after the last reservation.
    RecordWriter w(blockAt(block, entry), kCrossingHeadSize, ByteOrder::Little);
    w.putI16(0, mark);
    w.putI16(2, kCrossingTag);
    w.putI32(4, total);
    putItemHeader(w, 8, header);
    putFeatureExtension(w, 48, ext);
    putPropertyBlock(w, 56, props);
    w.putPoint3(80, sparePoint);
    for (int i = 0; i < 4; ++i) w.putF64(104 + 8 * static_cast<std::size_t>(i), bounds[i]);
    w.putF64(136, level);
    length = total;
    return true;
}

bool DBCrossing::writeBodyData(std::int32_t fileRef, Handle block, std::int32_t& offset) const {
    if (!blockHolds(block, offset, kCrossingHeadSize + 2 * kSubHeadSize)) return false;
    RecordReader head(blockAt(block, offset), kCrossingHeadSize + 2 * kSubHeadSize, ByteOrder::Little);
    // The counts sit at byte 12 of their sub-heads, so at 156 and 188 from the start of the
    // crossing.
    const std::int32_t sideCount = head.getI32(kCrossingHeadSize + 12);
    const std::int32_t chainCount = head.getI32(kCrossingHeadSize + kSubHeadSize + 12);
    // The heads were made from this crossing; they must still agree.
    if (head.getI16(2) != kCrossingTag || sideCount != listCount(segmentList) ||
        chainCount != listCount(corners))
        return false;
    // The crossing's head and the sides' head are adjacent in the block and go out as one record
    // of 176 bytes. The side entries must follow before the chains' head, although the block has
    // nothing between the two heads.
    if (!writePaddedRecord(fileRef, kCrossingHeadSize + kSubHeadSize, blockAt(block, offset))) return false;
    offset += kCrossingHeadSize + kSubHeadSize;
    if (!writeSideEntries(segmentList, sideCount, fileRef)) return false;
    if (!writePaddedRecord(fileRef, kSubHeadSize, blockAt(block, offset))) return false;
    offset += kSubHeadSize;
    for (std::int32_t i = 0; i < chainCount; ++i)
        if (!corners.elementAt(i)->write(fileRef, block, offset)) return false;
    // Each call moves the offset past one point list head, so the second list finds its own head
    // only after the first has succeeded.
    return writeNetEdgeListData(centerPoints, fileRef, block, offset) &&
           writeNetEdgeListData(sidePoints, fileRef, block, offset);
}

bool DBCrossing::readBody(std::int32_t file, Handle buffer) {
    // The whole head is decoded before readSides runs, since the sub-record readers load the same
    // buffer again. The fields are set directly, so a failure further on leaves the crossing
    // partly filled.
    RecordReader r = readRecordInto(file, buffer, kCrossingHeadSize);
    if (!r.ok()) return false;
    getItemHeader(r, 8, header);
    getFeatureExtension(r, 48, ext);
    getPropertyBlock(r, 56, props);
    r.getPoint3(80, sparePoint);
    for (int i = 0; i < 4; ++i) bounds[i] = r.getF64(104 + 8 * static_cast<std::size_t>(i));
    level = r.getF64(136);
    return r.ok() && readSides(file, buffer, segmentList) && readChains(file, buffer, corners) &&
           readNetEdgeList(file, buffer, centerPoints) && readNetEdgeList(file, buffer, sidePoints);
}
