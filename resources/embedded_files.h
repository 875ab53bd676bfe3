#pragma once
#include <cstddef>
#include <string_view>

namespace resources {

// One file of resources/ compiled into the program.
struct EmbeddedFile {
    const char* path;           // relative to resources/, with '/' separators
    const unsigned char* data;  // the bytes, followed by one 0 byte
    std::size_t size;           // byte count without the trailing 0
};

// The table of all embedded files, ended by an entry with a null path.
extern const EmbeddedFile kEmbeddedFiles[];

// The embedded file at that relative path, or nullptr.
const EmbeddedFile* findEmbeddedFile(std::string_view path);

}  // namespace resources
