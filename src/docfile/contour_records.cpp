// Contour lines (81 with their pieces 83), the contour-line table 82, the
// document's contour levels (1011 with one 1012 per level), the two change
// lists of the surface (1028, 1029) and the contour label settings (1030)
// that close the stream.
#include <algorithm>
#include <cstring>
#include <vector>

#include "contours/contour_drivers.h"
#include "contours/contour_finder.h"
#include "contours/contour_set.h"
#include "records/contour_codecs.h"
#include "database/change_records.h"
#include "database/contour_line_ops.h"
#include "records/item_codecs.h"
#include "database/item_insertion.h"
#include "docfile/closing_records.h"
#include "docfile/element_blocks.h"
#include "docfile/feature_records.h"
#include "docfile/reader_support.h"

namespace {

constexpr std::int32_t kLineHead = 128;
constexpr std::int32_t kPieceHead = 88;
constexpr std::int32_t kVertexBytes = 32;
constexpr std::int32_t kLevelSetHead = 24;
constexpr std::int32_t kLevelHead = 32;
constexpr std::int32_t kListHead = 40;
constexpr std::int32_t kPointElementHead = 16;
constexpr std::int32_t kPointBytes = 88;
constexpr std::int32_t kLabelRecordSize = 280;
constexpr std::int32_t kLabelFaceBytes = 256;

// The pieces of a line that its storage really holds.
std::int32_t heldPieces(const ContourLine& line) {
    return std::clamp(line.pieceCount, 0, line.pieces._data.data ? line.pieces._limit : 0);
}

DDynArray<ContourPiece>& piecesOf(const ContourLine& line) {
    // Reading the pieces raises the lock count only, which is run-time state.
    return const_cast<DDynArray<ContourPiece>&>(line.pieces);
}

}  // namespace

// ---- 81 with 83 ------------------------------------------------------------------------------

bool serializeContourLineRecord(const ContourLine& line, StreamPass1& p, std::int32_t& total, bool keepSerial) {
    std::int32_t at = 0;
    if (!reserveHead(p, kLineHead, at)) return false;
    const std::int32_t pieces = heldPieces(line);
    std::int32_t payload = 0;
    const ContourPiece* list = piecesOf(line).lock();
    for (std::int32_t k = 0; k < pieces; ++k) {
        const ContourPiece& piece = list[k];
        const std::int32_t vertices = std::max(piece.vertexCount, 0);
        std::int32_t pat = 0;
        if (!reserveHead(p, kPieceHead, pat)) {
            piecesOf(line).unlock();
            return false;
        }
        RecordWriter w = blockWriter(p.block, pat, kPieceHead);
        w.putPoint2(8, piece.start);
        w.putPoint2(24, piece.startTangent);
        w.putPoint2(40, piece.end);
        w.putPoint2(56, piece.endTangent);
        w.putI32(72, vertices);
        w.putI32(76, vertices * kVertexBytes);
        w.putI32(80, kPieceHead);
        const std::int32_t t = kPieceHead + vertices * kVertexBytes;
        finishHead(p.block, pat, 83, t);
        payload += t;
    }
    piecesOf(line).unlock();
    RecordWriter w = blockWriter(p.block, at, kLineHead);
    putItemHeader(w, 8, headerAsSaved(line.header, keepSerial));
    putPropertyBlock(w, 48, line.props);
    w.putF64(72, line.level);
    for (int k = 0; k < 4; ++k) w.putF64(80 + 8 * k, line.box[k]);
    w.putI32(112, pieces);
    w.putI32(116, payload);
    w.putI32(120, kLineHead);
    w.putU8(124, line.smooth);
    finishHead(p.block, at, 81, kLineHead + payload);
    total += kLineHead + payload;
    return true;
}

bool writeContourLineRecord(const ContourLine& line, StreamPass2& p) {
    RecordReader head = headReader(p, kLineHead);
    const std::int32_t pieces = head.getI32(112);
    if (!head.ok() || !copyHead(p, kLineHead)) return false;
    if (pieces > heldPieces(line)) return false;
    const ContourPiece* list = piecesOf(line).lock();
    bool ok = true;
    for (std::int32_t k = 0; ok && k < pieces; ++k) {
        RecordReader ph = headReader(p, kPieceHead);
        const std::int32_t vertices = ph.getI32(72);
        ok = ph.ok() && copyHead(p, kPieceHead);
        if (!ok || vertices <= 0) continue;
        DDynArray<ContourVertex>& store = const_cast<DDynArray<ContourVertex>&>(list[k].vertices);
        if (!store._data.data || store._limit < vertices) continue;  // no chunk: the totals disagree
        std::vector<std::uint8_t> chunk(static_cast<std::size_t>(vertices) * kVertexBytes);
        RecordWriter w(chunk.data(), chunk.size(), ByteOrder::Little);
        const ContourVertex* v = store.lock();
        for (std::int32_t j = 0; j < vertices; ++j) {
            RecordWriter one = w.sub(static_cast<std::size_t>(j) * kVertexBytes, kVertexBytes);
            encodeRecord(v[j], one);
        }
        store.unlock();
        ok = w.ok() && writeChunk(p, chunk.data(), static_cast<std::int32_t>(chunk.size()));
    }
    piecesOf(line).unlock();
    return ok;
}

namespace {

bool readContourPiece(std::int32_t file, Handle buffer, ContourLine& line, std::int32_t k) {
    if (!peekType(file, buffer, {83})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kPieceHead, bytes);
    const std::int32_t vertices = r.getCount(72);
    const std::int32_t dataBytes = r.getI32(76);
    // The vertex data the piece names must hold its vertices.
    if (!r.ok() || vertices > streamBytesLeft() / kVertexBytes ||
        dataBytes < static_cast<std::int64_t>(vertices) * kVertexBytes)
        return false;
    ContourPiece scalars;
    r.getPoint2(8, scalars.start);
    r.getPoint2(24, scalars.startTangent);
    r.getPoint2(40, scalars.end);
    r.getPoint2(56, scalars.endTangent);
    if (!setContourPiece(&line, k, scalars)) return false;
    if (vertices == 0) return true;
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(vertices) * kVertexBytes);
    if (!readIntoBlock(file, static_cast<std::int32_t>(chunk.size()), chunk.data())) return false;
    RecordReader v(chunk.data(), chunk.size(), streamByteOrder());
    ContourPiece* piece = line.pieces.elementAt(k);
    if (!piece) return false;
    for (std::int32_t j = 0; j < vertices; ++j) {
        RecordReader one = v.sub(static_cast<std::size_t>(j) * kVertexBytes, kVertexBytes);
        ContourVertex vertex;
        if (!decodeRecord(one, vertex) || !setContourPieceVertex(piece, j, vertex)) return false;
    }
    return true;
}

}  // namespace

bool readContourLineRecord(std::int32_t file, Handle buffer, ContourLine& line) {
    if (!peekType(file, buffer, {81})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kLineHead, bytes);
    const std::int32_t pieces = r.getCount(112);
    if (!r.ok() || pieces > streamBytesLeft() / kPieceHead) return false;
    getItemHeader(r, 8, line.header);
    line.header.kind = Kind::ContourLine;
    getPropertyBlock(r, 48, line.props);
    line.level = r.getF64(72);
    for (int k = 0; k < 4; ++k) line.box[k] = r.getF64(80 + 8 * k);
    line.smooth = r.getU8(124);
    clearContourPieces(&line);
    for (std::int32_t k = 0; k < pieces; ++k)
        if (!readContourPiece(file, buffer, line, k)) return false;
    return true;
}

// ---- 82: the contour-line table -------------------------------------------------------------

namespace {

// Makes contour lines 0..n-1 newly constructed ones again (destroyed, their
// bytes zeroed, constructed), keeping the storage when it has room for n:
// a document read over and over does not allocate its table anew per read.
// The lines beyond keep what they hold (their pieces released already).
// Without room, the table is made anew with n lines.
bool renewFirstSlots(DDynArray<ContourLine>& storage, std::int32_t n) {
    if (storage._data.lockCount != 0) return false;
    if (!storage._data.data || n > storage._limit) return storage.setLimit(n);
    ContourLine* lines = storage.lock();
    for (std::int32_t i = 0; i < n; ++i) {
        ElementTraits<ContourLine>::destroy(lines + i);
        std::memset(static_cast<void*>(lines + i), 0, sizeof(ContourLine));
        ElementTraits<ContourLine>::construct(lines + i);
    }
    storage.unlock();
    return true;
}

const ContourLine* storedContour(DocumentRecord& doc, std::int32_t i) {
    return i < doc.contours.count ? doc.contours.storage.elementAt(i) : nullptr;
}

bool serializeContour(const ContourLine& line, StreamPass1& p, std::int32_t& total) {
    return serializeContourLineRecord(line, p, total, false);
}

}  // namespace

bool serializeContourTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    if (p.quiet) return true;  // a quiet save finds the contours again on loading
    return serializeItemTable(
        p, 82, doc.contours.count, doc.contours.nextId, [&](int i) { return storedContour(doc, i); },
        serializeContour, total);
}

bool writeContourTable(DocumentRecord& doc, StreamPass2& p) {
    if (p.quiet) return true;
    return writeItemTable(
        p, doc.contours.count, [&](int i) { return storedContour(doc, i); }, writeContourLineRecord);
}

bool readContourTableRecord(std::int32_t file, Handle buffer) {
    if (!peekType(file, buffer, {82})) return false;
    RecordReader r = readRecordInto(file, buffer, kTableRecordHead);
    const std::int32_t count = r.getI32(8);
    const std::int32_t nextId = r.getI32(20);
    if (!r.ok() || count < 0 || count > kMaxTableRecords || count > streamBytesLeft() / kLineHead) return false;
    DocumentRecord& doc = *currentDocument;
    GrowableTable<ContourLine>& table = doc.contours;
    destroyContourRange(table.storage, 0, table.storage._limit);
    table.storage._count = 0;
    table.count = 0;
    // Storage with room for the records is kept (a document read over and
    // over does not allocate it anew per read).
    if (!renewFirstSlots(table.storage, count + 1)) return false;
    table.nextId = nextId;
    for (std::int32_t i = 0; i <= count; ++i) initContourLine(table.storage.elementAt(i));
    for (std::int32_t i = 0; i < count; ++i) {
        table.count = i + 1;
        table.storage._count = i + 1;
        if (!readContourLineRecord(file, buffer, *table.storage.elementAt(i))) return false;
    }
    return true;
}

void findContoursAfterLoading() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // The run must complete: Esc does not stop it.
    doc->surfaceCancel = 0;
    doc->contourFindCancelAllowed = 0;
    int status = 1;
    if (findContoursOrPonds(status, 1)) drawContours();
    doc->surfaceCancel = 1;
    doc->contourFindCancelAllowed = 1;
}

// ---- 1011 with 1012: the contour levels ------------------------------------------------------

namespace {

// The levels and lines that the storage really holds.
std::int32_t heldLevels(const ContourSet& set) {
    return std::clamp(set.levelCount, 0, set.levels._data.data ? set.levels._limit : 0);
}

std::int32_t heldLines(const ContourLevel& level) {
    return std::clamp(level.lineCount, 0, level.lines._data.data ? level.lines._limit : 0);
}

// Reading the levels and lines raises their lock counts only, which is
// run-time state.
ContourLevelArray& levelsOf(const ContourSet& set) { return const_cast<ContourLevelArray&>(set.levels); }
ContourLineArray& linesOf(const ContourLevel& level) { return const_cast<ContourLineArray&>(level.lines); }

bool serializeContourLevel(const ContourLevel& level, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kLevelHead, at)) return false;
    const std::int32_t lines = heldLines(level);
    std::int32_t payload = 0;
    const ContourLine* list = linesOf(level).lock();
    bool ok = true;
    for (std::int32_t i = 0; ok && i < lines; ++i) ok = serializeContourLineRecord(list[i], p, payload, false);
    linesOf(level).unlock();
    if (!ok) return false;
    RecordWriter w = blockWriter(p.block, at, kLevelHead);
    w.putF64(8, level.z);
    w.putI32(16, lines);
    w.putI32(20, payload);
    w.putI32(24, kLevelHead);
    w.putI32(28, 0);
    finishHead(p.block, at, 1012, kLevelHead + payload);
    total += kLevelHead + payload;
    return w.ok();
}

bool writeContourLevel(const ContourLevel& level, StreamPass2& p) {
    RecordReader head = headReader(p, kLevelHead);
    const std::int32_t lines = head.getI32(16);
    if (!head.ok() || !copyHead(p, kLevelHead) || lines > heldLines(level)) return false;
    const ContourLine* list = linesOf(level).lock();
    bool ok = true;
    for (std::int32_t i = 0; ok && i < lines; ++i) ok = writeContourLineRecord(list[i], p);
    linesOf(level).unlock();
    return ok;
}

}  // namespace

bool serializeContourLevels(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    if (p.quiet) return true;  // a quiet save finds the contours again on loading
    const ContourSet& set = doc.contourSet;
    std::int32_t at = 0;
    if (!reserveHead(p, kLevelSetHead, at)) return false;
    const std::int32_t levels = heldLevels(set);
    std::int32_t payload = 0;
    const ContourLevel* list = levelsOf(set).lock();
    bool ok = true;
    for (std::int32_t k = 0; ok && k < levels; ++k) ok = serializeContourLevel(list[k], p, payload);
    levelsOf(set).unlock();
    if (!ok) return false;
    RecordWriter w = blockWriter(p.block, at, kLevelSetHead);
    w.putI32(8, levels);
    w.putI32(12, payload);
    w.putI32(16, kLevelSetHead);
    w.putI32(20, 0);
    finishHead(p.block, at, 1011, kLevelSetHead + payload);
    total += kLevelSetHead + payload;
    return w.ok();
}

bool writeContourLevels(DocumentRecord& doc, StreamPass2& p) {
    if (p.quiet) return true;
    const ContourSet& set = doc.contourSet;
    RecordReader head = headReader(p, kLevelSetHead);
    const std::int32_t levels = head.getI32(8);
    if (!head.ok() || !copyHead(p, kLevelSetHead) || levels > heldLevels(set)) return false;
    const ContourLevel* list = levelsOf(set).lock();
    bool ok = true;
    for (std::int32_t k = 0; ok && k < levels; ++k) ok = writeContourLevel(list[k], p);
    levelsOf(set).unlock();
    return ok;
}

// ---- 1028 and 1029: the change lists ----------------------------------------------------------

namespace {

template <class T>
std::int32_t listCount(const DDynArray<T>& list) {
    return std::min(list._count, list._limit);
}

// Whether the save writes an entry: a quiet save every entry, a normal save
// the live ones (state above 0), as for the item tables.  The entries an
// Undo took back stay out of the file, so that the document saved after
// the Undo is the one saved before the operation.
template <class T>
bool entryIsWritten(const T& entry, bool quiet) {
    return quiet || entry.header.state > 0;
}

template <class T>
std::int32_t writtenCount(DDynArray<T>& list, bool quiet) {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < listCount(list); ++i)
        if (entryIsWritten(*list.elementAt(i), quiet)) ++n;
    return n;
}

template <class T>
bool listIsWritten(DDynArray<T>& list, bool quiet) {
    return list._data.data && list._data.lockCount >= 0 && list._limit > 0 && list._count >= 1 &&
           writtenCount(list, quiet) >= 1;
}

// The head names the list's capacity and growth step.  A quiet save writes
// every entry and the list as it is; a normal save writes the live entries
// and the capacity a list of just those grown five at a time has, so that
// the room an operation added and an Undo took back leaves no trace.
template <class T>
void fillListHead(StreamPass1& p, std::int32_t at, std::int16_t type, DDynArray<T>& list, std::int32_t payload,
                  std::int32_t& total) {
    const std::int32_t written = writtenCount(list, p.quiet);
    const std::int32_t capacity = p.quiet ? list._limit
                                          : std::max(1, (written + kChangeListStep - 1) / kChangeListStep) *
                                                kChangeListStep;
    RecordWriter w = blockWriter(p.block, at, kListHead);
    w.putI32(8, capacity);
    w.putI32(12, written);
    w.putI32(16, p.quiet ? list.delta() : kChangeListStep);
    w.putI32(20, capacity);
    w.putI32(24, -1);
    w.putI32(28, 32);
    w.putI32(32, payload);
    w.putI32(36, 0);
    const std::int32_t t = kListHead + paddedLength(payload);
    finishHead(p.block, at, type, t);
    total += t;
}

}  // namespace

bool serializeChangeLists(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    if (listIsWritten(doc.changedContours, p.quiet)) {
        const std::int32_t start = p.offset;
        std::int32_t at = 0;
        if (!reserveHead(p, kListHead, at)) return false;
        std::int32_t payload = 0;
        for (std::int32_t i = 0; i < listCount(doc.changedContours); ++i) {
            if (!entryIsWritten(*doc.changedContours.elementAt(i), p.quiet)) continue;
            if (!serializeContourLineRecord(*doc.changedContours.elementAt(i), p, payload, false)) {
                p.offset = start;
                return false;
            }
        }
        fillListHead(p, at, 1028, doc.changedContours, payload, total);
    }
    if (listIsWritten(doc.changedPoints, p.quiet)) {
        std::int32_t at = 0;
        if (!reserveHead(p, kListHead, at)) return false;
        const std::int32_t n = writtenCount(doc.changedPoints, p.quiet);
        for (std::int32_t i = 0; i < n; ++i) {
            std::int32_t eat = 0;
            if (!reserveHead(p, kPointElementHead, eat)) return false;
            RecordWriter w = blockWriter(p.block, eat, kPointElementHead);
            w.putI32(8, kPointBytes);
            w.putI32(12, kPointElementHead);
            finishHead(p.block, eat, 223, kPointElementHead + kPointBytes);
        }
        fillListHead(p, at, 1029, doc.changedPoints, n * (kPointElementHead + kPointBytes), total);
    }
    return true;
}

bool writeChangeLists(DocumentRecord& doc, StreamPass2& p) {
    if (listIsWritten(doc.changedContours, p.quiet)) {
        if (!copyHead(p, kListHead)) return false;
        for (std::int32_t i = 0; i < listCount(doc.changedContours); ++i) {
            const ContourLine& entry = *doc.changedContours.elementAt(i);
            if (entryIsWritten(entry, p.quiet) && !writeContourLineRecord(entry, p)) return false;
        }
    }
    if (listIsWritten(doc.changedPoints, p.quiet)) {
        if (!copyHead(p, kListHead)) return false;
        for (std::int32_t i = 0; i < listCount(doc.changedPoints); ++i) {
            if (!entryIsWritten(*doc.changedPoints.elementAt(i), p.quiet)) continue;
            if (!copyHead(p, kPointElementHead)) return false;
            std::uint8_t bytes[kPointBytes] = {};
            RecordWriter w(bytes, sizeof bytes, ByteOrder::Little);
            // Saved with serial 0, as the contour copies are: serials start
            // again when a document opens, and a kept one would let the
            // Undo of a later operation flip the entry.
            PointItem entry = *doc.changedPoints.elementAt(i);
            entry.header = headerAsSaved(entry.header, false);
            if (!encodeRecord(entry, w) || !writeChunk(p, bytes, kPointBytes)) return false;
        }
    }
    return true;
}

// ---- 1030: contour label settings -------------------------------------------------------------

bool serializeLabelSettingsRecord(const DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kLabelRecordSize, at)) return false;
    const DocumentSettings& s = doc.settings;
    RecordWriter w = blockWriter(p.block, at, kLabelRecordSize);
    w.putF64(8, s.contourLabelHeight);
    w.putI32(16, s.contourLabelColour);
    w.putBytes(24, s.contourLabelFace, strnlen(s.contourLabelFace, kLabelFaceBytes - 1));
    finishHead(p.block, at, 1030, kLabelRecordSize);
    total += kLabelRecordSize;
    return w.ok();
}

bool writeLabelSettingsRecord(StreamPass2& p) { return copyHead(p, kLabelRecordSize); }

bool readLabelSettingsRecord(std::int32_t file, Handle buffer) {
    if (!peekType(file, buffer, {1030})) return false;
    RecordReader r = readRecordInto(file, buffer, kLabelRecordSize);
    if (!r.ok()) return false;
    DocumentSettings& s = currentDocument->settings;
    s.contourLabelHeight = r.getF64(8);
    s.contourLabelColour = r.getI32(16);
    r.getBytes(24, s.contourLabelFace, kLabelFaceBytes);
    s.contourLabelFace[kLabelFaceBytes - 1] = 0;
    if (!r.ok()) return false;
    // The labels placed in the opened document take its settings.
    takeContourLabelSettings(currentDocument->contourLabelDefaults, s);
    return true;
}
