/*
 * Builds, reads and recognises global memory blocks exchanged through the clipboard, and copies
 * the current view there. One current block and its locked address are shared by the functions: a
 * block is either begun here, grown and then freed or handed over, or borrowed from the open
 * clipboard until it is closed. The program's own blocks start with a tag and a used length, which
 * are checked against the real block size before they are relied on.
 */
#include "platform/clipboard_blocks.h"

#include "database/document_record.h"
#include "database/selection_queries.h"
#include "editing/item_passes.h"
#include "planview/metafile_surface.h"
#include "planview/view_services.h"

using namespace desktop;

namespace {

// Owned by the program after beginClipboardData, but by the clipboard after openClipboardData, so
// the way to let go of it differs: freeClipboardData for the first, closeClipboardData for the
// second.
HGLOBAL currentBlock = nullptr;
void* currentAddress = nullptr;

// Writes the lowest byte first, so 0x01020304 is stored as 04 03 02 01, the order readLong
// expects.
void putLong(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reads a little-endian value at an offset of a block; false when the block
// does not hold those bytes.
bool readLong(HGLOBAL block, std::size_t offset, std::uint32_t& out) {
    const std::size_t size = GlobalSize(block);
    // The size is tested first because size - 4 is unsigned and would wrap for a smaller block. A
    // block of 9 bytes allows offsets up to 5.
    if (size < 4 || offset > size - 4) return false;
    const auto* p = static_cast<const unsigned char*>(GlobalLock(block));
    if (!p) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) out |= static_cast<std::uint32_t>(p[offset + i]) << (8 * i);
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
    // The used length counts the header too, so it can't be below kClipHeaderSize; it may be
    // smaller than the block, since an allocation can be rounded up.
    return readLong(block, 4, used) && used >= kClipHeaderSize && used <= GlobalSize(block);
}

bool isPlanBlock(UINT format, HGLOBAL block) {
    std::uint16_t order = 0;
    return format > 14 && GlobalSize(block) > 260 && readShort(block, 4, order) && order == 0x5757;
}

}  // namespace

bool beginClipboardData() {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kClipHeaderSize);
    if (!block) return false;
    auto* p = static_cast<unsigned char*>(GlobalLock(block));
    putLong(p, kClipTagQTRX);
    // A new block holds just its header, which copyViewToClipboard later uses to tell that nothing
    // was added.
    putLong(p + 4, kClipHeaderSize);
    GlobalUnlock(block);
    currentBlock = block;
    currentAddress = nullptr;
    return true;
}

bool growClipboardData(std::uint32_t bytes) {
    if (!IsGlobalBlock(currentBlock) || bytes < kClipHeaderSize) return false;
    // When the reallocation fails the old block stays valid and its stored length is unchanged.
    if (!GlobalReAlloc(currentBlock, bytes, GMEM_MOVEABLE)) return false;
    auto* p = static_cast<unsigned char*>(GlobalLock(currentBlock));
    // bytes is the new total length including the header, not an increment.
    putLong(p + 4, bytes);
    GlobalUnlock(currentBlock);
    // A held address may have moved with the block.
    if (currentAddress) currentAddress = p;
    return true;
}

std::uint32_t clipboardDataSize() {
    if (!IsGlobalBlock(currentBlock)) return 0;
    const std::size_t size = GlobalSize(currentBlock);
    std::uint32_t tag = 0;
    // A block without the tag has no stored length, so its allocated size is given, capped to fit
    // 32 bits.
    if (!readLong(currentBlock, 0, tag) || tag != kClipTagQTRX)
        return static_cast<std::uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
    // A tagged block must really hold the length its header claims; a block
    // from elsewhere that claims more is refused rather than read past its end.
    std::uint32_t used = 0;
    if (!readLong(currentBlock, 4, used) || used < kClipHeaderSize || used > size) return 0;
    return used;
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

// On success the clipboard stays open and the block locked until closeClipboardData is called; on
// failure nothing is left open.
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
    // Unlocking must come before CloseClipboard, while the handle is still valid to use.
    if (IsGlobalBlock(currentBlock)) GlobalUnlock(currentBlock);
    // The block belongs to the clipboard; it is not the program's to keep.
    currentBlock = nullptr;
    currentAddress = nullptr;
    CloseClipboard();
}

UINT queryClipboardFormat(std::uint32_t code) {
    if (code != kClipTagQTRX && code != kClipTagPLAN) return 0;
    // The clipboard has to be open both to list its formats and to fetch their data.
    if (!OpenClipboard(nullptr)) return 0;
    UINT found = 0;
    if (code == kClipTagQTRX) {
        if (isOwnBlock(GetClipboardData(kOwnClipboardFormat))) found = kOwnClipboardFormat;
    } else {
        // Enumeration starts at 0 and continues from the previous format, ending at the first
        // block that passes the test.
        for (UINT f = EnumClipboardFormats(0); f != 0 && found == 0; f = EnumClipboardFormats(f))
            if (isPlanBlock(f, GetClipboardData(f))) found = f;
    }
    CloseClipboard();
    return found;
}

bool copyViewToClipboard() {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    // Drawing is redirected into the metafile for the copy pass, and the earlier context is put
    // back at the end.
    HDC previous = currentDrawingDC;
    HDC metafile = createMetafileSurface();
    if (metafile) currentDrawingDC = metafile;

    const bool planView = currentDocument && currentDocument->viewKind == 2;
    if (planView) {
        if (beginClipboardData()) {
            drawOrCopyItems(selectedBoundaryCount(30) > 0 ? kPassCopySite : kPassCopy, true);
            // A size still equal to the header means the pass added no data, so the block is
            // dropped rather than offered empty.
            if (clipboardDataSize() == kClipHeaderSize) {
                freeClipboardData();
            } else {
                // The shared pointers are cleared before the handover because the system owns the
                // block once SetClipboardData succeeds; on failure it is still the program's and
                // is freed here.
                HGLOBAL block = currentBlock;
                currentBlock = nullptr;
                currentAddress = nullptr;
                if (!SetClipboardData(kOwnClipboardFormat, block)) GlobalFree(block);
            }
        }
        MetafilePicture picture;
        picture.mappingMode = MM_ANISOTROPIC;
        // Zero extents suggest no particular size for the picture.
        picture.xExt = 0;
        picture.yExt = 0;
        picture.metafile = closeMetafileSurface(metafile);
        // Cleared so that the closing step for other views below does not close the same surface
        // twice.
        metafile = nullptr;
        if (HGLOBAL pic = makeMetafilePictureBlock(picture); pic && !SetClipboardData(CF_METAFILEPICT, pic))
            GlobalFree(pic);
    }
    if (metafile) closeMetafileSurface(metafile);
    const bool closed = CloseClipboard();
    currentDrawingDC = previous;
    // Reports only whether the clipboard was closed; a view of another kind also gives true, with
    // the clipboard emptied.
    return closed;
}
