// TIFF files built byte by byte for the reader's tests: a header, one
// directory of entries (values stored after the directory when they do not
// fit the entry) and data blocks, in either byte order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/tiff_reader.h"
#include "platform/file_object.h"

namespace tiff_test {

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::uint32_t> values;  // a RATIONAL as two words
};

class TiffBuilder {
public:
    explicit TiffBuilder(bool motorola = false) : mm_(motorola) {}

    // Appends a data block; blocks follow the header in order, each at an
    // even offset.
    void addData(const std::vector<std::uint8_t>& bytes) { blocks_.push_back(bytes); }
    void add(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values) {
        entries_.push_back({tag, type, std::move(values)});
    }
    // An entry whose values are the offsets of the data blocks in order.
    void addStripOffsets(std::uint16_t tag = 273) { offsetsTag_ = tag; }
    void setNextDirectory(std::uint32_t offset) { next_ = offset; }
    void setVersion(std::uint16_t v) { version_ = v; }

    std::string build() const {
        // Data blocks first, after the 8-byte header.
        std::string out(8, '\0');
        std::vector<std::uint32_t> offsets;
        for (const auto& b : blocks_) {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            out.append(b.begin(), b.end());
            if (out.size() % 2) out.push_back('\0');
        }
        std::vector<Entry> entries = entries_;
        if (offsetsTag_) entries.push_back({offsetsTag_, kTiffLong, offsets});
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        const std::uint32_t ifd = static_cast<std::uint32_t>(out.size());
        std::string extra;
        const std::uint32_t extraStart = ifd + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
        std::string dir;
        put16(dir, static_cast<std::uint16_t>(entries.size()));
        for (const Entry& e : entries) {
            put16(dir, e.tag);
            put16(dir, e.type);
            const int size = tiffTypeSize(e.type);
            const std::uint32_t count = e.type == kTiffRational
                                            ? static_cast<std::uint32_t>(e.values.size() / 2)
                                            : static_cast<std::uint32_t>(e.values.size());
            put32(dir, count);
            std::string vals;
            for (std::uint32_t v : e.values) {
                if (size == 1)
                    vals.push_back(static_cast<char>(v));
                else if (size == 2)
                    put16(vals, static_cast<std::uint16_t>(v));
                else
                    put32(vals, v);
            }
            if (size == 0) vals.assign(4, '\0');
            if (vals.size() <= 4) {
                vals.resize(4, '\0');
                dir += vals;
            } else {
                put32(dir, extraStart + static_cast<std::uint32_t>(extra.size()));
                extra += vals;
                if (extra.size() % 2) extra.push_back('\0');
            }
        }
        put32(dir, next_);
        out += dir + extra;
        std::string head;
        head += mm_ ? "MM" : "II";
        put16(head, version_);
        put32(head, ifd);
        out.replace(0, 8, head);
        return out;
    }

private:
    void put16(std::string& s, std::uint16_t v) const {
        if (mm_) {
            s.push_back(static_cast<char>(v >> 8));
            s.push_back(static_cast<char>(v));
        } else {
            s.push_back(static_cast<char>(v));
            s.push_back(static_cast<char>(v >> 8));
        }
    }
    void put32(std::string& s, std::uint32_t v) const {
        if (mm_) {
            put16(s, static_cast<std::uint16_t>(v >> 16));
            put16(s, static_cast<std::uint16_t>(v));
        } else {
            put16(s, static_cast<std::uint16_t>(v));
            put16(s, static_cast<std::uint16_t>(v >> 16));
        }
    }

    bool mm_;
    std::uint16_t version_ = 42;
    std::uint32_t next_ = 0;
    std::uint16_t offsetsTag_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::vector<std::uint8_t>> blocks_;
};

// A minimal grey image in strips: width x height 8-bit pixels, one strip a
// data block, with StripByteCounts.
inline TiffBuilder greyStrips(const std::vector<std::vector<std::uint8_t>>& strips, std::uint32_t width,
                              std::uint32_t height, std::uint32_t rowsPerStrip, bool motorola = false) {
    TiffBuilder b(motorola);
    std::vector<std::uint32_t> counts;
    for (const auto& s : strips) {
        b.addData(s);
        counts.push_back(static_cast<std::uint32_t>(s.size()));
    }
    b.add(256, kTiffShort, {width});
    b.add(257, kTiffShort, {height});
    b.add(258, kTiffShort, {8});
    b.add(262, kTiffShort, {1});
    b.add(278, kTiffShort, {rowsPerStrip});
    b.add(279, kTiffLong, counts);
    b.addStripOffsets();
    return b;
}

// Writes the bytes to the path and opens it through the global file object.
inline bool openBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return openFile(path.c_str()) == 0;
}

// Header, directory check and the first directory of an open file.
inline std::int16_t readFirstImage(TiffImage& image) {
    TiffHeader h;
    std::int16_t code = readTiffHeader(h);
    if (code == 0) code = readTiffIfdChain(h.byteOrder, h.firstDirectory);
    if (code == 0) code = readImageDirectory(h.firstDirectory, h.byteOrder, h.version, image);
    return code;
}

}  // namespace tiff_test
