// A hint that a cache line is read soon. GCC 12 drops __builtin_prefetch
// when the address is computed through a segment table from a shifted index
// (the hint then costs nothing and does nothing); on x86-64 the instruction
// is written out so that it stays.
#pragma once

inline void prefetchLine(const void* address) {
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}
