#include "platform/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/alerts.h"
#include "platform/fresh_pages.h"
#include "platform/log_stream.h"

namespace {

int64_t gHandleBytes = 0;

constexpr int kOutOfMemoryAlert = 8006;

}  // namespace

// Running out of memory is not survivable: tell the user, then end the
// program with a failure status (an exit that reported success would hide
// the failure from whoever started the program).
void failAllocation() {
    alertById(kOutOfMemoryAlert);
    std::exit(EXIT_FAILURE);
}

namespace {

void* allocateZeroed(int64_t bytes) {
    if (bytes < 0 || static_cast<uint64_t>(bytes) > SIZE_MAX) return nullptr;
    return std::calloc(1, static_cast<std::size_t>(bytes));
}

}  // namespace

int64_t handleBlockSize(int64_t size) {
    if (size <= 16) return 16;
    return (size / 16 + 1) * 16;
}

Handle newHandle(int32_t size, int32_t /*flags*/) {
    if (size < 0) failAllocation();
    auto* master = static_cast<HandleRecord*>(std::calloc(1, sizeof(HandleRecord)));
    if (!master) failAllocation();
    const int64_t blockBytes = handleBlockSize(size);
    void* data = allocateZeroed(blockBytes);
    if (!data) {
        std::free(master);
        failAllocation();
    }
    master->data = data;
    master->reserved = 0;
    master->size = size;
    master->savedData = nullptr;
    gHandleBytes += blockBytes;
    return master;
}

void disposeHandle(Handle& h) {
    if (!h) return;
    if (h->data) gHandleBytes -= handleBlockSize(h->size);
    std::free(h->data);
    std::free(h);
    h = nullptr;
}

void setHandleSize(Handle h, int32_t size) {
    if (!h) return;
    if (size < 0) failAllocation();
    const int64_t newBytes = handleBlockSize(size);
    const int64_t oldBytes = h->data ? handleBlockSize(h->size) : 0;
    // realloc keeps the bytes and, for large blocks, moves pages instead of
    // copying them, so tables that grow step by step do not cost quadratic time.
    // A block that keeps its rounded size stays where it is.
    void* data = h->data && newBytes == oldBytes ? h->data
                 : h->data                       ? std::realloc(h->data, static_cast<std::size_t>(newBytes))
                                                 : allocateZeroed(newBytes);
    if (!data) failAllocation();
    // Every byte past the asked size stays zero, whichever way the block went.
    const int32_t keep = h->data ? (h->size < size ? h->size : size) : 0;
    std::memset(static_cast<unsigned char*>(data) + keep, 0, static_cast<std::size_t>(newBytes - keep));
    h->data = data;
    h->size = size;
    gHandleBytes += newBytes - oldBytes;
}

bool resizeHandle(Handle h, int32_t size) {
    setHandleSize(h, size);
    return true;
}

int32_t getHandleSize(Handle h) { return h ? h->size : 0; }

int64_t handleByteCount() { return gHandleBytes; }

void resetHandleByteCount() { gHandleBytes = 0; }

// ---------------------------------------------------------------------------
// DMemBlock. The heap block carries a 16-byte prefix holding its byte size;
// 'data' points just behind the prefix, so the block stays a two-field record
// and still knows its size.

namespace {

constexpr std::size_t kPrefix = 16;

unsigned char* baseOf(void* data) { return static_cast<unsigned char*>(data) - kPrefix; }

int64_t storedSize(const void* data) {
    int64_t n;
    std::memcpy(&n, static_cast<const unsigned char*>(data) - kPrefix, sizeof n);
    return n;
}

void storeSize(unsigned char* base, int64_t n) { std::memcpy(base, &n, sizeof n); }

bool fitsHeap(int64_t n) { return n >= 0 && static_cast<uint64_t>(n) <= SIZE_MAX - kPrefix; }

// Large blocks (the prefix included) are mappings of their own, advised as
// huge pages whole: their fresh pages, which are mostly about to be filled,
// then fault in 2 MB at a time where the kernel can, instead of 4 KB at a
// time (on some machines a fault per 4 KB costs more than filling the
// page). The advice covers the whole mapping, so it stays one mapping that
// grows and shrinks in place or moves without a copy. A fresh mapping, and
// what a mapping grows by, is zero.
constexpr std::size_t kPageBytes = 4096;

bool isMapped(std::size_t bytes) { return bytes >= kLargeBlockMinBytes; }

std::size_t mappedSpan(std::size_t bytes) { return (bytes + kPageBytes - 1) & ~(kPageBytes - 1); }

unsigned char* mapBlock(std::size_t bytes) {
    const std::size_t span = mappedSpan(bytes);
    void* at = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(at, span, MADV_HUGEPAGE);
#endif
    return static_cast<unsigned char*>(at);
}

// A block of `bytes` bytes, zero-filled when asked (a mapping always is).
unsigned char* takeBlock(std::size_t bytes, bool zeroFill) {
    if (isMapped(bytes)) return mapBlock(bytes);
    return static_cast<unsigned char*>(zeroFill ? std::calloc(1, bytes) : std::malloc(bytes));
}

void giveBlock(unsigned char* base, std::size_t bytes) {
    if (isMapped(bytes))
        munmap(base, mappedSpan(bytes));
    else
        std::free(base);
}

// The block of oldBytes moved to newBytes, the first min(oldBytes, newBytes)
// bytes kept and the rest zero; null (the block intact) when memory lacks.
unsigned char* moveBlock(unsigned char* base, std::size_t oldBytes, std::size_t newBytes) {
    if (isMapped(oldBytes) && isMapped(newBytes)) {
        void* at = mremap(base, mappedSpan(oldBytes), mappedSpan(newBytes), MREMAP_MAYMOVE);
        if (at == MAP_FAILED) return nullptr;
        auto* moved = static_cast<unsigned char*>(at);
        // Pages the mapping kept may hold bytes of an earlier, larger size.
        const std::size_t kept = std::min(newBytes, mappedSpan(oldBytes));
        if (kept > oldBytes) std::memset(moved + oldBytes, 0, kept - oldBytes);
        return moved;
    }
    if (!isMapped(oldBytes) && !isMapped(newBytes)) {
        auto* moved = static_cast<unsigned char*>(std::realloc(base, newBytes));
        if (moved && newBytes > oldBytes) std::memset(moved + oldBytes, 0, newBytes - oldBytes);
        return moved;
    }
    // Across the threshold: a new block of the other kind, filled by a copy.
    unsigned char* moved = takeBlock(newBytes, true);
    if (!moved) return nullptr;
    std::memcpy(moved, base, std::min(oldBytes, newBytes));
    giveBlock(base, oldBytes);
    return moved;
}

}  // namespace

bool DMemBlock::allocate(int64_t n, bool zeroFill) {
    if (!fitsHeap(n)) return false;
    if (data) free();
    unsigned char* base = takeBlock(static_cast<std::size_t>(n) + kPrefix, zeroFill);
    if (!base) return false;
    storeSize(base, n);
    data = base + kPrefix;
    return true;
}

bool DMemBlock::allocateOrResize(int64_t n) { return data ? resize(n) : allocate(n); }

bool DMemBlock::resize(int64_t n) {
    if (!data) return allocate(n);
    const int64_t old = storedSize(data);
    if (n == old) return true;
    if (!fitsHeap(n)) return false;
    unsigned char* base = moveBlock(baseOf(data), static_cast<std::size_t>(old) + kPrefix,
                                    static_cast<std::size_t>(n) + kPrefix);
    if (!base) return false;
    storeSize(base, n);
    data = base + kPrefix;
    return true;
}

bool DMemBlock::setSize(int64_t n) {
    if (lockCount != 0) return false;
    if (data) {
        if (n == 0) {
            giveBlock(baseOf(data), static_cast<std::size_t>(storedSize(data)) + kPrefix);
            data = nullptr;
            return true;
        }
        return resize(n);
    }
    return allocate(n);
}

int32_t DMemBlock::elementCount(int32_t elementSize, int32_t* remainder) const {
    if (!data || elementSize <= 0) return 0;
    const int64_t bytes = storedSize(data);
    if (bytes == 0) return 0;
    if (remainder) *remainder = static_cast<int32_t>(bytes % elementSize);
    return static_cast<int32_t>(bytes / elementSize);
}

void DMemBlock::free() {
    if (data) giveBlock(baseOf(data), static_cast<std::size_t>(storedSize(data)) + kPrefix);
    data = nullptr;
    lockCount = 0;
}

void placeBlock(DMemBlock& block, void* at, int64_t n) {
    static_assert(kPlacedBlockPrefix == kPrefix);
    auto* base = static_cast<unsigned char*>(at);
    storeSize(base, n);
    block.data = base + kPrefix;
    block.lockCount = 0;
}

void unplaceBlock(DMemBlock& block) {
    block.data = nullptr;
    block.lockCount = 0;
}

int64_t DMemBlock::byteSize() const { return data ? storedSize(data) : 0; }

LogStream& DMemBlock::dump(LogStream* stream) const {
    LogStream& s = logStreamOrGlobal(stream);
    s.putString("_memHandle: ").putPointer(data).putChar('\n');
    s.putString("_count: ").putLong(lockCount).putChar('\n');
    return s;
}
