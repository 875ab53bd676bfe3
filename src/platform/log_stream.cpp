/*
 * Writes characters, strings, numbers and addresses to a named file; each put function calls
 * open() first, so a closed stream reopens on demand. A null file_ marks the closed state, and
 * each write tests it because open() reports no failure.
 */
#include "platform/log_stream.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>

LogStream::LogStream(const char* name) {
    if (name && name[0] != '\0') {
        std::size_t n = std::strlen(name);
        name_ = new char[n + 1];
        std::memcpy(name_, name, n + 1);
    }
}

LogStream::~LogStream() {
    close();
    delete[] name_;
    name_ = nullptr;
}

void LogStream::open() {
    if (file_ || !name_) return;
    file_ = std::fopen(name_, openedOnce_ ? "a+" : "w");
    if (!file_) return;
    // setvbuf has to come before any other operation on the new file.
    if (std::setvbuf(file_, nullptr, _IONBF, 0) != 0) {
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    // Set only once the open has fully succeeded, so after a failed first open the next try uses
    // "w" again.
    openedOnce_ = 1;
}

void LogStream::close() {
    if (!file_) return;
    std::fflush(file_);
    std::fclose(file_);
    file_ = nullptr;
}

LogStream& LogStream::putChar(char c) {
    open();
    if (file_) std::fputc(static_cast<unsigned char>(c), file_);
    return *this;
}

LogStream& LogStream::putString(const char* text) {
    open();
    if (file_ && text) std::fputs(text, file_);
    return *this;
}

LogStream& LogStream::putLong(long n) {
    open();
    if (file_) std::fprintf(file_, "%ld", n);
    return *this;
}

LogStream& LogStream::putPointer(const void* p) {
    open();
    // "0x" and the address digits (glibc's %p would add a second "0x").
    if (file_) std::fprintf(file_, "0x%" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
    return *this;
}

LogStream& globalLogStream() {
    static LogStream stream("log.txt");
    return stream;
}
