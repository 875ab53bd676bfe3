// A big-endian ("MM") twin of a little-endian record stream, made from the
// field layouts of the records alone: every multi-byte field of a record is
// reversed where it stands, bytes and texts stay.  The records of the item
// tables are decoded and encoded again with the record codecs.  Records
// whose contents the twin does not know (the fills, the owner record) get
// only their 8-byte opening reversed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "records/item_codecs.h"
#include "stream_fixture.h"

namespace twin {

// One run of fields: `count` fields of `width` bytes from `offset`.
struct Run {
    // Counted from the position handed to reverse. That is the record's own start for some layouts
    // and the start of a payload or list entry for others, so an offset only makes sense together
    // with its caller.
    std::size_t offset;
    std::size_t width;
    // May come from the stream itself, as with points or dashes; 0 leaves the bytes alone. The run
    // {4, 4, 5} covers bytes 4 to 23 as five separate words.
    std::size_t count;
};
using Layout = std::vector<Run>;

// Works in place and keeps no record of what was turned, so reversing the same field twice
// restores little-endian order. Runs must not overlap, and each must lie inside the vector.
inline void reverse(std::vector<std::uint8_t>& b, std::size_t at, const Layout& layout) {
    for (const Run& run : layout)
        for (std::size_t k = 0; k < run.count; ++k) {
            // Fields of a run lie back to back: with at = 100 and the run {8, 4, 9} the third
            // field (k = 2) starts at 100 + 8 + 2 * 4 = 116.
            const std::size_t f = at + run.offset + k * run.width;
            std::reverse(b.begin() + static_cast<std::ptrdiff_t>(f),
                         b.begin() + static_cast<std::ptrdiff_t>(f + run.width));
        }
}

// Valid only on fields that are still little-endian. A count of 3 reads as 50331648 once its four
// bytes are reversed, which is why the walkers below copy counts, totals and offsets into locals
// before they reverse a head.
inline std::int32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) { return i32At(b, at); }
inline std::int16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return i16At(b, at); }

// The opening holds the record type as an int16 at 2 and the total length in bytes as an int32 at
// 4. Bytes 0 and 1 belong to no run and stay as they are. Layouts that begin with these two runs
// are measured from the record start.
const Layout kOpening = {{2, 2, 1}, {4, 4, 1}};
// Skips bytes 12 and 13, between the second and third run, because bigEndianTwin writes the
// byte-order mark there.
const Layout kFileHeader = {{2, 2, 1}, {4, 4, 2}, {14, 2, 1}};
const Layout kSettings = {{2, 2, 2},    {264, 8, 6},   {320, 8, 22}, {1296, 4, 9},
                          {1696, 2, 8}, {1712, 4, 33}, {1858, 2, 1}};
// 24-byte table head, older form (layer and line-style tables).
const Layout kOldTableHead = {{2, 2, 1}, {4, 4, 4}};
// Measured from the start of one 280-byte entry; the first 256 bytes and the last 8 are left
// alone.
const Layout kLayerEntry = {{256, 4, 4}};
// The line-style entry: the opening and its lengths, then the fields.
const Layout kLineStyle = {{2, 2, 1}, {4, 4, 1}, {264, 4, 2}, {272, 8, 1}, {280, 4, 4}};
// Spans 16 bytes. In a simple record the payload follows directly, so payload layouts such as
// kPoint count from 16 bytes after the record start.
const Layout kSimpleHead = {{2, 2, 1}, {4, 4, 3}};
const Layout kPoint = {{0, 4, 9}, {40, 8, 1}, {48, 4, 4}, {64, 8, 3}};
const Layout kLine = {{0, 4, 9}, {40, 8, 1}, {48, 4, 4}, {64, 8, 6}, {112, 4, 1}};
const Layout kCircle = {{0, 4, 9}, {40, 8, 1}, {48, 4, 4}, {64, 8, 6}};
// The last run covers bytes 248 to 271, and so includes the line count at 252 and the block
// lengths at 256 and 264 that twinText needs first.
const Layout kText = {{0, 2, 2},   {4, 4, 10},  {48, 8, 1},  {56, 4, 6},  {80, 8, 13},
                      {184, 4, 1}, {192, 8, 1}, {200, 4, 2}, {240, 4, 1}, {248, 4, 6}};
const Layout kVertexList = {{0, 4, 9}, {40, 8, 1}, {48, 4, 8}, {84, 4, 2}};
const Layout kFill = {{0, 4, 9},  {40, 8, 1},  {48, 4, 8},  {80, 8, 1},
                      {88, 4, 4}, {104, 8, 1}, {112, 4, 4}, {128, 8, 2}};
const Layout kSection = {{0, 4, 9}, {40, 8, 1}, {48, 4, 4}, {64, 8, 5}, {104, 4, 1}, {112, 4, 1}, {120, 4, 1}};
// Measured from the record start, unlike the payload layouts: the nine words found at 0 elsewhere
// stand at 8 here. The last run ends at 252, and the dimension's text record begins at 256.
const Layout kDimension = {{2, 2, 1},   {4, 4, 1},   {8, 4, 9},   {48, 8, 1}, {56, 4, 4},
                           {72, 8, 15}, {192, 4, 2}, {200, 8, 3}, {224, 4, 7}};
const Layout kBlockRef = {{0, 4, 9}, {40, 4, 2}, {48, 8, 9}, {120, 4, 3}};
inline Layout blockLayout() {
    Layout l = {{0, 4, 9}, {96, 8, 4}};
    // Adds 17 single words, at 128, 136 and so on to 256. Each is followed by four bytes that are
    // not reversed, so one run of adjacent words could not describe them.
    for (std::size_t at = 128; at <= 256; at += 8) l.push_back({at, 4, 1});
    return l;
}

// The 272-byte text record at `at` with its string block (bytes) and its
// line block (three int32 per line).
inline std::size_t twinText(std::vector<std::uint8_t>& b, std::size_t at) {
    // All three lengths sit in fields that kText reverses, so they are read first.
    const std::int32_t lines = le32(b, at + 252);
    const std::int32_t stringBytes = le32(b, at + 256);
    const std::int32_t lineBytes = le32(b, at + 264);
    reverse(b, at, kText);
    // The line block starts after the string bytes, which stay in order. With 16 string bytes, 2
    // lines and 24 line bytes, six words are reversed from at + 288 and the next record starts at
    // at + 312.
    reverse(b, at + 272 + static_cast<std::size_t>(stringBytes), {{0, 4, static_cast<std::size_t>(3 * lines)}});
    return at + 272 + static_cast<std::size_t>(stringBytes) + static_cast<std::size_t>(lineBytes);
}

// Layouts of the second group: the feature defaults (header, run-time marks,
// property block, then their own fields).
inline Layout featureDefault(std::initializer_list<Run> own) {
    // The common runs end at byte 72, so own fields are given from 72 on. Offsets count from the
    // payload, not from the record start.
    Layout l = {{0, 4, 9}, {40, 2, 4}, {48, 8, 1}, {56, 4, 4}};
    l.insert(l.end(), own);
    return l;
}
const Layout kRoadDefault = featureDefault({{72, 4, 8}, {104, 4, 21}, {192, 8, 3}, {216, 4, 2}});
const Layout kPathDefault = featureDefault({{72, 4, 8}, {104, 4, 12}, {152, 8, 3}, {176, 4, 2}});
const Layout kBlockModelDefault = featureDefault(
    {{72, 8, 1}, {80, 4, 4}, {96, 4, 10}, {136, 8, 3}, {160, 4, 2}});
const Layout kPlateauDefault = featureDefault({{72, 4, 16}, {136, 8, 1}, {144, 4, 1}});
const Layout kHousePlotDefault = featureDefault({{72, 4, 6}, {96, 8, 1}});
const Layout kBoundaryDefault = featureDefault({{72, 4, 16}, {136, 8, 6}});
const Layout kLaneDefault = featureDefault({});
const Layout kCrossingDefault = featureDefault({{72, 8, 3}});
// Written out in full because it has an 8-byte field at 40 where featureDefault puts four 2-byte
// fields; the same holds for kLaneSegmentDefault.
const Layout kContourDefault = {{0, 4, 9}, {40, 8, 1}, {48, 4, 4}, {72, 8, 5}, {112, 4, 2}};
const Layout kLaneSegmentDefault = {{0, 4, 9}, {40, 8, 1}, {48, 4, 4}, {64, 8, 4}};
const Layout kViewRecord = {{2, 2, 1},   {4, 4, 2},   {16, 8, 6},  {64, 4, 8},
                            {96, 8, 20}, {256, 4, 4}, {272, 8, 7}, {328, 4, 4}};
const Layout kGridSettings = {{0, 8, 7}, {56, 4, 4}};
const Layout kLabelSettings = {{2, 2, 1}, {4, 4, 1}, {8, 8, 1}, {16, 4, 1}};

// The common start of a feature element record and its own fields.
inline Layout elementHead(std::initializer_list<Run> own) {
    // The same common fields as in featureDefault, moved up by the 8-byte opening. Own fields
    // therefore start at 80, and offsets count from the record start.
    Layout l = {{2, 2, 1}, {4, 4, 1}, {8, 4, 9}, {48, 2, 4}, {56, 8, 1}, {64, 4, 4}};
    l.insert(l.end(), own);
    return l;
}

// A block of an element record: its directory pair and the layout of one
// element of `size` bytes.
struct ElementBlock {
    // Offset, from the record start, of two int32 words: the block's length in bytes, then the
    // block's own offset from the record start.
    std::size_t pair;
    // The step from one element to the next, which may be more than the layout covers: link words
    // step by 16 bytes but only the first 12 are reversed. A size of 0 makes twinElement skip the
    // block.
    std::size_t size;
    Layout element;
};
const Layout kThreeDoubles = {{0, 8, 3}};
const Layout kOneDouble = {{0, 8, 1}};
const Layout kLinkWords = {{0, 4, 3}};

// Walks face records until `length` bytes are used up; a length of 0 does nothing. Each face has a
// 64-byte head followed by its points, three doubles apiece. The face's own total gives the step,
// so it must be positive for the walk to end.
inline void twinFaces(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t length) {
    std::size_t end = at + static_cast<std::size_t>(length);
    while (at < end) {
        const std::int32_t points = le32(b, at + 12);
        const std::int32_t total = le32(b, at + 4);
        reverse(b, at, {{2, 2, 1}, {4, 4, 1}, {12, 4, 1}, {16, 8, 5}, {56, 4, 2}});
        reverse(b, at + 64, {{0, 8, 3 * static_cast<std::size_t>(points)}});
        at += static_cast<std::size_t>(total);
    }
}

// Driven by the count in the list's own 24-byte head. Each polyline again has a 24-byte head, with
// its total at 4 and its point count at 12, and the total leads to the next one.
inline void twinPolylineList(std::vector<std::uint8_t>& b, std::size_t at) {
    const std::int32_t count = le32(b, at + 12);
    reverse(b, at, {{2, 2, 1}, {4, 4, 5}});
    std::size_t e = at + 24;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t points = le32(b, e + 12);
        const std::int32_t total = le32(b, e + 4);
        reverse(b, e, {{2, 2, 1}, {4, 4, 5}});
        reverse(b, e + 24, {{0, 8, 3 * static_cast<std::size_t>(points)}});
        e += static_cast<std::size_t>(total);
    }
}

// One element record: its blocks, its nested face lists and polyline lists
// (by their directory pairs), then its head.
inline void twinElement(std::vector<std::uint8_t>& b, std::size_t at, const Layout& head,
                        const std::vector<ElementBlock>& blocks, std::initializer_list<std::size_t> faces,
                        std::initializer_list<std::size_t> lists) {
    // The directory pairs lie inside the head, so blocks, faces and lists must be handled while
    // the head is still little-endian.
    for (const ElementBlock& k : blocks) {
        const std::int32_t length = le32(b, at + k.pair);
        const std::size_t off = static_cast<std::size_t>(le32(b, at + k.pair + 4));
        // The test of k.size comes first and guards the division. A length of 72 with 24-byte
        // elements gives three elements; a remainder shorter than one element is not touched.
        for (std::size_t i = 0; k.size && i < static_cast<std::size_t>(length) / k.size; ++i)
            reverse(b, at + off + i * k.size, k.element);
    }
    for (std::size_t pair : faces)
        twinFaces(b, at + static_cast<std::size_t>(le32(b, at + pair + 4)), le32(b, at + pair));
    for (std::size_t pair : lists) twinPolylineList(b, at + static_cast<std::size_t>(le32(b, at + pair + 4)));
    // Comes last: once the head is reversed, the lengths and offsets of the pairs can no longer be
    // read.
    reverse(b, at, head);
}

// Picks the layout by the element's type. The pair offsets given to twinElement must fall inside
// the word runs of the head given with them: for 272 the run {88, 4, 19} ends at 164 and takes in
// the pairs from 92 to 152.
inline void twinFeature(std::vector<std::uint8_t>& b, std::size_t at) {
    switch (le16(b, at + 2)) {
    case 272:
        twinElement(b, at, elementHead({{80, 8, 1}, {88, 4, 19}}),
                    {{92, 24, kThreeDoubles}, {100, 8, kOneDouble}, {116, 16, kLinkWords}}, {128, 136},
                    {144, 152});
        break;
    case 268:
        twinElement(b, at, elementHead({{80, 4, 3}, {96, 4, 3}, {160, 8, 3}, {184, 4, 25}}),
                    {{204, 24, kThreeDoubles}, {212, 8, kOneDouble}, {232, 24, kThreeDoubles}}, {244, 252},
                    {260, 268});
        break;
    case 169:
        twinElement(
            b, at, elementHead({{80, 4, 3}, {96, 4, 3}, {112, 8, 3}, {136, 4, 19}}),
            {{156, 24, kThreeDoubles}, {164, 8, kOneDouble}, {184, 24, kThreeDoubles}, {196, 8, {{0, 4, 2}}}},
            {}, {});
        break;
    case 70:
        twinElement(b, at, elementHead({{80, 8, 1}, {88, 4, 4}, {104, 8, 3}, {128, 4, 17}}),
                    {{140, 24, kThreeDoubles}, {148, 8, kOneDouble}, {168, 48, {{0, 8, 6}}}}, {180, 188}, {});
        break;
    case 71:
        twinElement(b, at, elementHead({{80, 8, 1}, {88, 4, 9}}),
                    {{92, 24, kThreeDoubles}, {100, 8, kOneDouble}, {116, 16, kLinkWords}}, {}, {});
        break;
    case 88:
        twinElement(b, at, elementHead({{80, 4, 21}, {168, 8, 6}}),
                    {{84, 24, kThreeDoubles},
                     {92, 8, kOneDouble},
                     {140, 8, kOneDouble},
                     {148, 8, kOneDouble},
                     {156, 8, kOneDouble}},
                    {}, {});
        break;
    // An element of another type is left wholly little-endian, its opening included; twinSiteTable
    // still steps over it by the total it read beforehand.
    default:
        break;
    }
}

// A contour line 81 with its pieces 83 and their 32-byte vertices.
inline std::size_t twinContourLine(std::vector<std::uint8_t>& b, std::size_t at) {
    const std::int32_t pieces = le32(b, at + 112);
    const std::int32_t total = le32(b, at + 4);
    reverse(b, at, {{2, 2, 1}, {4, 4, 1}, {8, 4, 9}, {48, 8, 1}, {56, 4, 4}, {72, 8, 5}, {112, 4, 3}});
    std::size_t p = at + 128;
    for (std::int32_t k = 0; k < pieces; ++k) {
        const std::int32_t vertices = le32(b, p + 72);
        const std::int32_t ptotal = le32(b, p + 4);
        reverse(b, p, {{2, 2, 1}, {4, 4, 1}, {8, 8, 8}, {72, 4, 4}});
        for (std::int32_t j = 0; j < vertices; ++j)
            reverse(b, p + 88 + 32 * static_cast<std::size_t>(j), {{0, 8, 1}, {16, 4, 1}});
        p += static_cast<std::size_t>(ptotal);
    }
    return at + static_cast<std::size_t>(total);
}

// The contour levels 1011: each level 1012 with its contour lines.
inline void twinContourLevels(std::vector<std::uint8_t>& b, std::size_t at) {
    const std::int32_t levels = le32(b, at + 8);
    reverse(b, at, {{2, 2, 1}, {4, 4, 5}});
    std::size_t l = at + 24;
    // Two walks run side by side: the contour lines are followed through the positions
    // twinContourLine returns, the levels through their own totals.
    for (std::int32_t k = 0; k < levels; ++k) {
        const std::int32_t lines = le32(b, l + 16);
        const std::int32_t total = le32(b, l + 4);
        reverse(b, l, {{2, 2, 1}, {4, 4, 1}, {8, 8, 1}, {16, 4, 4}});
        std::size_t e = l + 32;
        for (std::int32_t i = 0; i < lines; ++i) e = twinContourLine(b, e);
        l += static_cast<std::size_t>(total);
    }
}

// A table record of the second group with its elements.
inline bool twinSiteTable(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t type) {
    const bool features = type == 77 || type == 73 || type == 75 || type == 74 || type == 76 || type == 89;
    if (!features && type != 82) return false;
    const std::int32_t count = le32(b, at + 8);
    reverse(b, at, {{2, 2, 1}, {4, 4, 5}});
    std::size_t e = at + 24;
    for (std::int32_t i = 0; i < count; ++i) {
        // Read before the element is handled, since both walkers reverse this word.
        const std::int32_t total = le32(b, e + 4);
        if (features) {
            twinFeature(b, e);
        } else {
            twinContourLine(b, e);
        }
        e += static_cast<std::size_t>(total);
    }
    return true;
}

// An item table of the drafting group or the block table without elements.
inline bool emptyItemTable(const std::vector<std::uint8_t>& b, std::size_t at, std::int16_t type) {
    // The range takes in 238, 240 and 242, which twinDraftingTable does not accept. Without items
    // their whole 24-byte head can be reversed; with items they fall through to the plain opening.
    const bool table = (type >= 233 && type <= 242) || type == 340;
    return table && le32(b, at + 8) == 0;
}

// Gives the layout of the payload 16 bytes into the record, or null when the type has none here.
// The pointer refers to objects that live as long as the program, so the caller does not free it.
inline const Layout* simplePayload(std::int16_t type) {
    // Built on the first call and kept, because the function returns its address.
    static const Layout block = blockLayout();
    switch (type) {
    case 79:
        return &kVertexList;
    case 286:
        return &kRoadDefault;
    case 164:
        return &kPathDefault;
    case 65:
        return &kBlockModelDefault;
    case 267:
        return &kPlateauDefault;
    case 66:
        return &kHousePlotDefault;
    case 80:
        return &kContourDefault;
    case 87:
        return &kBoundaryDefault;
    case 1005:
        return &kLaneSegmentDefault;
    case 1006:
        return &kLaneDefault;
    case 1007:
        return &kCrossingDefault;
    case 1010:
        return &kPoint;
    case 1013:
        return &kGridSettings;
    case 213:
        return &kPoint;
    case 214:
        return &kLine;
    case 215:
    case 261:
        return &kCircle;
    case 216:
        return &kText;
    case 259:
    case 260:
        return &kVertexList;
    case 218:
        return &kFill;
    case 219:
        return &kSection;
    case 221:
        return &kBlockRef;
    case 322:
        return &block;
    default:
        return nullptr;
    }
}

// The terrain-model record 1227 with its nesting: the constraint set (1021,
// 1020, the chain and link containers), the point grid (1032, 1020, the
// point and bucket containers) and the network header 1126.
const Layout kContainerHead = {{2, 2, 1}, {4, 4, 9}};
const Layout kChainElement = {{0, 4, 2}, {10, 2, 1}, {12, 4, 1}, {16, 8, 6}, {64, 4, 2}};
const Layout kLinkElement = {{2, 2, 1}, {4, 4, 3}, {18, 2, 1}, {20, 4, 3}};
const Layout kGridRecord = {{2, 2, 1}, {4, 4, 1}, {8, 8, 4}, {40, 4, 2}, {48, 8, 2}};
const Layout kGridPointElement = {{0, 4, 2}, {10, 2, 1}, {12, 4, 1}, {16, 8, 5}, {56, 4, 2}};
const Layout kNetworkHeader = {{2, 2, 1}, {4, 4, 1}, {8, 4, 9}, {48, 8, 1}, {56, 4, 4}};

// Reverses a container head and its elements; the position after them.
inline std::size_t twinContainer(std::vector<std::uint8_t>& b, std::size_t at, std::size_t elementSize,
                                 const Layout& element) {
    const std::int32_t count = le32(b, at + 12);
    reverse(b, at, kContainerHead);
    at += 40;
    for (std::int32_t i = 0; i < count; ++i, at += elementSize) reverse(b, at, element);
    return at;
}

// The nested parts stand without gaps and are found only by adding up head sizes and element
// counts; no total is consulted. With two chain elements the link container starts at 32 + 40 +
// 144 = 216. The order of the calls is the order of the parts in the stream.
inline void twinTerrainModel(std::vector<std::uint8_t>& b, std::size_t at) {
    reverse(b, at, kOpening);
    reverse(b, at + 8, kOpening);
    reverse(b, at + 16, kSimpleHead);
    at = twinContainer(b, at + 32, 72, kChainElement);
    at = twinContainer(b, at, 32, kLinkElement);
    reverse(b, at, kGridRecord);
    reverse(b, at + 64, kSimpleHead);
    at = twinContainer(b, at + 80, 64, kGridPointElement);
    // The elements of this last container are 16 bytes long and have the shape of a simple head,
    // so that layout serves for them.
    at = twinContainer(b, at, 16, kSimpleHead);
    reverse(b, at, kNetworkHeader);
}

// The lane table 1008: its head, then per lane the lane record 1001, the
// head of its segment list and the segments 1000, each with its two link
// lists.
const Layout kListHead = {{2, 2, 1}, {4, 4, 7}};
const Layout kLaneRecord = {{2, 2, 1}, {4, 4, 1}, {8, 4, 10}, {48, 2, 4}, {56, 8, 1}, {64, 4, 4}, {80, 8, 4}};
inline Layout laneSegmentLayout() {
    Layout l = {{2, 2, 1}, {4, 4, 1}, {8, 4, 10}, {48, 8, 1}, {56, 4, 4}, {72, 4, 1}};
    // Three pieces of the same shape, 112 bytes apart: a word, four bytes left alone, then twelve
    // doubles. For the piece at 80 the doubles run from 88 to 183.
    for (std::size_t piece : {80u, 192u, 304u}) {
        l.push_back({piece, 4, 1});
        l.push_back({piece + 8, 8, 12});
    }
    l.insert(l.end(), {{416, 8, 10}, {504, 8, 2}});
    return l;
}

// Returns the end given by the lane's own total, not the position reached by the walk.
inline std::size_t twinLane(std::vector<std::uint8_t>& b, std::size_t at) {
    const std::size_t end = at + static_cast<std::size_t>(le32(b, at + 4));
    // The segment count belongs to the list head that follows the 112-byte lane record. It stands
    // at 12 in that head, as in the other list heads.
    const std::int32_t segments = le32(b, at + 112 + 12);
    reverse(b, at, kLaneRecord);
    reverse(b, at + 112, kListHead);
    std::size_t s = at + 144;
    static const Layout segment = laneSegmentLayout();
    for (std::int32_t i = 0; i < segments; ++i) {
        reverse(b, s, segment);
        // The fixed size of a segment, matching the end of its layout (504 + 2 * 8). The two link
        // lists follow at once and are stepped by their own totals.
        s += 520;
        for (int list = 0; list < 2; ++list) {
            const std::int32_t links = le32(b, s + 12);
            const std::int32_t total = le32(b, s + 4);
            reverse(b, s, kListHead);
            for (std::int32_t k = 0; k < links; ++k)
                reverse(b, s + 32 + 32 * static_cast<std::size_t>(k), {{0, 8, 3}, {24, 4, 2}});
            s += static_cast<std::size_t>(total);
        }
    }
    return end;
}

inline void twinLaneTable(std::vector<std::uint8_t>& b, std::size_t at) {
    const std::int32_t lanes = le32(b, at + 8);
    // The head takes 32 bytes, but only the words up to byte 27 are reversed.
    reverse(b, at, {{2, 2, 1}, {4, 4, 6}});
    std::size_t lane = at + 32;
    for (std::int32_t i = 0; i < lanes; ++i) lane = twinLane(b, lane);
}

// The crossing table 1009: its head, then per crossing the crossing record
// 1004 and its four sub-records: the sides 1002, the corner chains 1003
// (each a chain record with its chain body), the two lists of crossing
// points 97.
const Layout kCrossingRecord = {{2, 2, 1},  {4, 4, 1},  {8, 4, 10}, {48, 2, 4},
                                {56, 8, 1}, {64, 4, 4}, {80, 8, 8}};
const Layout kCrossingSide = {{0, 4, 3}, {16, 8, 18}};
const Layout kChainHead = {{2, 2, 1}, {4, 4, 2}};
const Layout kCurve = {{0, 4, 1}, {8, 8, 12}, {104, 4, 1}};
const Layout kNetEdgeRecord = {{0, 8, 2}, {16, 4, 4}, {32, 8, 3}, {56, 4, 4}, {72, 8, 3}};

// A list sub-record with `count` entries of `size` bytes from its 32-byte
// head; the position after it.
inline std::size_t twinListRecord(std::vector<std::uint8_t>& b, std::size_t at, std::size_t size,
                                  const Layout& entry) {
    const std::int32_t count = le32(b, at + 12);
    const std::int32_t total = le32(b, at + 4);
    reverse(b, at, kListHead);
    for (std::int32_t i = 0; i < count; ++i) reverse(b, at + 32 + size * static_cast<std::size_t>(i), entry);
    return at + static_cast<std::size_t>(total);
}

inline std::size_t twinCrossing(std::vector<std::uint8_t>& b, std::size_t at) {
    const std::size_t end = at + static_cast<std::size_t>(le32(b, at + 4));
    reverse(b, at, kCrossingRecord);
    // The crossing record fills 144 bytes and the sides follow it. The returned position is the
    // start of the corner chains, whose head is read next.
    std::size_t s = twinListRecord(b, at + 144, 160, kCrossingSide);
    const std::int32_t chains = le32(b, s + 12);
    const std::int32_t chainsTotal = le32(b, s + 4);
    reverse(b, s, kListHead);
    std::size_t c = s + 32;
    for (std::int32_t i = 0; i < chains; ++i) {
        const std::int32_t total = le32(b, c + 4);
        reverse(b, c, kChainHead);
        // The chain's 16-byte head is followed by its body, itself a list record of 112-byte
        // curves. The chain's total covers both, so the returned position is not needed.
        twinListRecord(b, c + 16, 112, kCurve);
        c += static_cast<std::size_t>(total);
    }
    s += static_cast<std::size_t>(chainsTotal);
    s = twinListRecord(b, s, 96, kNetEdgeRecord);
    twinListRecord(b, s, 96, kNetEdgeRecord);
    return end;
}

inline void twinCrossingTable(std::vector<std::uint8_t>& b, std::size_t at) {
    const std::int32_t crossings = le32(b, at + 8);
    reverse(b, at, {{2, 2, 1}, {4, 4, 5}});
    std::size_t crossing = at + 24;
    for (std::int32_t i = 0; i < crossings; ++i) crossing = twinCrossing(b, crossing);
}

// A record at `at` of the file size of T, decoded in the program's order
// and encoded again big-endian.
template <class T>
inline void recode(std::vector<std::uint8_t>& b, std::size_t at) {
    T rec;
    const std::size_t size = recordFileSize(rec);
    RecordReader r(b.data() + at, size, ByteOrder::Little);
    // A record that cannot be decoded stays little-endian; recodeRun still steps over it.
    if (!decodeRecord(r, rec)) return;
    RecordWriter w(b.data() + at, size, ByteOrder::Big);
    encodeRecord(rec, w);
}

// `count` records of T from `at`; the position after them.
template <class T>
inline std::size_t recodeRun(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t count) {
    const std::size_t size = recordFileSize(T{});
    for (std::int32_t i = 0; i < count; ++i, at += size) recode<T>(b, at);
    return at;
}

// A vertex-list item 227: its 104-byte head (header, property block, eight
// words) and its vertices, whose record follows from the item's kind.
inline std::size_t twinVertexListItem(std::vector<std::uint8_t>& b, std::size_t at) {
    // The vertex offset at 100 counts from the item start. It and the byte length at 96 belong to
    // the eight words reversed below, so they are read here.
    const std::size_t end = at + static_cast<std::size_t>(le32(b, at + 4));
    const std::int32_t bytes = le32(b, at + 96);
    const std::size_t vertices = at + static_cast<std::size_t>(le32(b, at + 100));
    ItemHeader header;
    RecordReader r(b.data() + at, 104, ByteOrder::Little);
    // The header and property block are decoded while still little-endian and written back after
    // the reversal. The reversal covers only bytes 2 to 7 and 72 to 103, so no field is turned
    // twice. The decoded kind is also needed later to choose the vertex type.
    getItemHeader(r, 8, header);
    PropertyBlock props;
    getPropertyBlock(r, 48, props);
    reverse(b, at, {{2, 2, 1}, {4, 4, 1}, {72, 4, 8}});
    RecordWriter w(b.data() + at, 104, ByteOrder::Big);
    putItemHeader(w, 8, header);
    putPropertyBlock(w, 48, props);
    if (header.kind == Kind::ArcPolyline) {
        // The block gives its length in bytes, so the number of vertices is that length divided by
        // the file size of the chosen vertex type; a remainder is dropped.
        recodeRun<ArcVertex>(b, vertices, bytes / static_cast<std::int32_t>(ArcVertexFileSize));
    } else if (header.kind == Kind::Spline || header.kind == Kind::Freehand) {
        recodeRun<CurveNode>(b, vertices, bytes / static_cast<std::int32_t>(CurveNodeFileSize));
    } else {
        recodeRun<Point3D>(b, vertices, bytes / static_cast<std::int32_t>(Point3DFileSize));
    }
    return end;
}

// A section drawing 229: its 152-byte head, its texts, its lines and its
// vertex-list items.
inline std::size_t twinSectionDrawing(std::vector<std::uint8_t>& b, std::size_t at) {
    const std::size_t end = at + static_cast<std::size_t>(le32(b, at + 4));
    // The head describes three groups, 12 bytes apart: a count at 112, 124 and 136, and the offset
    // of the first item, from the drawing's start, 8 bytes further on. All six lie in the last run
    // of the head layout and must be read before it is reversed.
    const std::int32_t texts = le32(b, at + 112);
    const std::size_t textsAt = at + static_cast<std::size_t>(le32(b, at + 120));
    const std::int32_t lines = le32(b, at + 124);
    const std::size_t linesAt = at + static_cast<std::size_t>(le32(b, at + 132));
    const std::int32_t lists = le32(b, at + 136);
    std::size_t listAt = at + static_cast<std::size_t>(le32(b, at + 144));
    reverse(b, at, {{2, 2, 1}, {4, 4, 1}, {8, 4, 9}, {48, 8, 1}, {56, 4, 4}, {72, 8, 5}, {112, 4, 10}});
    std::size_t t = textsAt;
    for (std::int32_t i = 0; i < texts; ++i) t = twinText(b, t);
    recodeRun<LineItem>(b, linesAt, lines);
    for (std::int32_t i = 0; i < lists; ++i) listAt = twinVertexListItem(b, listAt);
    return end;
}

// An item table of the drafting group: its head and its records.
inline bool twinDraftingTable(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t type) {
    if (!((type >= 233 && type <= 237) || type == 239 || type == 241 || type == 340)) return false;
    const std::int32_t count = le32(b, at + 8);
    reverse(b, at, {{2, 2, 1}, {4, 4, 5}});
    std::size_t e = at + 24;
    for (std::int32_t i = 0; i < count; ++i) {
        switch (type) {
        case 233:
            e = recodeRun<PointItem>(b, e, 1);
            break;
        case 234:
            e = recodeRun<LineItem>(b, e, 1);
            break;
        case 235:
            e = recodeRun<CircleItem>(b, e, 1);
            break;
        case 241:
            e = recodeRun<BlockReferenceItem>(b, e, 1);
            break;
        case 236:
            e = twinText(b, e);
            break;
        case 237:
            e = twinVertexListItem(b, e);
            break;
        case 239:
            e = twinSectionDrawing(b, e);
            break;
        case 340: {
            // Taken before kDimension reverses the total. The text record at 256 is part of the
            // item, so the item's total, not the end of the text, decides where the next one
            // starts.
            const std::size_t next = e + static_cast<std::size_t>(le32(b, e + 4));
            reverse(b, e, kDimension);
            twinText(b, e + 256);
            e = next;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// Takes the stream by value, so a caller's own copy keeps its byte order. The length does not
// change, and records keep their positions. Needs at least the file header to be present.
inline std::vector<std::uint8_t> bigEndianTwin(std::vector<std::uint8_t> b) {
    b[12] = 'M';
    b[13] = 'M';
    reverse(b, 0, kFileHeader);
    std::size_t at = 528;
    // Eight bytes are needed to read a type and a total; a shorter tail is left as it is. Both are
    // read before a branch can reverse them, and the step at the bottom relies on a positive
    // total.
    while (at + 8 <= b.size()) {
        const std::int16_t type = le16(b, at + 2);
        const std::int32_t total = le32(b, at + 4);
        if (type == 1) {
            reverse(b, at, kSettings);
        } else if (type == 111) {
            const std::int32_t count = le32(b, at + 8);
            reverse(b, at, kOldTableHead);
            for (std::int32_t i = 0; i < count; ++i)
                reverse(b, at + 24 + 280 * static_cast<std::size_t>(i), kLayerEntry);
        } else if (type == 92) {
            const std::int32_t count = le32(b, at + 8);
            reverse(b, at, kOldTableHead);
            std::size_t s = at + 24;
            for (std::int32_t i = 0; i < count; ++i) {
                // The dash count stands at 288, inside the last run of kLineStyle, and the dashes
                // follow at 296 as doubles. The entry's own total leads to the next entry.
                const std::int32_t dashes = le32(b, s + 288);
                const std::int32_t sub = le32(b, s + 4);
                reverse(b, s, kLineStyle);
                reverse(b, s + 296, {{0, 8, static_cast<std::size_t>(dashes)}});
                s += static_cast<std::size_t>(sub);
            }
        } else if (emptyItemTable(b, at, type)) {
            reverse(b, at, {{2, 2, 1}, {4, 4, 5}});  // an empty item table: the head alone
        } else if (twinDraftingTable(b, at, type)) {
        } else if (twinSiteTable(b, at, type)) {
        } else if (type == 63) {
            reverse(b, at, kViewRecord);
        } else if (type == 1011) {
            twinContourLevels(b, at);
        } else if (type == 1008) {
            twinLaneTable(b, at);
        } else if (type == 1009) {
            twinCrossingTable(b, at);
        } else if (type == 1014) {
            reverse(b, at, {{2, 2, 1}, {4, 4, 5}});  // the notes head; the text stays
        } else if (type == 1030) {
            reverse(b, at, kLabelSettings);
        } else if (type == 320) {
            reverse(b, at, kDimension);
            twinText(b, at + 256);
        } else if (type == 1227) {
            twinTerrainModel(b, at);
        } else if (const Layout* payload = simplePayload(type)) {
            // The payload layout counts from the end of this 16-byte head.
            reverse(b, at, kSimpleHead);
            reverse(b, at + 16, *payload);
        } else {
            // A record with no known layout gets just its type and total reversed, which is enough
            // for a reader to step over it.
            reverse(b, at, kOpening);
        }
        at += static_cast<std::size_t>(total);
    }
    return b;
}

}  // namespace twin
