#pragma once
// The text scanner of the text imports: a token reader over the global file
// object, driven by character sets, and a number converter that honours the
// user's decimal and digit-grouping characters.

#include <cstdint>

#include "platform/memory.h"

// A set of byte values: bit b of byte v / 8 stands for the value 8 * v + b.
struct CharSet {
    uint8_t bits[32];
};

void clearCharSet(CharSet& set);
void resetCharSet(CharSet& set);
void addCharToSet(CharSet& set, unsigned char c);
bool isCharInSet(const CharSet& set, unsigned char c);
void copyCharSet(CharSet& destination, const CharSet& source);

// Bytes read from the file at a time.
inline constexpr int32_t kScanBlockSize = 102400;
// Size of the caller's token buffer. A token holds at most 255 characters
// and is always terminated.
inline constexpr int32_t kTokenBufferSize = 256;

// Reads a text file through the global file object in blocks of 102,400
// bytes. Only one scanner can be in use at a time, since it shares the
// global file object.
class TextScanner {
public:
    Handle buffer = nullptr;  // the block last read; null while closed
    int32_t position = 0;     // index of the next byte to deliver
    int32_t end = -1;         // index of the last valid byte; -1 when empty

    TextScanner() = default;
    ~TextScanner();
    TextScanner(const TextScanner&) = delete;
    TextScanner& operator=(const TextScanner&) = delete;

    // Opens the file read-only and allocates the read buffer; 0 on success,
    // otherwise the open's failure code.
    int32_t open(const char* name);
    // Closes the file and disposes the buffer.
    void close();
    bool isOpen() const { return buffer != nullptr; }

    // Delivers count bytes; count comes back smaller at the end of the file.
    // A count below 1 delivers nothing and writes one 0 byte to the
    // destination.
    void readBytes(int32_t& count, void* destination);
    // Moves the read position by a signed distance. Inside the buffered
    // block only the position changes; otherwise the file is moved, the
    // distance it moved comes back in 'distance' and a new block is read.
    void seek(int32_t& distance);
    // Reads the next token into a buffer of bufferSize bytes (256 by
    // default): bytes of the separator set are skipped, then bytes are
    // collected up to the next separator or the end of the file. With
    // lineEnds set, a line end (CR LF, LF or a lone CR) met while skipping
    // ends the read with an empty token, and a CR ending a token takes a
    // following LF with it. A token longer than bufferSize - 1 characters is
    // cut to that length (the rest of it is read and dropped) and gives
    // false. True when the token was not ended by the end of the file and
    // was not cut. The buffer is always terminated.
    bool readToken(char* token, const CharSet& separators, bool lineEnds,
                   int32_t bufferSize = kTokenBufferSize);
};

// Converts a number typed with the given decimal character and digit-grouping
// character (0 for none). Unless the decimal character is '.' and there is no
// grouping character, the text is rewritten in place first: every decimal
// character becomes '.', every grouping character is removed. Then the
// leading part that forms a decimal number is converted (leading blanks
// skipped; 0 when nothing fits), independently of the process locale.
double parseNumberToken(char* text, char decimal, char thousands);
