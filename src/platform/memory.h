#pragma once
// Owned memory of the program: movable Handles and locked memory blocks.
//
// A Handle is a stable reference to a zero-filled data block. The Handle value
// points at a master record that never moves; the data block may move when
// the Handle is resized, so code reaches the bytes through the master record
// (h->data, or handleData<T>(h)) and never keeps a data pointer across a
// resize.
//
// A DMemBlock is the block inside every container and string: a heap block
// with a lock count. While the count is not 0 some code holds a raw pointer
// into the block, and the operations that may move the block (setSize, the
// containers' capacity changes) refuse.

#include <cstddef>
#include <cstdint>

class LogStream;

// The master record of a Handle, in this order.
struct HandleRecord {
    void* data;        // address of the data block
    int32_t reserved;  // always 0
    int32_t size;      // byte size last asked for (not the rounded size)
    void* savedData;   // only for resource-backed Handles: the data the resource stands in for
};

using Handle = HandleRecord*;

// Bytes actually reserved for a data block of 'size' bytes: 16 for sizes up
// to 16, otherwise (size / 16 + 1) * 16 (so 17 takes 32 and 32 takes 48).
int64_t handleBlockSize(int64_t size);

// Allocates a master record and a zero-filled data block. Never returns a
// null Handle: when memory cannot be had (or the size is negative) the alert
// of string 8006 is shown and the program ends with a non-zero exit status.
// The flags argument is accepted for callers that pass one and is ignored.
Handle newHandle(int32_t size, int32_t flags = 0);

// What newHandle does when memory cannot be had, for owners of other
// blocks: shows the alert of string 8006 and ends the program with a
// non-zero exit status.
[[noreturn]] void failAllocation();

// Frees the data block and the master record and sets the caller's Handle to
// null. A null Handle is passed over.
void disposeHandle(Handle& h);

// Moves the data into a new zero-filled block of the new size, keeping the
// first min(old, new) bytes; the Handle value stays the same, the data
// address changes. A null Handle is left alone. Running out of memory ends
// the program as in newHandle.
void setHandleSize(Handle h, int32_t size);

// setHandleSize, then always true.
bool resizeHandle(Handle h, int32_t size);

// The size recorded in the master record; 0 for a null Handle.
int32_t getHandleSize(Handle h);

// The data of a Handle as a typed pointer; null for a null Handle.
template <typename T>
inline T* handleData(Handle h) {
    return h ? static_cast<T*>(h->data) : nullptr;
}

// The program-wide count of bytes held in Handle data blocks (rounded
// sizes). Every allocation, resize and release moves it.
int64_t handleByteCount();
// Sets the count to 0 (done once at start-up).
void resetHandleByteCount();

// The resizable heap block inside every container and string. It is a plain
// two-field record: the owner frees it with free() in its own destructor, and
// a block of zero bytes is a valid empty block. The byte size of the block is
// kept by the block's allocation itself (see byteSize()).
struct DMemBlock {
    void* data = nullptr;   // zero-filled on allocation; null when empty
    int32_t lockCount = 0;  // outstanding locks; 0 when nobody holds a pointer

    // Counts one lock and returns the data pointer.
    void* lock() {
        ++lockCount;
        return data;
    }
    // Gives a lock back.
    void unlock() { --lockCount; }

    // Takes a zero-filled block of n bytes (unfilled with zeroFill false,
    // for elements that are written before they are read); meant for an
    // empty block (an existing block is freed first). True when the block
    // exists.
    bool allocate(int64_t n, bool zeroFill = true);
    // resize() when a block exists, else allocate().
    bool allocateOrResize(int64_t n);
    // Reallocates to n bytes keeping the contents and zero-filling a grown
    // tail. A size equal to the current one changes nothing. On failure
    // (including a negative n) returns false and leaves the block intact.
    // Does not look at the lock count.
    bool resize(int64_t n);
    // Refused (false) while locked. With a block: 0 frees it, otherwise
    // resize(). Without a block: allocate() (0 gives an empty but existing
    // block).
    bool setSize(int64_t n);
    // Whole elements of elementSize bytes in the block; 0 when there is no
    // block, the block is empty or elementSize is not positive (the
    // remainder is then untouched). The remainder is stored when given.
    int32_t elementCount(int32_t elementSize, int32_t* remainder = nullptr) const;
    // Frees the heap block; data null, lock count 0.
    void free();
    // Byte size of the block (0 without a block).
    int64_t byteSize() const;
    // Writes "_memHandle: <pointer>\n_count: <lock count>\n"; a null stream
    // means the program-wide log.
    LogStream& dump(LogStream* stream) const;
};
