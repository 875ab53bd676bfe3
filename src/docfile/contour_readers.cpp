// Records that carry contour lines and 3D points nested in them: the
// contour-line record 81 with its pieces 83 (members of blocks, of the
// changed-contour list, of the contour table and of the contour levels), the
// document's contour levels 1011 with their levels 1012, the two change
// lists 1028 and 1029 and the 3D-point copy 223.
#include <algorithm>
#include <cstring>

#include "records/contour_codecs.h"
#include "database/document_record.h"
#include "records/item_codecs.h"
#include "docfile/contour_readers.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"
#include "docfile/table_support.h"

namespace {

constexpr std::int32_t kLineHeadSize = 128;
constexpr std::int32_t kLevelSetHeadSize = 24;
constexpr std::int32_t kLevelHeadSize = 32;
constexpr std::int32_t kContainerHeadSize = 40;
constexpr std::int32_t kSimpleHeadSize = 16;
constexpr auto kPointSize = static_cast<std::int32_t>(PointItemFileSize);

}  // namespace

bool readPointCopyRecord(std::int32_t file, Handle buffer, PointItem& point) {
    if (!peekType(file, buffer, 223)) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    RecordReader r = readRecordInto(file, buffer, kPointSize);
    PointItem p{};
    if (!r.ok() || !decodeRecord(r, p) || !KindSet{Kind::Point, Kind::Hotspot}.has(p.header.kind)) return false;
    point = p;
    return true;
}

namespace {

// Room a change list is given beyond its count at most, whatever capacity
// its head names: the capacity is only the room the list had when it was
// saved, and a head of 40 bytes naming a million elements would otherwise
// make the reader build (and the document later destroy) a million records.
constexpr std::int32_t kChangeListSlack = 4096;

// The 40-byte head of a change list and the container made ready for its
// elements: capacity n (at most 1,000,000, and at most the count plus
// 4096), growth step (-1 keeps the container's own, at most 100,000), count
// m.  The elements are cleared in place when n equals the present capacity,
// otherwise made anew.  The count must fit the capacity and the stream.
template <class T>
bool readContainerHead(std::int32_t file, Handle buffer, DDynArray<T>& list, std::int32_t minElementBytes,
                       std::int32_t& count) {
    RecordReader r = readRecordInto(file, buffer, kContainerHeadSize);
    if (!r.ok()) return false;
    const std::int32_t capacity = r.getI32(8);
    count = r.getI32(12);
    const std::int32_t step = r.getI32(16);
    if (!r.ok() || capacity < 0 || count < 0 || (step < 0 && step != -1) || list._data.lockCount != 0)
        return false;
    if (count > capacity || !countFitsStream(count, minElementBytes)) return false;
    const std::int64_t room = std::min<std::int64_t>(capacity,
                                                     static_cast<std::int64_t>(count) + kChangeListSlack);
    if (!list.setLimit(static_cast<std::int32_t>(room), step)) return false;
    if (count > list._limit) return false;
    list.setCount(count);
    return true;
}

bool readChangedContoursRecord(std::int32_t file, Handle buffer) {
    DDynArray<ContourLine>& list = currentDocument->changedContours;
    std::int32_t count = 0;
    if (!readContainerHead(file, buffer, list, kLineHeadSize, count)) return false;
    ArrayLock<ContourLine> lock(list);
    for (std::int32_t i = 0; i < count; ++i)
        if (!readContourLineRecord(file, buffer, lock.data()[i])) return false;
    return true;
}

bool readChangedPointsRecord(std::int32_t file, Handle buffer) {
    DDynArray<PointItem>& list = currentDocument->changedPoints;
    std::int32_t count = 0;
    if (!readContainerHead(file, buffer, list, kSimpleHeadSize + kPointSize, count)) return false;
    ArrayLock<PointItem> lock(list);
    for (std::int32_t i = 0; i < count; ++i) {
        if (!readPointCopyRecord(file, buffer, lock.data()[i])) return false;
        // Files saved before the entries were written with serial 0 carry
        // the serial of their operation; kept, it would let the Undo of an
        // operation after opening that takes the same serial flip the entry.
        lock.data()[i].header.serial = 0;
    }
    return true;
}

// One level 1012 into `level`: its height and its lines, the storage sized
// for exactly the lines the head names once the stream is known to hold them.
bool readContourLevelRecord(std::int32_t file, Handle buffer, ContourLevel& level) {
    if (!peekType(file, buffer, 1012)) return false;
    RecordReader r = readRecordInto(file, buffer, kLevelHeadSize);
    const double z = r.getF64(8);
    const std::int32_t lines = r.getI32(16);
    if (!r.ok() || !countFitsStream(lines, kLineHeadSize) || level.lines._data.lockCount != 0) return false;
    level.resetLinesToOne();
    level.setZ(z);
    if (lines == 0) return true;
    if (!level.lines.resizeKeeping(lines)) return false;
    ContourLine* list = level.lines.lock();
    bool ok = list != nullptr;
    for (std::int32_t i = 0; ok && i < lines; ++i) {
        ok = readContourLineRecord(file, buffer, list[i]);
        if (ok) level.lineCount = i + 1;
    }
    level.lines.unlock();
    return ok;
}

// The document's contour levels 1011: the set is emptied, sized for the
// levels the head names and filled level by level.
bool readContourLevelSet(std::int32_t file, Handle buffer) {
    if (!peekType(file, buffer, 1011)) return false;
    RecordReader r = readRecordInto(file, buffer, kLevelSetHeadSize);
    const std::int32_t levels = r.getI32(8);
    ContourSet& set = currentDocument->contourSet;
    if (!r.ok() || !countFitsStream(levels, kLevelHeadSize) || set.levels._data.lockCount != 0) return false;
    set.clear();
    if (levels == 0) return true;
    if (!set.levels.resizeKeeping(levels)) return false;
    ContourLevel* list = set.levels.lock();
    bool ok = list != nullptr;
    for (std::int32_t k = 0; ok && k < levels; ++k) {
        ok = readContourLevelRecord(file, buffer, list[k]);
        if (ok) set.levelCount = k + 1;
    }
    set.levels.unlock();
    return ok;
}

}  // namespace

StreamRecordReader contourRecordReader(std::int16_t type) {
    switch (type) {
    case 1011:
        return readContourLevelSet;
    case 1028:
        return readChangedContoursRecord;
    case 1029:
        return readChangedPointsRecord;
    default:
        return nullptr;
    }
}
