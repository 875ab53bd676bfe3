// Point lists: the line reader, the field splitter, the number reader and
// whole files opened by type into a new document.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "database/item_insertion.h"
#include "import_fixture.h"
#include "io/open_by_type.h"
#include "io/point_import.h"

namespace {

using io_test::ImportTest;

// Checks the point list import from its smallest steps up to whole files: splitting a line into
// fields, reading a number from a field, reading lines from a stream, then importing files into a
// document. Small helpers run the splitter and the line reader to their end and collect what they
// give, so that the table cases compare plain vectors. The fixture cases write a file, set
// preferences where they need others, import it, and read the outcome from currentDocument and
// takeMessages. Taking the messages also empties them, so a second call sees just what was
// reported since the first. Preferences must be set before the import, which reads them.
CharSet separatorsOf(const char* chars) {
    CharSet s;
    clearCharSet(s);
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (const char* c = chars; *c; ++c) addCharToSet(s, static_cast<unsigned char>(*c));
    return s;
}

// Every field of the line with the kind of take that gave it.
std::vector<std::string> fieldsOf(const char* line, const char* separators, int size = kFieldBufferSize) {
    const CharSet s = separatorsOf(separators);
    std::vector<std::string> out;
    // At least one element is kept, so data() stays a valid pointer even when a case asks for a
    // size of 0.
    std::vector<char> field(size > 0 ? size : 1);
    // The bound ends the loop if the splitter ever stops moving forward; it also means that at
    // most 100 fields are collected.
    for (int guard = 0; guard < 100; ++guard) {
        // The call moves line on past the field it took, which is how the next round gets the next
        // field.
        const TextField take = nextTextField(line, field.data(), size, s);
        if (take == TextField::NoField || take == TextField::BadSize) break;
        out.push_back(field.data());
        // LastField still brings a field, so it is stored before this test; the line must then be
        // used up to its terminating zero.
        if (take == TextField::LastField) {
            EXPECT_EQ(*line, '\0');
            break;
        }
    }
    return out;
}

// An empty field counts between two separators but not after a last one: "1,,3" gives three
// fields, "1,2," only two. A run of blanks that are separators works as one, so "P12   10" gives
// no empty fields.
TEST(TextFieldTest, SplitsLinesAsTheSettingsSay) {
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        const char* separators;
        V fields;
    } cases[] = {
        {"1,,3", ",", V{"1", "", "3"}},
        {"1,2,", ",", V{"1", "2"}},
        {"17;100.5;200.25;12.0", "\r\n\t ,;", V{"17", "100.5", "200.25", "12.0"}},
        {"P12   10 \t 20 5", " \t", V{"P12", "10", "20", "5"}},
        {"  a ; b", ";", V{"a ", "b"}},    // leading blanks are skipped, others are content
        {"a  ,b", " ,", V{"a", "", "b"}},  // "," after a run of blanks is a separator of its own
        {"", ",", V{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(fieldsOf(c.line, c.separators), c.fields);
    }
}

// Of 2000 digits the first 1023 come back. The second field is "5", which shows that the rest of
// the long field is passed over and not handed out as a field of its own.
TEST(TextFieldTest, LongFieldsAreCutAndBadSizesRefused) {
    const std::string longField(2000, '7');
    const std::string line = longField + ",5";
    const std::vector<std::string> fields = fieldsOf(line.c_str(), ",");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].size(), 1023u);
    EXPECT_EQ(fields[1], "5");
    const char* rest = "1,2";
    char field[4];
    // The array has room for four characters, but the size passed is 0, and it is the size that
    // decides the refusal.
    EXPECT_EQ(nextTextField(rest, field, 0, separatorsOf(",")), TextField::BadSize);
}

TEST(CoordinateFieldTest, ReadsNumbersWithTheUsersCharacters) {
    // A grouping of 0 means that no grouping character is in use. With ',' and '.' as decimal and
    // grouping characters, "1.234,5" loses its dot and reads as 1234.5. "1e999" has the form of a
    // number but is beyond the range of a double, so it counts as NotNumber.
    struct Case {
        const char* field;
        char decimal;
        char grouping;
        NumberScan scan;
        double value;
    } cases[] = {
        {"1.234,5", ',', '.', NumberScan::Read, 1234.5},
        {"100.5", '.', 0, NumberScan::Read, 100.5},
        {" -12.25", '.', 0, NumberScan::Read, -12.25},
        {"+3e2", '.', 0, NumberScan::Read, 300.0},
        {"12.5m", '.', 0, NumberScan::Read, 12.5},  // the leading number counts
        {"", '.', 0, NumberScan::Empty, 0.0},
        {"  ", '.', 0, NumberScan::Empty, 0.0},
        {"P12", '.', 0, NumberScan::NotNumber, 0.0},
        {"nan", '.', 0, NumberScan::NotNumber, 0.0},
        {"-inf", '.', 0, NumberScan::NotNumber, 0.0},
        {"infinity", '.', 0, NumberScan::NotNumber, 0.0},
        {"1e999", '.', 0, NumberScan::NotNumber, 0.0},
        {"+-1", '.', 0, NumberScan::NotNumber, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The start value is one that no case expects, so the comparison below also proves that
        // Empty and NotNumber set the result to 0.
        double out = -99.0;
        EXPECT_EQ(parseCoordinateField(c.field, c.decimal, c.grouping, out), c.scan);
        EXPECT_EQ(out, c.value);
    }
}

// The lines readTextLine gives for the bytes: the text, or "<long>".
std::vector<std::string> linesOf(const std::string& bytes) {
    // tmpfile opens in binary update mode, so the CR and LF bytes under test reach the reader
    // unchanged. Going from writing to reading on one stream needs the rewind that follows.
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    std::vector<std::string> out;
    std::vector<char> buffer(kLineBufferSize);
    // Only EndOfFile ends the loop. A TooLong result is recorded and reading goes on, which lets
    // the cases see whether the next line is still found.
    for (;;) {
        const LineRead r = readTextLine(f, buffer.data(), kLineBufferSize);
        if (r == LineRead::EndOfFile) break;
        out.push_back(r == LineRead::TooLong ? "<long>" : std::string(buffer.data()));
    }
    std::fclose(f);
    return out;
}

TEST(TextLineTest, EmptyLinesAreSkippedAndLongLinesReported) {
    using V = std::vector<std::string>;
    // CR LF, a lone LF and a lone CR each end a line, and the last line needs no line end to be
    // given.
    EXPECT_EQ(linesOf("a\r\n\r\n\nb\rc"), (V{"a", "b", "c"}));
    EXPECT_EQ(linesOf(""), V{});
    EXPECT_EQ(linesOf("\n\r\n"), V{});
    const std::string longest(kMaxLineLength, 'x');
    EXPECT_EQ(linesOf(longest + "\nz"), (V{longest, "z"}));
    // One character past kMaxLineLength tips the line over. That "z" follows at once shows the
    // reader consumed the whole long line, not just a buffer of it.
    EXPECT_EQ(linesOf(longest + "y\nz"), (V{"<long>", "z"}));
    std::FILE* f = std::tmpfile();
    std::fputs("abc\n", f);
    std::rewind(f);
    // One byte holds the terminating zero and no text, so even "abc" is too long for it.
    char small[1];
    EXPECT_EQ(readTextLine(f, small, 1), LineRead::TooLong);
    std::fclose(f);
}

using PointImportTest = ImportTest;

TEST_F(PointImportTest, FactoryLayoutCollectsPointsAndInsertsZeroHeightsAtOnce) {
    const std::string path = writeFile("survey.XYZ", "17;100.5;200.25;12.0\n18;5;6;0\n19;7;8;-0.0\n");
    // The count returned is that of the collected points: three lines give three points, but the
    // two with zero height are not in it. A height of -0.0 counts as zero too.
    EXPECT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 1);
    const std::vector<Point3D>& list = currentDocument->documentPointList;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].x, 100.5);
    EXPECT_EQ(list[0].y, 200.25);
    EXPECT_EQ(list[0].z, 12.0);
    const std::vector<PointItem> points = livePoints();
    ASSERT_EQ(points.size(), 3u);
    // The zero-height points were inserted while reading, on layer 100.
    EXPECT_EQ(points[0].position.x, 5.0);
    EXPECT_EQ(points[0].props.layerId, 100);
    EXPECT_EQ(points[1].position.x, 7.0);
    EXPECT_EQ(points[1].props.layerId, 100);
    // The first line of the file comes last in the table, because collected points are inserted
    // after the reading is over.
    EXPECT_EQ(points[2].position.x, 100.5);
    EXPECT_NE(points[2].props.layerId, 100);
    EXPECT_EQ(points[2].props.flags & 0xFFFF0000u, ItemFlag::PointSubKind3);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(currentDocument->boundaryIndex, -1) << "a point list builds no surface";
}

// An unreadable coordinate drops the whole line, while an empty one reads as 0 as long as another
// coordinate has a value. So "6;1,,3" gives (1, 0, 3) and "7;10;;4" gives (10, 0, 4), but ";;;"
// and "5", with no coordinate at all, give nothing.
TEST_F(PointImportTest, BadAndEmptyLinesGiveNoPoint) {
    const std::string path = writeFile("mixed.XYZ",
                                       "1;nan;2;3\n"
                                       "2;inf;2;3\n"
                                       "3;1e400;2;3\n"
                                       "4;abc;2;3\n"
                                       "   \n"
                                       ";;;\n"
                                       "5\n"
                                       "6;1,,3\n"  // "," is a separator too: 1, empty y, 3
                                       "7;10;;4\n");
    EXPECT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 2);
    const std::vector<Point3D>& list = currentDocument->documentPointList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].x, 1.0);
    EXPECT_EQ(list[0].y, 0.0);
    EXPECT_EQ(list[0].z, 3.0);
    EXPECT_EQ(list[1].x, 10.0);
    EXPECT_EQ(list[1].y, 0.0);
    EXPECT_EQ(list[1].z, 4.0);
    EXPECT_EQ(livePoints().size(), 2u) << "no stray point at (0, 0, 0)";
}

TEST_F(PointImportTest, DecimalCommaWithGroupingDots) {
    preferences.setU8(pref::XyzDecimal, ',');
    preferences.setU8(pref::XyzThousands, '.');
    // "," is no longer a separator.
    for (int b = 0; b < 32; ++b) preferences.setU8(pref::XyzSeparators + b, 0);
    // The set holds one bit for each of the 256 character values in its 32 bytes. With ';' alone
    // set, the line splits into 1, "1.234,5", "2,5" and 3; were ',' still in the set, it would cut
    // the decimals off.
    preferences.setBit(pref::XyzSeparators, ';');
    const std::string path = writeFile("comma.XYZ", "1;1.234,5;2,5;3\n");
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 1);
    EXPECT_EQ(currentDocument->documentPointList[0].x, 1234.5);
    EXPECT_EQ(currentDocument->documentPointList[0].y, 2.5);
}

TEST_F(PointImportTest, ByteOrderMarkBeforeTheFirstNumberIsPassedOver) {
    // X first, so the mark would stand before the first point's x.
    preferences.setText(pref::XyzColumns, 256, "XYZ");
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, so "\xBF10" would be read as one oversized escape.
    const std::string path = writeFile("marked.XYZ",
                                       "\xEF\xBB\xBF"
                                       "10;20;5\n11;21;6\n");
    // A mark left in the first field would make it no number and drop that line, leaving a count
    // of 1.
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 2);
    const std::vector<Point3D>& list = currentDocument->documentPointList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].x, 10.0);
    EXPECT_EQ(list[0].y, 20.0);
    EXPECT_EQ(list[1].x, 11.0);
}

TEST_F(PointImportTest, CommentColumnPlacesAText) {
    preferences.setText(pref::PntColumns, 256, "CXYZ");
    // The second line has a comment but no coordinates: it must give a text and no point, hence
    // the count of 1 against two texts.
    const std::string path = writeFile("named.PNT", "P12 10 20 5\nP13\n");
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypeNumberedPoints), 1);
    ASSERT_EQ(currentDocument->documentPointList.size(), 1u);
    EXPECT_EQ(currentDocument->documentPointList[0].z, 5.0);
    std::vector<const DBText*> texts;
    for (int i = 0; i < currentDocument->texts.count; ++i) {
        const DBText* t = currentDocument->texts.storage.elementAt(i);
        // Slots may be null or hold records below StateNormal; neither counts as a text of the
        // document.
        if (t && t->header.state >= StateNormal) texts.push_back(t);
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0]->text.text(), "P12");
    EXPECT_EQ(texts[0]->props.layerId, 102);
    EXPECT_DOUBLE_EQ(texts[0]->font.height, 3.0);
    EXPECT_EQ(texts[0]->box.alignment, 512);
    EXPECT_STREQ(texts[1]->text.text(), "P13");
    EXPECT_EQ(livePoints().size(), 1u) << "a comment-only line gives no point";
    // The view shifted nothing: the reference point of the text is where the file put it.
    EXPECT_DOUBLE_EQ(texts[0]->box.x, 10.0);
    EXPECT_DOUBLE_EQ(texts[0]->box.y, 20.0);
}

TEST_F(PointImportTest, TooLongLinesAreSkippedAndReportedOnce) {
    const std::string longLine = "1;" + std::string(4093, '5');  // 4,095 characters
    ASSERT_EQ(longLine.size(), 4095u);
    const std::string path = writeFile("long.XYZ", "1;1;2;3\n" + longLine + "\n" + longLine + "\n2;4;5;6\n");
    // The direct call gives the PointImport result, where importAndRefit gives only a count. With
    // the layout "XYZ" the first field is x, so "1;1;2;3" becomes (1, 1, 2) and its fourth field
    // is left over.
    const PointImport result = importPointTextFile(path.c_str(), pointListSettingsFromPreferences(false),
                                                   "XYZ");
    EXPECT_EQ(result, PointImport::Partial);
    EXPECT_EQ(currentDocument->documentPointList.size(), 2u);
    const std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("long.XYZ"), std::string::npos);
    EXPECT_NE(messages[0].find(": 2 lines"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("2 points were read"), std::string::npos) << messages[0];
}

TEST_F(PointImportTest, UnreadableFileOrLayoutWithoutZOpensNothing) {
    const std::string missing = folder_ + "/no such list.XYZ";
    // A failed open gives -1, which keeps it apart from the 0 of a list that opens but holds no
    // points.
    EXPECT_EQ(importAndRefit(missing.c_str(), kFileTypePoints), -1);
    std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("no such list.XYZ"), std::string::npos);

    preferences.setText(pref::XyzColumns, 256, "DXY");
    const std::string path = writeFile("noz.XYZ", "1;2;3;4\n");
    EXPECT_EQ(importAndRefit(path.c_str(), kFileTypePoints), -1);
    messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("X, Y or Z"), std::string::npos);
    EXPECT_TRUE(livePoints().empty());
}

TEST_F(PointImportTest, EmptyListStillOpens) {
    const std::string path = writeFile("empty.XYZ", "\n\n");
    EXPECT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 0);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(PointImportTest, FootUnitOfThePreferencesIsTheDocumentsUnit) {
    // Coordinates are stored in metres, so each value of the file is scaled on reading: 100 ft x
    // 0.3048 = 30.48.
    preferences.setI32(pref::LengthUnit, 10);
    const std::string path = writeFile("feet.XYZ", "1;100;200;10\n");
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 1);
    EXPECT_EQ(metresPerUnit, 0.3048);
    EXPECT_EQ(currentDocument->settings.unitWords[0], 10);
    const Point3D& p = currentDocument->documentPointList[0];
    EXPECT_DOUBLE_EQ(p.x, 30.48);
    EXPECT_DOUBLE_EQ(p.y, 60.96);
    EXPECT_DOUBLE_EQ(p.z, 3.048);
}

// A list read in part is reported with what happened and nothing else:
// skipped lines, a full point table, or both.
TEST_F(PointImportTest, APartialReadNamesOnlyWhatHappened) {
    const std::string longLine = "9;" + std::string(4093, '5');  // 4,095 characters
    // Under "XYZ" the last line is (4, 4, 4) with a field to spare, not a point of zero height, so
    // all four lines are points to collect.
    const std::string lines = "1;1;1;1\n2;2;2;2\n3;3;3;3\n4;4;4;0\n";
    const std::string skipped = ": 1 lines longer than 4094 characters were skipped";
    const std::string full = "(a drawing holds at most 999,999 points";
    struct Case {
        const char* name;
        bool longLine;
        bool tableFull;
        const char* pointsRead;
    } cases[] = {
        {"skipped.XYZ", true, false, "and 4 points were read."},
        {"full.XYZ", false, true, ": 2 points were read (a drawing"},
        {"both.XYZ", true, true, "and 2 points were read (a drawing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tableFull) {  // two records short of the table's limit
            GrowableTable<PointItem>& table = currentDocument->points;
            ASSERT_TRUE(table.storage.resize(kMaxTableRecords - 2));
            // The table keeps its own count beside that of its storage, so both are set to make it
            // look filled.
            table.storage.setCount(kMaxTableRecords - 2);
            table.count = kMaxTableRecords - 2;
        }
        const std::string path = writeFile(c.name, (c.longLine ? longLine + "\n" : "") + lines);
        EXPECT_EQ(importPointTextFile(path.c_str(), pointListSettingsFromPreferences(false), "XYZ"),
                  PointImport::Partial);
        const std::vector<std::string> messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        const std::string& m = messages[0];
        EXPECT_NE(m.find(c.name), std::string::npos) << m;
        EXPECT_NE(m.find(c.pointsRead), std::string::npos) << m;
        // Comparing the find with the flag checks both ways: the phrase must be there when its
        // cause occurred and absent when it did not.
        EXPECT_EQ(m.find(skipped) != std::string::npos, c.longLine) << m;
        EXPECT_EQ(m.find(full) != std::string::npos, c.tableFull) << m;
        // A cause that did not occur must not show up as a count of zero.
        EXPECT_EQ(m.find(" 0 "), std::string::npos) << m;
    }
}

TEST_F(PointImportTest, AListLongerThanThePointTableKeepsWhatFits) {
    // Fill the point table up to two records short of its limit.
    GrowableTable<PointItem>& table = currentDocument->points;
    const int filled = kMaxTableRecords - 2;
    ASSERT_TRUE(table.storage.resize(filled));
    table.storage.setCount(filled);
    table.count = filled;
    const std::string path = writeFile("many.XYZ", "1;1;1;1\n2;2;2;2\n3;3;3;3\n4;4;4;0\n");
    const PointImport result = importPointTextFile(path.c_str(), pointListSettingsFromPreferences(false),
                                                   "XYZ");
    EXPECT_EQ(result, PointImport::Partial);
    // Collected points are not in the table yet, but the reader already counts them against its
    // free room: with two records left, two of the four lines are kept.
    EXPECT_EQ(currentDocument->documentPointList.size(), 2u);
    const std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("2 points were read"), std::string::npos) << messages[0];
    // Every point read finds its room: the table is full, and nothing was
    // refused.
    EXPECT_TRUE(insertCollectedPoints());
    EXPECT_EQ(table.count, kMaxTableRecords);
    EXPECT_EQ(insertionRefusalRun(), 0);
    EXPECT_TRUE(takeMessages().empty());
}

}  // namespace
