// Streams as files for the reader tests: a scratch path in the test's
// temporary folder, and reading a stream's bytes as a whole document file
// into the current document.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docfile/stream_reader.h"

inline std::string streamPath() {
    const char* t = std::getenv("TEST_TMPDIR");
    const std::string dir = t ? t : std::filesystem::temp_directory_path().string();
    return dir + "/reader_" + std::to_string(::getpid()) + ".rxq";
}

inline void writeAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the bytes as a whole document file into the current document.
inline bool readStream(const std::vector<std::uint8_t>& bytes) {
    const std::string path = streamPath();
    writeAll(path, bytes);
    const bool ok = openDocumentFile(path.c_str());
    std::remove(path.c_str());
    return ok;
}
