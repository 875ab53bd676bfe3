#pragma once
// Diagnostic sinks: the log stream that receives state dumps of containers
// and memory blocks, and the trace sink of internal messages.

#include <cstdio>

// A text stream on a named file that opens itself on the first write. The
// first open of a stream truncates the file ("w"); every later reopening in
// the same run appends ("a+"). Open failures are silent: the stream stays
// closed, the write is lost and the next write tries again.
class LogStream {
public:
    // Stores a copy of the name; a null or empty name gives a stream that
    // never opens.
    explicit LogStream(const char* name);
    ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    // Opens the file unless it is open already or the stream has no name.
    // Buffering is switched off so that every write reaches the file.
    void open();
    // Flushes and closes an open file.
    void close();

    LogStream& putChar(char c);
    LogStream& putString(const char* text);
    LogStream& putLong(long n);            // "%ld"
    LogStream& putPointer(const void* p);  // "0x" and the address in hex

    bool isOpen() const { return file_ != nullptr; }
    bool openedOnce() const { return openedOnce_ != 0; }
    const char* name() const { return name_; }

private:
    int openedOnce_ = 0;
    char* name_ = nullptr;
    std::FILE* file_ = nullptr;
};

// The program-wide log stream on "log.txt" in the current directory. It is
// created on first use and closed at exit; nothing is opened before the
// first write. Dumps given a null stream write here.
LogStream& globalLogStream();

// Resolves the stream argument of the dump operations: a null stream means
// the program-wide log.
inline LogStream& logStreamOrGlobal(LogStream* stream) { return stream ? *stream : globalLogStream(); }

// The single sink of internal messages ("Class::method: text", optionally
// with values). The messages are discarded.
template <typename... Values>
inline void traceMessage(const char* /*message*/, const Values&... /*values*/) {}
