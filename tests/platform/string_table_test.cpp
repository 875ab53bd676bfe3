/*
 * Checks the resources compiled into the program: the string table and its text format, then
 * palettes, bitmaps, cursors and icons. The table is read along two paths, parsed straight from
 * the embedded file and loaded back by id through the resource registry, and the two must agree.
 * Both fixtures clear that shared registry and register the program's resources before a test,
 * then do the same afterwards, so tests do not depend on their order. The two format tests and the
 * palette text test need no registry and feed their parsers hand-made text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/resources.h"
#include "platform/alerts.h"
#include "desktop/resources.h"
#include "platform/program_resources.h"
#include "resources/embedded_files.h"

namespace {

std::string_view tableText() {
    // A missing file yields an empty view, which the check on the number of entries then catches.
    const resources::EmbeddedFile* f = resources::findEmbeddedFile("strings/string_table.txt");
    return f ? std::string_view(reinterpret_cast<const char*>(f->data), f->size) : std::string_view{};
}

std::vector<StringTableEntry> tableEntries() {
    std::vector<StringTableEntry> entries;
    int line = -1;
    // A malformed line is recorded as a failure but does not stop the test; the entries read
    // before it are still returned.
    EXPECT_TRUE(parseStringTable(tableText(), entries, &line)) << "malformed line " << line;
    return entries;
}

class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::clearResources();
        std::vector<std::string> problems;
        registerProgramResources(&problems);
        // The streamed message is evaluated only when the check fails, so front() is not reached
        // on an empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    void TearDown() override {
        // Leave the program's own resources for the tests that follow.
        desktop::clearResources();
        registerProgramResources();
    }

    static std::string text(int id) {
        char buffer[2048];
        loadEditionString(id, buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(StringTableTest, EveryEntryParsesOnceAndLiesInARangeOfTheTable) {
    const auto entries = tableEntries();
    ASSERT_GT(entries.size(), 300u);
    // Both ends of a range are included. The ranges only bound the ids; an id inside one need not
    // exist.
    const std::pair<int, int> ranges[] = {{1001, 3062},   {4001, 4020},  {5001, 5021},   {6001, 6037},
                                          {7001, 7005},   {8001, 8062},  {8110, 8125},   {8130, 8192},
                                          {8200, 8203},   {9001, 9079},  {10001, 10007}, {11001, 11110},
                                          {12001, 12019}, {20001, 20012}};
    std::set<int> seen;
    for (const StringTableEntry& e : entries) {
        // insert reports false in second when the id was already there, which is how duplicates
        // show.
        EXPECT_TRUE(seen.insert(e.id).second) << "id " << e.id << " twice";
        bool inRange = false;
        for (auto [lo, hi] : ranges) inRange = inRange || (e.id >= lo && e.id <= hi);
        EXPECT_TRUE(inRange) << "id " << e.id;
        // Every entry is registered and loads back whole.
        EXPECT_EQ(desktop::loadString(e.id), e.text) << e.id;
    }
}

TEST_F(StringTableTest, TextsTheProgramReadsForItsOwnSettings) {
    // Texts whose exact form other code parses or depends on.
    EXPECT_EQ(text(9005).substr(0, 1), ".");  // decimal character
    EXPECT_EQ(text(9063), "1");               // imperial factory set
    EXPECT_EQ(text(20010), "Arial");          // default font face
    EXPECT_EQ(text(9035), "\xC2\xB0");        // degree sign, UTF-8
    EXPECT_EQ(text(9015), "AutoSave.RXQ");
    EXPECT_EQ(text(9072), "TIF Files (*.TIF)\r*.TIF\r");
    EXPECT_EQ(text(8009), "Do you want to save changes to %s?");
    EXPECT_EQ(text(8055), "Do you want to save changes in %s?");
    EXPECT_EQ(text(6016), "Saving terrain model \"%s\"...");
    // Input-field hot keys and compass letters.
    const std::map<int, std::string> letters = {{9006, "x"}, {9007, "y"}, {9008, "z"}, {9009, "r"}, {9010, "a"},
                                                {9024, "S"}, {9025, "N"}, {9026, "E"}, {9027, "W"}};
    for (auto& [id, letter] : letters) EXPECT_EQ(text(id), letter) << id;
    // File filters are pairs of description and pattern, each ended by \r.
    for (int id : {9066, 9067, 9069, 9071, 9072, 9073}) {
        const std::string f = text(id);
        int separators = 0;
        for (char c : f) separators += c == '\r';
        EXPECT_FALSE(f.empty()) << id;
        EXPECT_EQ(f.back(), '\r') << id;
        // Each pair contributes two separators, so an odd number means a description without a
        // pattern. Text 9072 has one pair and gives 2.
        EXPECT_EQ(separators % 2, 0) << id;
    }
}

// The list mechanism of the terrain-model texts: a head text starting with a
// number k names the texts 11000 + k, 11000 + k + 1, ... up to the first text
// whose first or second character is '%'.
std::vector<std::string> textList(int head) {
    char buffer[512];
    loadEditionString(head, buffer, sizeof buffer);
    long k = 0;
    // At most three digits are read, and a head text without a leading positive number gives an
    // empty list. For the list that starts at text 11024, k is 24.
    if (std::sscanf(buffer, "%3ld", &k) != 1 || k <= 0) return {};
    std::vector<std::string> list;
    // The bound keeps the ids below 12000 should no end mark turn up.
    for (long n = k; n < 1000; ++n) {
        loadEditionString(static_cast<int>(11000 + n), buffer, sizeof buffer);
        // An empty text does not end the list. Testing buffer[0] first matters because the byte
        // after its terminating zero may be left over from the previous text.
        if (buffer[0] == '%' || (buffer[0] && buffer[1] == '%')) break;
        list.emplace_back(buffer);
    }
    return list;
}

std::size_t scriptBytes(const std::vector<std::string>& lines) {
    // The line "end" counts as 5 bytes, and an empty line still counts as 2.
    std::size_t n = 0;
    for (const std::string& l : lines) n += l.size() + 2;  // each line ends with CR LF
    return n;
}

TEST_F(StringTableTest, ScriptTemplatesHaveTheirKnownSizes) {
    const auto script2d = textList(11002);
    ASSERT_EQ(script2d.size(), 37u);  // texts 11024 to 11060
    EXPECT_EQ(script2d.front(), "let projectscale=A_");
    EXPECT_EQ(script2d.back(), "end");
    // The list starts at 11024, so index 16 is text 11040. It has to stay in the list as a blank
    // line; stopping there would leave 16 lines instead of 37.
    EXPECT_EQ(script2d[16], "");  // text 11040 is empty
    // Of these bytes 74 are the line ends of the 37 lines, leaving 1295 for the text itself.
    EXPECT_EQ(scriptBytes(script2d), 1369u);
    EXPECT_EQ(scriptBytes(textList(11003)), 20u);
    EXPECT_EQ(scriptBytes(textList(11004)), 416u);
    EXPECT_EQ(scriptBytes(textList(11005)), 9u);
}

TEST_F(StringTableTest, ParameterDescriptionBlockHasItsKnownSize) {
    const auto names2d = textList(11001);
    const auto names3d = textList(11006);
    ASSERT_EQ(names2d.size(), 12u);              // 11010 to 11021
    ASSERT_EQ(names3d.size(), 6u);               // 11096 to 11101
    EXPECT_EQ(names2d[1], "    3D Mesh Lines");  // leading blanks are kept
    // Two empty descriptions, then every name with its terminating zero.
    std::size_t bytes = 2;
    // The 18 names of both lists bring 18 terminating zeros; with the 2 bytes above, 329 of the
    // 349 are characters of the names.
    for (const auto& n : names2d) bytes += n.size() + 1;
    for (const auto& n : names3d) bytes += n.size() + 1;
    EXPECT_EQ(bytes, 349u);
}

TEST_F(StringTableTest, MaterialDefaultsFromTheNumberedList) {
    std::vector<long> values;
    for (const std::string& t : textList(11007)) {
        long v = 0;
        // Texts that do not begin with a number are passed over, so only the numeric items of the
        // list are compared, in list order.
        if (std::sscanf(t.c_str(), "%3ld", &v) == 1) values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<long>{30, 30, 10, 33, 33, 33}));
}

TEST_F(StringTableTest, DefaultLayerNames) {
    const std::vector<std::pair<int, std::string>> layers = {{12002, "Lumbrix"},
                                                             {12003, "Comment"},
                                                             {12004, "3D Terrain Model"},
                                                             {12005, "3D Point"},
                                                             {12009, "Zero level 3D Point"},
                                                             {12010, "Zero level contour"},
                                                             {12011, "Line"},
                                                             {12018, "Dimension"},
                                                             {12019, "Saved origins"}};
    for (auto& [id, name] : layers) EXPECT_EQ(text(id), name) << id;
}

TEST(StringTableFormatTest, EscapesAndFlags) {
    std::vector<StringTableEntry> entries;
    int line = -1;
    ASSERT_TRUE(
        parseStringTable("# comment\n\n  7 q \"a\\rb\\nc\\td\\\\e\\\"f\\x41\"\r\n8 a \"\"\n", entries, &line));
    // Success sets the line to 0, so the -1 from before the call must not survive.
    EXPECT_EQ(line, 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 7);
    EXPECT_FALSE(entries[0].authored);
    // The input spells out each escape with a backslash, and \x41 becomes the letter A. The same
    // line also has leading blanks and ends with CR LF, neither of which may reach the text.
    EXPECT_EQ(entries[0].text, "a\rb\nc\td\\e\"fA");
    EXPECT_EQ(entries[1].id, 8);
    EXPECT_TRUE(entries[1].authored);
    EXPECT_EQ(entries[1].text, "");
}

TEST(StringTableFormatTest, MalformedLinesAreReportedByNumber) {
    // Each line breaks one rule: quotes, flag, id, closing quote, known escapes, two hex digits
    // after \x, or nothing after the text.
    const char* bad[] = {
        "12 q text without quotes", "12 x \"bad flag\"",      "12 \"no flag\"",
        "x1 q \"bad id\"",          "12 q \"unterminated",    "12 q \"bad escape \\q\"",
        "12 q \"short hex \\x4\"",  "12 q \"trailing\" junk", "-3 q \"negative\"",
    };
    for (const char* b : bad) {
        std::vector<StringTableEntry> entries;
        int line = -1;
        // The bad line comes third, behind a good entry and a comment. Lines are numbered from 1
        // and comments count, hence 3 below, while the good entry stays in the list.
        const std::string text = std::string("1 q \"fine\"\n# note\n") + b + "\n";
        EXPECT_FALSE(parseStringTable(text, entries, &line)) << b;
        EXPECT_EQ(line, 3) << b;
        EXPECT_EQ(entries.size(), 1u) << b;
    }
}

}  // namespace

// ---- The other compiled-in resources -------------------------------------------

class ProgramResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::clearResources();
        // Problems are kept in a member instead of being checked here, so that a single test
        // reports them. gtest builds a new fixture object for each test, so the list starts empty.
        registerProgramResources(&problems);
    }
    void TearDown() override {
        // Leave the program's own resources for the tests that follow.
        desktop::clearResources();
        registerProgramResources();
    }
    std::vector<std::string> problems;
};

TEST_F(ProgramResourcesTest, EveryFileRegistersWithoutProblems) {
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (std::string_view type : {desktop::kResBitmap, desktop::kResCursor, desktop::kResIcon}) {
        const auto list = desktop::resourcesOfType(type);
        EXPECT_FALSE(list.empty()) << type;
        for (const desktop::Resource* r : list) {
            desktop::DecodedImage img;
            // Being registered is not enough: the bytes must also decode as an image of some kind.
            EXPECT_TRUE(desktop::decodeImage(r->bytes(), img)) << type << " " << r->id() << r->name();
        }
    }
}

TEST_F(ProgramResourcesTest, PalettesAreLogicalPalettesOf256Entries) {
    for (int id : {128, 129}) {
        const desktop::Resource* p = desktop::findResource("Palette", id);
        ASSERT_NE(p, nullptr) << id;
        // Two 16-bit words, version and entry count, come before 256 entries of four bytes: 1028
        // bytes in all.
        ASSERT_EQ(p->size(), 4u + 256 * 4) << id;
        const unsigned char* b = p->data();
        // The words are put together from single bytes, low byte first, so the check does not
        // depend on the byte order of the machine.
        EXPECT_EQ(b[0] | (b[1] << 8), 0x300) << id;
        EXPECT_EQ(b[2] | (b[3] << 8), 256) << id;
        auto entry = [&](int i) {
            // Red, green, blue and flags of entry i start at byte 4 + 4 i; entry 127 starts at
            // byte 512.
            return std::vector<int>{b[4 + 4 * i], b[5 + 4 * i], b[6 + 4 * i], b[7 + 4 * i]};
        };
        EXPECT_EQ(entry(0), (std::vector<int>{255, 255, 255, 0})) << id;
        EXPECT_EQ(entry(1), (std::vector<int>{0, 0, 0, 0})) << id;
        EXPECT_EQ(entry(127), (std::vector<int>{128, 64, 0, 0})) << id;
    }
    // The colour cube of the program palette: entry 128 + 25 r + 5 g + b.
    const unsigned char* b = desktop::findResource("Palette", 128)->data() + 4;
    const int levels[5] = {0, 87, 149, 204, 255};
    for (int r = 0; r < 5; ++r)
        for (int g = 0; g < 5; ++g)
            for (int bl = 0; bl < 5; ++bl) {
                // For r = 1, g = 2, bl = 3 this is 128 + 25 + 10 + 3 = 166, whose colour is 87,
                // 149, 204. The last cube entry is 252, so 253 to 255 are not checked here.
                const int i = 128 + 25 * r + 5 * g + bl;
                EXPECT_EQ(b[4 * i], levels[r]) << i;
                EXPECT_EQ(b[4 * i + 1], levels[g]) << i;
                EXPECT_EQ(b[4 * i + 2], levels[bl]) << i;
            }
}

TEST_F(ProgramResourcesTest, PatternBitmapIsAnEightByEightCheckerboard) {
    const desktop::Resource* r = desktop::findResource(desktop::kResBitmap, 1);
    ASSERT_NE(r, nullptr);
    ASSERT_GE(r->size(), 40u);
    EXPECT_EQ(r->data()[0], 40);  // registered as a device-independent bitmap
    desktop::DecodedImage img;
    ASSERT_TRUE(desktop::decodeImage(r->bytes(), img));
    ASSERT_EQ(img.width, 8);
    ASSERT_EQ(img.height, 8);
    for (int y = 0; y < 8; ++y) {
        unsigned row = 0;
        // The leftmost pixel ends up in the highest of the 8 bits, and a pixel of value 0 sets its
        // bit. 0xAA therefore means value 0 at x = 0, 2, 4 and 6, and 0x55 the other four.
        for (int x = 0; x < 8; ++x) row = (row << 1) | (img.pixels[y * 8 + x] == 0 ? 1u : 0u);
        EXPECT_EQ(row, y % 2 == 0 ? 0xAAu : 0x55u) << "row " << y;
    }
}

TEST_F(ProgramResourcesTest, ToolPaletteGroupsFindTheirMembers) {
    // A group's members are the bitmaps with the ids after its face, up to the
    // first id without a bitmap; 6434 is always skipped.
    auto members = [](int face) {
        int n = 0;
        for (int id = face + 1;; ++id) {
            // The id is stepped over before the lookup, so it neither counts nor ends the group.
            // Face 6430 has its 6 members at 6431 to 6433 and 6435 to 6437.
            if (id == 6434) continue;
            if (!desktop::findResource(desktop::kResBitmap, id)) break;
            ++n;
        }
        return n;
    };
    // Each pair is a face and its exact number of members. For 6010 the ids 6011 to 6013 must have
    // bitmaps and 6014 must not, so a bitmap added right behind a group changes its count.
    const std::pair<int, int> groups[] = {{6010, 3}, {6050, 6}, {6070, 3}, {6090, 3}, {6110, 3},
                                          {6130, 3}, {6150, 3}, {6170, 2}, {6190, 2}, {6270, 5},
                                          {6290, 3}, {6310, 5}, {6330, 4}, {6410, 4}, {6430, 6}};
    for (auto [face, count] : groups) {
        EXPECT_NE(desktop::findResource(desktop::kResBitmap, face), nullptr) << face;
        EXPECT_EQ(members(face), count) << face;
    }
    for (int button : {6000, 6030, 6210, 6230, 6250, 6350, 6370, 6390, 7130})
        EXPECT_NE(desktop::findResource(desktop::kResBitmap, button), nullptr) << button;
}

TEST_F(ProgramResourcesTest, CursorsOfTheViewAndTheEmptyCursor) {
    for (int id : {200, 300, 307, 310, 311, 313, 314, 400})
        EXPECT_NE(desktop::findResource(desktop::kResCursor, id), nullptr) << id;
    // This cursor is looked up by name, the ones above by number.
    const desktop::Resource* empty = desktop::findResource(desktop::kResCursor, "EMPTYCURSOR");
    ASSERT_NE(empty, nullptr);
    desktop::DecodedImage img;
    ASSERT_TRUE(desktop::decodeImage(empty->bytes(), img));
    for (auto o : img.opaque) EXPECT_EQ(o, 0);
    for (int id : {130, 131}) EXPECT_NE(desktop::findResource(desktop::kResIcon, id), nullptr) << id;
}

TEST(PaletteTextTest, OnlyExactly256ValidColoursMakeAPalette) {
    auto palette = [](int count, const char* extra = "") {
        std::string t = "GIMP Palette\nName: test\nColumns: 4\n# comment\n";
        // The remainder keeps the 257th colour a valid one, so that text can be refused only for
        // its count.
        for (int i = 0; i < count; ++i) t += std::to_string(i % 256) + " 0 255\tname\n";
        return t + extra;
    };
    std::vector<unsigned char> out;
    ASSERT_TRUE(paletteFromText(palette(256), out));
    ASSERT_EQ(out.size(), 1028u);
    // Entry 5 was written as 5 0 255 and starts at byte 24, so red is at 24 and blue at 26.
    EXPECT_EQ(out[4 + 4 * 5], 5);
    EXPECT_EQ(out[6 + 4 * 5], 255);
    EXPECT_FALSE(paletteFromText(palette(255), out));
    // A refused text also empties the output, which still held the good palette from before.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(paletteFromText(palette(257), out));
    // The extra line is the 256th, so the number of lines is right and the line itself must cause
    // the refusal.
    EXPECT_FALSE(paletteFromText(palette(255, "256 0 0\n"), out));  // value above 255
    EXPECT_FALSE(paletteFromText(palette(255, "1 2\n"), out));      // two values
    EXPECT_FALSE(paletteFromText(palette(255, "1 2 3x\n"), out));
    EXPECT_FALSE(paletteFromText("JASC-PAL\n", out));
}
