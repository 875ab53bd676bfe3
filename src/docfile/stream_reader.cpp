#include "docfile/stream_reader.h"

#include <algorithm>
#include <cstring>

#include "database/document_record.h"
#include "database/elevation_shift.h"
#include "docfile/closing_records.h"
#include "docfile/legacy_records.h"
#include "docfile/post_load.h"
#include "docfile/record_stream.h"
#include "docfile/table_readers.h"
#include "docfile/template_record.h"
#include "docfile/terrain_record.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "platform/file_object.h"

namespace {

ReaderState state;
ReadProgress progress;

constexpr std::int32_t kBufferStep = 3072;
constexpr std::int32_t kHeadBytes = 8;
constexpr std::int16_t kOwnerRecordType = 1015;
// The contour label settings: the last record the writer always writes.
constexpr std::int16_t kLabelSettingsRecordType = 1030;
// Streams from this version on carry their contour lines unless saved
// quietly; one without them has its contours found again.

// Types whose records the document reader reads; everything else is passed
// over by its length.
using Reader = bool (*)(std::int32_t, Handle);

Reader readerOf(std::int16_t type) {
    switch (type) {
    case 1:
        return readSettingsRecord;
    case 63:
        return readViewSettingsRecord;
    case 90:
    case 190:
        return readTemplateRecord;
    case 92:
        return readLineStyleTableRecord;
    case 11:
    case 111:
        return state.fileVersion > 55000 ? readLayerTableRecord : nullptr;
    case 13:
    case 113:
    case 213:
        return readDefaultPointRecord;
    case 14:
    case 114:
    case 214:
        return readDefaultLineRecord;
    case 15:
    case 115:
    case 215:
        return readDefaultArcRecord;
    case 61:
    case 161:
    case 261:
        return readDefaultCircleRecord;
    case 16:
    case 116:
    case 216:
        return readDefaultTextRecord;
    case 59:
    case 159:
    case 259:
        return readDefaultPolylineRecord;
    case 60:
    case 160:
    case 260:
        return readDefaultCurveRecord;
    case 18:
    case 118:
    case 218:
        return readDefaultFillRecord;
    case 19:
    case 119:
    case 219:
        return readDefaultSectionDrawingRecord;
    case 20:
    case 120:
    case 220:
    case 320:
        return readDefaultDimensionRecord;
    case 21:
    case 121:
    case 221:
        return readDefaultBlockRefRecord;
    case 22:
    case 122:
    case 222:
    case 322:
        return readDefaultBlockRecord;
    case 1027:
    case 1127:
    case 1227:
        return readTerrainModelRecord;
    default:
        if (Reader site = siteRecordReader(type)) return site;
        return tableRecordReader(type);
    }
}

// The 8 head bytes at `bytes` in host order.
RecordHead headFrom(const std::uint8_t* bytes) {
    RecordReader r(bytes, kHeadBytes, streamByteOrder());
    RecordHead head;
    head.magic = r.getI16(0);
    head.type = r.getI16(2);
    head.length = r.getI32(4);
    return head;
}

bool seekBack(std::int32_t file, std::int32_t n) {
    std::int32_t distance = -n;
    seekFileRelative(file, distance);
    return distance == -n;
}

// A damaged terrain model costs only itself: the record its reader refused
// is passed over by the length in its head at `start`, and the rest of the
// document is read. False when that length does not end within the stream:
// then the stream itself is damaged.
bool passOverRefusedTerrainModel(std::int32_t file, std::int32_t start, std::int32_t length) {
    const std::int64_t end = static_cast<std::int64_t>(start) + length;
    if (length < kHeadBytes || end > state.streamEnd) return false;
    const auto wanted = static_cast<std::int32_t>(end - getFilePosition());
    std::int32_t distance = wanted;
    seekFileRelative(file, distance);
    if (distance != wanted) return false;
    state.terrainModelRefused = true;
    return true;
}

}  // namespace

ReaderState& readerState() { return state; }

ByteOrder streamByteOrder() { return state.byteOrderMark == kMarkBig ? ByteOrder::Big : ByteOrder::Little; }

ReadProgress& readProgress() { return progress; }

// ---- buffers and payload reads -------------------------------------------------------------

bool prepareRecordBuffer(Handle buffer, std::int32_t n) {
    if (!buffer || n < 0) return false;
    const std::int32_t size = getHandleSize(buffer);
    if (n > size) setHandleSize(buffer, size + (n / kBufferStep + 1) * kBufferStep);
    // Only the record's own bytes are read back; the rest of a buffer grown
    // by an earlier, longer record is never looked at.
    std::memset(buffer->data, 0, static_cast<std::size_t>(n));
    return true;
}

std::int64_t streamBytesLeft() { return std::max<std::int64_t>(0, state.streamEnd - getFilePosition()); }

bool readExact(std::int32_t file, std::int32_t n, void* destination) {
    if (n < 0 || n > streamBytesLeft()) return false;
    if (n == 0) return true;
    std::int32_t count = n;
    readFile(file, count, destination);
    return count == n;
}

bool readIntoBlock(std::int32_t file, std::int32_t n, void* block) {
    std::uint8_t scratch[8];
    if ((!block && n > 0) || !readExact(file, n, block) || !readExact(file, fillBytes(n), scratch))
        return false;
    progress.advance(getFilePosition());
    return true;
}

bool readRecordData(std::int32_t file, std::int32_t n, Handle buffer) {
    if (!buffer || n < 0 || n > getHandleSize(buffer)) return false;
    return readIntoBlock(file, n, buffer->data);
}

bool ensureHandle(Handle& h, std::int32_t n) {
    if (n < 0) return false;
    if (!h) {
        h = newHandle(n);
        return true;
    }
    setHandleSize(h, n);
    return true;
}

bool skipRecord(std::int32_t file, std::int32_t length) {
    if (length < 0 || length > streamBytesLeft()) return false;
    std::int32_t distance = length;
    seekFileRelative(file, distance);
    return distance == length;
}

// ---- progress ----------------------------------------------------------------------------------

void ReadProgress::begin(std::int32_t startPosition, std::int32_t total, bool cancellable) {
    start_ = startPosition;
    total_ = total;
    next_ = 0.0;
    step_ = total * 0.05;
    cancellable_ = cancellable;
    shown_ = 0;
}

bool ReadProgress::advance(std::int32_t position) {
    const double done = static_cast<double>(position) - start_;
    if (done <= next_) return true;
    // A total of zero or less gives no step: the threshold moves straight to
    // the bytes done, so the loop below cannot run forever.
    if (step_ <= 0.0) {
        next_ = done;
    } else {
        while (next_ < done) next_ += step_;
    }
    shown_ = static_cast<std::int32_t>(next_);
    const int answer = checkCancel(total_, shown_);
    return !(cancellable_ && answer == 0);
}

void ReadProgress::end() {
    start_ = 0;
    total_ = -1;
}

// ---- the stream ----------------------------------------------------------------------------

void resetReaderState() {
    disposeHandle(state.loadedLayers);
    state.loadedLayerCount = 0;
    releaseLegacyLists();
    state.contourSettingsSeen = false;
    state.terrainModelRead = false;
    state.terrainModelRefused = false;
    state.elevationOffset = 0.0;
    state.pondsShown = 0;
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    doc->points.nextId = 1;
    for (RecordTable* t : {&doc->lines, &doc->circles, &doc->vertexLists, &doc->blockReferences, &doc->hatches,
                           &doc->sectionDrawings, &doc->dimensions, &doc->blocks, &doc->roads, &doc->paths,
                           &doc->blockModels, &doc->plateaus, &doc->housePlots, &doc->boundaries})
        t->nextId = 1;
    doc->texts.nextId = 1;
    doc->contours.nextId = 1;
    doc->laneSegmentNextId = 1;
    doc->lanes.nextId = 1;
    doc->crossings.nextId = 1;
}

bool readFileHeader(std::int32_t file, Handle recordBuffer) {
    if (!prepareRecordBuffer(recordBuffer, kHeaderRecordSize) ||
        !readRecordData(file, kHeaderRecordSize, recordBuffer))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(recordBuffer->data);
    std::int16_t magic = 0;
    std::int16_t mark = 0;
    std::memcpy(&magic, bytes, 2);
    std::memcpy(&mark, bytes + 12, 2);
    // Both the magic and the marks read the same in either byte order.
    if (magic != kRecordMagic || (mark != kMarkLittle && mark != kMarkBig)) return false;
    state.byteOrderMark = mark;
    RecordReader r(bytes, kHeaderRecordSize, streamByteOrder());
    if (r.getI16(2) != 0) return false;
    state.fileVersion = r.getI32(8);
    return state.fileVersion >= kOldestReadableVersion;
}

bool readRecordHeader(std::int32_t file, Handle headBuffer, RecordHead& head) {
    if (!headBuffer || getHandleSize(headBuffer) < kHeadBytes) return false;
    auto* bytes = static_cast<std::uint8_t*>(headBuffer->data);
    std::int16_t magic = 0;
    if (!readExact(file, 2, &magic)) return false;
    if (magic != kRecordMagic) {
        // Pass over single bytes up to the next two '#' in a row.
        bool armed = false;
        for (;;) {
            std::uint8_t c = 0;
            if (!readExact(file, 1, &c)) return false;
            if (c != '#') {
                armed = false;
            } else if (armed) {
                break;
            } else {
                armed = true;
            }
        }
        magic = kRecordMagic;
    }
    std::memcpy(bytes, &magic, 2);
    if (!readExact(file, 6, bytes + 2)) return false;
    head = headFrom(bytes);
    return seekBack(file, kHeadBytes);
}

bool peekRecordHeader(std::int32_t file, Handle recordBuffer, int count, const std::int16_t* types,
                      std::int16_t& found) {
    state.peekStatus = PeekFound;
    if (!prepareRecordBuffer(recordBuffer, kHeadBytes) || !readExact(file, kHeadBytes, recordBuffer->data)) {
        state.peekStatus = PeekShortHead;
        return false;
    }
    const RecordHead head = headFrom(static_cast<const std::uint8_t*>(recordBuffer->data));
    int match = -1;
    if (head.magic != kRecordMagic) {
        state.peekStatus = PeekBadMagic;
    } else {
        for (int i = 0; i < count && match < 0; ++i)
            if (types[i] == head.type) match = i;
        if (match < 0) state.peekStatus = PeekOtherType;
    }
    if (!seekBack(file, kHeadBytes)) {
        state.peekStatus = PeekSeekFailed;
        return false;
    }
    if (state.peekStatus != PeekFound) return false;
    found = types[match];
    return true;
}

bool readDocumentRecords(std::int32_t file, Handle recordBuffer, std::int32_t streamLength) {
    const std::int32_t start = getFilePosition();
    state.streamEnd = static_cast<std::int64_t>(start) + std::max(streamLength, 0);
    progress.begin(start, streamLength, false);
    resetReaderState();
    Handle headBuffer = newHandle(kHeadBytes);
    bool ok = readFileHeader(file, recordBuffer);
    bool sawSettings = false;
    bool sawOwner = false;
    bool sawLabelSettings = false;
    RecordHead head;
    while (ok && readRecordHeader(file, headBuffer, head)) {
        if (head.type == 1) sawSettings = true;
        if (head.type == kOwnerRecordType) sawOwner = true;
        if (head.type == kLabelSettingsRecordType) sawLabelSettings = true;
        if (head.type == 82) state.contourSettingsSeen = true;
        const Reader reader = readerOf(head.type);
        if (reader == readTerrainModelRecord) state.terrainModelRead = true;
        const std::int32_t before = getFilePosition();
        // A record shorter than its own head cannot be passed over: the
        // stream cannot be read on.
        ok = reader ? reader(file, recordBuffer) : (head.length >= kHeadBytes && skipRecord(file, head.length));
        if (!ok && reader == readTerrainModelRecord)
            ok = passOverRefusedTerrainModel(file, before, head.length);
        // A reader that took the record as absent read nothing; the same head
        // would come again.
        if (ok && getFilePosition() == before) ok = false;
    }
    disposeHandle(headBuffer);
    progress.end();
    // A stream of the current version always holds the settings, the owner
    // record and, last of all, the contour label settings; one without them
    // was cut short (the terrain model and the label settings stand behind
    // the owner record), and opening what is left would lose the rest
    // without a word.  Older versions are read as far as they go.
    if (ok && state.fileVersion >= kStreamFormatVersion && !(sawSettings && sawOwner && sawLabelSettings))
        ok = false;
    if (!ok) abandonDocumentRead();
    return ok;
}

void abandonDocumentRead() {
    disposeHandle(state.loadedLayers);
    state.loadedLayerCount = 0;
    releaseLegacyLists();
}

void finishDocumentRead() {
    // Merges the loaded layers too.
    fixupLegacyStyles();
    // The items only (mode 2): the terrain model is read with its own heights.
    shiftElevations(-state.elevationOffset, 2);
}

bool readDocument(std::int32_t file, Handle recordBuffer, std::int32_t streamLength) {
    if (!readDocumentRecords(file, recordBuffer, streamLength)) return false;
    finishDocumentRead();
    return true;
}

bool openDocumentFile(const char* path) {
    if (!path || !*path || !currentDocument) return false;
    if (openFile(path, -1, nullptr, true) != 0) return false;
    Handle buffer = newHandle(16);
    const bool ok = readDocument(0, buffer, getFileSize());
    disposeHandle(buffer);
    closeFile();
    return ok;
}
