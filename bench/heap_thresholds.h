// Fixed heap thresholds for benchmarks that time peers which allocate.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

// glibc serves large blocks from fresh mappings until the first large block
// is freed, and then raises its thresholds for the rest of the process; it
// also gives memory back whenever 128 KB at the top of the heap come free. A
// peer that allocates as it goes (GEOS per call, CGAL as a triangulation
// grows) then costs many times as much in a row run alone, or after rows
// that freed nothing large, as after one that did: fresh pages are faulted
// in on every allocation. The thresholds are fixed before any row runs, the
// same for every library, so that a row's time does not depend on the rows
// run before it.
inline bool fixHeapThresholds() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    return true;
}

}  // namespace bench
