// The records that describe the document rather than its items: the file
// header, the settings, the layers and line styles, and the registered owner.
#include <cstdio>
#include <cstring>

#include "contours/pond_results.h"
#include "database/document_record.h"
#include "records/layout_io.h"
#include "docfile/document_file_services.h"
#include "docfile/earth_balance_flags.h"
#include "docfile/record_stream.h"
#include "docfile/stream_writers.h"
#include "platform/registered_owner.h"

namespace {

constexpr std::int32_t kSettingsRecordSize = 1920;
constexpr std::int32_t kTableHeadSize = 24;
constexpr std::int32_t kLineStyleHeadSize = 296;
constexpr std::int32_t kOwnerHeadSize = 24;
constexpr std::int32_t kOwnerBlockSize = 256;
// The header stores the day number less this base, cut to 16 bits.
constexpr int kDayStampBase = 9640;

// Null selects the system clock.
StreamClock streamClock = nullptr;

bool systemClock(std::tm& local) {
    std::time_t now = std::time(nullptr);
    return localtime_r(&now, &local) != nullptr;
}

// Both save passes use these blocks: the first records their sizes and the second writes their
// bytes. They must therefore stay in place from serializeOwnerRecord until writeOwnerRecord is
// done.
Handle ownerText = nullptr;
Handle organisationText = nullptr;

// Byte size of an owner text block: its Handle, 0 without one.
std::int32_t ownerBlockSize(Handle h) { return h ? getHandleSize(h) : 0; }

// The bytes of a text block as written: the text up to its terminator, then
// zeros to the block size (nothing behind the terminator reaches the file).
bool writeTextBlock(StreamPass2& p, Handle h, std::int32_t size) {
    // A size of 0 means the first pass found no block, so there is nothing to write and that
    // counts as success.
    if (size == 0) return true;
    // The size was promised in the head by the first pass. A block that has since gone or shrunk
    // fails the save, as fewer bytes would put every later record out of place.
    if (!h || getHandleSize(h) < size) return false;
    Handle copy = newHandle(size);
    const char* text = static_cast<const char*>(h->data);
    // At most size - 1 bytes are copied, so a 256-byte block without a terminator gives 255
    // characters and still ends in a zero.
    std::memcpy(copy->data, text, strnlen(text, static_cast<std::size_t>(size - 1)));
    const bool ok = writeChunk(p, copy->data, size);
    disposeHandle(copy);
    return ok;
}

}  // namespace

void setStreamClock(StreamClock clock) { streamClock = clock; }

bool streamLocalTime(std::tm& local) { return streamClock ? streamClock(local) : systemClock(local); }

// Counts each month as 31 days and each year as 366, so the result is a stamp and not a true count
// of days. For 1 January 2000, tm_year is 100 and tm_mon 0, which gives 36600 + 0 + 1 + 695431 =
// 732032.
int dayNumberOf(const std::tm& date) { return date.tm_year * 366 + date.tm_mon * 31 + date.tm_mday + 695431; }

void prepareOwnerStrings() {
    // Blocks left from an earlier call are freed first, so calling this twice loses no storage.
    releaseOwnerStrings();
    ownerText = newHandle(kOwnerBlockSize);
    organisationText = newHandle(kOwnerBlockSize);
    readRegisteredOwner(ownerText, organisationText);
}

void releaseOwnerStrings() {
    disposeHandle(ownerText);
    disposeHandle(organisationText);
}

// ---- header record (type 0) ------------------------------------------------------------

bool serializeHeaderRecord(StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kHeaderRecordSize, at)) return false;
    std::tm local{};
    // Without a clock the record is still written, from a zeroed time: the text then reads
    // 01/00/00  00:00:00.
    if (!streamLocalTime(local)) local = std::tm{};
    RecordWriter w = blockWriter(p.block, at, kHeaderRecordSize);
    w.putBytes(12, "WW", 2);
    // Brings any value into 0 to 99, so each field takes exactly two digits and the text is
    // exactly the 18 characters copied below. A tm_year of 124 gives 24, and -1 would give 99.
    auto two = [](int v) { return static_cast<unsigned>(((v % 100) + 100) % 100); };
    char text[24];
    std::snprintf(text, sizeof text, "%02u/%02u/%02u  %02u:%02u:%02u", two(local.tm_mon + 1),
                  two(local.tm_mday), two(local.tm_year), two(local.tm_hour), two(local.tm_min),
                  two(local.tm_sec));
    w.putBytes(16, text, 18);  // the terminator at 34 stays zero
    w.putI32(8, kStreamFormatVersion);
    // For 1 January 2000 this is 732032 - 9640 = 722392, which leaves 1496 in 16 bits.
    w.putU16(14, static_cast<std::uint16_t>(dayNumberOf(local) - kDayStampBase));
    finishHead(p.block, at, 0, kHeaderRecordSize);
    total += kHeaderRecordSize;
    return true;
}

// The second pass copies the head the first one built and steps on to the next, so records must be
// written in the order they were serialized.
bool writeHeaderRecord(StreamPass2& p) { return copyHead(p, kHeaderRecordSize); }

// ---- settings record (type 1) -----------------------------------------------------------

bool serializeSettingsRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kSettingsRecordSize, at)) return false;
    const DocumentSettings& s = doc.settings;
    RecordWriter w = blockWriter(p.block, at, kSettingsRecordSize);
    // The offsets from here on are the file format and are matched one by one in
    // readSettingsRecord. A field moved or resized here must change there too, and files already
    // saved keep the old place.
    for (int k = 0; k < 6; ++k) w.putF64(264 + 8 * k, s.extentSteps[k]);
    w.putF64(344, s.roadSlantUp);
    w.putF64(352, s.roadSlantDown);
    w.putF64(360, s.roadMinBendRadius);
    w.putU8(kEarthBalanceFlagsOffset, earthBalanceFlags(s));
    w.putF64(392, s.earthVolumes[0]);
    w.putF64(400, s.earthVolumes[1]);
    w.putF64(408, s.surfaceSetting);
    w.putF64(416, s.surfaceActionSetting);
    w.putF64(424, s.modificationRange);
    w.putF64(432, s.tiltStep);
    w.putF64(440, s.azimuthStep);
    w.putF64(448, s.blockModelWallHeight);
    w.putF64(456, s.blockModelPitch);
    w.putF64(464, s.contourStep);
    w.putF64(472, doc.shift[0]);
    // The eight bytes at 488, between the shift and the origin, are given no value. They stay
    // zero, and readSettingsRecord takes them as an elevation offset of 0.
    w.putF64(480, doc.shift[1]);
    // What was taken off a far-off drawing as it was read, so that the
    // exports of the reopened document still write the coordinates read.
    w.putF64(496, doc.originX);
    w.putF64(504, doc.originY);
    // A normal save writes only live boundaries, so a present boundary is
    // then the first one in its table.
    w.putI32(1296, (p.quiet || doc.boundaryIndex < 0) ? doc.boundaryIndex : 0);
    w.putI32(1300, doc.layers.nextId);
    w.putI32(1304, doc.paper.plan);
    w.putI32(1308, doc.paper.view3D);
    w.putI32(1312, doc.dimensionLengthUnit);
    w.putI32(1316, doc.dimensionLengthDecimals);
    w.putI32(1320, 100);
    w.putI32(1324, doc.dimensionAngleUnit);
    w.putI32(1328, doc.dimensionAngleDecimals);
    const DocumentSettings::LibraryPartParameters& lp = s.libraryPart;
    // The order of this list decides which field gets which offset, and it must equal the order of
    // the pointers in readSettingsRecord.
    const std::int16_t words16[] = {lp.mterr, lp.mplat, lp.mroad,   lp.mpath,
                                    lp.mhole, lp.mside, lp.DDDcont, lp.DDDmesh};
    for (int k = 0; k < 8; ++k) w.putI16(1696 + 2 * k, words16[k]);
    w.putI32(1712, s.contourLabelStep);
    for (int k = 0; k < 4; ++k) w.putI32(1716 + 4 * k, s.meshWords[k]);
    w.putI32(1740, s.blockModelRoofColour);
    for (int k = 0; k < 4; ++k) w.putI32(1744 + 4 * k, s.siteWords[k]);
    w.putI32(1760, s.changedPointColour);
    w.putI32(1764, s.pointImportWord);
    w.putI32(1768, doc.siteModelMode);
    // A quiet save keeps the running serial. After a normal save the reopened document goes on
    // from 1.
    w.putI32(1772, p.quiet ? doc.currentSerial : 1);
    w.putI32(1776, doc.nextLinkId);
    w.putI32(1780, s.autoBuildSurface);
    w.putI32(1784, s.blockModelWallColour);
    for (int k = 0; k < 6; ++k) w.putI32(1792 + 4 * k, s.unitWords[k]);
    w.putI32(1836, s.sectionCounter);
    w.putI32(1840, s.documentWord);
    const std::uint8_t bytes[] = {s.legacyStyleBytes[0],
                                  s.showContourLabels,
                                  s.legacyStyleBytes[1],
                                  s.viewOption,
                                  s.modificationByPolygon,
                                  s.surfaceByte,
                                  s.metricFlag,
                                  s.view3DHousePlots,
                                  doc.roadsIn3DModel,
                                  s.view3DPaths,
                                  doc.plateausIn3DModel,
                                  s.documentFlag,
                                  static_cast<std::uint8_t>(lp.threeD),
                                  static_cast<std::uint8_t>(lp.scal)};
    // The last two bytes, at 1856 and 1857, are signed values that the reader takes back with
    // getI8, so -1 is stored as 255 and returns as -1.
    for (int k = 0; k < 14; ++k) w.putU8(1844 + k, bytes[k]);
    w.putI16(1858, lp.DDDbox);
    const std::int16_t tail[] = {lp.bound, lp.contr, lp.labels, lp.work, lp.hot};
    // These fields have 16 bits in memory but one byte in the file, read back as signed, so only
    // values from -128 to 127 survive a save.
    for (int k = 0; k < 5; ++k) w.putU8(1861 + k, static_cast<std::uint8_t>(tail[k]));
    w.putU8(1866, s.contourQuality);
    // The byte the reader takes as the ponds-shown switch: the switch as the
    // user left it, so that a reopened document shows its ponds again.
    w.putU8(1867, doc.ponds ? doc.ponds->pondsShown : s.viewStateByte);
    finishHead(p.block, at, 1, kSettingsRecordSize);
    total += kSettingsRecordSize;
    // Every put above goes through w, so one test at the end covers them all.
    return w.ok();
}

bool writeSettingsRecord(StreamPass2& p) { return copyHead(p, kSettingsRecordSize); }

// ---- layers (111) -----------------------------------------------------------------------

namespace {

constexpr std::int32_t kLayerFileSize = 280;

// One layer as the file holds it; the six unused bytes are zero.
void putLayer(RecordWriter& w, std::size_t off, const LayerRecord& layer) {
    LayoutWriter io{w};
    io.text(off, layer.name, LayerNameBytes);
    w.putI32(off + 256, layer.id);
    w.putI32(off + 260, layer.state);
    w.putI32(off + 264, layer.reserved[0]);
    w.putI32(off + 268, layer.reserved[1]);
    w.putU8(off + 272, layer.visible);
    w.putU8(off + 273, layer.locked);
    w.putZero(off + 274, 6);
}

// The records of a table whose Handle holds `count` of them; null when the
// storage is missing or too small.
template <class T>
const T* heldRecords(Handle h, std::int32_t count) {
    // The size is computed in 64 bits, because a large count times the record size could overflow
    // 32 bits and pass the test. A count of 0 passes with any Handle that exists.
    if (!h || count < 0 ||
        static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(T)) > getHandleSize(h))
        return nullptr;
    return handleData<T>(h);
}

}  // namespace

bool serializeLayerRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kTableHeadSize, at)) return false;
    const std::int32_t count = doc.layers.count > 0 ? doc.layers.count : 0;
    RecordWriter w = blockWriter(p.block, at, kTableHeadSize);
    w.putI32(8, count);
    w.putI32(12, count * kLayerFileSize);
    w.putI32(16, kTableHeadSize);
    w.putI32(20, 0);
    // The head's byte count at offset 12 is the plain size, while the record's total includes the
    // padding. Three layers give 840 there and 24 plus the padded 840 here.
    const std::int32_t t = kTableHeadSize + paddedLength(count * kLayerFileSize);
    // Type 111 tells readLayerTableRecord to expect 280-byte entries with the visible and locked
    // bytes; type 11 stands for the older 272-byte ones.
    finishHead(p.block, at, 111, t);
    total += t;
    return true;
}

bool writeLayerRecord(const DocumentRecord& doc, StreamPass2& p) {
    // The count comes from the head built in the first pass and not from the document, so the
    // entries written agree with the count already stored.
    RecordReader head = headReader(p, kTableHeadSize);
    const std::int32_t count = head.getI32(8);
    if (!head.ok() || !copyHead(p, kTableHeadSize)) return false;
    const LayerRecord* layers = heldRecords<LayerRecord>(doc.layers.table, count);
    if (count <= 0 || !layers) return true;  // a missing table writes no chunk
    // The first pass padded the layers as one run of bytes, so they are gathered and written as
    // one chunk.
    Handle chunk = newHandle(count * kLayerFileSize);
    RecordWriter w(static_cast<std::uint8_t*>(chunk->data), static_cast<std::size_t>(count) * kLayerFileSize,
                   ByteOrder::Little);
    for (std::int32_t i = 0; i < count; ++i)
        putLayer(w, static_cast<std::size_t>(i) * kLayerFileSize, layers[i]);
    const bool ok = w.ok() && writeChunk(p, chunk->data, count * kLayerFileSize);
    disposeHandle(chunk);
    return ok;
}

// ---- line styles (92 with one 91 per style) --------------------------------------------

bool serializeLineStyleRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    // The table head is reserved before any style so that it comes first in the file. Its contents
    // wait until the loop has found the number and size of the styles.
    if (!reserveHead(p, kTableHeadSize, at)) return false;
    const std::int32_t count = doc.lineStyles.count > 0 ? doc.lineStyles.count : 0;
    const LineStyleRecord* styles = heldRecords<LineStyleRecord>(doc.lineStyles.table, count);
    std::int32_t written = 0;
    std::int32_t payload = 0;
    // A missing or too small table skips the loop, and the record is then a valid table of 0
    // styles.
    for (std::int32_t i = 0; styles && i < count; ++i) {
        const LineStyleRecord& s = styles[i];
        const std::int32_t dashes = s.dashCount > 0 ? s.dashCount : 0;
        std::int32_t sat = 0;
        if (!reserveHead(p, kLineStyleHeadSize, sat)) return false;
        RecordWriter w = blockWriter(p.block, sat, kLineStyleHeadSize);
        LayoutWriter io{w};
        io.text(8, s.name, LineStyleNameBytes);
        w.putI32(264, s.reserved);
        w.putI32(268, s.code);
        w.putF64(272, s.patternLength);
        w.putI32(280, dashes * 8);
        w.putI32(284, kLineStyleHeadSize);
        w.putI32(288, dashes);
        w.putI32(292, 0);
        // A style with 3 dashes has 24 bytes of dash data, so its record is 296 plus the padded
        // 24. The table's payload is the sum of these totals, each with its own head and padding.
        const std::int32_t t = kLineStyleHeadSize + paddedLength(dashes * 8);
        finishHead(p.block, sat, 91, t);
        payload += t;
        ++written;
    }
    RecordWriter w = blockWriter(p.block, at, kTableHeadSize);
    // This is the number of style heads actually reserved. writeLineStyleRecord steps through
    // exactly that many, so the two must agree.
    w.putI32(8, written);
    w.putI32(12, payload);
    w.putI32(16, kTableHeadSize);
    w.putI32(20, 0);
    const std::int32_t t = kTableHeadSize + paddedLength(payload);
    finishHead(p.block, at, 92, t);
    total += t;
    return true;
}

bool writeLineStyleRecord(const DocumentRecord& doc, StreamPass2& p) {
    RecordReader head = headReader(p, kTableHeadSize);
    const std::int32_t count = head.getI32(8);
    if (!head.ok() || !copyHead(p, kTableHeadSize)) return false;
    const LineStyleRecord* styles = heldRecords<LineStyleRecord>(doc.lineStyles.table, count);
    // Styles promised by the head need their table for the dash lists, so its absence fails the
    // save. With a count of 0 no table is needed.
    if (count > 0 && !styles) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        // Each turn reads the next style head in the block before copyHead moves past it, as the
        // dash size is needed afterwards.
        RecordReader sh = headReader(p, kLineStyleHeadSize);
        const std::int32_t bytes = sh.getI32(280);
        if (!sh.ok() || !copyHead(p, kLineStyleHeadSize)) return false;
        if (bytes <= 0) continue;
        const double* dashes = heldRecords<double>(styles[i].dashes, bytes / 8);
        if (!dashes) continue;  // a missing dash list writes no chunk
        Handle chunk = newHandle(bytes);
        RecordWriter w(static_cast<std::uint8_t*>(chunk->data), static_cast<std::size_t>(bytes),
                       ByteOrder::Little);
        for (std::int32_t k = 0; k < bytes / 8; ++k) w.putF64(static_cast<std::size_t>(k) * 8, dashes[k]);
        const bool ok = writeChunk(p, chunk->data, bytes);
        // Freed before the result is tested, so a failed write does not leave the chunk behind.
        disposeHandle(chunk);
        if (!ok) return false;
    }
    return true;
}

// ---- registered owner and organisation (1015) ---------------------------------------------

bool serializeOwnerRecord(StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kOwnerHeadSize, at)) return false;
    const std::int32_t owner = ownerBlockSize(ownerText);
    const std::int32_t organisation = ownerBlockSize(organisationText);
    RecordWriter w = blockWriter(p.block, at, kOwnerHeadSize);
    w.putI32(8, owner);
    w.putI32(12, kOwnerHeadSize);
    w.putI32(16, organisation);
    // The second block starts behind the first and its padding. With two 256-byte blocks that need
    // no padding, the owner is at 24, the organisation at 24 + 256 = 280, and the record ends at
    // 536.
    w.putI32(20, kOwnerHeadSize + paddedLength(owner));
    const std::int32_t t = kOwnerHeadSize + paddedLength(owner) + paddedLength(organisation);
    finishHead(p.block, at, 1015, t);
    total += t;
    return true;
}

bool writeOwnerRecord(StreamPass2& p) {
    RecordReader head = headReader(p, kOwnerHeadSize);
    const std::int32_t owner = head.getI32(8);
    const std::int32_t organisation = head.getI32(16);
    if (!head.ok() || !copyHead(p, kOwnerHeadSize)) return false;
    // The order must follow the offsets in the head, owner first. If the owner's block fails, the
    // organisation's is not attempted.
    return writeTextBlock(p, ownerText, owner) && writeTextBlock(p, organisationText, organisation);
}
