// Terrain-model files: the container, the SITE and PARD sections written and
// read back, checked by an independent parser (library_part_parser.py), and
// the reader's refusals of damaged files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "database/item_insertion.h"
#include "database/site_boundary.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "records/contour_line.h"
#include "database/plateau_records.h"
#include "docfile/drawing_section.h"
#include "docfile/library_part.h"
#include "docfile/record_stream.h"
#include "platform/file_object.h"
#include "platform/value_records.h"
#include "terrain/site_model.h"
#include "terrain/site_model_open.h"
#include "reader_fixture.h"
#include "stream_twin.h"

namespace {

using streamfiles::put16;
using streamfiles::put32;
using streamfiles::putF64;

// The offset of the parameter section in a written file, from its directory
// entry.
std::size_t parameterSectionAt(const Bytes& file) { return static_cast<std::size_t>(i32At(file, 64 + 16 + 4)); }
// The first of the 18 parameter records after A and B.
std::size_t parameterRecordsAt(const Bytes& file) { return parameterSectionAt(file) + 16 + 144; }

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

    static constexpr std::int32_t kLink = 41;
    // A contour of the pieces, each {start, start tangent, end, end tangent}
    // with its break vertices {t, flags}; curved when smooth is set.
    struct PieceShape {
        Point2D start, startTangent, end, endTangent;
        std::vector<std::pair<double, std::uint8_t>> breaks;
    };
    void addContour(const std::vector<PieceShape>& shapes, bool smooth) {
        ContourLine line;
        initContourLine(&line);
        line.smooth = smooth ? 1 : 0;
        line.header.linkId = kLink;
        line.props.colour = 7;
        line.props.lineStyle = 2;
        for (int i = 0; i < static_cast<int>(shapes.size()); ++i) {
            const PieceShape& s = shapes[static_cast<std::size_t>(i)];
            ContourPiece piece;
            piece.start = s.start, piece.startTangent = s.startTangent;
            piece.end = s.end, piece.endTangent = s.endTangent;
            for (int k = 0; k < static_cast<int>(s.breaks.size()); ++k) {
                ContourVertex v;
                v.t = s.breaks[static_cast<std::size_t>(k)].first;
                v.flags = s.breaks[static_cast<std::size_t>(k)].second;
                setContourPieceVertex(&piece, k, v);
            }
            setContourPiece(&line, i, piece);
            freeContourPieceVertices(&piece);
        }
        line.pieceCount = static_cast<std::int32_t>(shapes.size());
        contourBoundingBox(&line);
        ASSERT_GE(insertItem(&line.header), 0);
        freeContourLine(&line);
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
    const std::size_t siteAt = 5373 + commentLength;
    EXPECT_EQ(linesWith(parsed.out, "SECTION"),
              (std::vector<std::string>{
                  "SECTION 0 2DDR 384 112", "SECTION 1 PARD 496 944", "SECTION 2 PROP 1440 20",
                  "SECTION 3 2DSC 1460 1408", "SECTION 4 3DSC 2868 489", "SECTION 5 3DBN 3357 252",
                  "SECTION 6 3DBN 3609 252", "SECTION 7 3DBN 3861 252", "SECTION 8 3DBN 4113 252",
                  "SECTION 9 3DBN 4365 252", "SECTION 10 3DBN 4617 252", "SECTION 11 3DBN 4869 252",
                  "SECTION 12 3DBN 5121 252", "SECTION 13 CTXT 5373 " + std::to_string(commentLength),
                  "SECTION 19 SITE " + std::to_string(siteAt) + " " +
                      std::to_string(stream.bytes.size() + 16)}));
    // Without items the plan drawing is its header and closing element.
    EXPECT_EQ(linesWith(parsed.out, "DRAWING counts"), std::vector<std::string>{"DRAWING counts=0,0,0,0,0,0"});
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
    EXPECT_EQ(std::string(file.begin() + 5373 + 16, file.begin() + static_cast<std::ptrdiff_t>(siteAt)),
              comment);
    EXPECT_TRUE(Bytes(file.begin() + static_cast<std::ptrdiff_t>(siteAt) + 16, file.end()) == stream.bytes);
}

// Two writes of one document are the same bytes but for the two dates the
// part carries: the date and time line of its comment text and the save time
// in the header of its SITE stream.
TEST_F(LibraryPartTest, WritesAtOneTimeAreTheSameAndAtAnotherDifferOnlyInTheirDates) {
    addItems();
    const std::string a = partPath("twice-a.ESM");
    const std::string b = partPath("twice-b.ESM");
    const std::string c = partPath("later.ESM");
    ASSERT_EQ(write(a), PartWriteResult::Written);
    ASSERT_EQ(write(b), PartWriteResult::Written);
    const Bytes first = readBytes(a);
    EXPECT_TRUE(first == readBytes(b));

    setStreamClock(laterClock);
    ASSERT_EQ(write(c), PartWriteResult::Written);
    const Bytes later = readBytes(c);
    ASSERT_EQ(later.size(), first.size());
    const std::string text(first.begin(), first.end());
    const std::size_t commentDate = text.find("\r\n06/15/24 14:05:09\r\n");
    const std::size_t headerDate = text.find("06/15/24  14:05:09");
    ASSERT_NE(commentDate, std::string::npos);
    ASSERT_NE(headerDate, std::string::npos);
    const auto inDate = [&](std::size_t at) {
        return (at >= commentDate + 2 && at < commentDate + 2 + 17) ||
               (at >= headerDate - 2 && at < headerDate + 18);
    };
    const std::vector<std::size_t> differing = differingOffsets(first, later);
    ASSERT_FALSE(differing.empty());
    for (const std::size_t at : differing) EXPECT_TRUE(inDate(at)) << "byte " << at;
    const std::string laterText(later.begin(), later.end());
    EXPECT_EQ(laterText.substr(commentDate + 2, 17), "11/15/25 23:58:47");
    EXPECT_EQ(laterText.substr(headerDate, 18), "11/15/25  23:58:47");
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
    // The plan drawing has the same extent and draws the boundary's sides,
    // a hotspot at each node but the last (the closing one).
    EXPECT_EQ(linesWith(parsed.out, "DRAWING extent"), std::vector<std::string>{"DRAWING extent=8 18 112 72"});
    const std::vector<std::string> sides = linesWith(parsed.out, "DDR LINE");
    ASSERT_EQ(sides.size(), 4u) << parsed.out;
    EXPECT_EQ(sides[0], "DDR LINE 1 1 4 10 20 110 20");
    EXPECT_EQ(sides[3], "DDR LINE 1 1 4 10 70 10 20");
    EXPECT_EQ(linesWith(parsed.out, "DDR HOT").size(), 4u);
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
        const std::size_t at = parameterRecordsAt(written) + 24 * static_cast<std::size_t>(c.record);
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
        {"parameter count beyond its section", parameterSectionAt(good) + 16 + 34, 200, 2},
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
    const std::string path = partPath("cancel.ESM");
    // Steps 3 to 16 of the progress counter: after the contour segments
    // (before the header), after the header, the directory, each of the five
    // hotspots, the plan drawing, the sections up to the 3D script and the
    // first model header.
    std::size_t previous = 0;
    for (int step = 3; step <= 16; ++step) {
        // Each read below leaves a new, empty document: the items again.
        // Hotspots: each is written between two steps of the plan drawing.
        addItems();
        for (int i = 0; i < doc_.points.count; ++i)
            doc_.points.storage.elementAt(i)->props.flags |= ItemFlag::HotspotFlag;
        SCOPED_TRACE(step);
        // Only the step-th tick polls; a site without a height grid keeps
        // this progress state.
        modelProgress() = ModelProgress{1, 0, 1 << 30, step, 0};
        desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
        ASSERT_EQ(write(path), PartWriteResult::Cancelled);
        const Bytes bytes = readBytes(path);
        // Each later step stops later in the file.
        if (step > 3) {
            EXPECT_GT(bytes.size(), previous);
        }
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

// ---- the plan drawing --------------------------------------------------------------------

// Writes the plan drawing of the current document alone from offset 0 and
// reads it back through the parser's "drawing" command.
class DrawingSectionTest : public LibraryPartTest {
protected:
    Parsed writeDrawing(const char* name) {
        const std::string path = partPath(name);
        made_.push_back(path);
        std::remove(path.c_str());
        if (createFileWithType(path.c_str()) != 0 || openFile(path.c_str(), -1, nullptr, false) != 0) return {};
        beginLibraryPartIo(true);
        libraryPartState().writePosition = 0;
        const PartWriteResult result = write2DDrawingSection(0);
        closeFile();
        endLibraryPartIo();
        if (result != PartWriteResult::Written) return {};
        return runParser("drawing '" + path + "'");
    }

    // Three curved pieces along the x axis through x = 0, 10, 20, 30, each
    // shown whole.
    std::vector<PieceShape> wave() {
        const std::vector<std::pair<double, std::uint8_t>> whole = {{0.0, 0}, {1.0, 1}};
        return {{{0, 0}, {10, 6}, {10, 0}, {10, -6}, whole},
                {{10, 0}, {10, -6}, {20, 0}, {10, 6}, whole},
                {{20, 0}, {10, 6}, {30, 0}, {12, 0}, whole}};
    }
    // A polygon feature of the four corners and the first again.
    template <class Feature>
    void addOutline(RecordTable& table, ItemKind kind, Feature f,
                    void (*setNode)(Feature*, const Point3D&, int), std::uint32_t flags, double z) {
        f.header.kind = kind;
        f.header.state = 1;
        f.props.colour = 3;
        f.props.flags = flags;
        const Point3D ring[5] = {{0, 0, z}, {8, 0, z}, {8, 6, z}, {0, 6, z}, {0, 0, z}};
        for (int i = 0; i < 5; ++i) setNode(&f, ring[i], i);
        place(table, f);
    }
};

// A straight piece with nodes at 0, 0.5 and 1 whose last node alone is
// visible gives one line from its midpoint to its end.
TEST_F(DrawingSectionTest, AStraightPieceDrawsItsVisibleStretchesOnly) {
    addContour({{{0, 0}, {0, 0}, {40, 0}, {0, 0}, {{0.0, 0}, {0.5, 0}, {1.0, 1}}}}, false);
    const Parsed parsed = writeDrawing("straight.2DDR");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "DDR"), std::vector<std::string>{"DDR LINE 7 3 6 20 0 40 0"});
    EXPECT_EQ(linesWith(parsed.out, "DRAWING counts"), std::vector<std::string>{"DRAWING counts=0,1,0,0,0,0"});
}

// An unbroken curved contour is one spline through the ends of its pieces,
// each point's directions a third of the tangents; a label that crosses it
// breaks it into two, and the label itself is drawn as it lies.
TEST_F(DrawingSectionTest, ACurvedContourIsOneSplineUntilALabelBreaksIt) {
    addContour(wave(), true);
    Parsed parsed = writeDrawing("wave.2DDR");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "DDR SPLINE "),
              std::vector<std::string>{"DDR SPLINE 7 3 6 4 0,0 10,0 20,0 30,0"});
    EXPECT_EQ(linesWith(parsed.out, "DDR DIRECTIONS"),
              std::vector<std::string>{"DDR DIRECTIONS 0,3.8873,0.54042 3.8873,3.8873,5.74277 "
                                       "3.8873,3.8873,0.54042 4,0,0"});

    DBText& label = placeText("100", 4, 1);
    label.header.state = 1;
    label.header.ownerKind = Kind::ContourLine;
    label.header.linkId = kLink;
    label.props.colour = 4;
    // The box spans the dip of the middle piece (down to y = -1.5 at x = 15).
    label.box.x = 13.5, label.box.y = -3, label.box.angle = 0.25, label.box.alignment = 257,
    label.box.valid = 1;
    label.box.corner[0] = {14, 1}, label.box.corner[1] = {16, 1};
    label.box.corner[2] = {14, -3}, label.box.corner[3] = {16, -3};
    parsed = writeDrawing("broken.2DDR");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    // The box's sides cross the middle piece at t = 0.4 and 0.6; the parts
    // before and after them carry the tangents scaled to their own length.
    EXPECT_EQ(linesWith(parsed.out, "DDR SPLINE "),
              (std::vector<std::string>{"DDR SPLINE 7 3 6 3 0,0 10,0 14,-1.44",
                                        "DDR SPLINE 7 3 6 3 16,-1.44 20,0 30,0"}));
    EXPECT_EQ(
        linesWith(parsed.out, "DDR DIRECTIONS"),
        (std::vector<std::string>{"DDR DIRECTIONS 0,3.8873,0.54042 3.8873,1.55492,5.74277 1.3429,0,6.16376",
                                  "DDR DIRECTIONS 0,1.3429,0.119429 1.55492,3.8873,0.54042 4,0,0"}));
    EXPECT_EQ(linesWith(parsed.out, "DDR TEXT"),
              std::vector<std::string>{"DDR TEXT 4 3 5 13.5 -3 14.3239 100"});
}

// A hotspot is followed by its elevation one metre up and right of it, in
// the document's length unit.
TEST_F(DrawingSectionTest, AHotspotCarriesItsElevationBesideIt) {
    PointItem p;
    p.header.kind = Kind::Point;
    p.position = {10, 20, 3.5};
    p.props.colour = 6;
    p.props.flags = ItemFlag::HotspotFlag;
    ASSERT_GE(insertItem(Kind::Point, &p.header), 0);
    p.props.flags = 0;
    p.position = {1, 1, 1};
    ASSERT_GE(insertItem(Kind::Point, &p.header), 0);  // a plain point draws nothing
    const Parsed parsed = writeDrawing("hotspot.2DDR");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "DDR"),
              (std::vector<std::string>{"DDR HOT 6 10 20", "DDR TEXT 6 5 7 11 21 0 3.50"}));
}

// Plateaus and house plots draw their outlines with a hotspot at each node
// but the last; a plateau made for a crossing (0x60000) draws nothing.
TEST_F(DrawingSectionTest, OutlinesOfPlateausAndHousePlots) {
    doc_.defaultHotspot.props.colour = 12;
    PlateauItem plateau;
    initPlateauRecord(&plateau);
    addOutline(doc_.plateaus, Kind::Plateau, plateau, setPlateauNode, 0x60000, 2.0);
    Parsed parsed = writeDrawing("crossing.2DDR");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_TRUE(linesWith(parsed.out, "DDR").empty()) << parsed.out;

    initPlateauRecord(&plateau);
    addOutline(doc_.plateaus, Kind::Plateau, plateau, setPlateauNode, 0x20000, 2.0);
    HousePlotItem plot;
    initHousePlotRecord(&plot);
    addOutline(doc_.housePlots, Kind::HousePlot, plot, setHousePlotNode, 0, 1.0);
    parsed = writeDrawing("outlines.2DDR");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    const std::vector<std::string> lines = linesWith(parsed.out, "DDR LINE");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "DDR LINE 3 1 8 0 0 8 0");
    EXPECT_EQ(lines[4], "DDR LINE 3 1 7 0 0 8 0");
    const std::vector<std::string> hotspots = linesWith(parsed.out, "DDR HOT");
    ASSERT_EQ(hotspots.size(), 8u);
    for (const std::string& h : hotspots) EXPECT_EQ(h.substr(0, 10), "DDR HOT 12") << h;
    EXPECT_EQ(linesWith(parsed.out, "DRAWING counts"), std::vector<std::string>{"DRAWING counts=8,8,0,8,0,0"});
}

// The outlines of the lanes and crossings are the road fragment: a bend's
// centre line and sides as arcs (the parser checks their end points against
// centre, radius and angles); a deleted lane draws nothing.
TEST_F(DrawingSectionTest, LaneOutlinesAreTheRoadFragment) {
    DBLane lane;
    lane.header.itemId = 4;
    ASSERT_TRUE(lane.segments.reset(3, 3));
    DBLaneSegment bend;
    ASSERT_TRUE(bend.buildArc({0, 0, 0}, 20, 0, 90, 4, 0, 0, true));
    bend.props.colour = 9;
    ASSERT_TRUE(lane.segments.append(bend));
    for (ItemState state : {StateNormal, StateDeleted}) {
        DBLane* slot = keyedTableRecord<DBLane>(doc_.lanes, doc_.lanes.count++);
        ASSERT_NE(slot, nullptr);
        slot->assign(lane);
        slot->header.state = state;
    }
    const Parsed parsed = writeDrawing("lanes.2DDR");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    // The centre line dashed (style 5, code 6), the sides in the lane's style.
    EXPECT_EQ(linesWith(parsed.out, "DDR ARC"),
              (std::vector<std::string>{"DDR ARC 9 6 2 0 0 20 0 90", "DDR ARC 9 1 2 0 0 18 0 90",
                                        "DDR ARC 9 1 2 0 0 22 0 90"}));
    EXPECT_TRUE(linesWith(parsed.out, "DDR LINE").empty()) << parsed.out;
}

// A site with a height grid: the earth balance builds the model, and the
// contour lines join it as the segments of the contour section.
TEST_F(DrawingSectionTest, AWrittenSiteCarriesItsContoursInTheModel) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    b.header.state = 1;
    b.header.itemId = doc_.boundaries.nextId++;
    initBoundaryRecord(&b);
    const Point3D corners[5] = {{0.5, 0.5, 0}, {99.5, 0.5, 0}, {99.5, 59.5, 0}, {0.5, 59.5, 0}, {0.5, 0.5, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
    b.extentMin = Point3D{0, 0, -1};
    b.extentMax = Point3D{100, 60, 1};
    // A flat grid of 11 x 7 nodes with a frame of one node round it.
    const int nx = 11, ny = 7;
    const std::vector<double> framed(static_cast<std::size_t>((nx + 2) * (ny + 2)), 0.0);
    b.gridAColumns = b.gridBColumns = nx;
    b.gridARows = b.gridBRows = ny;
    for (Handle grid : {b.gridAData, b.gridBData}) {
        setHandleSize(grid, static_cast<std::int32_t>(framed.size() * sizeof(double)));
        std::copy(framed.begin(), framed.end(), handleData<double>(grid));
    }
    place(doc_.boundaries, b);
    doc_.boundaryIndex = 0;
    doc_.minElevation = -1.0;
    doc_.maxElevation = 1.0;
    // Shown from 0.25 to 0.75 of its length.
    addContour({{{10, 30}, {0, 0}, {90, 30}, {0, 0}, {{0.0, 0}, {0.25, 0}, {0.75, 1}, {1.0, 0}}}}, false);
    doc_.contours.storage.elementAt(0)->level = 0.0;
    const std::string path = partPath("contours.ESM");
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const Parsed parsed = runParser("check '" + path + "'");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    const std::vector<std::string> binaries = linesWith(parsed.out, "BIN 11 ");
    ASSERT_EQ(binaries.size(), 1u) << parsed.out;
    EXPECT_EQ(binaries[0], "BIN 11 flag=0 faces=0 refs=0 edges=1 vertices=2 normals=0");
    // The terrain's faces are there as well.
    const std::vector<std::string> terrain = linesWith(parsed.out, "BIN 5 ");
    ASSERT_EQ(terrain.size(), 1u);
    EXPECT_EQ(terrain[0].find("faces=0 "), std::string::npos) << terrain[0];
}

// Texts are turned to read from left to right; anchors and line styles map
// as tabled.
TEST_F(DrawingSectionTest, TextAnglesAnchorsAndLineStyles) {
    const std::string path = partPath("texts.elements");
    made_.push_back(path);
    std::remove(path.c_str());
    ASSERT_EQ(createFileWithType(path.c_str()), 0);
    ASSERT_EQ(openFile(path.c_str(), -1, nullptr, false), 0);
    beginLibraryPartIo(true);
    for (double angle : {135.0, 270.0, 300.0, 90.0, 180.0})
        ASSERT_TRUE(writeTextElement(0, "abcdefghi", 1, 2, angle, 9, 1, 5));
    closeFile();
    endLibraryPartIo();
    const Parsed parsed = runParser("elements '" + path + "'");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "DDR TEXT"),
              (std::vector<std::string>{"DDR TEXT 1 5 9 1 2 315 abcdefghi", "DDR TEXT 1 5 9 1 2 90 abcdefghi",
                                        "DDR TEXT 1 5 9 1 2 300 abcdefghi", "DDR TEXT 1 5 9 1 2 90 abcdefghi",
                                        "DDR TEXT 1 5 9 1 2 0 abcdefghi"}));
    const std::pair<std::int32_t, int> anchors[] = {{0, 1},   {1, 2},   {2, 3},   {256, 4}, {257, 5}, {258, 6},
                                                    {512, 7}, {513, 8}, {514, 9}, {3, 5},   {768, 5}, {-1, 5}};
    for (const auto& [alignment, code] : anchors) EXPECT_EQ(textAnchorCode(alignment), code) << alignment;
    const std::pair<std::int32_t, int> styles[] = {{0, 1}, {5, 6}, {6, 1}, {-1, 1}};
    for (const auto& [style, code] : styles) EXPECT_EQ(elementLineStyle(style), code) << style;
}

// The seed corpus of the reader's fuzz target, written when
// LUMBRIX_SEED_CORPUS names a folder: a part whose plan drawing holds a
// curved contour, a hotspot and a plateau outline.
TEST_F(DrawingSectionTest, WritesTheSeedCorpusPartWhenAsked) {
    const char* dir = std::getenv("LUMBRIX_SEED_CORPUS");
    if (!dir) GTEST_SKIP() << "LUMBRIX_SEED_CORPUS not set";
    addContour(wave(), true);
    PointItem p;
    p.header.kind = Kind::Point;
    p.position = {10, 20, 3.5};
    p.props.flags = ItemFlag::HotspotFlag;
    ASSERT_GE(insertItem(Kind::Point, &p.header), 0);
    PlateauItem plateau;
    initPlateauRecord(&plateau);
    addOutline(doc_.plateaus, Kind::Plateau, plateau, setPlateauNode, 0, 2.0);
    const std::string path = partPath("seed.ESM");
    ASSERT_EQ(write(path), PartWriteResult::Written);
    const Parsed parsed = runParser("check '" + path + "'");
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    writeAll(std::string(dir) + "/part.esm", readBytes(path));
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

    // Sections written from offset 0 into a file of their own; its path, or
    // "" when the write failed.
    std::string writeSections(const std::string& name, PartWriteResult (*section)(std::int32_t, int), int arg) {
        const std::string path = partPath(name.c_str());
        made_.push_back(path);
        std::remove(path.c_str());
        if (createFileWithType(path.c_str()) != 0 || openFile(path.c_str(), -1, nullptr, false) != 0) return "";
        beginLibraryPartIo(true);
        libraryPartState().writePosition = 0;
        setBinaryModelEmpty(false);
        const PartWriteResult result = section(0, arg);
        closeFile();
        endLibraryPartIo();
        return result == PartWriteResult::Written ? path : "";
    }
    // One section written alone, then parsed.
    Parsed writeSection(const std::string& name, PartWriteResult (*section)(std::int32_t, int), int arg,
                        int slot = 5) {
        const std::string path = writeSections(name, section, arg);
        if (path.empty()) return {};
        return runParser("binary '" + path + "' " + std::to_string(slot));
    }
    static PartWriteResult faces(std::int32_t file, int materialClass) {
        return writeFaceBinarySection(file, materialClass);
    }
    static PartWriteResult allFaces(std::int32_t file, int) { return writeFaceBinarySections(file); }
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

// The numbers of one parsed face section: per face its status, normal and
// references, per edge its corners and faces.
struct FaceSection {
    std::vector<std::array<int, 6>> faces;
    std::vector<int> refs;
    std::vector<std::array<int, 6>> edges;
    std::size_t vertices = 0;
};
FaceSection faceSectionOf(const std::string& out) {
    const auto numbers = [](const std::string& line, std::size_t skip) {
        std::vector<int> v;
        const char* at = line.c_str() + skip;
        char* end = nullptr;
        for (long n = std::strtol(at, &end, 10); end != at; n = std::strtol(at, &end, 10)) {
            v.push_back(static_cast<int>(n));
            at = end;
        }
        return v;
    };
    const auto record = [&](const std::string& line) {
        const std::vector<int> v = numbers(line, 5);
        std::array<int, 6> r{};
        std::copy_n(v.begin(), std::min<std::size_t>(v.size(), 6), r.begin());
        return r;
    };
    FaceSection s;
    for (const std::string& line : linesWith(out, "FACE ")) s.faces.push_back(record(line));
    for (const std::string& line : linesWith(out, "REFS")) s.refs = numbers(line, 4);
    for (const std::string& line : linesWith(out, "EDGE ")) s.edges.push_back(record(line));
    s.vertices = linesWith(out, "VERTEX").size();
    return s;
}

// Squares of three classes over shared edges, some of them reversed, one
// edge hidden.  The six sections written together are, byte for byte, the
// sections written one at a time; in each, a face's references run round
// it corner to corner, and every edge they name has the face as one of its
// two faces, numbered within the section.
TEST_F(BinarySectionTest, FaceSectionsTogetherAndAloneAgree) {
    constexpr int kColumns = 5, kRows = 4;
    std::vector<Site3DHandle> corner;
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i) corner.push_back(add3DVertex(i, j, 0.5 * i + j));
    const auto at = [&](int i, int j) { return corner[static_cast<std::size_t>(j * (kColumns + 1) + i)]; };
    std::vector<Site3DHandle> across, up;
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i < kColumns; ++i) across.push_back(add3DEdge(at(i, j), at(i + 1, j)));
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i <= kColumns; ++i) up.push_back(add3DEdge(at(i, j), at(i, j + 1)));
    hide3DEdge(across[7]);
    const int classOf[3] = {1, 5, 2};
    std::map<int, std::set<Site3DHandle>> edgesOf, cornersOf;
    std::map<int, int> facesOf;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            const int materialClass = classOf[(i + 2 * j) % 3];
            const Site3DHandle loop[4] = {across[static_cast<std::size_t>(j * kColumns + i)],
                                          up[static_cast<std::size_t>(j * (kColumns + 1) + i + 1)],
                                          across[static_cast<std::size_t>((j + 1) * kColumns + i)],
                                          up[static_cast<std::size_t>(j * (kColumns + 1) + i)]};
            IntList list = newIntList();
            for (Site3DHandle e : loop) {
                intListAppend(list, e);
                edgesOf[materialClass].insert(e);
                cornersOf[materialClass].insert({get3DEdgeStart(e), get3DEdgeEnd(e)});
            }
            add3DFace(list, materialClass, (i + j) % 4 == 3 ? kOrientDown : kOrientUp,
                      static_cast<int>(FaceKind::Surface), 0);
            disposeIntList(list);
            ++facesOf[materialClass];
        }
    ASSERT_EQ(get3DFaceCount(), kColumns * kRows);

    const std::string together = writeSections("together.3DBN", allFaces, 0);
    ASSERT_FALSE(together.empty());
    const Bytes all = readBytes(together);
    std::size_t offset = 0;
    for (int materialClass : {1, 5, 3, 4, 6, 2}) {
        SCOPED_TRACE(materialClass);
        const std::string name = "class" + std::to_string(materialClass) + ".3DBN";
        const std::string path = writeSections(name, faces, materialClass);
        ASSERT_FALSE(path.empty());
        const Bytes alone = readBytes(path);
        ASSERT_LE(offset + alone.size(), all.size());
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), all.begin() + static_cast<std::ptrdiff_t>(offset)));
        offset += alone.size();
        if (facesOf[materialClass] == 0) continue;

        const Parsed parsed = runParser("binary '" + path + "' 5");
        ASSERT_EQ(parsed.status, 0) << parsed.out;
        const FaceSection s = faceSectionOf(parsed.out);
        ASSERT_EQ(s.faces.size(), static_cast<std::size_t>(facesOf[materialClass]));
        EXPECT_EQ(s.refs.size(), 4 * s.faces.size());
        EXPECT_EQ(s.edges.size(), edgesOf[materialClass].size());
        EXPECT_EQ(s.vertices, cornersOf[materialClass].size());
        for (std::size_t f = 0; f < s.faces.size(); ++f) {
            const int first = s.faces[f][4], last = s.faces[f][5];
            ASSERT_TRUE(first >= 0 && last < static_cast<int>(s.refs.size()) && first <= last) << f;
            int previousEnd = -1, firstStart = -1;
            for (int k = first; k <= last; ++k) {
                const int ref = s.refs[static_cast<std::size_t>(k)];
                ASSERT_TRUE(ref != 0 && std::abs(ref) <= static_cast<int>(s.edges.size())) << ref;
                const std::array<int, 6>& e = s.edges[static_cast<std::size_t>(std::abs(ref) - 1)];
                EXPECT_TRUE(e[4] == static_cast<int>(f) || e[5] == static_cast<int>(f)) << "face " << f;
                const int from = ref > 0 ? e[2] : e[3], to = ref > 0 ? e[3] : e[2];
                if (k == first)
                    firstStart = from;
                else
                    EXPECT_EQ(from, previousEnd) << "face " << f << " reference " << k;
                previousEnd = to;
            }
            EXPECT_EQ(previousEnd, firstStart) << "face " << f;
        }
    }
    EXPECT_EQ(offset, all.size());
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

// The contour segments of the model: the spans shown or with bits 2, 8 and
// 16 all set, curved pieces in chords at a tenth of their parameter, lifted
// 0.1 over their level; deleted contours give none.
TEST_F(BinarySectionTest, ContourLinesBecomeTheModelsContourSegments) {
    // Straight: 0 to 0.5 shown, 0.5 to 0.75 hidden, 0.75 to 1 with 2, 8, 16.
    addContour({{{0, 0}, {0, 0}, {40, 0}, {0, 0}, {{0.0, 0}, {0.5, 1}, {0.75, 4}, {1.0, 2 | 8 | 16}}}}, false);
    doc_.contours.storage.elementAt(0)->level = 5.0;
    addContour({{{0, 10}, {10, 0}, {10, 10}, {10, 0}, {{0.0, 0}, {0.25, 1}, {1.0, 0}}}}, true);
    doc_.contours.storage.elementAt(1)->level = 7.0;
    addContour({{{0, 20}, {0, 0}, {40, 20}, {0, 0}, {{0.0, 0}, {1.0, 1}}}}, false);
    doc_.contours.storage.elementAt(2)->header.state = -1;
    ASSERT_EQ(collect3DContourLines(), PartWriteResult::Written);
    const Parsed parsed = writeSection("collected.3DBN", contours, 0, 11);
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_EQ(linesWith(parsed.out, "BIN"),
              std::vector<std::string>{"BIN 11 flag=0 faces=0 refs=0 edges=5 vertices=10 normals=0"});
    const std::vector<std::string> vertices = linesWith(parsed.out, "VERTEX");
    ASSERT_EQ(vertices.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(vertices.begin(), vertices.begin() + 4),
              (std::vector<std::string>{"VERTEX 0 0 5.1", "VERTEX 20 0 5.1", "VERTEX 30 0 5.1",
                                        "VERTEX 40 0 5.1"}));
    // The curved span 0 to 0.25 in chords ending at 0.1, 0.2 and 0.25.
    EXPECT_EQ(vertices[4], "VERTEX 0 10 7.1");
    EXPECT_EQ(vertices[9], "VERTEX 2.5 10 7.1");
    // Collected again, the list starts afresh.
    ASSERT_EQ(collect3DContourLines(), PartWriteResult::Written);
    EXPECT_EQ(intListCount(hiddenLineList()), 5);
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
