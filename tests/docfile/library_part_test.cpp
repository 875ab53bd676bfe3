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
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "database/item_insertion.h"
#include "database/site_boundary.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "docfile/library_part.h"
#include "docfile/record_stream.h"
#include "platform/file_object.h"
#include "platform/value_records.h"
#include "view3d/site_model.h"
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
    const std::size_t siteAt = 5261 + commentLength;
    EXPECT_EQ(linesWith(parsed.out, "SECTION"),
              (std::vector<std::string>{"SECTION 1 PARD 384 944", "SECTION 2 PROP 1328 20",
                                        "SECTION 3 2DSC 1348 1408", "SECTION 4 3DSC 2756 489",
                                        "SECTION 5 3DBN 3245 252", "SECTION 6 3DBN 3497 252",
                                        "SECTION 7 3DBN 3749 252", "SECTION 8 3DBN 4001 252",
                                        "SECTION 9 3DBN 4253 252", "SECTION 10 3DBN 4505 252",
                                        "SECTION 11 3DBN 4757 252", "SECTION 12 3DBN 5009 252",
                                        "SECTION 13 CTXT 5261 " + std::to_string(commentLength),
                                        "SECTION 19 SITE " + std::to_string(siteAt) + " " +
                                            std::to_string(stream.bytes.size() + 16)}));
    // Without a height grid there is no model: every 3D section is empty.
    const std::vector<std::string> binaries = linesWith(parsed.out, "BIN");
    ASSERT_EQ(binaries.size(), 8u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(binaries[static_cast<std::size_t>(k)],
                  "BIN " + std::to_string(5 + k) + " flag=0 faces=0 refs=0 edges=0 vertices=0 normals=0");
    EXPECT_EQ(linesWith(parsed.out, "TEXT"),
              (std::vector<std::string>{"TEXT 2 1 lines {}", "TEXT 3 39 lines add2 0.0000, 0.0000",
                                        "TEXT 4 30 lines addx 0.0000",
                                        "TEXT 13 3 lines Written by Veldaroon 6.0 W"}));
    EXPECT_EQ(linesWith(parsed.out, "PARD descriptions"),
              std::vector<std::string>{"PARD descriptions 349 352"});
    EXPECT_EQ(linesWith(parsed.out, "PARD threeD"), std::vector<std::string>{"PARD threeD 13 0"});
    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), siteAt + 16 + stream.bytes.size());
    EXPECT_EQ(std::string(file.begin() + 5261 + 16, file.begin() + static_cast<std::ptrdiff_t>(siteAt)),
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

// ---- the binary 3D sections -------------------------------------------------------------

// Writes single 3DBN sections of a site model built by hand and reads them
// back through the parser's "binary" command.
class BinarySectionTest : public LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        openModelStore(100);
        setModelToleranceValue(1e-8);
    }
    void TearDown() override {
        closeModelStore();
        LibraryPartTest::TearDown();
    }

    // A closed loop of edges through the points, as one face.
    static void addFace(std::initializer_list<Site3DHandle> corners, int body, int mode, int hiddenEdge = -1) {
        IntList loop = newIntList();
        const std::vector<Site3DHandle> v(corners);
        for (std::size_t k = 0; k < v.size(); ++k) {
            const Site3DHandle e = add3DEdge(v[k], v[(k + 1) % v.size()]);
            if (static_cast<int>(k) == hiddenEdge) hide3DEdge(e);
            intListAppend(loop, e);
        }
        add3DFace(loop, body, mode, static_cast<int>(FaceKind::Surface), 0);
        disposeIntList(loop);
    }
    static std::vector<Site3DHandle> corners(std::initializer_list<Point3D> points) {
        std::vector<Site3DHandle> v;
        for (const Point3D& p : points) v.push_back(add3DVertex(p.x, p.y, p.z));
        return v;
    }

    // One section written alone from offset 0, then parsed.
    Parsed writeSection(const std::string& name, PartWriteResult (*section)(std::int32_t, int), int arg,
                        int slot = 5) {
        const std::string path = partPath(name.c_str());
        made_.push_back(path);
        std::remove(path.c_str());
        if (createFileWithType(path.c_str()) != 0 || openFile(path.c_str(), -1, nullptr, false) != 0) return {};
        beginLibraryPartIo(true);
        libraryPartState().writePosition = 0;
        setBinaryModelEmpty(false);
        const PartWriteResult result = section(0, arg);
        closeFile();
        endLibraryPartIo();
        if (result != PartWriteResult::Written) return {};
        return runParser("binary '" + path + "' " + std::to_string(slot));
    }
    static PartWriteResult faces(std::int32_t file, int materialClass) {
        return writeFaceBinarySection(file, materialClass);
    }
    static PartWriteResult contours(std::int32_t file, int) { return writeContourBinarySection(file); }
    static PartWriteResult meshLines(std::int32_t file, int) { return writeMeshLineBinarySection(file); }
};

// A class-1 triangle with a hidden edge: flag 2, one face record over three
// references, three edges (one hidden), three vertices and one normal.
TEST_F(BinarySectionTest, ATriangleWithAHiddenEdge) {
    const std::vector<Site3DHandle> v = corners({{0, 0, 1}, {4, 0, 1}, {0, 3, 1}});
    addFace({v[0], v[1], v[2]}, 1, kOrientUp, 1);
    const Parsed parsed = writeSection("triangle.3DBN", faces, 1);
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "BIN"),
              std::vector<std::string>{"BIN 5 flag=2 faces=1 refs=3 edges=3 vertices=3 normals=1"});
    EXPECT_EQ(linesWith(parsed.out, "FACE"), std::vector<std::string>{"FACE 2 1 0 1 0 2"});
    EXPECT_EQ(linesWith(parsed.out, "REFS"), std::vector<std::string>{"REFS 1 2 3"});
    EXPECT_EQ(linesWith(parsed.out, "EDGE"),
              (std::vector<std::string>{"EDGE 0 1 0 1 0 -1", "EDGE 2 1 1 2 0 -1", "EDGE 0 1 2 0 0 -1"}));
    EXPECT_EQ(linesWith(parsed.out, "VERTEX"),
              (std::vector<std::string>{"VERTEX 0 0 1", "VERTEX 4 0 1", "VERTEX 0 3 1"}));
    EXPECT_EQ(linesWith(parsed.out, "NORMAL"), std::vector<std::string>{"NORMAL 0 0 1"});
    // No plateau: the plateau section is the empty model of 252 bytes.
    const Parsed empty = writeSection("plateau.3DBN", faces, 5);
    ASSERT_EQ(empty.status, 0) << empty.out;
    EXPECT_EQ(linesWith(empty.out, "BIN"),
              std::vector<std::string>{"BIN 5 flag=0 faces=0 refs=0 edges=0 vertices=0 normals=0"});
    EXPECT_EQ(readBytes(partPath("plateau.3DBN")).size(), 252u);
}

// A reversed face writes its references backwards with flipped signs and
// a negative normal number.
TEST_F(BinarySectionTest, AReversedFaceRunsBackwards) {
    const std::vector<Site3DHandle> v = corners({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
    addFace({v[0], v[1], v[2], v[3]}, 1, kOrientDown);
    const Parsed parsed = writeSection("reversed.3DBN", faces, 1);
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "FACE"), std::vector<std::string>{"FACE 0 1 0 -1 0 3"});
    EXPECT_EQ(linesWith(parsed.out, "REFS"), std::vector<std::string>{"REFS -4 -3 -2 -1"});
}

// An edge shared by a terrain face and a plateau face belongs to one face
// in each model: that face first, -1 second, in both.
TEST_F(BinarySectionTest, AnEdgeOfTerrainAndPlateauHasOneFaceInEach) {
    const std::vector<Site3DHandle> v = corners({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
    addFace({v[0], v[1], v[2]}, 1, kOrientUp);
    addFace({v[0], v[2], v[3]}, 5, kOrientUp);
    for (const auto& [materialClass, name] : {std::pair{1, "terrain.3DBN"}, std::pair{5, "plateau.3DBN"}}) {
        SCOPED_TRACE(name);
        const Parsed parsed = writeSection(name, faces, materialClass);
        ASSERT_EQ(parsed.status, 0) << parsed.out;
        EXPECT_EQ(linesWith(parsed.out, "BIN"),
                  std::vector<std::string>{"BIN 5 flag=0 faces=1 refs=3 edges=3 vertices=3 normals=1"});
        const std::vector<std::string> edges = linesWith(parsed.out, "EDGE");
        ASSERT_EQ(edges.size(), 3u);
        for (const std::string& e : edges) EXPECT_EQ(e.substr(e.size() - 5), " 0 -1") << e;
    }
}

// Ten contour segments: ten edges of the default contour's pen, twenty
// vertices not shared; vertex 7 ends segment 3.
TEST_F(BinarySectionTest, ContourSegmentsAreEdgesOfTheirOwnVertices) {
    doc_.defaultContour.props.colour = 9;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(add3DHiddenLine({double(i), 0, 5}, {double(i), 1, 5.5}), 1);
    const Parsed parsed = writeSection("contours.3DBN", contours, 0, 11);
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "BIN"),
              std::vector<std::string>{"BIN 11 flag=0 faces=0 refs=0 edges=10 vertices=20 normals=0"});
    const std::vector<std::string> edges = linesWith(parsed.out, "EDGE");
    ASSERT_EQ(edges.size(), 10u);
    EXPECT_EQ(edges[3], "EDGE 0 9 6 7 -1 -1");
    const std::vector<std::string> vertices = linesWith(parsed.out, "VERTEX");
    ASSERT_EQ(vertices.size(), 20u);
    EXPECT_EQ(vertices[6], "VERTEX 3 0 5");
    EXPECT_EQ(vertices[7], "VERTEX 3 1 5.5");
}

// Mesh lines number only their end vertices, shared where the lines meet.
TEST_F(BinarySectionTest, MeshLinesShareTheirVertices) {
    const std::vector<Site3DHandle> v = corners({{9, 9, 9}, {0, 0, 1}, {1, 0, 2}, {1, 1, 3}});
    intListAppend(lineList(), add3DEdge(v[1], v[2]));
    intListAppend(lineList(), add3DEdge(v[2], v[3]));
    const Parsed parsed = writeSection("mesh.3DBN", meshLines, 0, 12);
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "BIN"),
              std::vector<std::string>{"BIN 12 flag=0 faces=0 refs=0 edges=2 vertices=3 normals=0"});
    EXPECT_EQ(linesWith(parsed.out, "EDGE"),
              (std::vector<std::string>{"EDGE 0 5 0 1 -1 -1", "EDGE 0 5 1 2 -1 -1"}));
    EXPECT_EQ(linesWith(parsed.out, "VERTEX"),
              (std::vector<std::string>{"VERTEX 0 0 1", "VERTEX 1 0 2", "VERTEX 1 1 3"}));
}

// The corners of a face for exporters of three- and four-cornered faces.
TEST_F(BinarySectionTest, TheDatabasePolygonOfAFace) {
    const std::vector<Site3DHandle> v = corners({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {9, 9, 0}});
    addFace({v[0], v[1], v[2], v[3]}, 1, kOrientUp);
    addFace({v[1], v[4], v[2]}, 1, kOrientUp);
    Point3D p[4];
    int count = -1;
    getDatabasePolygon(0, count, p);
    ASSERT_EQ(count, 4);
    const std::vector<std::pair<double, double>> square = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::make_pair(p[k].x, p[k].y), square[static_cast<std::size_t>(k)]) << k;
    getDatabasePolygon(1, count, p);
    EXPECT_EQ(count, 3);
    getDatabasePolygon(get3DFaceCount(), count, p);
    EXPECT_EQ(count, 0);
    getDatabasePolygon(-1, count, p);
    EXPECT_EQ(count, 0);
}

}  // namespace
