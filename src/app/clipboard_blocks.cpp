/*
 * Keeps one current memory block, which is either being built for a copy or borrowed from the
 * clipboard for reading. Building starts with beginClipboardData, goes on with
 * appendClipboardEntry or growClipboardData and ends in copyViewToClipboard, which places the
 * block; reading is bracketed by openClipboardData and closeClipboardData, with the clipboard open
 * in between. The functions share the block and its locked address, so there can be just one such
 * transfer at a time.
 */
#include "app/clipboard_blocks.h"

#include <algorithm>
#include <cstring>

#include "database/document_record.h"
#include "database/selection_queries.h"
#include "editing/item_passes.h"
#include "planview/metafile_surface.h"
#include "planview/view_services.h"

using namespace desktop;

namespace {

// A block made by beginClipboardData is the program's to free until the clipboard accepts it; one
// taken by openClipboardData belongs to the clipboard and is only let go.
HGLOBAL currentBlock = nullptr;
void* currentAddress = nullptr;

// Written byte by byte, so the address need not be aligned and the order does not depend on the
// machine: 0x51545258 is stored as 58 52 54 51.
void putLong(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t getLong(const unsigned char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

// Reads a little-endian value at an offset of a block; false when the block
// does not hold those bytes.
bool readLong(HGLOBAL block, std::size_t offset, std::uint32_t& out) {
    const std::size_t size = GlobalSize(block);
    // The size is tested against 4 first because size - 4 is unsigned: for a block of 2 bytes it
    // would wrap to a huge number and let the offset through.
    if (size < 4 || offset > size - 4) return false;
    const auto* p = static_cast<const unsigned char*>(GlobalLock(block));
    if (!p) return false;
    out = getLong(p + offset);
    GlobalUnlock(block);
    return true;
}

bool readShort(HGLOBAL block, std::size_t offset, std::uint16_t& out) {
    const std::size_t size = GlobalSize(block);
    if (size < 2 || offset > size - 2) return false;
    const auto* p = static_cast<const unsigned char*>(GlobalLock(block));
    if (!p) return false;
    out = static_cast<std::uint16_t>(p[offset] | (p[offset + 1] << 8));
    GlobalUnlock(block);
    return true;
}

// The program's own block: at least 9 bytes, the tag, and a used length that
// the block really holds.
bool isOwnBlock(HGLOBAL block) {
    std::uint32_t tag = 0, used = 0;
    if (GlobalSize(block) < 9 || !readLong(block, 0, tag) || tag != kClipTagQTRX) return false;
    return readLong(block, 4, used) && used >= kClipHeaderSize && used <= GlobalSize(block);
}

bool isPlanBlock(UINT format, HGLOBAL block) {
    std::uint16_t order = 0;
    return format > 14 && GlobalSize(block) > 260 && readShort(block, 4, order) && order == 0x5757;
}

}  // namespace

bool beginClipboardData() {
    // The handle of an earlier block is simply replaced below, so that block has to be placed or
    // freed beforehand.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kClipHeaderSize);
    if (!block) return false;
    auto* p = static_cast<unsigned char*>(GlobalLock(block));
    putLong(p, kClipTagQTRX);
    putLong(p + 4, kClipHeaderSize);
    GlobalUnlock(block);
    currentBlock = block;
    currentAddress = nullptr;
    return true;
}

bool growClipboardData(std::uint32_t bytes) {
    if (!IsGlobalBlock(currentBlock) || bytes < kClipHeaderSize) return false;
    if (!GlobalReAlloc(currentBlock, bytes, GMEM_MOVEABLE)) return false;
    auto* p = static_cast<unsigned char*>(GlobalLock(currentBlock));
    putLong(p + 4, bytes);
    GlobalUnlock(currentBlock);
    // A held address may have moved with the block.
    if (currentAddress) currentAddress = p;
    return true;
}

std::uint32_t clipboardDataSize() {
    const std::size_t size = GlobalSize(currentBlock);
    const auto* p = size >= 4 ? static_cast<const unsigned char*>(GlobalLock(currentBlock)) : nullptr;
    if (!p) return static_cast<std::uint32_t>(size);
    const std::uint32_t tag = getLong(p);
    // A block of 4 to 7 bytes that starts with the tag has no room for a used length; taking 0
    // makes the last test refuse it.
    const std::uint32_t used = size >= kClipHeaderSize ? getLong(p + 4) : 0;
    GlobalUnlock(currentBlock);
    if (tag != kClipTagQTRX) return static_cast<std::uint32_t>(std::min<std::size_t>(size, 0xFFFFFFFFu));
    // A tagged block must really hold the length its header claims; a block
    // from elsewhere that claims more is refused rather than read past its end.
    return used < kClipHeaderSize || used > size ? 0 : used;
}

bool appendClipboardEntry(const void* payload, std::size_t length) {
    // The header is read and written in place: a copy of many items appends
    // entry after entry, and each look at the block is a handle check.
    const std::size_t size = GlobalSize(currentBlock);
    auto* p = size >= kClipHeaderSize ? static_cast<unsigned char*>(GlobalLock(currentBlock)) : nullptr;
    if (!p) return false;
    const std::uint32_t tag = getLong(p);
    const std::uint32_t used = getLong(p + 4);
    GlobalUnlock(currentBlock);
    if (tag != kClipTagQTRX || used < kClipHeaderSize || used > size) return false;
    // Added in 64 bits, so a sum beyond 32 bits meets the limit test uncut. With 8 bytes used and
    // a payload of 20, the block grows to 32: the length word lands at offset 8 and the payload at
    // 12.
    const std::uint64_t grown = std::uint64_t{used} + kClipEntryLengthSize + length;
    if (grown > clipboardBlockByteLimit || !GlobalReAlloc(currentBlock, grown, GMEM_MOVEABLE)) return false;
    // Locked again because the resize may have moved the block, which makes the earlier address
    // stale.
    p = static_cast<unsigned char*>(GlobalLock(currentBlock));
    putLong(p + 4, static_cast<std::uint32_t>(grown));
    putLong(p + used, static_cast<std::uint32_t>(length));
    if (length > 0) std::memcpy(p + used + kClipEntryLengthSize, payload, length);
    GlobalUnlock(currentBlock);
    if (currentAddress) currentAddress = p;
    return true;
}

void* lockClipboardData() {
    if (!IsGlobalBlock(currentBlock)) return nullptr;
    currentAddress = GlobalLock(currentBlock);
    return currentAddress;
}

void unlockClipboardData() {
    if (IsGlobalBlock(currentBlock)) GlobalUnlock(currentBlock);
    currentAddress = nullptr;
}

void freeClipboardData() {
    if (IsGlobalBlock(currentBlock)) GlobalFree(currentBlock);
    currentBlock = nullptr;
    currentAddress = nullptr;
}

HGLOBAL currentClipboardBlock() { return IsGlobalBlock(currentBlock) ? currentBlock : nullptr; }

bool openClipboardData(UINT format) {
    if (!OpenClipboard(nullptr)) return false;
    HGLOBAL block = GetClipboardData(format);
    if (!block) {
        CloseClipboard();
        return false;
    }
    currentBlock = block;
    currentAddress = GlobalLock(block);
    return true;
}

void closeClipboardData() {
    if (IsGlobalBlock(currentBlock)) GlobalUnlock(currentBlock);
    // The block belongs to the clipboard; it is not the program's to keep.
    currentBlock = nullptr;
    currentAddress = nullptr;
    CloseClipboard();
}

UINT queryClipboardFormat(std::uint32_t code) {
    if (code != kClipTagQTRX && code != kClipTagPLAN) return 0;
    if (!OpenClipboard(nullptr)) return 0;
    UINT found = 0;
    if (code == kClipTagQTRX) {
        if (isOwnBlock(GetClipboardData(kOwnClipboardFormat))) found = kOwnClipboardFormat;
    } else {
        // Enumeration starts from 0 and returns 0 at its end; the first match stops it. The
        // handles are looked at only while the clipboard is open.
        for (UINT f = EnumClipboardFormats(0); f != 0 && found == 0; f = EnumClipboardFormats(f))
            if (isPlanBlock(f, GetClipboardData(f))) found = f;
    }
    CloseClipboard();
    return found;
}

bool copyViewToClipboard() {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    // Kept so that the drawing context can be put back at the end, whichever branch below has run.
    HDC previous = currentDrawingDC;
    HDC metafile = createMetafileSurface();
    if (metafile) currentDrawingDC = metafile;

    const bool planView = currentDocument && currentDocument->viewKind == 2;
    if (planView) {
        if (beginClipboardData()) {
            drawOrCopyItems(selectedBoundaryCount(30) > 0 ? kPassCopySite : kPassCopy, true);
            // The length is still that of the bare header when no entry was added; such a block is
            // freed instead of being placed.
            if (clipboardDataSize() == kClipHeaderSize) {
                freeClipboardData();
            } else {
                HGLOBAL block = currentBlock;
                // The global is cleared before the block is offered, since the clipboard owns it
                // once SetClipboardData succeeds. After a failure it is still the program's, and
                // the local handle frees it.
                currentBlock = nullptr;
                currentAddress = nullptr;
                if (!SetClipboardData(kOwnClipboardFormat, block)) GlobalFree(block);
            }
        }
        MetafilePicture picture;
        picture.mappingMode = MM_ANISOTROPIC;
        picture.xExt = 0;
        picture.yExt = 0;
        picture.metafile = closeMetafileSurface(metafile);
        metafile = nullptr;
        if (HGLOBAL pic = makeMetafilePictureBlock(picture); pic && !SetClipboardData(CF_METAFILEPICT, pic))
            GlobalFree(pic);
    }
    if (metafile) closeMetafileSurface(metafile);
    // The result tells only whether the clipboard could be closed; a block or picture that it did
    // not accept does not show in it.
    const bool closed = CloseClipboard();
    currentDrawingDC = previous;
    return closed;
}
