// The records the insertion of an element set keeps about its site
// features: one PairEntry for every two features that must be cut against
// each other (an element of the set and a partner of the set or of the
// document), the LaneCut records of a lane half (the stretches of the lane
// that run into the partner's outline), and the LaneCutInterval records that
// compare the cuts of one lane segment against each other.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "platform/containers.h"
#include "platform/memory.h"

// Flags of a PairHalf.
namespace PairFlag {
constexpr std::int32_t InSet = 0x1;     // index is the position in the element list
constexpr std::int32_t Stored = 0x2;    // index is the item's slot in its table
constexpr std::int32_t ToCut = 0x10;    // cut by the other half's feature
constexpr std::int32_t CutDone = 0x20;  // the cut has been made
}  // namespace PairFlag

// One segment of a lane meeting one feature outline.
struct LaneCut {
    std::int32_t segment = 0;       // index of the segment in its lane
    std::uint8_t startCut = 0;      // the kept stretch begins at a cut point
    std::uint8_t endCut = 0;        // the kept stretch ends at a cut point
    Point2D cutPoints[2] = {};      // crossings of the centre line bounding the stretch
    Point2D intervalEnds[2] = {};   // the free interval of the centre line
    Point2D sidePoints[2][2] = {};  // per cut point: on the left side, on the right side
};

// One half of a pair; the cut buffer holds the LaneCut records of a lane half
// and belongs to the half.
struct PairHalf {
    std::int32_t kind = 0;
    std::int32_t index = 0;
    std::int32_t flags = 0;
    DMemBlock cutBuffer;
};

struct PairEntry {
    PairHalf halves[2];
};

// The LaneCut records of a cut buffer.
std::int32_t laneCutCount(const DMemBlock& buffer);
const LaneCut* laneCutAt(const DMemBlock& buffer, std::int32_t i);
// Appends one record; false when memory is lacking.
bool appendLaneCut(DMemBlock& buffer, const LaneCut& cut);
// Deep copy of a cut buffer (an empty source empties the target).
bool copyCutBuffer(DMemBlock& target, const DMemBlock& source);

template <>
struct ElementTraits<PairEntry> : DefaultElementTraits<PairEntry> {
    static void release(PairEntry* p) {
        for (PairHalf& h : p->halves) h.cutBuffer.free();
        *p = PairEntry{};
    }
    static void destroy(PairEntry* p) {
        for (PairHalf& h : p->halves) h.cutBuffer.free();
    }
    static void copy(PairEntry* dst, const PairEntry& src) {
        for (int i = 0; i < 2; ++i) {
            dst->halves[i].kind = src.halves[i].kind;
            dst->halves[i].index = src.halves[i].index;
            dst->halves[i].flags = src.halves[i].flags;
            copyCutBuffer(dst->halves[i].cutBuffer, src.halves[i].cutBuffer);
        }
    }
    // Equal kind, index and flags in both halves.
    static bool sameKey(const PairEntry& a, const PairEntry& b) {
        for (int i = 0; i < 2; ++i)
            if (a.halves[i].kind != b.halves[i].kind || a.halves[i].index != b.halves[i].index ||
                a.halves[i].flags != b.halves[i].flags)
                return false;
        return true;
    }
};

// The pairs of one insertion; starts with room for 5, growing by 5.
class PairList : public DDynArray<PairEntry> {
public:
    explicit PairList(std::int32_t limit = 5, std::int32_t step = 5);
    // Appends an entry with both halves cleared; its position, -1 when the
    // list cannot grow.
    std::int32_t appendPair(const PairHalf& a, const PairHalf& b);
    PairEntry* at(std::int32_t i) { return i >= 0 && i < _count ? this->elementAt(i) : nullptr; }
    // Drops the entries from `from` on, freeing their cut buffers.
    void cutBack(std::int32_t from);
    // Back to an empty list of room 5, growing by 5.
    void empty();
};

// The cut of one lane segment, by its parameters along the centre line.
struct LaneCutInterval {
    std::int32_t fromList = 0;  // 1 the lane is an element of the set, 0 a stored lane
    std::int32_t element = 0;   // as the index of its PairHalf
    std::int32_t segment = 0;
    std::int32_t spare = 0;
    double cut[2] = {};  // parameters of the cut points
    double end[2] = {};  // parameters of the interval ends
};

template <>
struct ElementTraits<LaneCutInterval> : DefaultElementTraits<LaneCutInterval> {
    // The identity of an interval: its lane, segment and interval ends; the
    // cut points may differ.
    static bool sameKey(const LaneCutInterval& a, const LaneCutInterval& b) {
        return a.fromList == b.fromList && a.element == b.element && a.segment == b.segment &&
               a.end[0] == b.end[0] && a.end[1] == b.end[1];
    }
};

class LaneCutIntervalList : public DDynArray<LaneCutInterval> {
public:
    LaneCutIntervalList() { setDelta(5); }
    const LaneCutInterval* at(std::int32_t i) const {
        return i >= 0 && i < _count ? this->elements() + i : nullptr;
    }
};
