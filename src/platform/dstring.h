#pragma once
// DString: the program's string of 8-bit characters.
//
// The characters and a terminating NUL live in one DMemBlock. 'length'
// counts the bytes in use including the terminator (1 for the empty string),
// 'capacity' the bytes allocated. No operation keeps spare capacity: the
// capacity becomes the exact size an operation needs. Copies are deep.
//
// A string is valid while its buffer exists and its lock count is not
// negative. A released string is invalid: reading operations give their
// neutral result, while assign, assignChar, operator=, append and appendText
// first make it an empty string again. A string whose buffer is locked
// (lock() handed out a pointer) refuses every change until the lock is given
// back with unlock().

#include <cstdint>

#include "platform/containers.h"
#include "platform/memory.h"

// {maximum, count} of a fixed-width text field of a stored record.
struct DStringLimit {
    int32_t maximum;
    int32_t count;
};

class DString {
public:
    DMemBlock buffer;
    int32_t capacity = 0;
    int32_t length = 0;

    // An empty string: capacity 1, length 1, the buffer holding one NUL.
    DString();
    explicit DString(const char* text);
    DString(const DString& other);
    DString& operator=(const DString& other);
    ~DString();

    bool isValid() const { return buffer.data != nullptr && buffer.lockCount >= 0; }

    // Frees the buffer of a valid string and zeroes capacity, length and lock
    // count; the string is then invalid.
    void release();
    // Capacity max(n, 1), empty text, length 1.
    void clearReserve(int32_t n);
    // Resizes the buffer to max(n, 1) bytes (gained bytes are zero). The
    // length is kept unless the text no longer fits; it is then cut and
    // terminated at the new end.
    void setCapacity(int32_t n);

    // The characters with one lock counted (give it back with unlock()), or
    // null for an invalid string.
    char* lock();
    void unlock() { buffer.unlock(); }
    // The text for reading without a lock ("" for an invalid string); the
    // pointer is stale after any change of the string.
    const char* text() const;

    // The byte at the position; 0 outside 0..length-1 or for an invalid string.
    char charAt(int32_t position) const;
    // Both valid and byte for byte equal texts.
    bool equals(const DString& other) const;
    // Byte-wise order of the texts as unsigned bytes (a proper prefix sorts
    // first); an invalid string sorts before a valid one.
    bool less(const DString& other) const;
    // A new string of the first min(n, length) bytes; empty for n <= 0 or an
    // invalid source.
    DString left(int32_t n) const;

    // Capacity strlen(text) + 1, the text copied, length = capacity; a null
    // text changes nothing.
    void assign(const char* text);
    // A one-character string: capacity 2, length 2.
    void assignChar(char c);
    // The first min(n, strlen(text)) characters, terminated; the capacity
    // grows to n + 1 when smaller. Nothing for a null text, n < 0 or
    // n = INT32_MAX (n + 1 is not countable). The text is not read beyond n
    // bytes.
    void assignN(const char* text, int32_t n);
    // Reads a fixed-width field: nothing when limit.maximum <= 0 or
    // INT32_MAX, or the text is null; otherwise limit.count is clamped in place to 0..maximum and to the
    // text's length (looked for within maximum bytes), the capacity becomes
    // maximum + 1 and that many characters are copied and terminated.
    void assignLimited(DStringLimit& limit, const char* text);
    // n copies of c from the position; the capacity grows to position + n + 1
    // when smaller; length = max(length, position + n); then terminate().
    void fill(int32_t position, int32_t n, char c);
    // Replaces the byte at the position (the terminator itself extends the
    // text); a position past the terminator first extends the text with
    // blanks. Nothing for a negative position or an invalid string. Returns c.
    char setCharAt(int32_t position, char c);

    // Appends the other text; appending a string to itself or a null text
    // does nothing.
    void append(const DString& other);
    void appendText(const char* text);
    // Replaces the n characters at the position by the text (null counts as
    // empty). False and no change unless position >= 0, n >= 0 and
    // position + n < length.
    bool replaceAt(int32_t position, int32_t n, const char* text);
    // Replaces every occurrence of the pattern, searching on behind each
    // inserted text; true when at least one occurrence was replaced.
    bool replaceAll(const char* pattern, const char* text);
    // Copies with "\r\n" turned into "\n", and "\n" into "\r\n".
    DString crlfToLf() const;
    DString lfToCrlf() const;

    // Makes the last counted byte a NUL: when the length is 0 or the byte at
    // length - 1 is not NUL, a NUL is written at position length (the
    // capacity grows by one byte when needed) and the length grows by one.
    void terminate();
    // After code wrote into the locked buffer: length = strlen + 1. False
    // (length unchanged) for an invalid string, a capacity of 0 or less, or
    // no terminator within the capacity.
    bool syncLength();

private:
    char* chars() const { return static_cast<char*>(buffer.data); }
    // True when the string may be changed (valid and not locked).
    bool changeable() const { return isValid() && buffer.lockCount == 0; }
    // Makes an invalid string an empty one again; false when the string is
    // locked or memory is lacking.
    bool revive();
    // Sets the buffer to exactly n bytes (n >= 1); false when refused.
    bool setBufferBytes(int32_t n);
    // True when p points into this string's own buffer.
    bool aliases(const char* p) const;
};

// A new string: the first operand followed by the second.
DString operator+(const DString& a, const DString& b);
DString operator+(const DString& a, const char* b);

// Arrays and lists of strings find an element by its text.
template <>
struct ElementTraits<DString> : DefaultElementTraits<DString> {
    static bool sameKey(const DString& a, const DString& b) { return a.equals(b); }
};
