// Preparing large blocks that are about to be written whole. Touching fresh
// memory one page at a time costs a fault per 4 KB page, which on some
// machines costs more than the work done on the page. For a block that will
// be written anyway, the kernel is asked to back its 2 MB-aligned stretches
// with huge pages and to map every page of it in one call. Contents are left
// as they are; where the kernel cannot help, nothing changes.
#pragma once

#include <cstddef>

// Blocks smaller than this are left alone: the calls cost more than they save.
constexpr std::size_t kFreshPagesMinBytes = std::size_t{64} << 10;

// Prepares [data, data + bytes) for writing (see above). Safe on any block the
// caller owns, whatever its alignment, and on memory already in use.
void prepareForWriting(void* data, std::size_t bytes);
