// Streams as files for the reader tests: a temporary file that the whole
// document reader opens, little-endian field setters and the pieces of a
// hand-made stream (an older header, bare records).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

#include "docfile/stream_reader.h"

namespace streamfiles {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

inline std::string streamPath() {
    const char* t = std::getenv("TEST_TMPDIR");
    const std::string dir = t ? t : fs::temp_directory_path().string();
    return dir + "/reader_" + std::to_string(::getpid()) + ".rxq";
}

inline void writeAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the bytes as a whole document file into the current document.
inline bool readStream(const Bytes& bytes) {
    const std::string path = streamPath();
    writeAll(path, bytes);
    const bool ok = openDocumentFile(path.c_str());
    std::remove(path.c_str());
    return ok;
}

inline void put16(Bytes& b, std::size_t at, std::int16_t v) { std::memcpy(b.data() + at, &v, 2); }
inline void put32(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
inline void putF64(Bytes& b, std::size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }

// A little-endian header record of the version.
inline Bytes header(std::int32_t version) {
    Bytes b(528, 0);
    put16(b, 0, 0x2323);
    put32(b, 4, 528);
    put32(b, 8, version);
    b[12] = 'W';
    b[13] = 'W';
    return b;
}

// A record of the type with `payload` zero bytes after its 8-byte opening.
inline Bytes record(std::int16_t type, std::int32_t payload) {
    Bytes b(static_cast<std::size_t>(8 + payload), 0);
    put16(b, 0, 0x2323);
    put16(b, 2, type);
    put32(b, 4, 8 + payload);
    return b;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace streamfiles
