#pragma once
// Files: one global file object through which the program reads and writes
// every file, one file at a time, over the C library's buffered streams (a
// regular file open for reading only over a buffer of its own).
//
// The free functions follow the style of a classic file manager: counts are
// passed by reference and come back as the number of bytes really moved,
// seeks report the distance moved, opening reports 0 for success. Their
// first argument (a file reference) is accepted and ignored, because only
// one file is open at a time. Callers detect a short read or write by
// comparing the returned count with the count they asked for.

#include <cstdint>
#include <cstdio>

// Largest stream buffer the file object sets (32766, not 32767).
inline constexpr int32_t kFileBufferSize = 32766;

class BinFile {
public:
    BinFile() = default;
    ~BinFile();
    BinFile(const BinFile&) = delete;
    BinFile& operator=(const BinFile&) = delete;

    // Mode 1 reads ("rb"), mode 2 reads and writes ("r+b", never creates).
    // Buffer size 0 keeps the library's buffering, a negative size means
    // 32766 bytes, a positive size is capped at 32766 and set as a full
    // buffer. False when a file is open already, for another mode, or when
    // opening or setting the buffer fails (the file is then closed again).
    bool open(const char* name, int32_t mode, int32_t bufferSize);
    // False when no file was open.
    bool close();
    // Hands everything written so far to the disk (stream buffer flushed,
    // then synced); false when either step fails, which is how a write that
    // the buffer accepted but the disk refused comes to light.
    bool flushToDisk();
    // Origin 0 from the start, 1 from the current position, 2 from the end.
    // Returns the new position minus the base position (0 for origin 0, the
    // previous position for 1, the end of the file for 2); 0 when the seek
    // fails or the origin is unknown.
    int32_t seek(int32_t offset, int32_t origin);
    // The file's length; the position is restored. 0 without a file.
    int32_t size();
    // The current position, 0 without a file.
    int32_t position();
    // Reads up to count bytes; returns the bytes read.
    int32_t read(void* buffer, int32_t count);
    // Writes count bytes; returns the bytes written.
    int32_t write(const void* buffer, int32_t count);

    bool isOpen() const { return stream_ != nullptr; }

private:
    std::FILE* stream_ = nullptr;
    // The stream buffer we set: kept after a close for the next file that
    // asks for one, freed with the object.
    char* buffer_ = nullptr;
    int32_t bufferCapacity_ = 0;
    // A file open for reading only keeps its position here, as its reads
    // and seeks leave it: the stream library asks the system for it on
    // every ftell, and readers ask for the position before each record.
    bool readOnly_ = false;
    int32_t position_ = 0;
    // A regular file open for reading only with a buffer is read with
    // positioned reads into buffer_ (readSize_ bytes at a time), which holds
    // bufferFill_ bytes of the file from bufferStart_; a seek only moves
    // position_.
    bool ownReads_ = false;
    int32_t readSize_ = 0;
    int32_t bufferStart_ = 0;
    int32_t bufferFill_ = 0;

    // Reads at position_ through the buffer; returns the bytes read.
    int32_t readOwn(char* destination, int32_t count);
    // One positioned read of up to count bytes at position_ (retried when a
    // signal interrupts it); 0 at the end of the file or on an error.
    int32_t readAt(char* destination, int32_t count);
};

// The program-wide file object, closed at start and closed at exit when a
// file is still open.
BinFile& globalFile();

// True when the file can be opened for reading.
bool fileExists(const char* name);

// Opens the global file object read-only (mode 1) or for reading and writing
// (mode 2) with a 32766-byte buffer. 0 on success, 1 on failure (also when a
// file is open already; that file stays open).
int32_t openFile(const char* name, int32_t permission = -1, int32_t* fileRef = nullptr, bool readOnly = true);
// Reads up to count bytes at the current position; count and the result are
// the bytes really read (fewer at the end of the file, 0 without a file or
// for a count below 1).
int32_t readFile(int32_t fileRef, int32_t& count, void* buffer);
// Writes count bytes; count and the result are the bytes written.
int32_t writeFile(int32_t fileRef, int32_t& count, const void* buffer);
// Seeks to an absolute offset; offset and the result are the new position,
// or -1 when the seek failed.
int32_t seekFileAbsolute(int32_t fileRef, int32_t& offset);
// Seeks by a distance from the current position; distance and the result
// are the distance moved (0 when the seek failed).
int32_t seekFileRelative(int32_t fileRef, int32_t& distance);
// The current position.
int32_t getFilePosition(int32_t fileRef = -1);
// The file's length; the position does not change.
int32_t getFileSize(int32_t fileRef = -1);
// Closes the global file object.
void closeFile(int32_t fileRef = -1);
// Creates an empty file when none exists under the name (an existing file
// is left unchanged). The type and creator codes are accepted and not
// stored. 0 when the file was created or exists, 1 on failure.
int32_t createFileWithType(const char* name, int32_t fileType = 0, int32_t creator = 0, int32_t unused = 0);
// Deletes the file; 0 on success.
int32_t deleteFileByName(const char* name, int32_t unused = -1);

// Writes a file in place of `name` without ever leaving it half written: the
// global file object is opened on a new temporary beside it, `write` fills
// it, and only a write that answered true (and was closed) takes the name;
// otherwise the file under the name stays as it was.
enum class FileInPlaceResult { Written, CannotCreate, WriteFailed };
FileInPlaceResult writeFileInPlace(const char* name, bool (*write)(void* context), void* context);
