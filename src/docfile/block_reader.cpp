// The block table: one nested block record per block (four forms, which
// differ in the number of member lists and in the form of their members),
// each followed by its members, list by list.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "database/blocks.h"
#include "database/document_record.h"
#include "records/item_codecs.h"
#include "docfile/contour_readers.h"
#include "docfile/old_records.h"
#include "docfile/feature_records.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"
#include "docfile/table_support.h"
#include "database/text_item.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "roads/network_objects.h"

namespace {

constexpr std::int32_t kCurrentBlockSize = 344;
constexpr std::int32_t kBlock232Size = 296;
// The forms 132 and 32 in the layout of 232, with their seven descriptors.
constexpr std::int32_t kOldBlockUpgradedSize = 224;
// The member lists of the block record.
enum MemberList : int {
    Points = 0,
    Lines = 1,
    Texts = 2,
    Arcs = 3,
    VertexLists = 4,
    Fills = 5,
    Dimensions = 6,
    BlockRefs = 7,
    Roads = 8,
    Paths = 9,
    BlockModels = 10,
    Plateaus = 11,
    HousePlots = 12,
    Contours = 13,
    LaneSegments = 14,
    Lanes = 15,
    Crossings = 16,
};
// The lists of each form's descriptors, in their order.
constexpr int kDescriptors332[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 6};
constexpr int kDescriptors232[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
constexpr int kDescriptorsOld[] = {0, 1, 2, 3, 4, 5, 7};
// The fewest file bytes one member of each list takes (its smallest form),
// which bounds a member count by the stream.
constexpr std::int32_t kMinMemberBytes[BlockMemberListCount] = {72, 104, 272, 96, 88,  152, 256, 168, 64,
                                                                64, 64,  64,  64, 128, 584, 144, 272};

struct BlockForm {
    int version = 3;  // 3 for 332, 2 for 232, 1 for 132, 0 for 32
    const int* lists = nullptr;
    int listCount = 0;
};

BlockForm blockForm(std::int16_t type) {
    switch (type) {
    case 332:
        return {3, kDescriptors332, 17};
    case 232:
        return {2, kDescriptors232, 13};
    case 132:
        return {1, kDescriptorsOld, 7};
    default:
        return {0, kDescriptorsOld, 7};
    }
}

// Reads `count` members of a list of nested records with the item reader.
template <class T, class Reader>
bool readNestedMembers(std::int32_t file, Handle buffer, BlockMemberList& list, Reader readItem) {
    T* members = handleData<T>(list.members);
    for (std::int32_t i = 0; i < list.count; ++i)
        if (!readItem(file, buffer, members[i])) return false;
    return true;
}

// Old raw members (version 0 or 1) one by one, each turned into the current
// layout.
template <class T>
bool readOldMembers(std::int32_t file, Handle buffer, int version, BlockMemberList& list,
                    const KindSet& kinds) {
    T* members = handleData<T>(list.members);
    for (std::int32_t i = 0; i < list.count; ++i)
        if (!readOldRecord(file, buffer, version, kinds, members[i])) return false;
    return true;
}

// A raw list of the newer forms: a block of exactly count records.
template <class T>
bool readRawMembers(std::int32_t file, BlockMemberList& list, std::int64_t bytes, const KindSet& kinds) {
    if (bytes >= 0 &&
        bytes != static_cast<std::int64_t>(list.count) * static_cast<std::int64_t>(recordFileSize(T{})))
        return false;
    return readRecordBlock(file, list.count, handleData<T>(list.members), kinds);
}

// Members of the forms 332 and 232.
bool readCurrentMembers(std::int32_t file, Handle buffer, bool current, BlockItem& b,
                        const std::int32_t (&bytes)[BlockMemberListCount]) {
    BlockMemberList* l = b.lists;
    const KindSet point{Kind::Point, Kind::Hotspot};
    if (!readRawMembers<PointItem>(file, l[Points], bytes[Points], point) ||
        !readRawMembers<LineItem>(file, l[Lines], bytes[Lines], KindSet{Kind::Line}) ||
        !readNestedMembers<DBText>(file, buffer, l[Texts], readTextItem) ||
        !readRawMembers<CircleItem>(file, l[Arcs], -1, KindSet{Kind::Circle, Kind::Arc}) ||
        !readRawMembers<BlockReferenceItem>(file, l[BlockRefs], -1, KindSet{Kind::BlockReference}) ||
        !readNestedMembers<VertexListItem>(file, buffer, l[VertexLists], readDinamicItem) ||
        !readNestedMembers<HatchItem>(file, buffer, l[Fills], readFillItem) ||
        !readNestedMembers<RoadItem>(file, buffer, l[Roads], readRoadElement) ||
        !readNestedMembers<PathItem>(file, buffer, l[Paths], readPathElement) ||
        !readNestedMembers<BlockModelItem>(file, buffer, l[BlockModels], readBlockModelElement) ||
        !readNestedMembers<PlateauItem>(file, buffer, l[Plateaus], readPlateauElement) ||
        !readNestedMembers<HousePlotItem>(file, buffer, l[HousePlots], readHousePlotElement) ||
        !readNestedMembers<ContourLine>(file, buffer, l[Contours], readContourLineRecord))
        return false;
    if (!current) return true;
    DBLaneSegment* segments = handleData<DBLaneSegment>(l[LaneSegments].members);
    for (std::int32_t i = 0; i < l[LaneSegments].count; ++i)
        if (!readLaneSegmentObject(file, buffer, segments[i])) return false;
    DBLane* lanes = handleData<DBLane>(l[Lanes].members);
    for (std::int32_t i = 0; i < l[Lanes].count; ++i)
        if (!lanes[i].readRecord(file, buffer)) return false;
    DBCrossing* crossings = handleData<DBCrossing>(l[Crossings].members);
    for (std::int32_t i = 0; i < l[Crossings].count; ++i)
        if (!crossings[i].readBody(file, buffer)) return false;
    return readNestedMembers<DimensionRecord>(file, buffer, l[Dimensions], readDimensionItem);
}

// Members of the forms 132 and 32: old raw records, old texts, then the
// vertex-list items and the fills.
bool readOldMembers(std::int32_t file, Handle buffer, int version, BlockItem& b) {
    BlockMemberList* l = b.lists;
    if (!readOldMembers<PointItem>(file, buffer, version, l[Points], KindSet{Kind::Point, Kind::Hotspot}) ||
        !readOldMembers<LineItem>(file, buffer, version, l[Lines], KindSet{Kind::Line}))
        return false;
    DBText* texts = handleData<DBText>(l[Texts].members);
    for (std::int32_t i = 0; i < l[Texts].count; ++i)
        if (!readOldTextItem(file, buffer, version, texts[i])) return false;
    return readOldMembers<CircleItem>(file, buffer, version, l[Arcs], KindSet{Kind::Circle, Kind::Arc}) &&
           readOldMembers<BlockReferenceItem>(file, buffer, version, l[BlockRefs],
                                              KindSet{Kind::BlockReference}) &&
           readNestedMembers<VertexListItem>(file, buffer, l[VertexLists], readDinamicItem) &&
           readNestedMembers<HatchItem>(file, buffer, l[Fills], readFillItem);
}

// Makes every member list hold exactly its count of members, zero-filled;
// texts and contour lines are constructed empty.  Lists the block keeps no
// members of get an empty Handle and count 0.
void makeMemberLists(BlockItem& b) {
    for (int k = 0; k < BlockMemberListCount; ++k) {
        BlockMemberList& list = b.lists[k];
        const int size = blockMemberMemorySize(k);
        if (size == 0) list.count = 0;
        list.members = newHandle(list.count * size);
    }
    DBText* texts = handleData<DBText>(b.lists[Texts].members);
    for (std::int32_t i = 0; i < b.lists[Texts].count; ++i) initTextItem(&texts[i]);
    auto* contours = handleData<ContourLine>(b.lists[Contours].members);
    for (std::int32_t i = 0; i < b.lists[Contours].count; ++i) new (&contours[i]) ContourLine();
    auto* segments = handleData<DBLaneSegment>(b.lists[LaneSegments].members);
    for (std::int32_t i = 0; i < b.lists[LaneSegments].count; ++i) initLaneRecord(&segments[i]);
    constructEmptyLanes(handleData<DBLane>(b.lists[Lanes].members), b.lists[Lanes].count);
    constructEmptyCrossings(handleData<DBCrossing>(b.lists[Crossings].members), b.lists[Crossings].count);
}

// The forms 132 and 32 hold no site features: the block gets one empty
// member of each feature list, of the kind that reading a current file
// gives it, so that the block saves the same again once it was read back.
void setOldFeatureMemberKinds(BlockItem& b) {
    auto setKind = [&](int list, auto* member, ItemKind kind) {
        if (b.lists[list].count > 0 && member) member->header.kind = kind;
    };
    setKind(Roads, handleData<RoadItem>(b.lists[Roads].members), Kind::Road);
    setKind(Paths, handleData<PathItem>(b.lists[Paths].members), Kind::Path);
    setKind(BlockModels, handleData<BlockModelItem>(b.lists[BlockModels].members), Kind::BlockModel);
    setKind(Plateaus, handleData<PlateauItem>(b.lists[Plateaus].members), Kind::Plateau);
    setKind(HousePlots, handleData<HousePlotItem>(b.lists[HousePlots].members), Kind::HousePlot);
}

}  // namespace

bool readBlockItem(std::int32_t file, Handle buffer, BlockItem& block) {
    static const std::int16_t types[] = {332, 32, 132, 232};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 4, types, found)) return false;
    const BlockForm form = blockForm(found);
    const std::int32_t size = form.version == 3 ? kCurrentBlockSize
                              : form.version == 2
                                  ? kBlock232Size
                                  : kOldBlockUpgradedSize -
                                        static_cast<std::int32_t>(oldHeaderShortfall(form.version));
    RecordReader r = readRecordInto(file, buffer, size);
    if (!r.ok()) return false;
    // The older forms come in the layout of 232: name at 48, the 24-byte
    // block at 104, the double at 128, descriptors from 136.
    std::vector<std::uint8_t> image(static_cast<const std::uint8_t*>(buffer->data),
                                    static_cast<const std::uint8_t*>(buffer->data) + size);
    if (form.version < 2) image = upgradeOldSubRecord(r, form.version, kOldBlockUpgradedSize);
    RecordReader c(image.data(), image.size(), r.order());
    BlockItem b{};
    getItemHeader(c, 8, b.header);
    // A current name ends at its terminator; an older one is 50 bytes.
    const std::size_t nameBytes = form.version == 3 ? BlockNameBytes - 1 : 50;
    c.getBytes(48, b.name, nameBytes);
    c.getPoint3(104, b.base);
    // The double at 128 fills the record's two words at 120 as it lies in
    // memory.
    const double word = c.getF64(128);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &word, sizeof bits);
    b.word1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    b.word2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
    std::int32_t bytes[BlockMemberListCount] = {};
    for (int j = 0; j < form.listCount; ++j) {
        const int k = form.lists[j];
        b.lists[k].count = c.getI32(136 + 12 * static_cast<std::size_t>(j));
        bytes[k] = c.getI32(140 + 12 * static_cast<std::size_t>(j));
        if (!countFitsStream(b.lists[k].count, kMinMemberBytes[k])) return false;
    }
    if (form.version < 2)
        for (int k = Roads; k <= Contours; ++k) b.lists[k].count = 1;
    if (!c.ok() || b.header.kind != Kind::Block) return false;
    makeMemberLists(b);
    if (form.version < 2) setOldFeatureMemberKinds(b);
    block = b;
    return form.version >= 2 ? readCurrentMembers(file, buffer, form.version == 3, block, bytes)
                             : readOldMembers(file, buffer, form.version, block);
}

bool readBlockTable(std::int32_t file, Handle buffer) {
    TableHead head;
    if (!readTableHead(file, buffer, {42, 142, 242}, 208, head)) return false;
    RecordTable& table = currentDocument->blocks;
    BlockItem* blocks = prepareHandleTable<BlockItem>(table, head.count);
    if (!blocks) return false;
    if (head.version >= 2) table.nextId = head.nextId;
    for (std::int32_t i = 0; i < head.count; ++i)
        if (!readBlockItem(file, buffer, blocks[i])) return false;
    return true;
}
