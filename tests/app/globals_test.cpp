/*
 * Checks the start values of three globals: the last dialog path, the autosave controller state
 * and the preference default records. The tests read the shared objects themselves, so they hold
 * only while nothing earlier in the process has changed them.
 */
#include "app/globals.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalsTest, LastDialogPathStartsEmptyInAllThreeParts) {
    for (const DString* s : {&lastDialogPath.folder, &lastDialogPath.name, &lastDialogPath.extension}) {
        EXPECT_TRUE(s->isValid());
        EXPECT_STREQ(s->text(), "");
        EXPECT_EQ(s->capacity, 1);
    }
}

void expectStartValues(const AutosaveControllerState& s) {
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.words[0], -1);
    EXPECT_EQ(s.words[1], -1);
    const int first[4] = {0, -1, 0, 0};
    const int second[6] = {0, 0, 0, 0, 0, -1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.first[i], first[i]) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.second[i], second[i]) << i;
    EXPECT_EQ(s.finalWord, 0);
}

TEST(GlobalsTest, AutosaveControllerStartValuesAndReset) {
    expectStartValues(autosaveControllerState);
    // Three of the fields changed here, words[1], first[1] and second[5], start at -1, so a reset
    // that merely zeroed the state would fail.
    AutosaveControllerState s;
    s.state = 5;
    s.words[1] = 7;
    s.first[1] = 3;
    s.second[5] = 9;
    s.finalWord = 2;
    s.reset();
    expectStartValues(s);
}

TEST(GlobalsTest, PreferenceDefaultsStartEmpty) {
    const PreferenceDefaultRecords& p = preferenceDefaultRecords;
    EXPECT_EQ(p.contourDefault.pieceCount, 0);
    EXPECT_EQ(p.contourDefault.header.kind, Kind::ContourLine);
    // The empty box is inverted, 1e101 against -1e101, so any ordinary coordinate lies below the
    // first and above the second.
    EXPECT_EQ(p.contourDefault.box[0], 1e101);
    EXPECT_EQ(p.contourDefault.box[2], -1e101);
    for (const EmbeddedListWords& l : p.lists) {
        EXPECT_EQ(l.data, nullptr);
        EXPECT_EQ(l.lockCount, 0);
        EXPECT_EQ(l.count, 0);
    }
}

}  // namespace
