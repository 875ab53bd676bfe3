#pragma once
// The compressed form of the raster template's source bitmap: a static
// Huffman code over its bytes in a block with a fixed 1288-byte header.
//
// Block layout (numbers big-endian): 256 table entries of 5 bytes {code
// length, 255 when the value does not occur; the code right-aligned in 32
// bits}, the uncompressed length at 1280, the end bit position of the code
// stream at 1284 (counted from bit 0 of the block, the most significant bit
// of byte 0), then the codes of the data bytes from bit 8 x 1288 on.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t kCodeHeaderBytes = 1288;
inline constexpr std::uint8_t kNoCode = 255;
inline constexpr int kMaxCodeLength = 32;

// Writes the whole block for the data; false when the data is too large for
// the block's 32-bit lengths.
bool huffmanCompress(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& block);
// Decodes the block into destination, which must hold exactly the block's
// uncompressed length. False for a block that does not decode to that many
// bytes: a short block, a code longer than 32 bits, codes that do not form
// a prefix code, an end position outside the block, or a stream that ends
// inside a code or yields more or fewer bytes.
bool huffmanExpand(const std::vector<std::uint8_t>& block, std::uint8_t* destination, std::size_t length);

// The uncompressed length and the block's byte size as its header gives
// them (0 for a block shorter than its header).
std::uint32_t codeUncompressedLength(const std::vector<std::uint8_t>& block);
std::uint64_t codeStoredSize(const std::vector<std::uint8_t>& block);

// The current document's template: the source bitmap packed into its code,
// and the code unpacked again (then the display bitmap is rebuilt; a code
// that does not decode drops the template with a message).
void compressTemplate();
void expandTemplate();
// Empties the current document's code.
void clearTemplateCode();
