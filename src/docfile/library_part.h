// Terrain-model files: a library part for the host CAD program that places
// the terrain, and the document files that hold the bare record stream.
//
// A terrain-model file opens with a 64-byte header and a directory of 20
// 16-byte entries at offset 64; the sections follow back to back from
// offset 384, each opening with a 16-byte section header whose code and
// length equal those of its directory entry.  The last section, SITE,
// carries the record stream of the document so that the program can open
// its terrain models again.  Every field is little-endian ("WW"); the
// reader also takes big-endian files ("MM").
//
// The writer puts place-holders first and fills them in afterwards: the
// directory is written as zeros and rewritten only after every section is
// in the file, so a write that failed or was cancelled never leaves a file
// with a valid directory.
//
// One library part is written or read at a time: the state below is
// program-wide and the writer and reader are not re-entrant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"

// A four-character code as the file stores it: its characters read as a
// big-endian number.
constexpr std::int32_t fourCharCode(const char (&c)[5]) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(c[3])));
}

inline constexpr std::int32_t kCodeHead = fourCharCode("HEAD");
inline constexpr std::int32_t kCodeSymbol = fourCharCode("GSYM");
inline constexpr std::int32_t kCodeCreator = fourCharCode("QTLB");
inline constexpr std::int32_t kCodeDrawing = fourCharCode("2DDR");
inline constexpr std::int32_t kCodeParameters = fourCharCode("PARD");
inline constexpr std::int32_t kCodeProperty = fourCharCode("PROP");
inline constexpr std::int32_t kCode2DScript = fourCharCode("2DSC");
inline constexpr std::int32_t kCode3DScript = fourCharCode("3DSC");
inline constexpr std::int32_t kCodeBinary3D = fourCharCode("3DBN");
inline constexpr std::int32_t kCodeComment = fourCharCode("CTXT");
inline constexpr std::int32_t kCodeSite = fourCharCode("SITE");

inline constexpr std::int16_t kPartMarkLittle = 0x5757;  // "WW"
inline constexpr std::int16_t kPartMarkBig = 0x4D4D;     // "MM"
inline constexpr std::int16_t kPartFormatVersion = 14;
inline constexpr std::int32_t kPartHeaderSize = 64;
inline constexpr std::int32_t kPartTitleSize = 32;
inline constexpr std::int32_t kDirectoryEntries = 20;
inline constexpr std::int32_t kDirectoryEntrySize = 16;
inline constexpr std::int32_t kDirectoryOffset = kPartHeaderSize;
inline constexpr std::int32_t kDirectorySize = kDirectoryEntries * kDirectoryEntrySize;
inline constexpr std::int32_t kSectionHeaderSize = 16;
inline constexpr std::int32_t kPartStreamBufferSize = 10240;

// The fixed directory slot of each section.
enum DirectorySlot : int {
    kSlotDrawing = 0,
    kSlotParameters = 1,
    kSlotProperty = 2,
    kSlot2DScript = 3,
    kSlot3DScript = 4,
    kSlotFirstBinary = 5,  // 3DBN 1 to 8 in slots 5 to 12
    kSlotComment = 13,
    kSlotSite = 19,
};

// The outcome of a write.
enum class PartWriteResult : std::uint8_t {
    Failed = 0,
    Written = 1,
    Cancelled = 2,  // the user pressed Esc; no message is due
};

// A directory entry or a section header in the program's byte order.
struct SectionEntry {
    std::int32_t code = 0;
    std::int32_t offset = 0;  // of a directory entry; 0 in a section header
    std::int32_t length = 0;  // the section's 16-byte header included
    std::uint8_t flags = 0;   // the binary index of a 3DBN section
};

// The program-wide state of one write or read.
struct LibraryPartState {
    std::uint8_t header[kPartHeaderSize] = {};
    Handle directory = nullptr;     // kDirectorySize bytes, or what a read file states
    Handle streamBuffer = nullptr;  // the record stream's pass-1 block
    std::int32_t writePosition = 0;
    std::int32_t sectionLength = 0;
    // xmin, ymin, zmin, xmax, ymax, zmax of the placed terrain.
    double libraryPartExtent[6] = {};
};
LibraryPartState& libraryPartState();

// ---- the writer --------------------------------------------------------------------------

// Writes the current document into the open global file: a terrain-model
// file when libraryPart is set, else the bare record stream.  quiet (the
// autosave) shows no progress.
PartWriteResult writeDocumentFile(std::int32_t file, bool libraryPart, bool quiet);
PartWriteResult writeLibraryPartSections(std::int32_t file, bool libraryPart, bool quiet);
bool writeLibraryPartHeader(std::int32_t file);
bool writeSectionDirectory(std::int32_t file);
bool writeSiteSection(std::int32_t file, bool libraryPart, bool quiet);

// Sets up and releases the program-wide state; the reader uses them too.
void beginLibraryPartIo(bool libraryPart);
void endLibraryPartIo();
void getLibraryPartProgress(std::int32_t& total, std::int32_t& done);

// Write exactly n bytes through the global file object; false when fewer
// were taken.
bool writeExact(std::int32_t file, std::int32_t n, const void* bytes);
bool writeHandleExact(std::int32_t file, std::int32_t n, Handle handle);
// Seeks to an absolute offset; true only when the file stands there after.
bool seekExact(std::int32_t file, std::int32_t offset);

// Writes n bytes of a section and counts them in writePosition and
// sectionLength.
bool writeSectionBytes(std::int32_t file, std::int32_t n, const void* bytes);
// Starts a section whose length is known only at its end: remembers its
// start, zeroes sectionLength and writes a zero place-holder of its header.
bool beginDeferredSection(std::int32_t file, std::int32_t& start);
// Fills the section's directory slot, writes its real header at `start` and
// returns to writePosition.
bool finishDeferredSection(std::int32_t file, int slot, std::int32_t code, std::uint8_t flags,
                           std::int32_t start);
// Fills a directory slot in memory.
void setDirectorySlot(int slot, const SectionEntry& entry);
// The 16 bytes of a section header for the entry.
void encodeSectionHeader(const SectionEntry& entry, std::uint8_t out[kSectionHeaderSize]);

// ---- the reader --------------------------------------------------------------------------

// Reads a document file, or the SITE and PARD sections of a terrain-model
// file, into the current document.  False without a message: the caller
// tells the user and closes the new window.
bool readDocumentFile(const char* path, bool libraryPart);
bool readLibraryPartHeader(std::int32_t file);
// Reads exactly n bytes through the global file object, wherever the file
// stands (the record stream's bound does not apply); false when fewer came.
bool readPartExact(std::int32_t file, std::int32_t n, void* into);
bool readSectionDirectory(std::int32_t file);
// Positions the file after the section header of the code's section; false
// when the directory has no such entry, the entry lies outside the file or
// the header read disagrees with it.
bool findSection(std::int32_t file, std::int32_t code, SectionEntry& header);
// Record kinds of swapLibraryPartFields.
enum PartRecordKind : int {
    kSwapPartHeader = 0,
    kSwapDirectoryEntry = 1,
    kSwapSectionHeader = 2,
    kSwapParameterHeader = 3,
    kSwapParameterRecord = 4,
};
// Reverses the multi-byte fields of the record in place when word is "MM".
void swapLibraryPartFields(std::uint8_t* record, int kind, std::int16_t word);

// ---- the text sections ---------------------------------------------------------------------

// The texts of the string-table list named by the head text: its leading
// number k (at most three digits) names the first text 11000 + k; the list
// ends before the first text whose first or second character is '%'.
std::vector<std::string> loadTextList(int headId);
// Appends the lines of the list named by the head text, each with CR LF;
// the number of bytes appended.
std::int32_t collectScriptText(std::string& buffer, int headText);
// PROP ("{}"), the 2D script, the 3D script and the comment, each at
// writePosition and filling its directory slot.
bool writePropertySection(std::int32_t file);
bool write2DScriptSection(std::int32_t file);
bool write3DScriptSection(std::int32_t file);
bool writeCommentSection(std::int32_t file);

// ---- the parameter section ---------------------------------------------------------------

bool writeParameterSection(std::int32_t file);
bool writeParameterRecord(std::int32_t file, std::int16_t type, double value, const char* name);
// Maps the parameters of the opened terrain-model file into the current
// document; values the host changed win over those of the record stream.
bool readParameterSection(std::int32_t file);

// ---- the binary 3D sections --------------------------------------------------------------

struct Point3D;
// With empty set (the earth balance built no model) every 3D section holds
// an empty model.
void setBinaryModelEmpty(bool empty);
// Fills the model's contour segments from the contour lines of the document:
// their shown spans, curved ones in chords, at their level + 0.1.  Cancelled
// when the user pressed Esc.
PartWriteResult collect3DContourLines();
// One of the six face sections by the faces' material class 1 to 6.
PartWriteResult writeFaceBinarySection(std::int32_t file, int materialClass);
// The six face sections in the order of their binary index, each followed
// by a progress tick.
PartWriteResult writeFaceBinarySections(std::int32_t file);
// The contour segments (the model's hidden lines) and the mesh lines.
PartWriteResult writeContourBinarySection(std::int32_t file);
PartWriteResult writeMeshLineBinarySection(std::int32_t file);
// All eight in file order.
PartWriteResult writeBinarySections(std::int32_t file);
// Up to four corners of the face of the site model at faceIndex (from 0):
// count 3 or 4, or 0 for no such face or one of fewer than three edges.
void getDatabasePolygon(int faceIndex, int& count, Point3D points[4]);
