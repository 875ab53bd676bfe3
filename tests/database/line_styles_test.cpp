/*
 * Checks the line style table: the six default styles, lookups by index and name, appending,
 * growth, and clearing or freeing a record. A style keeps its dash lengths in a separate memory
 * handle, so much of this is about who owns that handle. A record must be initialised before
 * dashes are added and freed when done, while appending stores a copy with its own list.
 */
#include "database/line_styles.h"

#include <cstring>
#include <vector>

#include "document_tables_fixture.h"

namespace {

class LineStyleTest : public NewDocumentTest {
protected:
    void SetUp() override {
        NewDocumentTest::SetUp();
        createDefaultLineStyles();
    }
};

// Reads the dashes through the accessor into a vector, so that a whole list can be compared at
// once; a style without dashes gives an empty vector.
std::vector<double> dashesOf(const LineStyleRecord* r) {
    std::vector<double> v;
    for (int i = 0; i < r->dashCount; ++i) v.push_back(lineStyleDash(r, i));
    return v;
}

}  // namespace

TEST_F(LineStyleTest, SixDefaultStyles) {
    // The pattern length is the sum of the dash list, for example 5 + 2 + 0.5 + 2 = 9.5 for code
    // 5. The solid style has no dashes and length 0.
    struct Case {
        const char* name;
        std::int32_t code;
        std::vector<double> dashes;
        double pattern;
    } cases[] = {
        {"SOLID", 0, {}, 0.0},
        {"DENSE_DOTTED", 1, {0.5, 1.0}, 1.5},
        {"DOTTED", 2, {0.5, 2.0}, 2.5},
        {"DASHED", 3, {2.0, 2.0}, 4.0},
        {"LONG_DASHED", 4, {5.0, 2.0}, 7.0},
        {"DOT_DASHED", 5, {5.0, 2.0, 0.5, 2.0}, 9.5},
    };
    ASSERT_EQ(currentLineStyleTable()->count, 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].name);
        const LineStyleRecord* r = lineStylePtr(i);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, cases[i].name);
        EXPECT_EQ(r->code, cases[i].code);
        EXPECT_EQ(dashesOf(r), cases[i].dashes);
        EXPECT_DOUBLE_EQ(r->patternLength, cases[i].pattern);
        EXPECT_EQ(lineStyleIndexByName(cases[i].name), i);
    }
    EXPECT_EQ(lineStyleIndexByName("dashed"), -1);
}

TEST_F(LineStyleTest, IndexPastTheTable) {
    char name[LineStyleNameBytes];
    // Valid indexes are 0 to 5. Past the end the name falls back to a default text, while the
    // pointer and the copy report failure.
    lineStyleName(name, 6);
    EXPECT_STREQ(name, "DEFAULT");
    lineStyleName(name, 3);
    EXPECT_STREQ(name, "DASHED");
    EXPECT_EQ(lineStylePtr(6), nullptr);
    LineStyleRecord out;
    EXPECT_FALSE(getLineStyleAt(&out, 6));
    EXPECT_TRUE(getLineStyleAt(&out, 5));
    // The copy shares the dash handle with the table's record, so it must not be freed as if it
    // owned the list.
    EXPECT_EQ(out.dashes, lineStylePtr(5)->dashes);
}

TEST_F(LineStyleTest, AppendedStyleOwnsItsDashList) {
    LineStyleRecord r;
    initLineStyleRecord(&r);
    std::strcpy(r.name, "FENCE");
    addDashLength(&r, 1.0);
    addDashLength(&r, 3.0);
    appendLineStyle(&r);
    // Changing and extending the source after the append must not reach the table: the stored
    // style keeps 1 and 3, with length 4.
    handleData<double>(r.dashes)[0] = 99.0;
    addDashLength(&r, 4.0);
    const LineStyleRecord* stored = lineStylePtr(6);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(dashesOf(stored), (std::vector<double>{1.0, 3.0}));
    EXPECT_DOUBLE_EQ(stored->patternLength, 4.0);
    EXPECT_NE(stored->dashes, r.dashes);
    freeLineStyleRecord(&r);
    EXPECT_EQ(r.dashes, nullptr);
}

TEST_F(LineStyleTest, FiftiethStyleGrowsTheTableToOneHundred) {
    LineStyleTable* t = currentLineStyleTable();
    LineStyleRecord r;
    initLineStyleRecord(&r);
    while (t->count < 49) appendLineStyle(&r);
    // Room is counted in records of 288 bytes, and storing the 50th record enlarges it from 50 to
    // 100.
    EXPECT_EQ(getHandleSize(t->table) / 288, 50);
    appendLineStyle(&r);
    EXPECT_EQ(getHandleSize(t->table) / 288, 100);
    freeLineStyleRecord(&r);
}

TEST_F(LineStyleTest, ClearKeepsTheDashListEmpty) {
    LineStyleRecord r;
    initLineStyleRecord(&r);
    addDashLength(&r, 2.0);
    Handle h = r.dashes;
    clearLineStyleRecord(&r);
    // Clearing empties the list but keeps the same handle for reuse, so the record still has to be
    // freed.
    EXPECT_EQ(r.dashes, h);
    EXPECT_EQ(getHandleSize(r.dashes), 0);
    EXPECT_EQ(r.dashCount, 0);
    EXPECT_DOUBLE_EQ(r.patternLength, 0.0);
    freeLineStyleRecord(&r);
}

TEST(LineStyles, EmptyTableFindsNothing) {
    ensureProgramResources();
    DocumentRecord doc;
    currentDocument = &doc;
    EXPECT_EQ(lineStyleIndexByName("SOLID"), -1);
    EXPECT_EQ(lineStylePtr(0), nullptr);
    freeLineStyles();
    // The document is a local variable, so the global pointer is reset before it goes out of
    // scope.
    currentDocument = nullptr;
}
