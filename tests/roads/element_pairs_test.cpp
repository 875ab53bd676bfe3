/*
 * Checks two growing lists: one of paired halves, each of which may own a buffer of lane cuts, and
 * one of lane cut intervals. Entries go in through an append and are looked up with a probe that
 * must match on identity, not on every field. The pair tests also follow the cut buffers through
 * growth, cutting back and emptying, since copying or dropping an entry has to copy or free what
 * it owns.
 */
#include "roads/element_pairs.h"

#include <gtest/gtest.h>

namespace {

PairHalf half(std::int32_t kind, std::int32_t index, std::int32_t flags) {
    PairHalf h;
    h.kind = kind;
    h.index = index;
    h.flags = flags;
    return h;
}

// The x of the first cut point repeats the segment number, so a copied cut can be recognised by
// its contents.
LaneCut cutOfSegment(std::int32_t segment) {
    LaneCut c;
    c.segment = segment;
    c.startCut = 1;
    c.cutPoints[0] = {1.0 * segment, 2.0};
    return c;
}

}  // namespace

TEST(PairList, AppendingToAFullListOfFiveGrowsItToTen) {
    PairList pairs;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(pairs.appendPair(half(25, i, 1), half(30, 0, 2)), i);
    // DArray's size is the number of slots, while count is the number of entries in use.
    EXPECT_EQ(pairs.DArray<PairEntry>::size(), 5);
    EXPECT_EQ(pairs.appendPair(half(25, 5, 1), half(30, 0, 2)), 5);
    EXPECT_EQ(pairs.count(), 6);
    EXPECT_EQ(pairs.DArray<PairEntry>::size(), 10);
    EXPECT_EQ(pairs.at(5)->halves[0].index, 5);
    // The entries before the growth are kept.
    EXPECT_EQ(pairs.at(4)->halves[0].index, 4);
}

TEST(PairList, FindsAnEntryByKindIndexAndFlagsOfBothHalves) {
    PairList pairs;
    pairs.appendPair(half(25, 0, 1), half(25, 3, 2));
    // Shares its second half with entry 0, so the first half must decide the match.
    pairs.appendPair(half(32, 1, 1 | PairFlag::ToCut), half(25, 3, 2));
    PairEntry probe;
    probe.halves[0] = half(32, 1, 1 | PairFlag::ToCut);
    probe.halves[1] = half(25, 3, 2);
    EXPECT_EQ(pairs.find(probe), 1);
    probe.halves[0].flags = 1;  // the flags belong to the identity
    EXPECT_EQ(pairs.find(probe), -1);
}

TEST(PairList, CutBuffersAreCopiedDeeplyAndFreedWithTheirEntries) {
    PairList pairs;
    pairs.appendPair(half(32, 0, 1), half(25, 0, 2));
    pairs.appendPair(half(32, 1, 1), half(25, 0, 2));
    ASSERT_TRUE(appendLaneCut(pairs.at(0)->halves[0].cutBuffer, cutOfSegment(0)));
    ASSERT_TRUE(appendLaneCut(pairs.at(0)->halves[0].cutBuffer, cutOfSegment(3)));
    EXPECT_EQ(laneCutCount(pairs.at(0)->halves[0].cutBuffer), 2);
    EXPECT_EQ(laneCutAt(pairs.at(0)->halves[0].cutBuffer, 1)->segment, 3);
    EXPECT_EQ(laneCutAt(pairs.at(0)->halves[0].cutBuffer, 2), nullptr);

    // Growth copies the entries: the copy owns its own buffer.
    for (int i = 0; i < 6; ++i) pairs.appendPair(half(26, i, 1), half(30, 0, 2));
    // Two entries and six more make 8, which passes the first 5 slots and forces the copy.
    ASSERT_EQ(laneCutCount(pairs.at(0)->halves[0].cutBuffer), 2);
    EXPECT_EQ(laneCutAt(pairs.at(0)->halves[0].cutBuffer, 1)->cutPoints[0].x, 3.0);

    pairs.cutBack(1);
    EXPECT_EQ(pairs.count(), 1);
    EXPECT_EQ(laneCutCount(pairs.at(0)->halves[0].cutBuffer), 2);
    pairs.cutBack(0);
    EXPECT_EQ(pairs.count(), 0);
    // elementAt reaches the slot past the count, where the null data shows that the buffer was
    // released with the entry.
    EXPECT_EQ(pairs.elementAt(0)->halves[0].cutBuffer.data, nullptr);

    pairs.appendPair(half(32, 0, 1), half(25, 0, 2));
    pairs.empty();
    EXPECT_EQ(pairs.count(), 0);
    // Emptying also gives up the grown storage: the slots return from 10 to the initial 5.
    EXPECT_EQ(pairs.DArray<PairEntry>::size(), 5);
    EXPECT_EQ(pairs.delta(), 5);
}

TEST(LaneCutIntervalList, FindsAnIntervalByItsIdentityWhateverItsCutPoints) {
    LaneCutIntervalList list;
    EXPECT_EQ(list.delta(), 5);
    LaneCutInterval a{1, 0, 2, 0, {0.1, 0.9}, {0.2, 0.8}};
    // Differs from a in fromList alone, so finding index 1 below proves that this field counts.
    LaneCutInterval b{0, 0, 2, 0, {0.1, 0.9}, {0.2, 0.8}};
    ASSERT_TRUE(list.append(a));
    ASSERT_TRUE(list.append(b));
    LaneCutInterval probe = b;
    probe.cut[0] = 0.15;
    probe.cut[1] = 0.95;
    EXPECT_EQ(list.find(probe), 1);
    // Each part of the identity counts.
    struct Case {
        std::int32_t fromList, element, segment;
        double end0, end1;
    };
    // Each row is interval a with one field changed: the element, the segment, then either end.
    const Case misses[] = {{1, 1, 2, 0.2, 0.8}, {1, 0, 3, 0.2, 0.8}, {1, 0, 2, 0.25, 0.8}, {1, 0, 2, 0.2, 0.7}};
    for (const Case& c : misses) {
        LaneCutInterval m{c.fromList, c.element, c.segment, 0, {0.1, 0.9}, {c.end0, c.end1}};
        EXPECT_EQ(list.find(m), -1) << c.element << " " << c.segment << " " << c.end0 << " " << c.end1;
    }
}
