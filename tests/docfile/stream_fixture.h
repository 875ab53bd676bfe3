// A new document for the record-stream tests: the insertion tests' document
// with the default layers and line styles added, a fixed
// clock (15 June 2024, 14:05:09) and pass 2 captured in memory.  Every Handle
// byte must be back after the document is released.
#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include <gtest/gtest.h>

#include "database/document_record.h"
#include "database/insertion_fixture.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "docfile/record_stream.h"
#include "support/save_time.h"
#include "platform/memory.h"
#include "platform/program_resources.h"

// Bytes that pass 2 handed to the captured output, and how many more it
// accepts (-1: any number).
inline std::vector<std::uint8_t>& capturedStream() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}
inline std::int64_t& captureRoom() {
    static std::int64_t room = -1;
    return room;
}
inline std::int32_t captureWrite(const void* data, std::int32_t count) {
    std::int32_t n = count;
    if (captureRoom() >= 0 && n > captureRoom()) n = static_cast<std::int32_t>(captureRoom());
    if (captureRoom() >= 0) captureRoom() -= n;
    const auto* p = static_cast<const std::uint8_t*>(data);
    capturedStream().insert(capturedStream().end(), p, p + n);
    return n;
}

inline bool fixedClock(std::tm& local) {
    local = testsupport::localDateAndTime(2024, 6, 15, 14, 5, 9);
    return true;
}

// A clock at another date and time in every field but the month's day.
inline bool laterClock(std::tm& local) {
    local = testsupport::localDateAndTime(2025, 11, 15, 23, 58, 47);
    return true;
}

// The offsets at which two files of one length differ.
template <class Bytes>
std::vector<std::size_t> differingOffsets(const Bytes& a, const Bytes& b) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) out.push_back(i);
    return out;
}

// Both passes over the current document.
struct StreamRun {
    bool pass1 = false;
    bool pass2 = false;
    std::int32_t counted = 0;
    std::int32_t written = 0;
    std::vector<std::uint8_t> bytes;
};

inline StreamRun runStream(bool quiet, std::int64_t room = -1) {
    StreamRun run;
    Handle block = newHandle(kStreamBlockSize);
    int counter = 0;
    run.pass1 = serializeSiteModel(block, 0, 0, 1, &counter, &run.counted, quiet);
    capturedStream().clear();
    captureRoom() = room;
    setStreamOutput(captureWrite);
    run.pass2 = writeSiteModel(0, block, 0, 0, 1, &counter, &run.written, quiet);
    setStreamOutput(nullptr);
    run.bytes = capturedStream();
    disposeHandle(block);
    return run;
}

// Little-endian fields of a stream.
inline std::int32_t i32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline std::int16_t i16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::int16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
inline double f64At(const std::vector<std::uint8_t>& b, std::size_t at) {
    double v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// Offset of the first top-level record of the type; -1 when none.
inline std::int64_t findRecord(const std::vector<std::uint8_t>& b, std::int16_t type) {
    std::size_t at = 0;
    while (at + 8 <= b.size()) {
        if (i16At(b, at + 2) == type) return static_cast<std::int64_t>(at);
        const std::int32_t total = i32At(b, at + 4);
        if (total < 8) return -1;
        at += static_cast<std::size_t>(total);
    }
    return -1;
}

class StreamDocumentTest : public InsertionDocumentTest {
protected:
    StreamDocumentTest() : InsertionDocumentTest(false) {}

    void SetUp() override {
        ensureProgramResources();
        bytesBefore_ = handleByteCount();
        InsertionDocumentTest::SetUp();
        createDefaultLayers();
        createDefaultLineStyles();
        doc_.currentSerial = 5;
        setStreamClock(fixedClock);
    }
    void TearDown() override {
        setStreamClock(nullptr);
        setStreamOutput(nullptr);
        InsertionDocumentTest::TearDown();
        EXPECT_EQ(handleByteCount(), bytesBefore_) << "a closed document left Handle bytes behind";
    }

    // Places a copy of the record in the next slot of a Handle table.
    template <class T>
    T& place(RecordTable& table, const T& record) {
        const int need = (table.count + 1) * static_cast<int>(sizeof(T));
        if (!table.storage) table.storage = newHandle(need);
        if (getHandleSize(table.storage) < need) setHandleSize(table.storage, need);
        ++table.count;
        T& slot = *tableRecord<T>(table, table.count - 1);
        slot = record;
        return slot;
    }

    // Places a text in the next slot of the text table.
    DBText& placeText(const char* characters, int capacity, int lines) {
        DBText& slot = *doc_.texts.storage.elementAt(doc_.texts.count);
        slot.header.kind = Kind::Text;
        slot.header.itemId = doc_.texts.count + 1;
        slot.text.assign(characters);
        slot.text.setCapacity(capacity);
        slot.lines.setLineCount(lines);
        for (int i = 0; i < lines; ++i) slot.lines.setLine(TextLine{0, 1, 40 + i}, i);
        ++doc_.texts.count;
        doc_.texts.storage._count = doc_.texts.count;
        return slot;
    }

    std::int64_t bytesBefore_ = 0;
};
