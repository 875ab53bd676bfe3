// The project notes record 1014: a 24-byte head (capacity of the text, its
// length with the terminating zero, the payload length and the head size),
// then the text with its zero, zero-filled to the capacity rounded up to 8.
#include <algorithm>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "docfile/closing_records.h"
#include "docfile/element_blocks.h"
#include "docfile/reader_support.h"

namespace {

constexpr std::int32_t kNotesHead = 24;

}  // namespace

bool serializeNotesRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    const DString& notes = doc.projectNotes;
    // Released notes are written as an empty text.
    const std::int32_t capacity = notes.isValid() ? std::max(notes.capacity, 1) : 1;
    const auto characters = static_cast<std::int32_t>(
        strnlen(notes.text(), static_cast<std::size_t>(capacity - 1)));
    const std::int32_t payload = paddedLength(capacity);
    std::vector<std::uint8_t> text(static_cast<std::size_t>(payload), 0);
    std::memcpy(text.data(), notes.text(), static_cast<std::size_t>(characters));
    std::int32_t at = 0;
    if (!reserveHead(p, kNotesHead, at) || !reserveBlockSpace(p.block, p.offset, payload)) return false;
    // The text travels in the block behind its head; pass 2 writes both.
    RecordWriter w = blockWriter(p.block, at, kNotesHead + payload);
    w.putI32(8, capacity);
    w.putI32(12, characters + 1);
    w.putI32(16, payload);
    w.putI32(20, kNotesHead);
    w.putBytes(kNotesHead, text.data(), text.size());
    finishHead(p.block, at, 1014, kNotesHead + payload);
    p.offset += payload;
    total += kNotesHead + payload;
    return w.ok();
}

bool writeNotesRecord(StreamPass2& p) {
    RecordReader head = headReader(p, kNotesHead);
    const std::int32_t payload = head.getI32(16);
    return head.ok() && copyHead(p, kNotesHead + payload);
}

bool readNotesRecord(std::int32_t file, Handle buffer) {
    if (!peekType(file, buffer, {1014})) return false;
    std::vector<std::uint8_t> head;
    RecordReader r = readHeadBytes(file, kNotesHead, head);
    const std::int32_t capacity = r.getI32(8);
    const std::int32_t length = r.getI32(12);
    const std::int32_t payload = r.getI32(16);
    // The text with its zero must fit the capacity, and the capacity the
    // payload that the stream holds.
    if (!r.ok() || r.getI32(20) != kNotesHead || length < 1 || capacity < length || payload < capacity ||
        payload > streamBytesLeft())
        return false;
    std::vector<char> text(static_cast<std::size_t>(payload));
    if (!readIntoBlock(file, payload, text.data())) return false;
    DString& notes = currentDocument->projectNotes;
    notes.assign("");
    notes.assignN(text.data(), length - 1);
    notes.setCapacity(capacity);
    return notes.isValid() && notes.capacity == capacity;
}
