/*
 * Packs the raster template's source bitmap into a static Huffman block and unpacks it again.
 * Packing counts the byte values, merges the lightest nodes into a tree, turns that into a code
 * table and writes table, lengths and code bits. Unpacking rebuilds a decoding tree from the
 * stored table and walks it bit by bit from the root. The template functions apply this to the
 * current document, whose template must have its size and pixel mode set before expanding, since
 * they give the expected byte count.
 */
#include "docfile/template_code.h"

#include <array>
#include <limits>

#include "database/document_record.h"
#include "database/engine_services.h"
#include "database/template_image.h"
#include "docfile/document_file_services.h"
#include "platform/alerts.h"

namespace {

constexpr int kNoNode = -1;
// 256 leaves need 255 merges, so a full tree has at most 511 nodes.
constexpr int kMaxNodes = 512;
constexpr std::uint64_t kStreamStart = 8 * kCodeHeaderBytes;
constexpr int kPreparingTemplate = 6037;
constexpr int kTemplateDamaged = 8130;

// Nodes link by index, so the links stay valid while the vector grows. Parent and weight serve
// encoding; the decoding tree uses just the children and the value.
struct HuffmanNode {
    int parent = kNoNode;
    int left = kNoNode;
    int right = kNoNode;
    std::uint64_t weight = 0;
    std::uint8_t value = 255;
};

// Length 0 is a real code, given to the sole value of uniform data; an absent value has kNoCode
// instead.
struct CodeEntry {
    std::uint8_t length = kNoCode;
    std::uint32_t bits = 0;
};
using CodeTable = std::array<CodeEntry, 256>;

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t get32(const std::uint8_t* p) {
    // The top byte is widened first, as shifting it by 24 as an int could reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The parentless node of least weight other than `other`; among equal
// weights the lowest node number.
int lightestFree(const std::vector<HuffmanNode>& nodes, int other) {
    int best = kNoNode;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        if (nodes[i].parent != kNoNode || i == other) continue;
        if (best == kNoNode || nodes[i].weight < nodes[best].weight) best = i;
    }
    return best;
}

// Leaves in increasing byte value, then k - 1 merges of the two lightest
// parentless nodes: the lighter becomes the left child.
std::vector<HuffmanNode> buildTree(const std::array<std::uint64_t, 256>& counts) {
    std::vector<HuffmanNode> nodes;
    nodes.reserve(kMaxNodes);
    for (int v = 0; v < 256; ++v)
        if (counts[v] > 0)
            nodes.push_back({kNoNode, kNoNode, kNoNode, counts[v], static_cast<std::uint8_t>(v)});
    const std::size_t leaves = nodes.size();
    for (std::size_t m = 1; m < leaves; ++m) {
        const int first = lightestFree(nodes, kNoNode);
        const int second = lightestFree(nodes, first);
        const int parent = static_cast<int>(nodes.size());
        nodes[first].parent = nodes[second].parent = parent;
        nodes.push_back({kNoNode, first, second, nodes[first].weight + nodes[second].weight, 255});
    }
    return nodes;
}

// The code of every leaf as the path from the root; false when a code would
// be longer than 32 bits.
bool assignCodes(const std::vector<HuffmanNode>& nodes, CodeTable& table) {
    table.fill(CodeEntry{});
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        // Merged nodes have both children, so a missing left child marks a leaf.
        if (nodes[i].left != kNoNode) continue;
        std::uint64_t bits = 0;
        int length = 0;
        // Climbing from the leaf meets the last code bit first, so it lands in bit 0 and the step
        // below the root in the highest bit. A right child under the root's left child gets length
        // 2, bits 01.
        for (int c = i; nodes[c].parent != kNoNode; c = nodes[c].parent) {
            if (nodes[nodes[c].parent].right == c) bits |= std::uint64_t{1} << length;
            if (++length > kMaxCodeLength) return false;
        }
        table[nodes[i].value] = {static_cast<std::uint8_t>(length), static_cast<std::uint32_t>(bits)};
    }
    return true;
}

// Codes for the counts; counts are halved (each kept at least 1) until no
// code passes 32 bits.
CodeTable codesFor(std::array<std::uint64_t, 256> counts) {
    CodeTable table;
    // Halving flattens the weights and so shortens the longest path. It ends at the latest when
    // all counts are 1, where 256 values give 8-bit codes.
    while (!assignCodes(buildTree(counts), table))
        for (std::uint64_t& c : counts)
            if (c > 1) c /= 2;
    return table;
}

class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}
    void put(std::uint32_t bits, int length) {
        for (int b = length - 1; b >= 0; --b) {
            // Only one bits are stored, so the output must be zeroed beforehand.
            if ((bits >> b) & 1) out_[pos_ >> 3] |= static_cast<std::uint8_t>(0x80 >> (pos_ & 7));
            ++pos_;
        }
    }
    std::uint64_t pos_ = kStreamStart;

private:
    std::uint8_t* out_;
};

// The decoding tree rebuilt from the table; false when the codes are not a
// prefix code.
bool rebuildTree(const std::uint8_t* block, std::vector<HuffmanNode>& nodes) {
    nodes.assign(1, HuffmanNode{});
    nodes[0].value = 0;
    std::vector<bool> leaf(1, false);
    for (int v = 0; v < 256; ++v) {
        const std::uint8_t length = block[5 * v];
        // Absent values add no node; an empty table leaves the root alone.
        if (length == kNoCode) continue;
        if (length > kMaxCodeLength) return false;
        const std::uint32_t bits = get32(block + 5 * v + 1);
        int at = 0;
        for (int b = length - 1; b >= 0; --b) {
            // Passing through a leaf means an earlier code is a prefix of this one.
            if (leaf[at]) return false;
            const bool right = (bits >> b) & 1;
            int child = right ? nodes[at].right : nodes[at].left;
            if (child == kNoNode) {
                // Codes that leave branches unused can ask for more nodes than a full tree; such a
                // table is refused.
                if (nodes.size() >= kMaxNodes) return false;
                child = static_cast<int>(nodes.size());
                (right ? nodes[at].right : nodes[at].left) = child;
                nodes.push_back(HuffmanNode{});
                leaf.push_back(false);
            }
            at = child;
        }
        // The end node must be new: a leaf here is a duplicate code, and children mean this code
        // is a prefix of an earlier one. A zero-length code ends at the root, so it is accepted
        // only as the sole entry.
        if (leaf[at] || nodes[at].left != kNoNode || nodes[at].right != kNoNode) return false;
        leaf[at] = true;
        nodes[at].value = static_cast<std::uint8_t>(v);
    }
    return true;
}

std::size_t expectedSourceBytes(const RasterTemplate& t) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(t.sourceWidth) *
                                 static_cast<std::uint64_t>(t.sourceHeight);
    // A template without an image has an empty bitmap.
    if (pixels == 0) return 0;
    // At one bit per pixel the size is always one byte above the whole eighths: 1000 pixels give
    // 126 bytes, 800 give 101.
    return static_cast<std::size_t>(t.pixelMode == 1 ? pixels : pixels / 8 + 1);
}

// A code that does not decode: the template goes, with a message.
void dropTemplate(RasterTemplate& image, RasterTemplateState& t) {
    image.sourceBits.clear();
    image.code.clear();
    t.shown = 0;
    // With a load count of 0, saving writes no template record.
    t.loadCount = 0;
    t.lockState = 0;
    releaseTemplateDisplay();
    alertById(kTemplateDamaged);
}

}  // namespace

bool huffmanCompress(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& block) {
    if (count > std::numeric_limits<std::uint32_t>::max()) return false;
    std::array<std::uint64_t, 256> counts{};
    for (std::size_t i = 0; i < count; ++i) ++counts[data[i]];
    const CodeTable table = codesFor(counts);
    std::uint64_t bits = 0;
    for (int v = 0; v < 256; ++v)
        if (table[v].length != kNoCode) bits += counts[v] * table[v].length;
    // For the bytes A A B, the lighter B gets code 0 and A gets 1. That is 3 bits, so the end is
    // 10304 + 3 = 10307 and the block takes 1289 bytes.
    const std::uint64_t end = kStreamStart + bits;
    if (end > std::numeric_limits<std::uint32_t>::max()) return false;
    block.assign((end + 7) / 8, 0);
    for (int v = 0; v < 256; ++v) {
        block[5 * v] = table[v].length;
        put32(block.data() + 5 * v + 1, table[v].bits);
    }
    BitWriter w(block.data());
    for (std::size_t i = 0; i < count; ++i)
        if (table[data[i]].length != kNoCode) w.put(table[data[i]].bits, table[data[i]].length);
    put32(block.data() + 1280, static_cast<std::uint32_t>(count));
    put32(block.data() + 1284, static_cast<std::uint32_t>(end));
    return true;
}

bool huffmanExpand(const std::vector<std::uint8_t>& block, std::uint8_t* destination, std::size_t length) {
    // The length must match before anything is written, because the caller sized the destination
    // by it.
    if (block.size() < kCodeHeaderBytes || codeUncompressedLength(block) != length) return false;
    const std::uint64_t end = get32(block.data() + 1284);
    if (end < kStreamStart || end > 8 * static_cast<std::uint64_t>(block.size())) return false;
    std::vector<HuffmanNode> nodes;
    if (!rebuildTree(block.data(), nodes)) return false;
    // A lone root means an empty table or one zero-length code; there are no bits to walk.
    const bool singleValue = nodes.size() == 1;
    if (singleValue) {
        // One value that occurs: its code is empty, the length says how many.
        const bool present = block[5 * nodes[0].value] == 0;
        if (!present && length > 0) return false;
        std::fill(destination, destination + length, nodes[0].value);
        return end == kStreamStart;
    }
    std::size_t written = 0;
    int at = 0;
    for (std::uint64_t pos = kStreamStart; pos < end; ++pos) {
        const bool one = block[pos >> 3] & (0x80 >> (pos & 7));
        at = one ? nodes[at].right : nodes[at].left;
        // The bits follow a branch that no code in the table uses.
        if (at == kNoNode) return false;
        if (nodes[at].left == kNoNode && nodes[at].right == kNoNode) {
            if (written == length) return false;
            destination[written++] = nodes[at].value;
            at = 0;
        }
    }
    // Being back at the root shows that the stream ended on a code boundary.
    return at == 0 && written == length;
}

std::uint32_t codeUncompressedLength(const std::vector<std::uint8_t>& block) {
    return block.size() < kCodeHeaderBytes ? 0 : get32(block.data() + 1280);
}

std::uint64_t codeStoredSize(const std::vector<std::uint8_t>& block) {
    // Widened to 64 bits so that rounding up cannot wrap near the 32-bit limit.
    return block.size() < kCodeHeaderBytes ? 0 : (std::uint64_t{get32(block.data() + 1284)} + 7) / 8;
}

void compressTemplate() {
    if (!currentDocument) return;
    RasterTemplate& t = documentTemplate(currentDocument);
    if (!huffmanCompress(t.sourceBits.data(), t.sourceBits.size(), t.code)) t.code.clear();
}

void expandTemplate() {
    if (!currentDocument) return;
    RasterTemplate& t = documentTemplate(currentDocument);
    const std::size_t length = expectedSourceBytes(t);
    // The bitmap is sized from the template's dimensions, not from the block, so a block with a
    // different length fails to expand.
    t.sourceBits.assign(length, 0);
    if (t.code.empty() || !huffmanExpand(t.code, t.sourceBits.data(), length)) {
        dropTemplate(t, currentDocument->rasterTemplate);
        return;
    }
    // The bitmap now holds the image, so the packed copy is released before the display is
    // rebuilt.
    clearTemplateCode();
    inputBarPushPrompt();
    inputBarShowProgressText(kPreparingTemplate);
    rebuildTemplateDisplay();
    inputBarPopPrompt();
}

void clearTemplateCode() {
    if (currentDocument) documentTemplate(currentDocument).code.clear();
}
