// Symbol names of exported drawings: the characters a drawing's table
// allows, the cut to the maximum length and the numbers that make a name
// unique; ezdxf's table-name validator judges ten thousand random names.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "io/symbol_names.h"
#include "support/pil_images.h"

namespace {

// Sets only the maximum, so the tests that expect names rely on the default mode being on and on
// an empty set of names.
SymbolNameTable table(int maximum) {
    SymbolNameTable t;
    t.maximumLength = maximum;
    return t;
}

// The table is taken by reference, so names recorded in one call still clash in the next one on
// the same table.
std::vector<std::string> namesOf(SymbolNameTable& t, const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        // The preset text would show up in the result if a call returned true without writing a
        // name.
        std::string name = "untouched";
        EXPECT_TRUE(makeUniqueSymbolName(t, name, text.c_str()));
        out.push_back(name);
    }
    return out;
}

TEST(SymbolNames, SanitizingKeepsLettersDigitsAndThreeSignsAndReplacesTheRest) {
    struct Case {
        const char* text;
        const char* name;
    };
    // The literal with \xdf is split because a hex escape swallows every hex digit after it, and
    // the next letter, e, is one. That byte becomes two letters, so a name can be longer than its
    // text.
    const Case cases[] = {
        {"Road 1", "ROAD_1"},
        {"Stra\xdf"
         "e 1",
         "STRASSE_1"},
        {"$a-b_c", "$A-B_C"},
        {"\xe1\xc9\xed\xf3\xd6\xfa\xdc\xe4", "AEIOOUUA"},
        {"x.y/z*", "X_Y_Z_"},
        {"\x80\xff\xe7", "___"},  // bytes above 0x7F with no replacement
        {"", ""},
    };
    for (const Case& c : cases) {
        // Old content must be replaced, not appended to; the empty text has to clear it.
        std::string out = "left over";
        sanitizeSymbolName(out, c.text, symbolNameReplacements());
        EXPECT_EQ(out, c.name) << c.text;
    }
}

TEST(SymbolNames, ClashesAppendAccumulatingNumbers) {
    SymbolNameTable t = table(31);
    // Each number is appended to the candidate that just failed: the third text tries ROAD_1, then
    // ROAD_11, and settles on ROAD_112.
    EXPECT_EQ(namesOf(t, {"Road 1", "ROAD_1", "road 1"}),
              (std::vector<std::string>{"ROAD_1", "ROAD_11", "ROAD_112"}));

    SymbolNameTable taken = table(31);
    EXPECT_EQ(namesOf(taken, {"ROAD", "ROAD1", "ROAD12", "ROAD"}),
              (std::vector<std::string>{"ROAD", "ROAD1", "ROAD12", "ROAD123"}));
    // An empty name counts as a name: it is recorded once, and the second one becomes "1".
    EXPECT_EQ(namesOf(taken, {"", ""}), (std::vector<std::string>{"", "1"}));
    EXPECT_EQ(taken.names, (std::set<std::string>{"", "1", "ROAD", "ROAD1", "ROAD12", "ROAD123"}));
}

TEST(SymbolNames, NamesAreCutToTheMaximumWithRoomForTheNumber) {
    SymbolNameTable four = table(4);
    // ROADS is cut to ROAD; on the clash one more letter goes, so that ROA and the digit fit in
    // four.
    EXPECT_EQ(namesOf(four, {"ROADS", "ROADS"}), (std::vector<std::string>{"ROAD", "ROA1"}));

    SymbolNameTable wide = table(31);
    const std::string forty(40, 'L');
    const std::vector<std::string> names = namesOf(wide, {forty, forty});
    EXPECT_EQ(names[0], std::string(31, 'L'));
    EXPECT_EQ(names[1], std::string(30, 'L') + "1");

    // A maximum shorter than the number leaves the number alone.
    SymbolNameTable none = table(0);
    // With no room, the failed "1" is dropped before the next number comes, so C gets "2" and not
    // "12".
    EXPECT_EQ(namesOf(none, {"A", "B", "C"}), (std::vector<std::string>{"", "1", "2"}));
    SymbolNameTable negative = table(-3);
    EXPECT_EQ(namesOf(negative, {"A", "B"}), (std::vector<std::string>{"", "1"}));
}

TEST(SymbolNames, ATableThatIsNotOnMakesAndRecordsNothing) {
    SymbolNameTable t = table(31);
    t.mode = 0;
    std::string out = "untouched";
    EXPECT_FALSE(makeUniqueSymbolName(t, out, "Road"));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(t.names.empty());
}

// Ten thousand random byte strings give distinct names of the allowed
// characters, which ezdxf accepts as table names.
TEST(SymbolNames, RandomTextsGiveDistinctNamesEzdxfAccepts) {
    std::mt19937 random(84);
    std::uniform_int_distribution<int> length(0, 40);
    // Zero is left out because the text is passed as a C string and would end there.
    std::uniform_int_distribution<int> byte(1, 255);
    SymbolNameTable t = table(31);
    std::set<std::string> seen;
    const std::string path = ::testing::TempDir() + "/symbol_names_" + std::to_string(::getpid()) + ".txt";
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < 10000; ++i) {
        std::string text(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : text) c = static_cast<char>(byte(random));
        std::string name;
        ASSERT_TRUE(makeUniqueSymbolName(t, name, text.c_str()));
        ASSERT_TRUE(seen.insert(name).second) << name;
        ASSERT_LE(name.size(), 31u);
        for (char c : name)
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '-' || c == '_')
                << name;
        // A blank line would vanish in the script's split(), so an empty name is not written.
        if (!name.empty()) file << name << '\n';
    }
    // Closing flushes the buffered names before Python opens the file.
    file.close();
    const pil::PythonRun run = pil::runPython(
        "import sys\nfrom ezdxf.lldxf.validator import is_valid_table_name\n"
        "names = open(sys.argv[1]).read().split()\n"
        "bad = [n for n in names if not is_valid_table_name(n)]\n"
        "print(len(names), len(bad), ' '.join(bad[:5]))\n",
        path);
    std::remove(path.c_str());
    ASSERT_TRUE(run.ok) << run.output;
    // The output is the name count, the bad count and up to five bad names; the space after the 0
    // rules out longer numbers.
    EXPECT_EQ(run.output.substr(run.output.find(' ') + 1, 2), "0 ") << run.output;
    // stoi stops at the first space and reads the name count, so an almost empty file cannot pass
    // for having no bad names.
    EXPECT_GE(std::stoi(run.output), 9990) << run.output;
}

}  // namespace
