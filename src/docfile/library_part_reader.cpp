/*
 * Reads a terrain-model file back into the current document, and hands a bare record stream to
 * openDocumentFile. Each step rests on the one before it: the header gives the byte order and the
 * place of the directory, the directory held in the program-wide state leads findSection to a
 * section, and the SITE stream is read before the parameters. Offsets and lengths of the directory
 * and the sections are compared with the file's size before the code seeks to them.
 */
#include <algorithm>
#include <cstring>

#include "database/document_record.h"
#include "docfile/library_part.h"
#include "docfile/stream_reader.h"
#include "platform/file_object.h"

namespace {

struct FieldRun {
    int offset;
    int width;
};

// The multi-byte fields of each record kind, in the order of PartRecordKind.
constexpr FieldRun kHeaderFields[] = {{2, 2}, {36, 4}, {40, 4}, {44, 4}, {48, 4}, {52, 4}, {56, 4}};
constexpr FieldRun kEntryFields[] = {{0, 4}, {4, 4}, {8, 4}};
// The mark at bytes 4 and 5 is left out: its two equal characters read the same in either order,
// so it can be tested before the swap.
constexpr FieldRun kSectionFields[] = {{0, 4}, {6, 2}, {8, 4}};
constexpr FieldRun kParameterHeaderFields[] = {{4, 2},   {6, 2},   {8, 4},   {12, 4},  {16, 4},
                                               {20, 4},  {24, 4},  {28, 4},  {34, 2},  {36, 4},
                                               {40, 4},  {44, 4},  {48, 4},  {52, 4},  {96, 4},
                                               {100, 2}, {104, 8}, {120, 4}, {124, 2}, {128, 8}};
constexpr FieldRun kParameterFields[] = {{0, 4}, {4, 2}, {8, 8}};

template <std::size_t N>
void reverseFields(std::uint8_t* record, const FieldRun (&runs)[N]) {
    for (const FieldRun& run : runs) std::reverse(record + run.offset, record + run.offset + run.width);
}

std::int16_t i16At(const std::uint8_t* b, int at) {
    std::int16_t v;
    std::memcpy(&v, b + at, 2);
    return v;
}
std::int32_t i32At(const std::uint8_t* b, int at) {
    std::int32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}

SectionEntry entryAt(const std::uint8_t* b) {
    return SectionEntry{i32At(b, 0), i32At(b, 4), i32At(b, 8), b[12]};
}

// True when the section lies whole inside the file and holds its header.
bool sectionInsideFile(const SectionEntry& e, std::int64_t fileSize) {
    // A length under 16 would make the stream length in readDocumentFile negative. The sum is
    // taken in 64 bits: offset 2147483000 plus length 1000 would overflow 32.
    return e.offset >= 0 && e.length >= kSectionHeaderSize &&
           static_cast<std::int64_t>(e.offset) + e.length <= fileSize;
}

}  // namespace

bool readPartExact(std::int32_t file, std::int32_t n, void* into) {
    if (n < 0 || (n > 0 && !into)) return false;
    std::int32_t count = n;
    readFile(file, count, into);
    return count == n;
}

void swapLibraryPartFields(std::uint8_t* record, int kind, std::int16_t word) {
    if (word != kPartMarkBig || !record) return;
    switch (kind) {
    case kSwapPartHeader:
        reverseFields(record, kHeaderFields);
        break;
    case kSwapDirectoryEntry:
        reverseFields(record, kEntryFields);
        break;
    case kSwapSectionHeader:
        reverseFields(record, kSectionFields);
        break;
    case kSwapParameterHeader:
        reverseFields(record, kParameterHeaderFields);
        break;
    case kSwapParameterRecord:
        reverseFields(record, kParameterFields);
        break;
    default:
        break;
    }
}

bool readLibraryPartHeader(std::int32_t file) {
    std::uint8_t* header = libraryPartState().header;
    // Cleared first, so that a short read cannot leave fields of an earlier header behind.
    std::memset(header, 0, kPartHeaderSize);
    if (!readPartExact(file, kPartHeaderSize, header)) return false;
    const std::int16_t word = i16At(header, 0);
    swapLibraryPartFields(header, kSwapPartHeader, word);
    return (word == kPartMarkBig || word == kPartMarkLittle) && i32At(header, 48) == kCodeHead;
}

bool readSectionDirectory(std::int32_t file) {
    LibraryPartState& s = libraryPartState();
    const std::int32_t count = i32At(s.header, 36);
    const std::int32_t offset = i32At(s.header, 52);
    const std::int32_t length = i32At(s.header, 56);
    const std::int64_t size = getFileSize(file);
    // The directory must hold its entries and lie inside the file before
    // anything is allocated for it.
    if (count < 0 || length < 0 || offset < 0) return false;
    // 20 entries need 320 bytes; a longer directory is accepted, a shorter one refused, as the
    // swap loop below would run past its end.
    if (static_cast<std::int64_t>(count) * kDirectoryEntrySize > length) return false;
    if (length > size - kPartHeaderSize || static_cast<std::int64_t>(offset) + length > size) return false;
    if (!s.directory) s.directory = newHandle(0);
    setHandleSize(s.directory, length);
    if (length > 0) std::memset(s.directory->data, 0, static_cast<std::size_t>(length));
    if (!seekExact(file, offset) || !readPartExact(file, length, s.directory->data)) return false;
    const std::int16_t word = i16At(s.header, 0);
    auto* entries = static_cast<std::uint8_t*>(s.directory->data);
    // Swapped once here in memory, so findSection can compare and copy entries without looking at
    // the byte order.
    for (std::int32_t k = 0; k < count; ++k)
        swapLibraryPartFields(entries + k * kDirectoryEntrySize, kSwapDirectoryEntry, word);
    return true;
}

bool findSection(std::int32_t file, std::int32_t code, SectionEntry& header) {
    const LibraryPartState& s = libraryPartState();
    if (!s.directory) return false;
    const std::int32_t count = i32At(s.header, 36);
    // readSectionDirectory has checked that the entries fit the directory.
    if (static_cast<std::int64_t>(count) * kDirectoryEntrySize > getHandleSize(s.directory)) return false;
    const auto* entries = static_cast<const std::uint8_t*>(s.directory->data);
    const std::uint8_t* found = nullptr;
    // The first entry with the code wins; where several share it, as 3DBN sections do, the later
    // ones are not reached.
    for (std::int32_t k = 0; k < count && !found; ++k)
        if (i32At(entries + k * kDirectoryEntrySize, 0) == code) found = entries + k * kDirectoryEntrySize;
    if (!found) return false;
    const SectionEntry entry = entryAt(found);
    if (!sectionInsideFile(entry, getFileSize(file)) || !seekExact(file, entry.offset)) return false;
    std::uint8_t head[kSectionHeaderSize];
    if (!readPartExact(file, kSectionHeaderSize, head)) return false;
    // The section's own mark decides the swap, not the file header's.
    swapLibraryPartFields(head, kSwapSectionHeader, i16At(head, 4));
    header = SectionEntry{i32At(head, 0), 0, i32At(head, 8), head[12]};
    // header is filled even when this returns false, so callers must go by the result. On true the
    // file stands at the first byte of the section's contents.
    return header.code == code && header.length == entry.length;
}

bool readDocumentFile(const char* path, bool libraryPart) {
    if (!libraryPart) return openDocumentFile(path);
    if (!path || !*path || !currentDocument) return false;
    if (openFile(path, -1, nullptr, true) != 0) return false;
    beginLibraryPartIo(true);
    SectionEntry site;
    bool ok = readLibraryPartHeader(0) && readSectionDirectory(0) && findSection(0, kCodeSite, site);
    // The stream starts where findSection left the file. The section's length counts its header,
    // so a length of 5016 bounds the stream to 5000 bytes.
    ok = ok && readDocument(0, libraryPartState().streamBuffer, site.length - kSectionHeaderSize);
    ok = ok && readParameterSection(0);
    // Reached on failure too, since a false ok only skips the steps above: the handles and the
    // open file are released either way.
    endLibraryPartIo();
    closeFile();
    return ok;
}
