// The record stream of a document: a 528-byte header record, then tagged
// records, each chunk padded with zeros to a multiple of 8 bytes.
//
// The stream is written in two passes over the current document.  Pass 1
// (serializeSiteModel) builds every record head, and the fixed records whole,
// in a memory block and adds up the length of the stream; pass 2
// (writeSiteModel) walks the same heads again and writes each, followed by
// the record's payload taken from the live document, to the open global
// file.  The caller compares the two totals: they agree only when every head
// describes exactly the chunks pass 2 writes.  The document must not change
// between the passes.
//
// A normal save writes only the items whose state is above 0, with their
// operation serials as 0; a quiet save (autosave) writes every slot of every
// table with its serial, and leaves out the contour lines and levels.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/memory.h"

inline constexpr std::int16_t kRecordMagic = 0x2323;  // "##"
inline constexpr std::int32_t kStreamFormatVersion = 60002;
inline constexpr std::int32_t kHeaderRecordSize = 528;
// First size of the pass-1 block and its growth step.
inline constexpr std::int32_t kStreamBlockSize = 10240;
inline constexpr std::int32_t kStreamBlockGrowth = 524288;

// Zero bytes that follow a chunk of n bytes.
constexpr std::int32_t chunkPadding(std::int32_t n) { return (8 - n % 8) % 8; }
constexpr std::int32_t paddedLength(std::int32_t n) { return n + chunkPadding(n); }

// Makes sure the block holds n bytes after the offset, growing it by whole
// 512 KB steps (zero-filled).  False only for a null block.
bool reserveBlockSpace(Handle block, std::int32_t offset, std::int32_t n);

// Writes n bytes, then their zero padding, to the stream output and adds
// both to streamBytesWritten().  False when either write falls short (the
// running count is then not advanced).
bool writePaddedRecord(std::int32_t fileRef, std::int32_t n, const void* data);
// Bytes pass 2 has written so far, padding included.
std::int32_t streamBytesWritten();

// Where pass 2 writes: the global file unless a test sets another output
// (null restores the global file).  The function returns the bytes written.
using StreamOutput = std::int32_t (*)(const void* data, std::int32_t count);
void setStreamOutput(StreamOutput output);

// The local clock that dates the header record; null restores the system
// clock.  The function fills the local date and time and returns true.
using StreamClock = bool (*)(std::tm& local);
void setStreamClock(StreamClock clock);
// The local date and time of that clock; false when it gave none.
bool streamLocalTime(std::tm& local);
// The day number of a broken-down local date: years since 1900 x 366 + month
// from 0 x 31 + day of the month + 695431.
int dayNumberOf(const std::tm& date);

// One progress step: mode 1 counts the progress counter and refreshes the
// status bar every 8 x divisor steps; mode 0 advances the position and
// refreshes every divisor positions.  2 when the poll saw Esc, else 1; the
// writers never act on it: a stream once begun is not cancelled.
int progressStep(int mode);

// The registered owner and organisation that the stream carries: read from
// the settings before a save, released after it.
void prepareOwnerStrings();
void releaseOwnerStrings();

// Pass 1: writes the heads into `block` from offset 0 and adds the length of
// the stream to `total` (the caller sets it to 0 first).
bool serializeSiteModel(Handle block, int progressText, int progressPosition, int progressDivisor,
                        int* progressCounter, std::int32_t* total, bool quiet);
// Pass 2: writes the stream to the file and returns in `total` the bytes
// written, padding included.
bool writeSiteModel(std::int32_t fileRef, Handle block, int progressText, int progressPosition,
                    int progressDivisor, int* progressCounter, std::int32_t* total, bool quiet);
