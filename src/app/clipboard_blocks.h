#pragma once
// The program's own clipboard block and the copy of the plan view to the
// clipboard.
//
// The block is a movable memory block with a little-endian header:
//   offset 0, 4 bytes: the tag, the four-character code QTRX as a 32-bit
//                      value (the bytes read "XRTQ")
//   offset 4, 4 bytes: the used length in bytes, header included (8 when empty)
//   offset 8:          the copied items (the editing code's format)
// It is placed on the clipboard under the standard format number 5. One global
// state holds the block being built or read and, while locked, its address.
#include <cstddef>
#include <cstdint>

#include "desktop/clipboard.h"

// The tag codes.
constexpr std::uint32_t kClipTagQTRX = 0x51545258u;  // 'Q' 'T' 'R' 'X'
constexpr std::uint32_t kClipTagPLAN = 0x504C414Eu;  // 'P' 'L' 'A' 'N'
// The clipboard format the program's block is placed under.
constexpr desktop::UINT kOwnClipboardFormat = 5;
constexpr std::uint32_t kClipHeaderSize = 8;
// The length word in front of every entry.
constexpr std::uint32_t kClipEntryLengthSize = 4;

// Starts a new block of 8 bytes holding the header (tag, used length 8).
// False when memory is short.
bool beginClipboardData();
// Resizes the current block to 'bytes' and writes that size as the used
// length. False (nothing changed) without a current block or for fewer than 8 bytes.
bool growClipboardData(std::uint32_t bytes);
// The used length from the header when the block starts with the tag,
// otherwise the block's size. A tagged block whose used length is below 8 or
// beyond the block's real size is refused: 0.
std::uint32_t clipboardDataSize();
// Most bytes the program's block may grow to: the limit of a memory block.
// Tests lower it to reach a failed growth with a few entries.
inline std::size_t clipboardBlockByteLimit = desktop::kMaxGlobalBlock;
// Appends one entry to the current block: the payload's length as a 32-bit
// little-endian value, then the payload. False (the block as it was) without
// a current block or when it cannot grow.
bool appendClipboardEntry(const void* payload, std::size_t length);
// Locks the current block and remembers its address; null without a block.
void* lockClipboardData();
void unlockClipboardData();
// Frees the current block (one the program made and did not place).
void freeClipboardData();
// The current block (null when none).
desktop::HGLOBAL currentClipboardBlock();

// Opens the clipboard, takes the data of the format as the current block and
// locks it; the clipboard stays open until closeClipboardData. False (the
// clipboard closed again) when the format has no data.
bool openClipboardData(desktop::UINT format);
// Unlocks the current block and closes the clipboard.
void closeClipboardData();

// With kClipTagQTRX: 5 when format 5 holds the program's own block (at least 9
// bytes, starting with the tag, its used length within its size), else 0.
// With kClipTagPLAN: the first format in the clipboard's order that holds a
// plan block of the host CAD program (a registered format above 14, more than
// 260 bytes, 0x5757 at offset 4), else 0. Any other code: 0.
desktop::UINT queryClipboardFormat(std::uint32_t code);

// Copies the plan view's selected items to the clipboard: the program's block
// (when anything was written into it) and a metafile picture of them; in the
// other views the clipboard is only emptied. False when the clipboard cannot
// be opened.
bool copyViewToClipboard();
