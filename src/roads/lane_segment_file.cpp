// A lane segment in the document's record stream: a fixed 520-byte record
// (type 1000) followed by one sub-record (type 93) per side with its link
// points.  Pass 1 prepares the record and the two list heads in the stream
// block; pass 2 writes them and the link points; the reader takes them back
// in the stream's byte order.
#include <algorithm>
#include <cstring>
#include <vector>

#include "records/item_codecs.h"
#include "records/record_codec.h"
#include "docfile/reader_support.h"
#include "docfile/record_stream.h"
#include "docfile/stream_reader.h"
#include "roads/crossing_lists.h"
#include "roads/lane_records.h"

namespace {

// The last field pack writes is the eight bytes at 512, which end exactly at this size.
constexpr std::int32_t kRecordSize = 520;
constexpr std::int32_t kListHeadSize = 32;
constexpr std::int32_t kLinkSize = 32;
// The bytes of a link point the reader takes: x, y, parameter and flags.
constexpr std::int32_t kLinkFieldBytes = 28;
constexpr std::int16_t kSegmentType = 1000;
constexpr std::int16_t kLinkListType = 93;

// Works the address out from the block's current data pointer. Callers ask again after reserving
// space and do not hold on to an earlier pointer.
std::uint8_t* blockAt(Handle block, std::int32_t offset) {
    return static_cast<std::uint8_t*>(block->data) + offset;
}

// The number of points that may be read: 0 without storage, otherwise the count held within the
// list's limit, so a count of 12 with a limit of 10 gives 10.
std::int32_t linkCount(const LaneSegLinkList& links) {
    return links.hasStorage() ? std::clamp(links._count, 0, links._limit) : 0;
}

// The head records capacity, count, step and entry size. The length handed back goes into the
// record's total; three link points account for 96 bytes of data.
void putListHead(RecordWriter& w, const LaneSegLinkList& links, std::int16_t mark, std::int32_t& length) {
    const std::int32_t count = linkCount(links);
    length = putStoredListHead(w, mark, {kLinkListType, links._limit, count, links.delta(), kLinkSize},
                               count * kLinkSize);
}

// Writes the list head prepared at the offset and the list's link points.
bool writeLinkList(std::int32_t fileRef, Handle block, std::int32_t& offset, const LaneSegLinkList& links) {
    const std::uint8_t* head = blockAt(block, offset);
    RecordReader r(head, kListHeadSize, ByteOrder::Little);
    // The head was prepared little-endian by writeRecord and is read back the same way, with the
    // count at byte 12.
    const std::int32_t count = r.getI32(12);
    if (!writePaddedRecord(fileRef, kListHeadSize, head)) return false;
    // Moves past the head only, since the link points are never placed in the block.
    offset += kListHeadSize;
    if (count == 0) return true;
    // The heads were made from these lists; they must still agree.
    if (count != linkCount(links)) return false;
    // Each entry takes three doubles and two 32-bit integers, 32 bytes without gaps.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kLinkSize, 0);
    RecordWriter w(bytes.data(), bytes.size(), ByteOrder::Little);
    for (std::int32_t i = 0; i < count; ++i) {
        const LinkPoint& p = *links.elementAt(i);
        const std::size_t at = static_cast<std::size_t>(i) * kLinkSize;
        w.putF64(at, p.x);
        w.putF64(at + 8, p.y);
        w.putF64(at + 16, p.t);
        w.putI32(at + 24, p.flags);
        w.putI32(at + 28, p.extra);
    }
    return writePaddedRecord(fileRef, static_cast<std::int32_t>(bytes.size()), bytes.data());
}

bool readLinkList(std::int32_t file, Handle buffer, LaneSegLinkList& links) {
    StoredListHead head;
    if (!readStoredListHead(file, buffer, kLinkFieldBytes, kLinkFieldBytes, head)) return false;
    // A list with capacity 0 may have no storage; any other must have it before points are stored.
    if (!links.reset(head.capacity, head.step) || (head.capacity > 0 && !links.hasStorage())) return false;
    links._count = head.count;
    if (head.count == 0) return true;
    RecordReader r = readRecordInto(file, buffer, head.count * head.entrySize);
    if (!r.ok()) return false;
    for (std::int32_t i = 0; i < head.count; ++i) {
        LinkPoint& p = *links.elementAt(i);
        // Steps by the entry size from the file, not by kLinkSize, so larger entries still read
        // correctly. The last field taken, the flags at 24, ends at byte 28; the extra word that
        // follows is not read.
        const std::size_t at = static_cast<std::size_t>(i) * head.entrySize;
        p.x = r.getF64(at);
        p.y = r.getF64(at + 8);
        p.t = r.getF64(at + 16);
        p.flags = r.getI32(at + 24);
    }
    return r.ok();
}

void putPiece(RecordWriter& w, std::size_t offset, const CurveSegment& piece) {
    RecordWriter sub = w.sub(offset, CurveSegmentFileSize);
    encodeRecord(piece, sub);
}

// A piece in the stream's byte order; its reserved word is carried as it
// lies in the file.
void getPiece(RecordReader& r, std::size_t offset, CurveSegment& piece) {
    RecordReader sub = r.sub(offset, CurveSegmentFileSize);
    decodeRecord(sub, piece);
    r.getBytes(offset + 104, &piece.tag, sizeof piece.tag);
}

}  // namespace

// Lays out the fixed record. Bytes 0 to 7 are left for writeRecord, which knows the total length
// only after the list heads. Offsets here and in unpack must change together.
void DBLaneSegment::pack(RecordWriter& w) const {
    putItemHeader(w, 8, header);
    putPropertyBlock(w, 48, props);
    w.putI32(72, segmentKind);
    // The three pieces start 112 bytes apart, so the last one ends at 416, where the half widths
    // begin.
    putPiece(w, 80, centreLine);
    putPiece(w, 192, leftSide);
    putPiece(w, 304, rightSide);
    // Two separate runs of four doubles, half widths from 416 to 447 and bounds from 448 to 479,
    // filled in one loop.
    for (int i = 0; i < 4; ++i) {
        w.putF64(416 + 8 * static_cast<std::size_t>(i), halfWidths[i]);
        w.putF64(448 + 8 * static_cast<std::size_t>(i), bounds[i]);
    }
    w.putF64(480, minSlope);
    w.putF64(488, maxSlope);
    // A single byte; the next double starts at 504, so bytes 497 to 503 are not written here.
    w.putU8(496, makeSlopes);
    w.putF64(504, slantUp);
    w.putF64(512, slantDown);
}

// Reads the offsets pack uses and skips the first eight bytes. It returns nothing, so readRecord
// asks the reader afterwards whether all went well.
void DBLaneSegment::unpack(RecordReader& r) {
    getItemHeader(r, 8, header);
    getPropertyBlock(r, 48, props);
    segmentKind = r.getI32(72);
    getPiece(r, 80, centreLine);
    getPiece(r, 192, leftSide);
    getPiece(r, 304, rightSide);
    for (int i = 0; i < 4; ++i) {
        halfWidths[i] = r.getF64(416 + 8 * static_cast<std::size_t>(i));
        bounds[i] = r.getF64(448 + 8 * static_cast<std::size_t>(i));
    }
    minSlope = r.getF64(480);
    maxSlope = r.getF64(488);
    makeSlopes = r.getU8(496);
    slantUp = r.getF64(504);
    slantDown = r.getF64(512);
}

// Pass 1. Puts the record and the left and right list heads into the block, 520 + 32 + 32 = 584
// bytes, and moves the offset past them. The total also counts the link points, which pass 2
// writes straight from the lists, so the lists must not change in between.
bool DBLaneSegment::writeRecord(Handle block, std::int32_t& offset, std::int32_t& total,
                                std::int16_t mark) const {
    const std::int32_t entry = offset;
    total = 0;
    std::int32_t lengths[2] = {0, 0};
    const LaneSegLinkList* lists[2] = {&leftLinks, &rightLinks};
    bool ok = reserveBlockSpace(block, offset, kRecordSize);
    if (ok) {
        RecordWriter w(blockAt(block, offset), kRecordSize, ByteOrder::Little);
        pack(w);
        offset += kRecordSize;
        total += kRecordSize;
    }
    for (int k = 0; ok && k < 2; ++k) {
        ok = reserveBlockSpace(block, offset, kListHeadSize);
        if (!ok) break;
        RecordWriter w(blockAt(block, offset), kListHeadSize, ByteOrder::Little);
        putListHead(w, *lists[k], mark, lengths[k]);
        offset += kListHeadSize;
        total += lengths[k];
    }
    if (!ok) {
        // A failed reservation puts the offset back to where the record began, so the caller sees
        // no half-prepared record.
        offset = entry;
        total = 0;
        return false;
    }
    // Mark, type and total go in last, at the record's start, because the total is complete only
    // once both heads are made.
    RecordWriter w(blockAt(block, entry), 8, ByteOrder::Little);
    w.putI16(0, mark);
    w.putI16(2, kSegmentType);
    w.putI32(4, total);
    return true;
}

// Pass 2. The offset must be the one writeRecord started from, and after success it stands behind
// both heads. The output order is record, left head and points, right head and points, as
// readRecord expects.
bool DBLaneSegment::writeRecordData(std::int32_t fileRef, Handle block, std::int32_t& offset) const {
    if (!block || !block->data || offset < 0 ||
        static_cast<std::int64_t>(offset) + kRecordSize + 2 * kListHeadSize > getHandleSize(block))
        return false;
    RecordReader r(blockAt(block, offset), kRecordSize, ByteOrder::Little);
    // An offset that does not stand on a lane segment record is refused before anything is
    // written.
    if (r.getI16(2) != kSegmentType) return false;
    if (!writePaddedRecord(fileRef, kRecordSize, blockAt(block, offset))) return false;
    offset += kRecordSize;
    return writeLinkList(fileRef, block, offset, leftLinks) &&
           writeLinkList(fileRef, block, offset, rightLinks);
}

// Reads the record, then the left and the right list, in the order they were written. A failure
// part way returns false with the fields read so far already overwritten, so the segment should
// then not be used.
bool DBLaneSegment::readRecord(std::int32_t file, Handle recordBuffer) {
    RecordReader r = readRecordInto(file, recordBuffer, kRecordSize);
    if (!r.ok()) return false;
    unpack(r);
    if (!r.ok()) return false;
    return readLinkList(file, recordBuffer, leftLinks) && readLinkList(file, recordBuffer, rightLinks);
}
