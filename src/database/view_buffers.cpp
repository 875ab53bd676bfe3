/*
 * Keeps a one-bit-per-pixel mask in a lockable byte array and reads or sets the current document's
 * 3D valid flag. A mask is used in turns: create or beginRead leaves idle holding one lock, and
 * release gives that lock back, so reading and writing cannot overlap.
 */
#include "database/view_buffers.h"

#include <cstdint>
#include <cstring>

#include "database/document_record.h"
#include "platform/log_stream.h"

// ---------------------------------------------------------------------------
// BitPlane

BitPlane::~BitPlane() {
    releaseOutstandingLocks();
    storage.free();
}

void BitPlane::releaseOutstandingLocks() {
    while (storage.lockCount > 0) {
        traceMessage("BitPlane: The array is locked ...");
        storage.unlock();
    }
    bits = nullptr;
}

void BitPlane::allocate(std::int32_t newBitCount, bool fill) {
    // Locks are dropped before the bytes are freed, so bits is null by then and does not point
    // into freed memory.
    releaseOutstandingLocks();
    storage.free();
    bitCount = newBitCount;
    // Division rounds toward zero: 8 bits take 1 byte, 9 take 2, and 0 bits still take 1.
    const std::int64_t bytes = (static_cast<std::int64_t>(newBitCount) - 1) / 8 + 1;
    if (bytes <= 0 || !storage.allocate(bytes)) return;
    std::memset(lock(), fill ? 0xFF : 0x00, static_cast<std::size_t>(bytes));
    unlock();
}

std::uint8_t* BitPlane::lock() {
    bits = static_cast<std::uint8_t*>(storage.lock());
    return bits;
}

void BitPlane::unlock() {
    if (storage.lockCount < 1) {
        bits = nullptr;
        traceMessage("BitPlane::unlock: Do not try to release an unused array");
        return;
    }
    storage.unlock();
    // Locks nest, so bits stays usable until the last one is given back.
    if (storage.lockCount == 0) bits = nullptr;
}

bool BitPlane::create(std::int32_t newWidth, std::int32_t newHeight) {
    if (state != State::idle) return false;
    // The bit count is kept in 32 bits: a mask too large for it is refused
    // before anything is allocated.
    const std::int64_t bits64 = static_cast<std::int64_t>(newWidth) * newHeight;
    // The product is formed in 64 bits, so 50000 x 50000 = 2500000000 is seen as too large instead
    // of overflowing.
    if (newWidth < 0 || newHeight < 0 || bits64 > INT32_MAX) return false;
    width = newWidth;
    height = newHeight;
    allocate(static_cast<std::int32_t>(bits64), true);
    // allocate has already given back its own lock; this one is held until release.
    lock();
    state = State::writing;
    return true;
}

bool BitPlane::beginRead() {
    if (state != State::idle) return false;
    lock();
    state = State::reading;
    return true;
}

bool BitPlane::release() {
    if (state != State::reading && state != State::writing) return false;
    unlock();
    state = State::idle;
    return true;
}

// ---------------------------------------------------------------------------
// The document's valid flag

void set3DViewValid(std::int32_t value) {
    if (currentDocument) currentDocument->view3D.valid = value;
}

std::int32_t is3DViewValid() { return currentDocument ? currentDocument->view3D.valid : kView3DInvalid; }
