// The block table 242 with one record 332 per block.  A block's head holds a
// triple {count, length, offset} per member list; the members follow list by
// list, in an order of their own, as raw chunks or nested records.
#include <algorithm>
#include <vector>

#include "database/blocks.h"
#include "records/contour_line.h"
#include "records/item_codecs.h"
#include "database/text_records.h"
#include "docfile/closing_records.h"
#include "docfile/element_blocks.h"
#include "docfile/feature_records.h"
#include "roads/network_objects.h"

namespace {

// Saves the block table in two passes. Pass 1 (serializeBlockTable, then serializeBlockRecord per
// block) reserves each head, measures the members and enters a count, length and offset per list.
// Pass 2 (writeBlockTable, then writeBlockRecord) takes counts and lengths back from that head,
// not from the block, and puts out the head and then the members. Both passes walk kChunks, so its
// order fixes where each list lies. Pass 1 must come first, and the blocks must stay unchanged in
// between.
constexpr std::int32_t kBlockHead = 344;
// Triple j starts at 136 + 12 * j, so the last of the 17 starts at 328 and ends at 340, inside the
// 344-byte head. readBlockItem uses the same positions.
constexpr std::size_t kFirstTriple = 136;

// How the members of a list are written.
enum class MemberForm { Raw, Nested, NetworkObject };

// One member list in the order of the chunks: its triple in the head (0 to
// 16, in the head's order), its list in the block record, its form and, for
// raw members, the file size of one member; for network objects the tag.
struct MemberChunk {
    // Differs from the position in kChunks: block references are the fifth chunk but own triple 6,
    // and dimensions come last with triple 16 although they are list 6.
    int triple;
    int list;
    MemberForm form;
    // For points and lines the reader refuses a list whose length is not count times its own
    // record size, so these sizes must match the reader's.
    std::int32_t size;
};

// List numbers of the block record: points, lines, texts, circles,
// vertex-list items, fills, dimensions, block references, roads, paths,
// block models, plateaus, house plots, contour lines, lane segments, lanes,
// crossings.
constexpr MemberChunk kChunks[] = {
    {0, 0, MemberForm::Raw, 88},
    {1, 1, MemberForm::Raw, 120},
    {2, 2, MemberForm::Nested, 0},
    {3, 3, MemberForm::Raw, 112},
    {6, 7, MemberForm::Raw, 184},
    {4, 4, MemberForm::Nested, 0},
    {5, 5, MemberForm::Nested, 0},
    {7, 8, MemberForm::Nested, 0},
    {8, 9, MemberForm::Nested, 0},
    {9, 10, MemberForm::Nested, 0},
    {10, 11, MemberForm::Nested, 0},
    {11, 12, MemberForm::Nested, 0},
    {12, 13, MemberForm::Nested, 0},
    {13, 14, MemberForm::NetworkObject, 1000},
    {14, 15, MemberForm::NetworkObject, 1001},
    {15, 16, MemberForm::NetworkObject, 1004},
    {16, 6, MemberForm::Nested, 0},
};

// The members of list k that its storage really holds.
template <class T>
const T* membersOf(const BlockItem& b, int k, std::int32_t& count) {
    const BlockMemberList& l = b.lists[k];
    // Cleared first, so that a caller who gets null also gets a count of 0.
    count = 0;
    if (!l.members || l.count <= 0) return nullptr;
    // The smaller of the stated count and what the storage has room for: a list that claims 10
    // members in storage for 8 yields 8.
    count = std::min<std::int32_t>(l.count, getHandleSize(l.members) / static_cast<std::int32_t>(sizeof(T)));
    return handleData<T>(l.members);
}

// Does the clamping of membersOf without knowing the type, taking the member size from the list
// number. A list without a member size counts as empty, which also keeps the division from a zero
// divisor.
std::int32_t memberCount(const BlockItem& b, int k) {
    const BlockMemberList& l = b.lists[k];
    const int size = blockMemberMemorySize(k);
    if (!l.members || l.count <= 0 || size <= 0) return 0;
    return std::min<std::int32_t>(l.count, getHandleSize(l.members) / size);
}

// Follows the handle unchecked, so i must be below memberCount for the same list; that also rules
// out a null handle.
const void* memberAt(const BlockItem& b, int k, std::int32_t i) {
    return static_cast<const std::uint8_t*>(b.lists[k].members->data) +
           static_cast<std::size_t>(i) * blockMemberMemorySize(k);
}

// Pass 1 of one nested member of list k.
bool serializeMember(const BlockItem& b, int k, std::int32_t i, StreamPass1& p, std::int32_t& length) {
    const void* m = memberAt(b, k, i);
    // The list number alone decides the cast, so each case must name the type the list stores. Raw
    // lists and network objects have no case here and fail.
    switch (k) {
    case 2:
        return serializeTextRecord(*static_cast<const DBText*>(m), p, length);
    case 4:
        return serializeVertexListRecord(*static_cast<const VertexListItem*>(m), p, length);
    case 5:
        return serializeFillRecord(*static_cast<const HatchItem*>(m), p, length);
    case 6:
        return serializeDimensionRecord(*static_cast<const DimensionRecord*>(m), 330, p, length);
    case 8:
        return serializeRoadElement(*static_cast<const RoadItem*>(m), p, length);
    case 9:
        return serializePathElement(*static_cast<const PathItem*>(m), p, length);
    case 10:
        return serializeBlockModelElement(*static_cast<const BlockModelItem*>(m), p, length);
    case 11:
        return serializePlateauElement(*static_cast<const PlateauItem*>(m), p, length);
    case 12:
        return serializeHousePlotElement(*static_cast<const HousePlotItem*>(m), p, length);
    case 13:
        return serializeContourLineRecord(*static_cast<const ContourLine*>(m), p, length, p.quiet);
    default:
        return false;
    }
}

// Pass 2 counterpart of serializeMember. Both switches must cover the same lists: one handled only
// in pass 1 would fail here after the head has been written.
bool writeMember(const BlockItem& b, int k, std::int32_t i, StreamPass2& p) {
    const void* m = memberAt(b, k, i);
    switch (k) {
    case 2:
        return writeTextRecord(*static_cast<const DBText*>(m), p);
    case 4:
        return writeVertexListRecord(*static_cast<const VertexListItem*>(m), p);
    case 5:
        return writeFillRecord(*static_cast<const HatchItem*>(m), p);
    case 6:
        return writeDimensionRecord(*static_cast<const DimensionRecord*>(m), p);
    case 8:
        return writeRoadElement(*static_cast<const RoadItem*>(m), p);
    case 9:
        return writePathElement(*static_cast<const PathItem*>(m), p);
    case 10:
        return writeBlockModelElement(*static_cast<const BlockModelItem*>(m), p);
    case 11:
        return writePlateauElement(*static_cast<const PlateauItem*>(m), p);
    case 12:
        return writeHousePlotElement(*static_cast<const HousePlotItem*>(m), p);
    case 13:
        return writeContourLineRecord(*static_cast<const ContourLine*>(m), p);
    default:
        return false;
    }
}

// Raw members encoded back to back, serials as stored.
template <class T>
bool writeRawMembers(StreamPass2& p, const BlockItem& b, int k, std::int32_t length, std::int32_t size) {
    std::int32_t count = 0;
    const T* members = membersOf<T>(b, k, count);
    // An empty list has length 0 from pass 1, so it succeeds without writing anything.
    if (length <= 0 || !members || count * size < length) return true;  // no chunk: the totals disagree
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(length), 0);
    RecordWriter w(chunk.data(), chunk.size(), ByteOrder::Little);
    // The member count comes from the length in the head: 264 bytes of points at 88 each give 3
    // members.
    for (std::int32_t i = 0; i < length / size; ++i) {
        // Each member gets its own window of the chunk; the third point starts at byte 176.
        RecordWriter one = w.sub(static_cast<std::size_t>(i) * size, static_cast<std::size_t>(size));
        if (!encodeRecord(members[i], one)) return false;
    }
    return writeChunk(p, chunk.data(), length);
}

bool writeRawList(StreamPass2& p, const BlockItem& b, int k, std::int32_t length, std::int32_t size) {
    switch (k) {
    case 0:
        return writeRawMembers<PointItem>(p, b, k, length, size);
    case 1:
        return writeRawMembers<LineItem>(p, b, k, length, size);
    case 3:
        return writeRawMembers<CircleItem>(p, b, k, length, size);
    // Serves list 7. Another raw list in kChunks would need its own case, or its members would be
    // read as block references.
    default:
        return writeRawMembers<BlockReferenceItem>(p, b, k, length, size);
    }
}

}  // namespace

bool serializeBlockRecord(const BlockItem& b, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    // The head's place is taken before any member is serialized, because the members follow it
    // while its triples are known only afterwards.
    if (!reserveHead(p, kBlockHead, at)) return false;
    NestedHead h(p, at, kBlockHead);
    {
        RecordWriter w = h.writer();
        putItemHeader(w, 8, headerAsSaved(b.header, p.quiet));
        // The length is capped, so a name without a terminator is not read past its field.
        w.putBytes(48, b.name, strnlen(b.name, BlockNameBytes - 1));
        w.putPoint3(104, b.base);
        // readBlockItem reads these eight bytes as one double and splits it again, low half to
        // word1 and high half to word2, so the two words must stay adjacent and in this order.
        w.putI32(128, b.word1);
        w.putI32(132, b.word2);
    }
    for (const MemberChunk& c : kChunks) {
        // Clamped to the storage, so the head does not announce members that pass 2 could not
        // find.
        const std::int32_t count = memberCount(b, c.list);
        std::int32_t length = 0;
        if (c.form == MemberForm::Raw) {
            // Raw members need no work in pass 1, as their length is plain arithmetic: 3 lines at
            // 120 bytes make 360.
            length = count * c.size;
        } else {
            for (std::int32_t i = 0; i < count; ++i) {
                const bool ok = c.form == MemberForm::Nested
                                    ? serializeMember(b, c.list, i, p, length)
                                    : serializeNetworkObject(c.size, memberAt(b, c.list, i), p.block, p.offset,
                                                             p.quiet, length);
                if (!ok) return false;
            }
        }
        // Placed by the triple's number, not by the loop: block references go to 136 + 12 * 6 =
        // 208. Empty lists get their triple too.
        const std::size_t triple = kFirstTriple + 12 * static_cast<std::size_t>(c.triple);
        h.writer().putI32(triple, count);
        h.chunkAt(triple + 4, triple + 8, length);
    }
    // Comes after the last list, when all triples are filled in. 332 is the type by which
    // readBlockItem recognizes the form with 17 lists.
    h.finish(332, total);
    return true;
}

bool writeBlockRecord(const BlockItem& b, StreamPass2& p) {
    RecordReader head = headReader(p, kBlockHead);
    std::int32_t counts[17] = {};
    std::int32_t lengths[17] = {};
    for (int j = 0; j < 17; ++j) {
        // Indexed in the head's order, which is why the loop over kChunks looks them up by
        // c.triple.
        counts[j] = head.getI32(kFirstTriple + 12 * static_cast<std::size_t>(j));
        lengths[j] = head.getI32(kFirstTriple + 12 * static_cast<std::size_t>(j) + 4);
    }
    if (!head.ok() || !copyHead(p, kBlockHead)) return false;
    for (const MemberChunk& c : kChunks) {
        if (c.form == MemberForm::Raw) {
            if (!writeRawList(p, b, c.list, lengths[c.triple], c.size)) return false;
            continue;
        }
        // Checked before the list's first member goes out: a head that says 5 with only 4 members
        // stored fails. Surplus members are left out, since the loop stops at the head's count.
        if (counts[c.triple] > memberCount(b, c.list)) return false;
        for (std::int32_t i = 0; i < counts[c.triple]; ++i) {
            const bool ok = c.form == MemberForm::Nested ? writeMember(b, c.list, i, p)
                                                         : writeNetworkObject(c.size, memberAt(b, c.list, i),
                                                                              p.block, p.offset, p.fileRef);
            if (!ok) return false;
        }
    }
    return true;
}

bool serializeBlockTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeItemTable(
        p, 242, doc.blocks.count, doc.blocks.nextId,
        [&](int i) { return tableRecord<BlockItem>(doc.blocks, i); }, serializeBlockRecord, total);
}

// Must visit the blocks by the same index order as serializeBlockTable, because writeBlockRecord
// pairs each block with the head made for it in pass 1.
bool writeBlockTable(DocumentRecord& doc, StreamPass2& p) {
    return writeItemTable(
        p, doc.blocks.count, [&](int i) { return tableRecord<BlockItem>(doc.blocks, i); }, writeBlockRecord);
}
