// The text sections of a terrain-model file: the property text PROP, the
// 2D and 3D scripts the host runs to draw the placed terrain, and the
// comment CTXT.  Lines end with CR LF; no text is zero-terminated.
#include <cstdio>
#include <ctime>
#include <string>

#include "database/document_record.h"
#include "docfile/library_part.h"
#include "docfile/record_stream.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kText2DScript = 11002;
constexpr int kText3DFirstPart = 11003;
constexpr int kText3DVariablePart = 11004;
constexpr int kText3DLastPart = 11005;
constexpr int kVersionMajor = 6;
constexpr int kVersionMinor = 0;
constexpr char kVersionLetter = 'W';
constexpr const char* kMakerNotice = "Terrain model library part; its SITE section opens again as a site.";

// The flag has to match the format, as it picks the argument order: a, b and two line ends for 2D;
// a, line end, b and two line ends for 3D. With 1.5 and 2 the 2D text is "add2 1.5000, 2.0000" and
// an empty line.
std::string formatted(const char* format, double a, double b, bool threeD) {
    char text[160];
    if (threeD)
        std::snprintf(text, sizeof text, format, a, kLineEnd, b, kLineEnd, kLineEnd);
    else
        std::snprintf(text, sizeof text, format, a, b, kLineEnd, kLineEnd);
    return text;
}

// Writes a section whose text is known whole: its slot, its header, the text.
bool writeTextSection(std::int32_t file, int slot, std::int32_t code, const std::string& text) {
    // The entry records the write position before the section and a length that counts header and
    // text together. The position advances only after both writes succeed, so the next section
    // starts right behind this one; on failure the slot is already set but the position has not
    // moved.
    LibraryPartState& s = libraryPartState();
    const SectionEntry entry{code, s.writePosition, kSectionHeaderSize + static_cast<std::int32_t>(text.size()),
                             0};
    setDirectorySlot(slot, entry);
    std::uint8_t head[kSectionHeaderSize];
    encodeSectionHeader(entry, head);
    if (!writeExact(file, kSectionHeaderSize, head) ||
        !writeExact(file, static_cast<std::int32_t>(text.size()), text.data()))
        return false;
    s.writePosition += entry.length;
    return true;
}

// Dereferences without a check, so callers test currentDocument first.
const DocumentRecord& document() { return *currentDocument; }

}  // namespace

// Appends to what the buffer already holds and returns only the number of bytes added, line ends
// included.
std::int32_t collectScriptText(std::string& buffer, int headText) {
    const std::size_t before = buffer.size();
    for (const std::string& line : loadTextList(headText)) buffer += line + kLineEnd;
    return static_cast<std::int32_t>(buffer.size() - before);
}

bool writePropertySection(std::int32_t file) {
    return writeTextSection(file, kSlotProperty, kCodeProperty, std::string("{}") + kLineEnd);
}

bool write2DScriptSection(std::int32_t file) {
    if (!currentDocument) return false;
    // The origin goes first, so the shift stands ahead of the drawing commands in the list.
    std::string text = formatted("add2 %-1.4f, %-1.4f%s%s", document().originX, document().originY, false);
    collectScriptText(text, kText2DScript);
    return writeTextSection(file, kSlot2DScript, kCode2DScript, text);
}

bool write3DScriptSection(std::int32_t file) {
    if (!currentDocument) return false;
    std::int32_t start = 0;
    // This text goes out in pieces and its length is not known beforehand, so the section is
    // opened here and completed by finishDeferredSection, which gets the start position filled in
    // here.
    if (!beginDeferredSection(file, start)) return false;
    const std::string origin = formatted("addx %-1.4f%saddy %-1.4f%s%s", document().originX, document().originY,
                                         true);
    if (!writeSectionBytes(file, static_cast<std::int32_t>(origin.size()), origin.data())) return false;
    // The order of the three lists is the order of the script. Each is written before the next is
    // loaded, so one part at a time is held in memory.
    for (int head : {kText3DFirstPart, kText3DVariablePart, kText3DLastPart}) {
        std::string part;
        collectScriptText(part, head);
        if (!writeSectionBytes(file, static_cast<std::int32_t>(part.size()), part.data())) return false;
    }
    return finishDeferredSection(file, kSlot3DScript, kCode3DScript, 0, start);
}

bool writeCommentSection(std::int32_t file) {
    std::tm local{};
    // Clears whatever a failed clock may have left; the stamp then reads 01/00/00 00:00:00, as the
    // month is counted from 0. The remainders by 100 keep each field to two digits: tm_year 124
    // prints as 24.
    if (!streamLocalTime(local)) local = std::tm{};
    char text[512];
    std::snprintf(text, sizeof text, "Written by Veldaroon %1d.%1d %c%s%s%s%02d/%02d/%02d %02d:%02d:%02d%s",
                  kVersionMajor, kVersionMinor, kVersionLetter, kLineEnd, kMakerNotice, kLineEnd,
                  (local.tm_mon + 1) % 100, local.tm_mday % 100, local.tm_year % 100, local.tm_hour % 100,
                  local.tm_min % 100, local.tm_sec % 100, kLineEnd);
    return writeTextSection(file, kSlotComment, kCodeComment, text);
}
