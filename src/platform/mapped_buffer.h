#pragma once
// A fixed-size working array whose pages are all mapped when it is made.
// Touching a fresh page costs a trap into the kernel; over megabytes of
// scratch memory those traps cost more than the work done on the pages, so
// large buffers are mapped populated in one call instead. The elements are
// left uninitialised (the pages themselves come zeroed): the owner writes
// every element before it reads it.

#include <cstddef>
#include <new>
#include <type_traits>

// Bytes of memory mapped populated (at least kMappedBufferMinBytes), or
// allocated on the heap; null for 0 bytes. Throws std::bad_alloc when
// neither can be had.
void* allocateMappedBytes(std::size_t bytes, bool& mapped);
void releaseMappedBytes(void* data, std::size_t bytes, bool mapped);

// Below this size a buffer comes from the heap.
constexpr std::size_t kMappedBufferMinBytes = std::size_t{1} << 20;

template <typename T>
class MappedBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    MappedBuffer() = default;
    explicit MappedBuffer(std::size_t n) { reset(n); }
    ~MappedBuffer() { release(); }
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    // Replaces the buffer by one of n elements (none for 0).
    void reset(std::size_t n) {
        release();
        data_ = static_cast<T*>(allocateMappedBytes(n * sizeof(T), mapped_));
        size_ = n;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;

    void release() {
        releaseMappedBytes(data_, size_ * sizeof(T), mapped_);
        data_ = nullptr;
        size_ = 0;
    }
};
