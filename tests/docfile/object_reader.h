// One object of the record stream (a lane segment, a lane) through both
// writer passes into bytes, and read back from bytes: the bytes become a
// file opened as a stream of the given byte order, and the object's reader
// runs on it with a fresh record buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "docfile/stream_reader.h"
#include "platform/file_object.h"
#include "platform/memory.h"
#include "stream_files.h"
#include "stream_fixture.h"

namespace streamfiles {

// Both passes of one object: the prepared block and the bytes written.
struct ObjectBytes {
    bool pass1 = false;
    bool pass2 = false;
    std::int32_t total = 0;   // the object's total length from pass 1
    std::int32_t offset = 0;  // the block offset pass 1 left
    Bytes bytes;
};

// T has writeRecord(block, offset, total, mark) and
// writeRecordData(fileRef, block, offset).
template <class T>
ObjectBytes writeObject(const T& object) {
    ObjectBytes out;
    Handle block = newHandle(16);
    std::int32_t offset = 0;
    out.pass1 = object.writeRecord(block, offset, out.total, 0x2323);
    out.offset = offset;
    capturedStream().clear();
    captureRoom() = -1;
    setStreamOutput(captureWrite);
    std::int32_t at = 0;
    out.pass2 = object.writeRecordData(0, block, at);
    setStreamOutput(nullptr);
    out.bytes = capturedStream();
    disposeHandle(block);
    return out;
}

// read(file, buffer) -> bool on the bytes; false also when the file cannot
// be opened.
template <class Read>
bool readObject(const Bytes& bytes, std::int16_t mark, Read read) {
    const std::string path = streamPath();
    writeAll(path, bytes);
    if (openFile(path.c_str()) != 0) return false;
    readerState().byteOrderMark = mark;
    readerState().streamEnd = getFileSize();
    Handle buffer = newHandle(16);
    const bool ok = read(0, buffer);
    disposeHandle(buffer);
    closeFile();
    readerState().byteOrderMark = kMarkLittle;
    std::remove(path.c_str());
    return ok;
}

// The bytes one of the independent Python writers of this folder writes
// (the script is run with an output path); empty when it fails.
inline Bytes pythonWrittenBytes(const char* script) {
    const std::string path = streamPath() + ".mm";
    const std::string command = "python3 " LUMBRIX_SOURCE_DIR "/tests/docfile/" + std::string(script) + " '" +
                                path + "'";
    Bytes bytes;
    if (std::system(command.c_str()) != 0) return bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    std::uint8_t chunk[1024];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    std::remove(path.c_str());
    return bytes;
}

}  // namespace streamfiles
