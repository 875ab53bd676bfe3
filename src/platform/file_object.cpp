#include "platform/file_object.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "desktop/replacement_file.h"

namespace {

// Positions are 32-bit: a position beyond that range is reported as failed.
bool toPosition(long value, int32_t& out) {
    if (value < 0 || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Whether the stream reads a regular file, whose size the system knows
// (info then holds its status).
bool isRegularFile(std::FILE* stream, struct stat& info) {
    return ::fstat(::fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool BinFile::open(const char* name, int32_t mode, int32_t bufferSize) {
    if (stream_ || !name) return false;
    if (mode != 1 && mode != 2) return false;
    stream_ = std::fopen(name, mode == 1 ? "rb" : "r+b");
    if (!stream_) return false;
    readOnly_ = mode == 1;
    position_ = 0;
    bufferStart_ = 0;
    bufferFill_ = 0;
    ownReads_ = false;
    if (bufferSize != 0) {
        const int32_t n = (bufferSize < 0 || bufferSize > kFileBufferSize) ? kFileBufferSize : bufferSize;
        // The buffer of an earlier file is used again when it is large
        // enough: a reader that opens many small files one after another
        // then allocates it once.
        if (!buffer_ || bufferCapacity_ < n) {
            std::free(buffer_);
            bufferCapacity_ = 0;
            buffer_ = static_cast<char*>(std::malloc(static_cast<std::size_t>(n)));
            if (buffer_) bufferCapacity_ = n;
        }
        if (!buffer_) {
            close();
            return false;
        }
        // A regular file open for reading only is read through the buffer
        // here, not through the stream: the stream library asks the system
        // for the position on every seek, even one inside its buffer, and a
        // reader seeks back over each record head it peeks at.
        struct stat info {};
        if (readOnly_ && isRegularFile(stream_, info)) {
            ownReads_ = true;
            readSize_ = n;
        } else if (std::setvbuf(stream_, buffer_, _IOFBF, static_cast<std::size_t>(n)) != 0) {
            close();
            return false;
        }
    }
    return true;
}

BinFile::~BinFile() {
    close();
    std::free(buffer_);
}

bool BinFile::close() {
    if (!stream_) return false;
    std::fclose(stream_);
    stream_ = nullptr;
    readOnly_ = false;
    ownReads_ = false;
    position_ = 0;
    bufferStart_ = 0;
    bufferFill_ = 0;
    return true;
}

bool BinFile::flushToDisk() {
    if (!stream_) return false;
    if (std::fflush(stream_) != 0) return false;
    return ::fsync(::fileno(stream_)) == 0;
}

int32_t BinFile::seek(int32_t offset, int32_t origin) {
    if (!stream_) return 0;
    if (readOnly_) {
        // From the position kept, without an ftell; a target outside the
        // positions moves nothing.
        long base = 0;
        if (origin == 1)
            base = position_;
        else if (origin == 2)
            base = size();
        else if (origin != 0)
            return 0;
        int32_t target = 0;
        if (!toPosition(base + offset, target)) return 0;
        if (!ownReads_ && std::fseek(stream_, target, SEEK_SET) != 0) return 0;
        position_ = target;
        return offset;
    }
    long base = 0;
    int whence = SEEK_SET;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        base = 0;
        break;
    case 1:
        whence = SEEK_CUR;
        base = std::ftell(stream_);
        break;
    case 2: {
        whence = SEEK_END;
        const long here = std::ftell(stream_);
        if (here < 0 || std::fseek(stream_, 0, SEEK_END) != 0) return 0;
        base = std::ftell(stream_);
        std::fseek(stream_, here, SEEK_SET);
        break;
    }
    default:
        return 0;
    }
    if (base < 0) return 0;
    if (std::fseek(stream_, offset, whence) != 0) return 0;
    const long now = std::ftell(stream_);
    int32_t pos = 0;
    if (!toPosition(now, pos)) return 0;
    return static_cast<int32_t>(now - base);
}

int32_t BinFile::size() {
    if (!stream_) return 0;
    // A regular file open for reading only is measured without a seek, so
    // the stream keeps its buffer (readers that check the length before
    // reads would otherwise refill the buffer from the disk for each one).
    if (__fwritable(stream_) == 0) {
        struct stat info {};
        if (isRegularFile(stream_, info)) {
            int32_t n = 0;
            return toPosition(static_cast<long>(info.st_size), n) ? n : 0;
        }
    }
    const long here = std::ftell(stream_);
    if (here < 0 || std::fseek(stream_, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(stream_);
    std::fseek(stream_, here, SEEK_SET);
    int32_t n = 0;
    return toPosition(end, n) ? n : 0;
}

int32_t BinFile::position() {
    if (!stream_) return 0;
    if (readOnly_) return position_;
    int32_t n = 0;
    return toPosition(std::ftell(stream_), n) ? n : 0;
}

int32_t BinFile::read(void* buffer, int32_t count) {
    if (!stream_ || !buffer || count < 1) return 0;
    if (ownReads_) return readOwn(static_cast<char*>(buffer), count);
    const auto n = static_cast<int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), stream_));
    position_ += n;
    return n;
}

int32_t BinFile::readAt(char* destination, int32_t count) {
    for (;;) {
        const ::ssize_t n = ::pread(::fileno(stream_), destination, static_cast<std::size_t>(count), position_);
        if (n >= 0 || errno != EINTR) return n > 0 ? static_cast<int32_t>(n) : 0;
    }
}

int32_t BinFile::readOwn(char* destination, int32_t count) {
    // Bytes the buffer holds already: one copy.  (Readers ask for a few
    // bytes at a time, often one.)
    const auto at = static_cast<uint32_t>(position_ - bufferStart_);
    if (position_ >= bufferStart_ && at + static_cast<uint32_t>(count) <= static_cast<uint32_t>(bufferFill_)) {
        std::memcpy(destination, buffer_ + at, static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }
    int32_t done = 0;
    while (done < count) {
        const int64_t ahead = static_cast<int64_t>(bufferStart_) + bufferFill_ - position_;
        if (position_ >= bufferStart_ && ahead > 0) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(ahead, count - done));
            std::memcpy(destination + done, buffer_ + (position_ - bufferStart_), static_cast<std::size_t>(n));
            done += n;
            position_ += n;
            continue;
        }
        // What the buffer cannot hold goes straight to the caller.
        int32_t n = 0;
        if (count - done >= readSize_) {
            n = readAt(destination + done, count - done);
            if (n == 0) break;
            done += n;
            position_ += n;
        } else {
            n = readAt(buffer_, readSize_);
            if (n == 0) break;
            bufferStart_ = position_;
            bufferFill_ = n;
        }
    }
    return done;
}

int32_t BinFile::write(const void* buffer, int32_t count) {
    if (!stream_ || !buffer || count < 1) return 0;
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), stream_));
}

BinFile& globalFile() {
    static BinFile file;
    return file;
}

bool fileExists(const char* name) {
    BinFile probe;
    return probe.open(name, 1, 0) && probe.close();
}

int32_t openFile(const char* name, int32_t, int32_t*, bool readOnly) {
    return globalFile().open(name, readOnly ? 1 : 2, kFileBufferSize) ? 0 : 1;
}

int32_t readFile(int32_t, int32_t& count, void* buffer) {
    count = globalFile().read(buffer, count);
    return count;
}

int32_t writeFile(int32_t, int32_t& count, const void* buffer) {
    count = globalFile().write(buffer, count);
    return count;
}

int32_t seekFileAbsolute(int32_t, int32_t& offset) {
    BinFile& f = globalFile();
    if (!f.isOpen() || offset < 0) {
        offset = -1;
        return offset;
    }
    const int32_t target = offset;
    offset = f.seek(target, 0);
    // A failed seek answers 0, which is also a valid target: tell them apart
    // by the position really reached.
    if (offset != target || f.position() != target) offset = -1;
    return offset;
}

int32_t seekFileRelative(int32_t, int32_t& distance) {
    distance = globalFile().seek(distance, 1);
    return distance;
}

int32_t getFilePosition(int32_t) { return globalFile().position(); }

int32_t getFileSize(int32_t) { return globalFile().size(); }

void closeFile(int32_t) { globalFile().close(); }

int32_t createFileWithType(const char* name, int32_t, int32_t, int32_t) {
    if (!name) return 1;
    // "ab" creates a missing file and never truncates an existing one.
    std::FILE* f = std::fopen(name, "ab");
    if (!f) return 1;
    return std::fclose(f) == 0 ? 0 : 1;
}

int32_t deleteFileByName(const char* name, int32_t) {
    if (!name) return 1;
    return std::remove(name) == 0 ? 0 : 1;
}

FileInPlaceResult writeFileInPlace(const char* name, bool (*write)(void* context), void* context) {
    if (!name || !*name || !write) return FileInPlaceResult::CannotCreate;
    desktop::ReplacementFile file;
    if (!file.create(name)) return FileInPlaceResult::CannotCreate;
    if (openFile(file.temporaryPath().c_str(), -1, nullptr, false) != 0) return FileInPlaceResult::CannotCreate;
    const bool written = write(context);
    closeFile();
    if (!written || file.putInPlace(std::string()) != desktop::ReplaceResult::Replaced)
        return FileInPlaceResult::WriteFailed;
    return FileInPlaceResult::Written;
}
