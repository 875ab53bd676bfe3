// Terrain-model files: the container, the SITE and PARD sections written and
// read back, checked by an independent parser (library_part_parser.py), and
// the reader's refusals of damaged files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "database/item_insertion.h"
#include "database/site_boundary.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "docfile/library_part.h"
#include "docfile/record_stream.h"
#include "platform/file_object.h"
#include "view3d/site_model_open.h"
#include "reader_fixture.h"
#include "stream_twin.h"

namespace {

using streamfiles::put16;
using streamfiles::put32;
using streamfiles::putF64;

constexpr std::size_t kParameterRecords = 384 + 16 + 144;  // first of the 18 records after A and B

std::string partPath(const char* name) { return streamPath() + "." + name; }

Bytes readBytes(const std::string& path) {
    Bytes bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    std::uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

// The parser's output and exit status.
struct Parsed {
    int status = -1;
    std::string out;
};
Parsed runParser(const std::string& args) {
    const std::string command = "python3 " LUMBRIX_SOURCE_DIR "/tests/docfile/library_part_parser.py " + args +
                                " 2>&1";
    Parsed parsed;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return parsed;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) parsed.out += buf;
    parsed.status = ::pclose(pipe);
    return parsed;
}

// Lines of the output that begin with the prefix.
std::vector<std::string> linesWith(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

class LibraryPartTest : public ReaderDocumentTest {
protected:
    // The record stream a save writes, with the registered owner.
    static StreamRun savedStream() {
        prepareOwnerStrings();
        StreamRun run = runStream(false);
        releaseOwnerStrings();
        return run;
    }
    void TearDown() override {
        for (const std::string& p : made_) std::remove(p.c_str());
        ReaderDocumentTest::TearDown();
    }

    // Writes the current document as a terrain-model file (or a document
    // file) at a fresh path.
    PartWriteResult write(const std::string& path, bool libraryPart = true) {
        made_.push_back(path);
        std::remove(path.c_str());
        if (createFileWithType(path.c_str()) != 0 || openFile(path.c_str(), -1, nullptr, false) != 0)
            return PartWriteResult::Failed;
        const PartWriteResult result = writeDocumentFile(0, libraryPart, false);
        closeFile();
        return result;
    }
    bool read(const std::string& path, bool libraryPart = true) {
        newDocument();
        return readDocumentFile(path.c_str(), libraryPart);
    }
    std::string keep(const std::string& path, const Bytes& bytes) {
        made_.push_back(path);
        writeAll(path, bytes);
        return path;
    }

    void addItems() {
        for (int i = 0; i < 5; ++i) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.position = {1.5 * i, -2.0 * i, 0.25 * i};
            ASSERT_GE(insertItem(Kind::Point, &p.header), 0);
        }
    }
    void setOptions() {
        auto& o = doc_.settings.libraryPart;
        o.threeD = 1, o.DDDcont = 0, o.DDDmesh = 1, o.DDDbox = 0, o.scal = 1, o.bound = 0, o.contr = 1;
        o.labels = 0, o.work = 1, o.hot = 0, o.mterr = 30, o.mplat = 31, o.mroad = 10, o.mpath = 33;
        o.mhole = 34, o.mside = 35, o.ccont = 7, o.cmesh = 12;
    }

    std::vector<std::string> made_;
};

// An empty document: the header, the directory with its sections back to
// back, the parameters and texts as tabled, and SITE the same record stream
// a document file holds, 16 bytes of section header before it.
TEST_F(LibraryPartTest, AnEmptyDocumentWritesHeaderDirectorySectionsAndTheStream) {
    const std::string path = partPath("empty.ESM");
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const StreamRun stream = savedStream();
    ASSERT_TRUE(stream.pass2);
    const Parsed parsed = runParser("check '" + path + "'");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    const std::string comment =
        "Written by Veldaroon 6.0 W\r\n"
        "Terrain model library part; its SITE section opens again as a site.\r\n"
        "06/15/24 14:05:09\r\n";
    const std::size_t commentLength = 16 + comment.size();
    const std::size_t siteAt = 3245 + commentLength;
    EXPECT_EQ(linesWith(parsed.out, "SECTION"),
              (std::vector<std::string>{"SECTION 1 PARD 384 944", "SECTION 2 PROP 1328 20",
                                        "SECTION 3 2DSC 1348 1408", "SECTION 4 3DSC 2756 489",
                                        "SECTION 13 CTXT 3245 " + std::to_string(commentLength),
                                        "SECTION 19 SITE " + std::to_string(siteAt) + " " +
                                            std::to_string(stream.bytes.size() + 16)}));
    EXPECT_EQ(linesWith(parsed.out, "TEXT"),
              (std::vector<std::string>{"TEXT 2 1 lines {}", "TEXT 3 39 lines add2 0.0000, 0.0000",
                                        "TEXT 4 30 lines addx 0.0000",
                                        "TEXT 13 3 lines Written by Veldaroon 6.0 W"}));
    EXPECT_EQ(linesWith(parsed.out, "PARD descriptions"),
              std::vector<std::string>{"PARD descriptions 349 352"});
    EXPECT_EQ(linesWith(parsed.out, "PARD threeD"), std::vector<std::string>{"PARD threeD 13 0"});
    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), siteAt + 16 + stream.bytes.size());
    EXPECT_EQ(std::string(file.begin() + 3245 + 16, file.begin() + static_cast<std::ptrdiff_t>(siteAt)),
              comment);
    EXPECT_TRUE(Bytes(file.begin() + static_cast<std::ptrdiff_t>(siteAt) + 16, file.end()) == stream.bytes);
}

// The origin lines carry the document origin with four decimals; the
// empty text of the 2D script is an empty line.
TEST_F(LibraryPartTest, TheScriptsBeginWithTheOriginLines) {
    doc_.originX = -12.5;
    doc_.originY = 3.0;
    const std::string path = partPath("origin.ESM");
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const Bytes file = readBytes(path);
    const std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("add2 -12.5000, 3.0000\r\n\r\nlet projectscale=A_\r\n"), std::string::npos);
    EXPECT_NE(text.find("addx -12.5000\r\naddy 3.0000\r\n\r\nif threeD=0 goto 3\r\nmaterial  mterr\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("else !the terrain is scale sensitive in 2D\r\n\r\n    if projectscale>190"),
              std::string::npos);
    EXPECT_NE(text.find("binary 0,8\r\n3:\r\nend\r\n"), std::string::npos);
}

// A and B are the site's size: the boundary's stored extent pulled in by
// half its margin around the nodes.
TEST_F(LibraryPartTest, TheSizeParametersAreTheSiteExtentLessItsMargin) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    b.header.state = 1;
    b.header.itemId = doc_.boundaries.nextId++;
    initBoundaryRecord(&b);
    const Point3D corners[5] = {{10, 20, 0}, {110, 20, 0}, {110, 70, 0}, {10, 70, 0}, {10, 20, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
    b.extentMin = Point3D{6, 16, 0};
    b.extentMax = Point3D{114, 74, 0};
    place(doc_.boundaries, b);
    doc_.boundaryIndex = 0;
    const std::string path = partPath("extent.ESM");
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const Parsed parsed = runParser("check '" + path + "'");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "PARD A "), std::vector<std::string>{"PARD A 2 104"});
    EXPECT_EQ(linesWith(parsed.out, "PARD B "), std::vector<std::string>{"PARD B 2 54"});
}

// A document file is the bare record stream.
TEST_F(LibraryPartTest, ADocumentFileIsTheBareStream) {
    addItems();
    const std::string path = partPath("plain.RXQ");
    ASSERT_EQ(write(path, false), PartWriteResult::Written);
    const StreamRun stream = savedStream();
    EXPECT_TRUE(readBytes(path) == stream.bytes);
}

// The options travel as parameters: every value is written as tabled and
// read back into a new document with the same items.
TEST_F(LibraryPartTest, WrittenThenReadGivesTheSameItemsAndOptions) {
    addItems();
    setOptions();
    const auto options = doc_.settings.libraryPart;
    const StreamRun before = runStream(false);
    const std::string path = partPath("round.ESM");
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const Parsed parsed = runParser("check '" + path + "'");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "PARD cmesh"), std::vector<std::string>{"PARD cmesh 11 12"});
    EXPECT_EQ(linesWith(parsed.out, "PARD mhole"), std::vector<std::string>{"PARD mhole 9 34"});
    ASSERT_TRUE(read(path));
    EXPECT_EQ(doc_.points.count, 5);
    const auto& o = doc_.settings.libraryPart;
    EXPECT_EQ(std::make_tuple(o.threeD, o.DDDcont, o.DDDmesh, o.DDDbox, o.scal, o.bound, o.contr, o.labels),
              std::make_tuple(options.threeD, options.DDDcont, options.DDDmesh, options.DDDbox, options.scal,
                              options.bound, options.contr, options.labels));
    EXPECT_EQ(std::make_tuple(o.work, o.hot, o.mterr, o.mplat, o.mroad, o.mpath, o.mhole, o.mside, o.ccont,
                              o.cmesh),
              std::make_tuple(options.work, options.hot, options.mterr, options.mplat, options.mroad,
                              options.mpath, options.mhole, options.mside, options.ccont, options.cmesh));
    expectTheSameStreamSavedAgain(before);
}

// Values the host changed win over the stream's copies; they are truncated
// toward zero, names match in any case, and a value that does not fit its
// field is ignored.
TEST_F(LibraryPartTest, ParameterValuesChangedInTheHostAreReadBack) {
    const std::string path = partPath("host.ESM");
    doc_.settings.libraryPart.threeD = 1;
    doc_.settings.libraryPart.cmesh = 4;
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const Bytes written = readBytes(path);
    struct Case {
        const char* what;
        int record;  // 0 threeD, 10 cmesh
        double value;
        const char* name;
        std::int16_t threeD;
        std::int32_t cmesh;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"threeD 0", 0, 0.0, nullptr, 0, 4},
        {"2.9 truncates", 0, 2.9, nullptr, 2, 4},
        {"-1.5 truncates", 0, -1.5, nullptr, -1, 4},
        {"upper case name", 0, 0.0, "THREED", 0, 4},
        {"other name", 0, 0.0, "three", 1, 4},
        {"not a number", 0, nan, nullptr, 1, 4},
        {"beyond int16", 0, 40000.0, nullptr, 1, 4},
        {"pen beyond int16", 10, 40000.0, nullptr, 1, 40000},
        // The pens are not in the stream: the new document's 0 stays.
        {"beyond int32", 10, 1e12, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = written;
        const std::size_t at = kParameterRecords + 24 * static_cast<std::size_t>(c.record);
        putF64(bytes, at + 8, c.value);
        if (c.name) {
            std::memset(bytes.data() + at + 16, 0, 8);
            std::memcpy(bytes.data() + at + 16, c.name, std::strlen(c.name));
        }
        ASSERT_TRUE(read(keep(partPath("patched.ESM"), bytes)));
        EXPECT_EQ(doc_.settings.libraryPart.threeD, c.threeD);
        EXPECT_EQ(doc_.settings.libraryPart.cmesh, c.cmesh);
    }
}

// The big-endian twin, made by the independent parser for the container
// and from the record layouts for the stream, reads to the same document.
TEST_F(LibraryPartTest, ABigEndianTwinReadsTheSame) {
    // The twin knows the layouts of the document-wide records, not those of
    // filled item tables: the document holds none.
    setOptions();
    const StreamRun before = runStream(false);
    const std::string path = partPath("little.ESM");
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const std::string mm = partPath("big.ESM");
    made_.push_back(mm);
    ASSERT_EQ(runParser("twin '" + path + "' '" + mm + "'").status, 0);
    // The stream follows the SITE header that the little-endian slot 19 names.
    const auto siteAt = static_cast<std::ptrdiff_t>(i32At(readBytes(path), 64 + 16 * 19 + 4) + 16);
    Bytes bytes = readBytes(mm);
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(siteAt));
    EXPECT_EQ(bytes[0], 'M');
    const Bytes swapped = twin::bigEndianTwin(Bytes(bytes.begin() + siteAt, bytes.end()));
    std::copy(swapped.begin(), swapped.end(), bytes.begin() + siteAt);
    ASSERT_TRUE(read(keep(mm, bytes)));
    EXPECT_EQ(doc_.settings.libraryPart.mside, 35);
    EXPECT_EQ(doc_.settings.libraryPart.ccont, 7);
    EXPECT_EQ(doc_.settings.libraryPart.scal, 1);
    readerState().byteOrderMark = kMarkLittle;
    expectTheSameStreamSavedAgain(before);
}

// Damaged files are refused; the directory, its entries and the parameter
// count are checked against the file before they are used.
TEST_F(LibraryPartTest, DamagedFilesAreRefused) {
    const std::string path = partPath("good.ESM");
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const Bytes good = readBytes(path);
    const std::size_t site = 64 + 16 * 19;
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
        int width;
    };
    const Case cases[] = {
        {"bad mark", 0, 0x5858, 2},
        {"no HEAD", 48, 0x48454145, 4},
        {"no SITE", site, 0, 4},
        {"SITE length off its entry", site + 8, i32At(good, site + 8) + 8, 4},
        {"SITE past the end of the file", site + 4, static_cast<std::int32_t>(good.size()), 4},
        {"SITE length negative", site + 8, -16, 4},
        {"directory longer than the file", 56, 0x7FFFFFF0, 4},
        {"directory offset past the file", 52, static_cast<std::int32_t>(good.size()), 4},
        {"more entries than the directory holds", 36, 21, 4},
        {"negative entry count", 36, -1, 4},
        {"parameter count beyond its section", 384 + 16 + 34, 200, 2},
        {"no PARD", 64 + 16, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        if (c.width == 2)
            put16(bytes, c.at, static_cast<std::int16_t>(c.value));
        else
            put32(bytes, c.at, c.value);
        EXPECT_FALSE(read(keep(partPath("bad.ESM"), bytes)));
    }
    // A document file is not a part, and a part is not a document file.
    const std::string plain = partPath("plain.RXQ");
    ASSERT_EQ(write(plain, false), PartWriteResult::Written);
    EXPECT_FALSE(read(plain, true));
    EXPECT_FALSE(read(path, false));
    EXPECT_FALSE(read(partPath("missing.ESM")));
    EXPECT_TRUE(read(path));
}

// Esc at any step of the write gives 2 and leaves a file without a valid
// directory, which the reader refuses.
TEST_F(LibraryPartTest, ACancelAtAnyStepLeavesTheDirectoryZero) {
    addItems();
    const std::string path = partPath("cancel.ESM");
    // Steps 2 to 9 of the progress counter: before the header, after the
    // header, the directory and each section up to the comment.
    std::size_t previous = 0;
    for (int step = 2; step <= 9; ++step) {
        SCOPED_TRACE(step);
        // Only the step-th tick polls; a site without a height grid keeps
        // this progress state.
        modelProgress() = ModelProgress{1, 0, 1 << 30, step, 0};
        desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
        ASSERT_EQ(write(path), PartWriteResult::Cancelled);
        const Bytes bytes = readBytes(path);
        // Each later step stops later in the file.
        if (step > 2) EXPECT_GT(bytes.size(), previous);
        previous = bytes.size();
        const std::size_t end = std::min<std::size_t>(bytes.size(), 384);
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(end, 64)),
                                bytes.begin() + static_cast<std::ptrdiff_t>(end),
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_FALSE(read(path));
    }
    // Written whole, it reads.
    modelProgress() = ModelProgress{};
    ASSERT_EQ(write(path), PartWriteResult::Written);
    EXPECT_TRUE(read(path));
}

}  // namespace
