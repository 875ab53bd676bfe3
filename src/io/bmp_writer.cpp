/*
 * Writes an uncompressed 8-bit palette or 24-bit BMP file pixel by pixel. begin checks the format,
 * creates the file and writes the headers; writeIndex or writeRgb then gather pixels in one row
 * buffer, which goes out padded when it is full; finish reverses the row order, syncs and closes.
 * The calls must come in that order, and finish fails unless the full number of rows is there with
 * no partial row left over.
 */
#include "io/bmp_writer.h"

#include <array>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "view3d/view_buffers.h"

namespace {

constexpr std::int64_t kLargestFileSize = 2147483647;  // 2^31 - 1: the header's size field
constexpr std::int64_t kFileHeaderBytes = 14;
constexpr std::int64_t kInfoHeaderBytes = 40;
constexpr int kFirstUnpalettedDepth = 16;

std::int64_t coloursOf(int bits) { return bits < kFirstUnpalettedDepth ? std::int64_t{1} << bits : 0; }

// Shifting places the low byte first, so the file comes out the same whatever the byte order of
// the machine.
void put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

bool wholeWrite(std::FILE* file, const void* bytes, std::int64_t count) {
    return std::fwrite(bytes, 1, static_cast<std::size_t>(count), file) == static_cast<std::size_t>(count);
}

bool wholeRead(std::FILE* file, void* bytes, std::int64_t count) {
    return std::fread(bytes, 1, static_cast<std::size_t>(count), file) == static_cast<std::size_t>(count);
}

// A seek that must reach its offset.
bool seekTo(std::FILE* file, std::int64_t offset) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::ftell(file) == offset;
}

}  // namespace

std::int64_t bmpRowBytes(int width, int bits) {
    // Rounds a row up to whole 32-bit words: five pixels of 24 bits are 120 bits, and (120 + 31) /
    // 32 = 4 words, so 16 bytes hold 15 of data.
    return (static_cast<std::int64_t>(bits) * width + 31) / 32 * 4;
}

// Zero means that no file can be made. An image of 10 x 10 pixels needs 10 * 12 + 1024 + 54 = 1198
// bytes at 8 bits and 10 * 32 + 54 = 374 at 24.
std::int32_t bmpFileSize(int width, int height, int bits) {
    if (width < 1 || height < 1 || bits < 1) return 0;
    const std::int64_t image = bmpRowBytes(width, bits) * height;
    if (image >= kLargestFileSize) return 0;
    const std::int64_t size = image + 4 * coloursOf(bits) + kFileHeaderBytes + kInfoHeaderBytes;
    return size < kLargestFileSize ? static_cast<std::int32_t>(size) : 0;
}

std::int32_t pixelsPerMetre(int dpi) { return static_cast<std::int32_t>(dpi * kInchesPerMetre); }

BmpWriter::~BmpWriter() { closeFile(); }

void BmpWriter::closeFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool BmpWriter::fail() {
    fileFailed_ = true;
    return false;
}

bool BmpWriter::begin(int rows) {
    const std::int32_t size = bmpFileSize(width_, height_, bits_);
    // Unsuitable settings return false without setting fileFailed_, which is kept for trouble with
    // the file itself.
    if (rows != height_ || size == 0 || (bits_ != 8 && bits_ != 24)) return false;
    rowsTopFirst_ = true;
    rowBytes_ = bmpRowBytes(width_, bits_);
    fileSize_ = size;
    pixelDataOffset_ = 4 * coloursOf(bits_) + kInfoHeaderBytes + kFileHeaderBytes;
    rowsWritten_ = 0;
    row_.clear();
    row_.reserve(static_cast<std::size_t>(rowBytes_));
    if (!createFile() || !writeHeaders()) {
        closeFile();
        return fail();
    }
    return true;
}

// The file is opened without following a link at its name and must be a
// regular file: the export writes into the temporary it made beside the
// target, which keeps that file's permissions.
bool BmpWriter::createFile() {
    closeFile();
    // Read access is needed because reverseRows reads the rows back. O_NONBLOCK keeps the open
    // from waiting on a special file, so the type test on the descriptor is reached.
    const int fd = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          0666);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    file_ = ::fdopen(fd, "r+b");
    // fdopen takes over the descriptor only on success; after a failure it still has to be closed
    // here.
    if (!file_) ::close(fd);
    return file_ != nullptr;
}

bool BmpWriter::writeHeaders() {
    // Fields not set below stay zero, among them the compression field, where zero means plain
    // pixels. The height is written as a positive number, which declares the rows to be stored
    // bottom first.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(pixelDataOffset_), 0);
    std::uint8_t* h = head.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<std::uint32_t>(fileSize_));
    put32(h + 10, static_cast<std::uint32_t>(pixelDataOffset_));
    put32(h + 14, kInfoHeaderBytes);
    put32(h + 18, static_cast<std::uint32_t>(width_));
    put32(h + 22, static_cast<std::uint32_t>(height_));
    put16(h + 26, 1);
    put16(h + 28, static_cast<std::uint32_t>(bits_));
    put32(h + 34, static_cast<std::uint32_t>(rowBytes_ * height_));
    put32(h + 38, static_cast<std::uint32_t>(pixelsPerMetreX_));
    put32(h + 42, static_cast<std::uint32_t>(pixelsPerMetreY_));
    const std::int64_t colours = coloursOf(bits_);
    put32(h + 46, static_cast<std::uint32_t>(colours));
    for (std::int64_t i = 0; i < colours; ++i) {
        std::uint8_t* entry = h + kFileHeaderBytes + kInfoHeaderBytes + 4 * i;
        lookupPaletteRGB(static_cast<int>(i), entry[2], entry[1], entry[0]);
    }
    return wholeWrite(file_, head.data(), pixelDataOffset_);
}

bool BmpWriter::writePixelBytes(const std::uint8_t* bytes, int bytesPerPixel) {
    if (!file_ || bits_ != 8 * bytesPerPixel || rowsWritten_ >= height_) return false;
    row_.insert(row_.end(), bytes, bytes + bytesPerPixel);
    if (row_.size() < static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel)) return true;
    row_.resize(static_cast<std::size_t>(rowBytes_), 0);
    const bool written = wholeWrite(file_, row_.data(), rowBytes_);
    row_.clear();
    if (!written) return fail();
    ++rowsWritten_;
    return true;
}

bool BmpWriter::writeIndex(std::uint8_t index) { return writePixelBytes(&index, 1); }

bool BmpWriter::writeRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::array<std::uint8_t, 3> stored{blue, green, red};
    return writePixelBytes(stored.data(), 3);
}

// Swaps file rows i and height - 1 - i, reading and writing whole rows.
bool BmpWriter::reverseRows() {
    if (std::fflush(file_) != 0) return false;
    std::vector<std::uint8_t> upper(static_cast<std::size_t>(rowBytes_)), lower(upper.size());
    // Both rows are read before either is overwritten, and a seek separates reading from writing,
    // as C streams require. With five rows, 0 and 4 and then 1 and 3 change places, and the middle
    // one stays.
    for (int i = 0; i < height_ / 2; ++i) {
        const std::int64_t at = pixelDataOffset_ + i * rowBytes_;
        const std::int64_t other = pixelDataOffset_ + static_cast<std::int64_t>(height_ - 1 - i) * rowBytes_;
        if (!seekTo(file_, at) || !wholeRead(file_, upper.data(), rowBytes_)) return false;
        if (!seekTo(file_, other) || !wholeRead(file_, lower.data(), rowBytes_)) return false;
        if (!seekTo(file_, other) || !wholeWrite(file_, upper.data(), rowBytes_)) return false;
        if (!seekTo(file_, at) || !wholeWrite(file_, lower.data(), rowBytes_)) return false;
    }
    return true;
}

bool BmpWriter::finish() {
    if (!file_) return false;
    const bool complete = rowsWritten_ == height_ && row_.empty();
    bool ok = complete && (!rowsTopFirst_ || reverseRows());
    ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0 && ok;
    // ok stands last in the condition so that the close runs even after an earlier failure.
    // Clearing file_ makes a second finish return false and keeps the destructor from closing the
    // stream again.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok && complete) fileFailed_ = true;
    finished_ = ok;
    return ok;
}
