#pragma once
// Movable memory blocks and the clipboard.
//
// The clipboard holds at most one block of data per format. Formats are
// numbers: the standard ones below, any other small number a program chooses,
// and private formats registered by name (numbers from 0xC000 on; the same
// name, regardless of case, always gives the same number). Data is handed
// over as a movable memory block; once placed, the block belongs to the
// clipboard, which frees it when the clipboard is emptied or the format is
// replaced.
//
// The clipboard lives in this process. Text (CF_TEXT) also goes to and comes
// from the display's clipboard while the SDL2 backend runs, so other programs
// on the desktop see the text the program copies and the program can paste
// theirs.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "desktop/types.h"

namespace desktop {

// ---- Movable memory blocks ---------------------------------------------------

class GlobalMemory;
using HGLOBAL = GlobalMemory*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

// Largest block handed out.
inline constexpr std::size_t kMaxGlobalBlock = std::size_t(1) << 30;

// A block of 'bytes' bytes, zero-filled (always, whatever the flags say);
// null when the size is above kMaxGlobalBlock or memory is short.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Changes the size, keeping the first bytes and zero-filling new ones; the
// handle stays the same, the address of the data may change. Returns the
// handle, or null (the block unchanged) on failure.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
// Size in bytes; 0 for an invalid handle.
std::size_t GlobalSize(HGLOBAL block);
// The address of the data, counting one lock; null for an invalid handle
// (and for a block of 0 bytes).
void* GlobalLock(HGLOBAL block);
// Counts one lock down. True while the block is still locked.
bool GlobalUnlock(HGLOBAL block);
// Frees the block (a block on the clipboard is taken off it). Null on success,
// the handle itself when it is not a valid block.
HGLOBAL GlobalFree(HGLOBAL block);
// True for a block that exists.
bool IsGlobalBlock(HGLOBAL block);

// ---- Clipboard ---------------------------------------------------------------

// Standard formats.
constexpr UINT CF_TEXT = 1;          // text ended by a zero byte
constexpr UINT CF_METAFILEPICT = 3;  // a metafile picture block (see below)

// Opens the clipboard for this program; false while it is open already.
bool OpenClipboard(HWND owner);
// Closes it; false when it was not open.
bool CloseClipboard();
// Frees every block on the clipboard; the clipboard must be open.
bool EmptyClipboard();
// Places the block under the format (the clipboard must be open), replacing
// and freeing an earlier block of that format. The clipboard owns the block
// from then on. Returns the block, or null on failure (closed clipboard,
// format 0, invalid block); on failure the block stays the caller's.
HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
// The block of the format (owned by the clipboard; valid until the clipboard
// is emptied); null when the clipboard is not open or holds no such block.
HGLOBAL GetClipboardData(UINT format);
// True when the clipboard holds data of the format (it need not be open).
bool IsClipboardFormatAvailable(UINT format);
// The formats present, in the order they were placed: 0 gives the first, a
// format gives the next one, 0 marks the end. The clipboard must be open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// The number of a private format by name; 0 for a null or empty name.
UINT RegisterClipboardFormat(const char* name);
// Copies the name of a registered format (at most size - 1 characters and a
// zero); returns its length, 0 for a format that was not registered.
int GetClipboardFormatName(UINT format, char* buffer, int size);
// The owner window given to the last OpenClipboard that emptied the clipboard.
HWND GetClipboardOwner();

// ---- Metafile pictures ----------------------------------------------------------
//
// A CF_METAFILEPICT block carries a recorded drawing for other programs: the
// mapping mode, the x and y extents (each a 32-bit little-endian number) and
// then the bytes of the metafile.

constexpr int MM_ANISOTROPIC = 8;

struct MetafilePicture {
    std::int32_t mappingMode = MM_ANISOTROPIC;
    std::int32_t xExt = 0;
    std::int32_t yExt = 0;
    std::vector<unsigned char> metafile;
};

// A new block holding the picture; null when memory is short.
HGLOBAL makeMetafilePictureBlock(const MetafilePicture& picture);
// Reads a picture block; false when the block is too short for its header.
bool readMetafilePictureBlock(HGLOBAL block, MetafilePicture& picture);

}  // namespace desktop
