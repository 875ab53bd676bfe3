// The document's contour levels (1011 with its levels 1012 and their contour
// lines) and the project notes (1014): their layouts and place in the
// stream, a save and a load in both byte orders, a second save byte for byte
// equal, and the checks on counts and lengths read from a file.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "contours/contour_set.h"
#include "records/contour_line.h"
#include "database/contour_line_ops.h"
#include "reader_fixture.h"
#include "stream_twin.h"

namespace {

// A missing record is reported as a failure but yields offset 0, not -1 turned into a huge index,
// so the reads that follow stay near the start of the buffer. The test goes on, and later failures
// may only be results of the first.
std::size_t at(const Bytes& b, std::int16_t type) {
    const std::int64_t found = findRecord(b, type);
    EXPECT_GE(found, 0) << "no record " << type;
    return found < 0 ? 0 : static_cast<std::size_t>(found);
}

// The offset just behind the record of the type.
std::size_t behind(const Bytes& b, std::int16_t type) {
    // The size field at offset 4 covers the whole record including its head and everything nested
    // in it, so adding it to the start gives the place where the next record begins.
    const std::size_t start = at(b, type);
    return start + static_cast<std::size_t>(i32At(b, start + 4));
}

// A contour line at the level with one piece per entry of `vertices`, each
// with that many break vertices.
void makeLine(ContourLine& line, double level, std::int32_t id, std::initializer_list<int> vertices) {
    // The line is initialised before any field is set, as its piece list must be in a defined
    // state before setContourPiece uses it.
    initContourLine(&line);
    line.header.kind = Kind::ContourLine;
    line.header.state = 1;
    line.header.itemId = id;
    line.header.serial = 9;
    line.level = level;
    line.smooth = 1;
    line.box[0] = -1.5;
    line.box[3] = 7.25;
    int k = 0;
    // Piece k runs from (k, level) to (k + 1, level + 0.5). At level 10 the first piece therefore
    // ends at y = 10.5, which expectLevels checks.
    for (int n : vertices) {
        ContourPiece piece;
        piece.start = {1.0 * k, level};
        piece.end = {1.0 * k + 1, level + 0.5};
        piece.endTangent = {0.25, -0.75};
        // The piece goes into the line before its vertices do. They are then added to the element
        // stored in the line, reached through elementAt, and not to the local variable.
        setContourPiece(&line, k, piece);
        for (int j = 0; j < n; ++j) {
            ContourVertex v;
            // The values vary with the index so that a mixed-up order shows: the third vertex gets
            // t = 0.375 and kind 24.
            v.t = 0.125 * (j + 1);
            v.flags = ContourVertexFlag::Bit4;
            v.kind = 22 + j;
            setContourPieceVertex(line.pieces.elementAt(k), j, v);
        }
        ++k;
    }
}

// The helpers belong together: expectLevels repeats the values that addLevels and makeLine put in,
// and the size tests rely on the same numbers of lines, pieces and vertices. A change in one needs
// the others changed as well.
class LevelsNotesTest : public ReaderDocumentTest {
protected:
    // Three levels: two lines (a 3-vertex piece; no pieces), none, one line
    // of two pieces (one vertex; none).
    void addLevels() {
        ContourSet& set = doc_.contourSet;
        // Clearing first lets a test call this on a document that already has levels and still end
        // up with exactly three.
        set.clear();
        const double heights[3] = {10.0, 12.5, -2.5};
        for (int k = 0; k < 3; ++k) {
            ContourLevel level;
            level.resetToOneLine();
            level.setZ(heights[k]);
            if (k == 0) {
                ContourLine a, b;
                makeLine(a, heights[k], 1, {3});
                // An empty vertex list makes a line without pieces. It has a record of its own all
                // the same, so the reader must accept a piece count of 0.
                makeLine(b, heights[k], 2, {});
                ASSERT_TRUE(level.appendLine(a));
                ASSERT_TRUE(level.appendLine(b));
            } else if (k == 2) {
                ContourLine c;
                makeLine(c, heights[k], 3, {1, 0});
                ASSERT_TRUE(level.appendLine(c));
            }
            ASSERT_TRUE(set.appendLevel(level));
        }
    }

    void expectLevels() {
        const ContourSet& set = doc_.contourSet;
        // The ASSERT checks on counts come before the elements are fetched, so a short document
        // ends the helper with a failure instead of a read through a missing level.
        ASSERT_EQ(set.levelCount, 3);
        ASSERT_NE(set.level(0), nullptr);
        EXPECT_EQ(set.level(0)->z, 10.0);
        EXPECT_EQ(set.level(1)->z, 12.5);
        EXPECT_EQ(set.level(2)->z, -2.5);
        ASSERT_EQ(set.level(0)->lineCount, 2);
        EXPECT_EQ(set.level(1)->lineCount, 0);
        ASSERT_EQ(set.level(2)->lineCount, 1);
        const ContourLine& a = *set.level(0)->line(0);
        EXPECT_EQ(a.header.itemId, 1);
        EXPECT_EQ(a.header.serial, 0);  // a normal save writes serials as 0
        EXPECT_EQ(a.level, 10.0);
        EXPECT_EQ(a.smooth, 1);
        EXPECT_EQ(a.box[0], -1.5);
        EXPECT_EQ(a.box[3], 7.25);
        ASSERT_EQ(a.pieceCount, 1);
        const ContourPiece& p = *a.pieces.elementAt(0);
        EXPECT_EQ(p.end.y, 10.5);
        EXPECT_EQ(p.endTangent.y, -0.75);
        ASSERT_EQ(p.vertexCount, 3);
        EXPECT_EQ(p.vertices.elementAt(2)->t, 0.375);
        EXPECT_EQ(p.vertices.elementAt(2)->kind, 24);
        EXPECT_EQ(p.vertices.elementAt(2)->flags, ContourVertexFlag::Bit4);
        EXPECT_EQ(set.level(0)->line(1)->pieceCount, 0);
        const ContourLine& c = *set.level(2)->line(0);
        ASSERT_EQ(c.pieceCount, 2);
        EXPECT_EQ(c.pieces.elementAt(0)->vertexCount, 1);
        EXPECT_EQ(c.pieces.elementAt(1)->vertexCount, 0);
        // The second piece starts at x = 1.0. The first has one vertex, so this value only comes
        // out right if the reader passed over exactly that vertex.
        EXPECT_EQ(c.pieces.elementAt(1)->start.x, 1.0);
    }

    // Written again, the stream must come out byte for byte.
    void expectSameStreamAgain(const Bytes& first) {
        // Always a normal save, to match the way the first stream was made; a quiet save has other
        // contents.
        const StreamRun again = runStream(false);
        ASSERT_TRUE(again.pass2);
        // The sizes must be equal before the comparison, since std::mismatch is given no end for
        // the second range and would read past a shorter one.
        ASSERT_EQ(again.bytes.size(), first.size());
        const auto diff = std::mismatch(first.begin(), first.end(), again.bytes.begin());
        EXPECT_TRUE(diff.first == first.end()) << "streams differ at byte " << (diff.first - first.begin());
    }
};

// ------------------------------------------------------------------ contour levels

TEST_F(LevelsNotesTest, LevelsStandBetweenTheirNeighboursWithTheirSizes) {
    addLevels();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    ASSERT_EQ(run.counted, run.written);
    const std::size_t s = at(run.bytes, 1011);
    EXPECT_EQ(behind(run.bytes, 1010), s);
    // Level 0: 32 + (128 + 88 + 3 x 32) + 128; level 1: 32; level 2:
    // 32 + 128 + (88 + 32) + 88.
    const std::int32_t levelTotals[3] = {472, 32, 368};
    // The set's size is its 24-byte head plus the three levels: 24 + 872 = 896. The field at
    // offset 12 holds the 872 alone.
    EXPECT_EQ(i32At(run.bytes, s + 4), 24 + 472 + 32 + 368);
    EXPECT_EQ(i32At(run.bytes, s + 8), 3);
    EXPECT_EQ(i32At(run.bytes, s + 12), 472 + 32 + 368);
    EXPECT_EQ(i32At(run.bytes, s + 16), 24);
    EXPECT_EQ(i32At(run.bytes, s + 20), 0);
    // The offset l walks from level to level by their sizes. It must end exactly at record 1013,
    // which the check after the loop confirms, so no gap or overlap between the levels goes
    // unseen.
    std::size_t l = s + 24;
    const std::int32_t lines[3] = {2, 0, 1};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(i16At(run.bytes, l + 2), 1012);
        EXPECT_EQ(i32At(run.bytes, l + 4), levelTotals[k]);
        EXPECT_EQ(i32At(run.bytes, l + 16), lines[k]);
        // A level's payload is its size without its own 32-byte head: 440 for the first level and
        // 0 for the one without lines.
        EXPECT_EQ(i32At(run.bytes, l + 20), levelTotals[k] - 32);
        EXPECT_EQ(i32At(run.bytes, l + 24), 32);
        if (lines[k] > 0) {
            EXPECT_EQ(i16At(run.bytes, l + 32 + 2), 81);
        }
        l += static_cast<std::size_t>(levelTotals[k]);
    }
    EXPECT_EQ(f64At(run.bytes, s + 24 + 8), 10.0);
    EXPECT_EQ(at(run.bytes, 1013), l);
    // A quiet save finds the contours again on loading: no levels.
    const StreamRun quiet = runStream(true);
    ASSERT_TRUE(quiet.pass2);
    EXPECT_EQ(findRecord(quiet.bytes, 1011), -1);
    // The notes are still written by a quiet save, so the missing levels are no sign of a stream
    // cut short.
    EXPECT_GE(findRecord(quiet.bytes, 1014), 0);
}

TEST_F(LevelsNotesTest, LevelsReadBackInBothByteOrders) {
    addLevels();
    const StreamRun first = runStream(false);
    ASSERT_TRUE(first.pass2);
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "WW");
        newDocument();
        // The twin is the same stream turned into the other byte order. Whichever one was read,
        // the next save must give the bytes of the first stream again.
        ASSERT_TRUE(readStream(big ? twin::bigEndianTwin(first.bytes) : first.bytes));
        expectLevels();
        expectSameStreamAgain(first.bytes);
    }
}

TEST_F(LevelsNotesTest, AnEmptyDocumentsSetReplacesTheLevelsOfTheDocument) {
    // This stream is saved before any level is added. It still holds the set's 24-byte head with a
    // count of 0, so loading it states that there are no levels.
    const StreamRun empty = runStream(false);
    ASSERT_TRUE(empty.pass2);
    const std::size_t s = at(empty.bytes, 1011);
    EXPECT_EQ(i32At(empty.bytes, s + 4), 24);
    EXPECT_EQ(i32At(empty.bytes, s + 8), 0);
    // A new document's notes: empty, with room for 255 bytes.
    const std::size_t n = at(empty.bytes, 1014);
    EXPECT_EQ(i32At(empty.bytes, n + 8), 255);
    // The length counts the closing zero byte, so empty notes have length 1.
    EXPECT_EQ(i32At(empty.bytes, n + 12), 1);
    EXPECT_EQ(i32At(empty.bytes, n + 16), 256);
    addLevels();
    // No newDocument here on purpose: the levels added above are still in the document, and
    // reading a set with count 0 has to remove them.
    ASSERT_TRUE(readStream(empty.bytes));
    EXPECT_EQ(doc_.contourSet.levelCount, 0);
    expectSameStreamAgain(empty.bytes);
}

TEST_F(LevelsNotesTest, LevelCountsAndLineCountsAreCheckedBeforeUse) {
    addLevels();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const std::size_t s = at(run.bytes, 1011);
    // The first level follows the set's 24-byte head, and its first line follows the level's
    // 32-byte head. Pieces begin 128 bytes into the line.
    const std::size_t level0 = s + 24;
    const std::size_t line0 = level0 + 32;
    // Each entry gives an offset and the value put there; a fourth number, 2, marks a 16-bit
    // field. Some counts are chosen for their product: 0x10000000 lines of 128 bytes, or
    // 0x08000000 vertices of 32 bytes, come to 0 in 32-bit arithmetic, so a size check that
    // wrapped would let them through. The lambda starts a new document for the helper.
    expectEachDamageRefused(run.bytes,
                            {
                                {"level count beyond the stream", s + 8, 0x7FFFFFFF},
                                {"negative level count", s + 8, -1},
                                {"a level more than the record holds", s + 8, 4},
                                {"line count beyond the stream", level0 + 16, 0x10000000},
                                {"negative line count", level0 + 16, -3},
                                {"a line more than the level holds", level0 + 16, 3},
                                {"a level of another type", level0 + 2, 1013, 2},
                                {"a line of another type", line0 + 2, 83, 2},
                                {"piece count beyond the stream", line0 + 112, 0x10000000},
                                {"vertex count beyond the stream", line0 + 128 + 72, 0x08000000},
                            },
                            [this] { newDocument(); });
}

// ------------------------------------------------------------------ project notes

TEST_F(LevelsNotesTest, NotesRoundTripInBothByteOrders) {
    // With its closing zero this text needs 301 bytes, more than the 256 of a new document's
    // notes, so both writing and reading have to cope with a larger buffer.
    const std::string longer(300, 'n');
    // The payload follows the capacity, not the text: with capacity 255 it is 256 bytes even for
    // empty notes. Otherwise it is a multiple of eight: the short text of 19 characters and its
    // zero byte take 20, stored as 24, and 301 bytes are stored as 304.
    const struct {
        const char* what;
        std::string text;
        std::int32_t capacity;  // 0: the capacity assign leaves
        std::int32_t payload;
    } cases[] = {
        {"empty", "", 255, 256},
        {"short", "Survey 2024, grid B", 0, 24},
        {"several lines", "First line\r\nSecond line\r\n\r\nLast", 255, 256},
        {"longer than a new document's room", longer, 0, 304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc_.projectNotes.assign(c.text.c_str());
        // Comes after assign, which leaves a capacity of its own that would otherwise replace the
        // one wanted here.
        if (c.capacity) doc_.projectNotes.setCapacity(c.capacity);
        const std::int32_t capacity = doc_.projectNotes.capacity;
        const StreamRun first = runStream(false);
        ASSERT_TRUE(first.pass1 && first.pass2);
        ASSERT_EQ(first.counted, first.written);
        const std::size_t n = at(first.bytes, 1014);
        EXPECT_EQ(behind(first.bytes, 1013), n);
        EXPECT_EQ(i32At(first.bytes, n + 4), 24 + c.payload);
        EXPECT_EQ(i32At(first.bytes, n + 8), capacity);
        EXPECT_EQ(i32At(first.bytes, n + 12), static_cast<std::int32_t>(c.text.size()) + 1);
        EXPECT_EQ(i32At(first.bytes, n + 16), c.payload);
        EXPECT_EQ(i32At(first.bytes, n + 20), 24);
        const char* stored = reinterpret_cast<const char*>(first.bytes.data() + n + 24);
        EXPECT_EQ(std::string(stored, c.text.size()), c.text);
        // The bytes from the end of the text to the end of the payload must be zero. Leftover
        // memory there would make two saves of the same notes differ.
        EXPECT_TRUE(std::all_of(first.bytes.begin() + static_cast<std::ptrdiff_t>(n + 24 + c.text.size()),
                                first.bytes.begin() + static_cast<std::ptrdiff_t>(n + 24 + c.payload),
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(at(first.bytes, 1015), n + 24 + static_cast<std::size_t>(c.payload));
        for (const bool big : {false, true}) {
            SCOPED_TRACE(big ? "MM" : "WW");
            newDocument();
            // Text placed in the new document must give way completely to what the stream holds,
            // also when the stored notes are empty.
            doc_.projectNotes.assign("kept from before");
            ASSERT_TRUE(readStream(big ? twin::bigEndianTwin(first.bytes) : first.bytes));
            EXPECT_EQ(std::string(doc_.projectNotes.text()), c.text);
            EXPECT_EQ(doc_.projectNotes.length, static_cast<std::int32_t>(c.text.size()) + 1);
            EXPECT_EQ(doc_.projectNotes.capacity, capacity);
            expectSameStreamAgain(first.bytes);
        }
    }
}

TEST_F(LevelsNotesTest, ACorruptNotesHeadIsRefused) {
    doc_.projectNotes.assign("Notes");
    // Fixes the head at capacity 255 and payload 256, which the damaged values are measured
    // against.
    doc_.projectNotes.setCapacity(255);
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const std::size_t n = at(run.bytes, 1014);
    // The limits are tested one step beyond: length 256 against the capacity of 255, and capacity
    // 257 against the payload of 256. A length of 0 is refused too, since even empty notes count
    // their zero byte.
    expectEachDamageRefused(run.bytes,
                            {
                                {"length 0", n + 12, 0},
                                {"negative length", n + 12, -6},
                                {"length beyond the capacity", n + 12, 256},
                                {"capacity beyond the payload", n + 8, 257},
                                {"payload beyond the stream", n + 16, 0x7FFFFFF0},
                                {"negative payload", n + 16, -8},
                                {"another head size", n + 20, 16},
                            },
                            [this] { newDocument(); });
}

// The seed corpus of the reader's fuzz target gets a document with contour
// levels and project notes, in both byte orders, when LUMBRIX_SEED_CORPUS
// names a folder.
TEST_F(LevelsNotesTest, WritesLevelsAndNotesIntoTheSeedCorpusWhenAsked) {
    // In an ordinary run the variable is not set and the test is skipped before it touches the
    // disk. The skip also returns from the test, so dir is not null when the paths are built.
    const char* dir = std::getenv("LUMBRIX_SEED_CORPUS");
    if (!dir) GTEST_SKIP() << "LUMBRIX_SEED_CORPUS not set";
    addLevels();
    doc_.projectNotes.assign("First line\r\nSecond line");
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    // Both files come from one save, so they hold the same document and differ only in byte order.
    writeAll(std::string(dir) + "/levels-notes.rxq", run.bytes);
    writeAll(std::string(dir) + "/levels-notes-mm.rxq", twin::bigEndianTwin(run.bytes));
}

}  // namespace
