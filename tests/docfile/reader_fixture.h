// Reading streams in the record-stream tests: a stream is written to a
// temporary file and opened as a document; records of older forms are built
// byte by byte in either byte order.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/blocks.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "records/record_codec.h"
#include "docfile/stream_reader.h"
#include "stream_files.h"
#include "stream_fixture.h"

using streamfiles::Bytes;
using streamfiles::join;
using streamfiles::readStream;
using streamfiles::streamPath;
using streamfiles::writeAll;

// A record built field by field in one byte order.
class Built {
public:
    Built(std::size_t size, ByteOrder order) : bytes_(size, 0), order_(order) {}
    RecordWriter w() { return RecordWriter(bytes_.data(), bytes_.size(), order_); }
    // The 8-byte opening: magic, type and the record's own size as total.
    Built& opening(std::int16_t type) {
        RecordWriter x = w();
        x.putI16(0, 0x2323);
        x.putI16(2, type);
        x.putI32(4, static_cast<std::int32_t>(bytes_.size()));
        return *this;
    }
    Built& i32(std::size_t at, std::int32_t v) {
        w().putI32(at, v);
        return *this;
    }
    Built& f64(std::size_t at, double v) {
        w().putF64(at, v);
        return *this;
    }
    Built& raw(std::size_t at, const void* data, std::size_t n) {
        w().putBytes(at, data, n);
        return *this;
    }
    Built& total(std::int32_t t) {
        w().putI32(4, t);
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }
    operator const Bytes&() const { return bytes_; }

private:
    Bytes bytes_;
    ByteOrder order_;
};

// The 528-byte header record of the version in the byte order.
inline Bytes streamHeader(std::int32_t version, ByteOrder order = ByteOrder::Little) {
    Built h(528, order);
    h.opening(0).i32(8, version);
    Bytes b = h.bytes();
    b[12] = b[13] = order == ByteOrder::Little ? 'W' : 'M';
    return b;
}

class ReaderDocumentTest : public StreamDocumentTest {
protected:
    // Throws the document away and starts a new one, as the program does
    // before it opens a file.
    void newDocument() {
        releaseDocumentDatabase();
        freeLayers();
        freeLineStyles();
        doc_.layers = LayerTable{};
        doc_.lineStyles = LineStyleTable{};
        doc_.settings = DocumentSettings{};
        doc_.paper = DocumentPaper{};
        doc_.views = DocumentViews{};
        doc_.tilt = 0.0;
        doc_.shift[0] = doc_.shift[1] = 0.0;
        doc_.nextLinkId = 1;
        doc_.siteModelMode = 0;
        const DocumentRecord fresh;
        doc_.dimensionLengthUnit = fresh.dimensionLengthUnit;
        doc_.dimensionLengthDecimals = fresh.dimensionLengthDecimals;
        doc_.dimensionAngleUnit = fresh.dimensionAngleUnit;
        doc_.dimensionAngleDecimals = fresh.dimensionAngleDecimals;
        initDocumentDatabase();
        createDefaultLayers();
        createDefaultLineStyles();
    }

    // Places a live, empty block of the name, ready for members.
    BlockItem& placeBlock(const char* name) {
        BlockItem b;
        b.header.kind = Kind::Block;
        b.header.state = 1;
        std::strcpy(b.name, name);
        BlockItem& placed = place(doc_.blocks, b);
        initBlockRecord(&placed);
        return placed;
    }

    // Saves the document, opens the stream in a new document and answers its
    // only block; null, with the failure recorded, where a step goes wrong.
    // `run` keeps the saved stream.
    const BlockItem* saveAndReopenTheBlock(StreamRun& run) {
        run = runStream(false);
        EXPECT_TRUE(run.pass2);
        EXPECT_EQ(run.counted, run.written);
        if (!run.pass2 || run.counted != run.written) return nullptr;
        newDocument();
        if (!readStream(run.bytes)) {
            ADD_FAILURE() << "the saved stream did not open";
            return nullptr;
        }
        EXPECT_EQ(doc_.blocks.count, 1);
        return doc_.blocks.count == 1 ? tableRecord<BlockItem>(doc_.blocks, 0) : nullptr;
    }

    // A second save of the opened document gives the first save's stream.
    void expectTheSameStreamSavedAgain(const StreamRun& run) {
        const StreamRun again = runStream(false);
        ASSERT_TRUE(again.pass2);
        EXPECT_TRUE(again.bytes == run.bytes) << "the stream changed on a second save";
    }
};

// One field of a good stream changed to a value the reader must refuse: an
// int32, or with width 2 an int16 such as a record type.
struct FieldDamage {
    const char* what;
    std::size_t at;
    std::int32_t value;
    int width = 4;
};

// Each damage alone makes the read of the stream fail; `fresh` starts a new
// document before each read.
template <class Fresh>
void expectEachDamageRefused(const Bytes& good, std::initializer_list<FieldDamage> damages, Fresh fresh) {
    for (const FieldDamage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes bad = good;
        if (d.width == 2)
            streamfiles::put16(bad, d.at, static_cast<std::int16_t>(d.value));
        else
            streamfiles::put32(bad, d.at, d.value);
        fresh();
        EXPECT_FALSE(readStream(bad));
    }
}
