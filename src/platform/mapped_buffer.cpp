/*
 * Hands out and releases raw blocks, mapped or from the heap; the mapped flag tells the release
 * which way a block came.
 */
#include "platform/mapped_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

void* allocateMappedBytes(std::size_t bytes, bool& mapped) {
    mapped = false;
    if (bytes == 0) return nullptr;
    if (bytes >= kMappedBufferMinBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p != MAP_FAILED) {
            mapped = true;
            return p;
        }
    }
    // Also reached when a large mapping fails; mapped is still false then.
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void releaseMappedBytes(void* data, std::size_t bytes, bool mapped) {
    if (!data) return;
    if (mapped)
        munmap(data, bytes);
    else
        std::free(data);
}
