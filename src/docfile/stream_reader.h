// Reading a record stream back into the current document.
//
// The stream opens with the 528-byte header record, whose byte-order mark
// ("WW" little-endian, "MM" big-endian) and version rule the whole read.
// Then come tagged records: readDocument reads each record head, hands the
// record to the reader of its type and passes over every type it has no
// reader for by the record's total length.  Bytes that do not begin with
// "##" where a head should stand are passed over up to the next "##".
//
// Every per-type reader is called with the file on the first byte of its
// record, reads the record and everything nested in it, and leaves the file
// on the byte after it; false stops the read.  Fields are taken in the
// file's byte order through RecordReader, so a big-endian stream reads to
// the same document as its little-endian twin.
//
// Nothing from the file is trusted: every count, length and name is checked
// against the bytes of the stream that are left before it is used.
#pragma once

#include <cstdint>

#include "records/record_codec.h"
#include "platform/memory.h"

struct LayerRecord;

inline constexpr std::int16_t kMarkLittle = 0x5757;  // "WW"
inline constexpr std::int16_t kMarkBig = 0x4D4D;     // "MM"
inline constexpr std::int32_t kOldestReadableVersion = 50000;

// The outcome of the last peekRecordHeader.
enum PeekStatus : std::uint8_t {
    PeekFound = 0,      // an expected record stands next
    PeekShortHead = 1,  // the 8 head bytes did not all come
    PeekBadMagic = 2,
    PeekOtherType = 3,
    PeekSeekFailed = 4,
};

// State of the read under way, one set for the program; valid from
// resetReaderState to the end of readDocument.
struct ReaderState {
    std::int16_t byteOrderMark = kMarkLittle;
    std::int32_t fileVersion = 0;
    std::uint8_t peekStatus = PeekFound;
    bool contourSettingsSeen = false;
    // A terrain-model record was reached: the document's model was emptied
    // and filled from the stream (or left part-filled by a failed read).
    bool terrainModelRead = false;
    // The terrain-model record was damaged: it was passed over by its
    // length, the rest of the stream read, and the surface is built again
    // after the read.
    bool terrainModelRefused = false;
    double elevationOffset = 0.0;  // from the settings record
    std::uint8_t pondsShown = 0;   // from the settings record
    // Layers of the layer table, merged into the document after the read.
    std::int32_t loadedLayerCount = 0;
    Handle loadedLayers = nullptr;
    // File position just past the stream: the bound of every length check.
    std::int64_t streamEnd = 0;
};
ReaderState& readerState();
// The byte order of the stream being read.
ByteOrder streamByteOrder();

// A record head as readRecordHeader delivers it (type and length in host
// order).
struct RecordHead {
    std::int16_t magic = 0;
    std::int16_t type = 0;
    std::int32_t length = 0;
};

// ---- buffers, payload reads and progress ------------------------------------------------

// Makes the Handle hold at least n bytes (growing it by whole 3072-byte
// steps beyond the request) and zero-fills its first n bytes, the record's;
// the bytes after them keep what they held.  False without a Handle or for a
// negative n.
bool prepareRecordBuffer(Handle buffer, std::int32_t n);
// Reads n bytes into the start of the buffer, then the zero fill up to a
// multiple of 8, and advances the read progress.  False when fewer bytes
// came, when n does not fit the buffer or runs past the stream.
bool readRecordData(std::int32_t file, std::int32_t n, Handle buffer);
// The same into a plain block of at least n bytes.
bool readIntoBlock(std::int32_t file, std::int32_t n, void* block);
// Resizes the Handle to n bytes, keeping its contents (new bytes zero), or
// allocates a zero-filled one when it is null.  False for a negative n.
bool ensureHandle(Handle& h, std::int32_t n);
// Reads exactly n bytes; false when fewer came.
bool readExact(std::int32_t file, std::int32_t n, void* destination);
// Moves forward exactly `length` bytes; false when the file could not move
// that far or the length is negative.
bool skipRecord(std::int32_t file, std::int32_t length);
// Bytes of the stream from the file position to its end (0 when past it).
std::int64_t streamBytesLeft();
// Number of fill bytes after a chunk of n bytes.
constexpr std::int32_t fillBytes(std::int32_t n) { return (8 - n % 8) % 8; }

// The status-bar progress of a read, moved in steps of 5 % of the stream.
class ReadProgress {
public:
    void begin(std::int32_t startPosition, std::int32_t total, bool cancellable);
    // False only when the read is cancellable and the poll saw a cancel.
    bool advance(std::int32_t position);
    void end();

    std::int32_t startPosition() const { return start_; }
    std::int32_t total() const { return total_; }
    double nextThreshold() const { return next_; }
    double step() const { return step_; }
    // The position last reported to the indicator.
    std::int32_t shownPosition() const { return shown_; }

private:
    std::int32_t start_ = 0;
    std::int32_t total_ = -1;
    double next_ = 0.0;
    double step_ = 0.0;
    bool cancellable_ = false;
    std::int32_t shown_ = 0;
};
ReadProgress& readProgress();

// ---- the stream ----------------------------------------------------------------------------

// Clears the reader state before a read and sets the next-id counter of
// every item table of the current document to 1.
void resetReaderState();
// Reads and checks the 528-byte header record; sets the byte-order mark and
// the file version.
bool readFileHeader(std::int32_t file, Handle recordBuffer);
// Reads the next record head (passing over bytes up to the next "##") and
// leaves the file on the record's first byte.  False at the end of the
// stream or when the head cannot be read whole.
bool readRecordHeader(std::int32_t file, Handle headBuffer, RecordHead& head);
// Reads 8 bytes, checks them against `count` acceptable types and seeks
// back; sets peekStatus, and `found` on success.
bool peekRecordHeader(std::int32_t file, Handle recordBuffer, int count, const std::int16_t* types,
                      std::int16_t& found);
// Reads the whole stream of streamLength bytes from the file position into
// the current document and runs the post-load pass (finishDocumentRead).
// True when the header was valid and no reader failed.
bool readDocument(std::int32_t file, Handle recordBuffer, std::int32_t streamLength);
// The two halves of readDocument.  readDocumentRecords reads the records
// only; on failure it has already abandoned the read.  After a successful
// one, either finishDocumentRead brings the document up to the current data
// model (the post-load pass, then the items' elevation offset) or
// abandonDocumentRead releases the loaded layers and the lists the readers
// kept for that pass.
bool readDocumentRecords(std::int32_t file, Handle recordBuffer, std::int32_t streamLength);
void finishDocumentRead();
void abandonDocumentRead();

// ---- per-type readers: the document-wide records -------------------------------------------

bool readSettingsRecord(std::int32_t file, Handle recordBuffer);
bool readViewSettingsRecord(std::int32_t file, Handle recordBuffer);
bool readLineStyleTableRecord(std::int32_t file, Handle recordBuffer);
bool readLineStyleRecord(std::int32_t file, Handle recordBuffer, int index);
bool readLayerTableRecord(std::int32_t file, Handle recordBuffer);
// Moves the loaded layers into the document's table (the next layer id is
// raised above the largest loaded id, and to at least 125) and releases
// them.
void mergeLoadedLayers();

// ---- per-type readers: the item defaults ---------------------------------------------------

bool readDefaultPointRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultLineRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultArcRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultCircleRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultTextRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultPolylineRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultCurveRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultFillRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultSectionDrawingRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultDimensionRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultBlockRefRecord(std::int32_t file, Handle recordBuffer);
bool readDefaultBlockRecord(std::int32_t file, Handle recordBuffer);

struct DBText;
// Reads one nested type-226 text record (no peek: it must follow).
bool readEmbeddedText(std::int32_t file, Handle recordBuffer, DBText& text);

// ---- opening a file --------------------------------------------------------------------------

// Reads the document file at `path` into the current document.  False when
// the file cannot be opened or its stream cannot be read.
bool openDocumentFile(const char* path);
