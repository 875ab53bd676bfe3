/*
 * Keeps a byte string in one owned memory block, with capacity and length held in step with it. A
 * change first checks that the string may be changed, copies a source lying in its own buffer,
 * resizes through setBufferBytes, and only then writes the bytes, the terminator and the length.
 * Operations guarded by revive bring a released string back as an empty one; those guarded by
 * changeable leave it invalid. Replacing builds the new text outside the buffer and takes it over
 * by assignment, and the line end conversions are built on that.
 */
#include "platform/dstring.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Never reads past the limit, so it also works on bytes without a terminator. The early return
// keeps a negative limit from turning into a huge unsigned one.
int32_t boundedLength(const char* text, int32_t limit) {
    if (limit <= 0) return 0;
    return static_cast<int32_t>(strnlen(text, static_cast<std::size_t>(limit)));
}

int32_t textLength(const char* text) {
    // The cap lies below the largest int32_t, so that assign can add 1 for the terminator without
    // overflow.
    const std::size_t n = std::strlen(text);
    // Texts beyond the 32-bit length range cannot be held.
    return n > 0x7ffffff0u ? 0x7ffffff0 : static_cast<int32_t>(n);
}

}  // namespace

DString::DString() {
    // If the allocation fails, both fields keep their initial 0.
    if (buffer.allocate(1)) {
        capacity = 1;
        length = 1;
    }
}

DString::DString(const char* text) : DString() { assign(text); }

// Starting from an empty string means that copying an invalid one gives an empty string, since the
// assignment then changes nothing.
DString::DString(const DString& other) : DString() { *this = other; }

DString::~DString() {
    buffer.free();
    capacity = 0;
    length = 0;
}

bool DString::revive() {
    // A valid string answers true even while locked, which is why callers test the lock count as
    // well.
    if (isValid()) return true;
    if (buffer.lockCount > 0) return false;
    buffer.free();
    capacity = 0;
    length = 0;
    if (!buffer.allocate(1)) return false;
    capacity = 1;
    length = 1;
    return true;
}

// Updates the capacity only; the length is left to the caller. The block may move, so chars() has
// to be asked again after this call.
bool DString::setBufferBytes(int32_t n) {
    if (n < 1 || buffer.lockCount != 0) return false;
    if (!buffer.setSize(n)) return false;
    capacity = n;
    return true;
}

bool DString::aliases(const char* p) const {
    if (!p || !buffer.data) return false;
    const char* b = chars();
    // The end is exclusive: a pointer just behind the last byte does not count as inside.
    return p >= b && p < b + buffer.byteSize();
}

void DString::release() {
    if (!isValid()) return;
    buffer.free();
    capacity = 0;
    length = 0;
}

void DString::clearReserve(int32_t n) {
    if (!changeable()) return;
    if (!setBufferBytes(n < 1 ? 1 : n)) return;
    chars()[0] = '\0';
    length = 1;
}

// With "abcdef" (length 7), a capacity of 4 puts a NUL at index 3 and sets the length to 4,
// leaving "abc".
void DString::setCapacity(int32_t n) {
    if (!changeable()) return;
    if (n < 1) n = 1;
    if (!setBufferBytes(n)) return;
    // A text that no longer fits is cut so that the buffer stays terminated.
    if (length > n) {
        chars()[n - 1] = '\0';
        length = n;
    }
}

char* DString::lock() {
    if (!isValid()) return nullptr;
    return static_cast<char*>(buffer.lock());
}

const char* DString::text() const { return isValid() ? chars() : ""; }

char DString::charAt(int32_t position) const {
    // Both fields are public and may disagree, so the position is checked against each of them.
    if (!isValid() || position < 0 || position >= length || position >= capacity) return 0;
    return chars()[position];
}

bool DString::equals(const DString& other) const {
    if (!isValid() || !other.isValid()) return false;
    return std::strcmp(chars(), other.chars()) == 0;
}

bool DString::less(const DString& other) const {
    // Two invalid strings are neither less than one another nor equal, as equals wants both valid.
    if (!isValid()) return other.isValid();
    if (!other.isValid()) return false;
    // strcmp compares as unsigned char.
    return std::strcmp(chars(), other.chars()) < 0;
}

DString DString::left(int32_t n) const {
    DString result;
    if (n <= 0 || !isValid()) return result;
    // The length counts the terminator, but assignN stops at the NUL: left(10) of "abc" passes 4
    // and still copies 3 characters.
    result.assignN(chars(), n < length ? n : length);
    return result;
}

void DString::assign(const char* text) {
    if (!text) return;
    // Resizing could move or cut the source while it is still needed, as in s.assign(s.text() +
    // 2). The copy lies outside the buffer, so the second call takes the plain path.
    if (aliases(text)) {
        const std::string copy(text);
        assign(copy.c_str());
        return;
    }
    if (!revive() || buffer.lockCount != 0) return;
    const int32_t n = textLength(text);
    if (!setBufferBytes(n + 1)) return;
    std::memcpy(chars(), text, static_cast<std::size_t>(n));
    chars()[n] = '\0';
    length = n + 1;
}

void DString::assignChar(char c) {
    if (!revive() || buffer.lockCount != 0) return;
    if (!setBufferBytes(2)) return;
    chars()[0] = c;
    chars()[1] = '\0';
    length = 2;
}

void DString::assignN(const char* text, int32_t n) {
    // n + 1 bytes must be countable: the largest n is refused.
    if (!text || n < 0 || n >= INT32_MAX) return;
    if (aliases(text)) {
        const std::string copy(text, static_cast<std::size_t>(boundedLength(text, n)));
        assignN(copy.c_str(), n);
        return;
    }
    if (!changeable()) return;
    const int32_t k = boundedLength(text, n);
    // Unlike assign, this does not shrink the buffer: with capacity 10, taking 3 characters of
    // "hello" leaves the capacity at 10 and sets the length to 4.
    if (capacity < n + 1 && !setBufferBytes(n + 1)) return;
    std::memcpy(chars(), text, static_cast<std::size_t>(k));
    chars()[k] = '\0';
    length = k + 1;
}

void DString::assignLimited(DStringLimit& limit, const char* text) {
    // maximum + 1 bytes must be countable: the largest maximum is refused.
    if (limit.maximum <= 0 || limit.maximum >= INT32_MAX || !text) return;
    if (!changeable()) return;
    // With maximum 8, count 12 and the text "abc", the count goes from 12 to 8 to 3; the capacity
    // becomes 9 and the length 4.
    int32_t count = limit.count;
    if (count > limit.maximum) count = limit.maximum;
    const int32_t available = boundedLength(text, limit.maximum);
    if (count > available) count = available;
    if (count < 0) count = 0;
    limit.count = count;
    if (aliases(text)) {
        // The characters are saved before the resize, which may move or cut the buffer they lie
        // in.
        const std::string copy(text, static_cast<std::size_t>(count));
        if (!setBufferBytes(limit.maximum + 1)) return;
        std::memcpy(chars(), copy.data(), copy.size());
    } else {
        if (!setBufferBytes(limit.maximum + 1)) return;
        std::memcpy(chars(), text, static_cast<std::size_t>(count));
    }
    chars()[count] = '\0';
    length = count + 1;
}

DString& DString::operator=(const DString& other) {
    // Assigning an invalid string leaves this one as it was; it does not become invalid too.
    if (this == &other || !other.isValid()) return *this;
    if (!revive() || buffer.lockCount != 0) return *this;
    const int64_t bytes = other.buffer.byteSize();
    // The copy takes over the other's capacity, not just the room its text needs, so reserved
    // space is carried along.
    const int32_t cap = other.capacity > 0 ? other.capacity : 1;
    if (!setBufferBytes(cap)) return *this;
    const int64_t copied = bytes < cap ? bytes : cap;
    std::memcpy(chars(), other.chars(), static_cast<std::size_t>(copied));
    // Keep the copy terminated even when the other's fields disagree.
    if (strnlen(chars(), static_cast<std::size_t>(cap)) == static_cast<std::size_t>(cap))
        chars()[cap - 1] = '\0';
    length = other.length <= cap ? other.length : cap;
    return *this;
}

void DString::fill(int32_t position, int32_t n, char c) {
    if (!changeable() || position < 0 || n < 0) return;
    // Added up in 64 bits, since position + n + 1 could overflow 32. For "abc", fill(1, 4, 'x')
    // needs 6 bytes: the length becomes 5, and terminate() adds the NUL at index 5 for "axxxx"
    // with length 6.
    const int64_t need = static_cast<int64_t>(position) + n + 1;
    if (need > 0x7ffffff0) return;
    if (capacity < need && !setBufferBytes(static_cast<int32_t>(need))) return;
    std::memset(chars() + position, static_cast<unsigned char>(c), static_cast<std::size_t>(n));
    if (length < position + n) length = position + n;
    terminate();
}

char DString::setCharAt(int32_t position, char c) {
    if (position < 0 || !changeable()) return c;
    if (position >= 0x7ffffff0) return c;
    // For "ab" (length 3), position 4 puts blanks at 2 and 3 and the character at 4, and
    // terminate() then grows the buffer to 6. Position 2 is the terminator: it is overwritten and
    // a new one is added behind it.
    if (position > length - 1) {
        // Extend the text with blanks from its old end up to the position.
        if (capacity < position + 1 && !setBufferBytes(position + 1)) return c;
        const int32_t from = length > 0 ? length - 1 : 0;
        std::memset(chars() + from, ' ', static_cast<std::size_t>(position - from));
        length = position + 1;
    }
    chars()[position] = c;
    terminate();
    return c;
}

void DString::append(const DString& other) {
    if (this == &other || !other.isValid()) return;
    appendText(other.chars());
}

void DString::appendText(const char* text) {
    if (!text) return;
    // This makes s.appendText(s.text()) double the text, whereas append refuses the string itself.
    if (aliases(text)) {
        const std::string copy(text);
        appendText(copy.c_str());
        return;
    }
    if (!revive() || buffer.lockCount != 0) return;
    // The old end is found by looking for the NUL, not taken from the length. Adding "cde" to "ab"
    // gives 2 + 3 + 1 = 6 bytes.
    const int32_t own = boundedLength(chars(), capacity);
    const int32_t add = textLength(text);
    const int64_t newLength = static_cast<int64_t>(own) + add + 1;
    if (newLength > 0x7ffffff0) return;
    if (capacity < newLength && !setBufferBytes(static_cast<int32_t>(newLength))) return;
    std::memcpy(chars() + own, text, static_cast<std::size_t>(add));
    chars()[own + add] = '\0';
    length = static_cast<int32_t>(newLength);
    terminate();
}

bool DString::replaceAt(int32_t position, int32_t n, const char* text) {
    if (!changeable() || position < 0 || n < 0) return false;
    // The range may not cover the terminator. Position length - 1 with n = 0 is allowed and
    // inserts at the end of the text.
    if (position >= length || static_cast<int64_t>(position) + n >= length) return false;
    const std::string insert = text ? std::string(text) : std::string();
    const int32_t own = boundedLength(chars(), capacity);
    // Joins the part before the range, the insert and the rest: "hello" with position 1, n 3 and
    // "ipp" gives "h" + "ipp" + "o". The buffer is only read until the result is complete.
    std::string result(chars(), static_cast<std::size_t>(position < own ? position : own));
    result += insert;
    if (position + n < own) result.append(chars() + position + n, static_cast<std::size_t>(own - position - n));
    DString temp;
    temp.assign(result.c_str());
    if (!temp.isValid()) return false;
    *this = temp;
    return true;
}

bool DString::replaceAll(const char* pattern, const char* text) {
    // An empty pattern is refused because it would match at every position.
    if (!isValid() || !pattern || pattern[0] == '\0' || !text) return false;
    // Measured (and copied, in case they point into this string) once.
    const std::string pat(pattern);
    const std::string rep(text);
    bool replaced = false;
    std::size_t from = 0;
    for (;;) {
        const std::string current(this->text());
        if (from > current.size()) break;
        const std::size_t at = current.find(pat, from);
        if (at == std::string::npos) break;
        if (!replaceAt(static_cast<int32_t>(at), static_cast<int32_t>(pat.size()), rep.c_str())) break;
        replaced = true;
        // Going on behind the insert keeps a replacement that contains the pattern from being
        // found again. Turning "\n" into "\r\n" in "a\nb" matches at 1 and continues at 3.
        from = at + rep.size();
    }
    return replaced;
}

namespace {

DString convertLineEnds(const DString& source, const char* from, const char* to) {
    DString result;
    if (!source.isValid()) return result;
    // Works on a copy, so the source keeps its line ends; an invalid source gives an empty string.
    result.assign(source.text());
    result.replaceAll(from, to);
    return result;
}

}  // namespace

DString DString::crlfToLf() const { return convertLineEnds(*this, "\r\n", "\n"); }

DString DString::lfToCrlf() const { return convertLineEnds(*this, "\n", "\r\n"); }

void DString::terminate() {
    if (!changeable() || length < 0) return;
    // Nothing is added when the last counted byte is already NUL, so repeated calls do not
    // lengthen the string. The test for length > 0 must come first, as length - 1 is used as an
    // index.
    if (length > 0 && length <= capacity && chars()[length - 1] == '\0') return;
    if (length > capacity) return;  // fields that disagree are left alone
    if (length == capacity && !setBufferBytes(capacity + 1)) return;
    chars()[length] = '\0';
    ++length;
}

bool DString::syncLength() {
    if (!isValid() || capacity <= 0) return false;
    const int32_t n = boundedLength(chars(), capacity);
    // Without a NUL the bounded search returns the capacity itself, so n + 1 exceeds it. The lock
    // count need not be 0, so this can be called before unlock().
    if (n + 1 > capacity) return false;
    length = n + 1;
    return true;
}

DString operator+(const DString& a, const DString& b) {
    DString result(a);
    // The text is added to a copy, so both operands stay unchanged and a + a gives the text twice.
    result.appendText(b.text());
    return result;
}

DString operator+(const DString& a, const char* b) {
    DString result(a);
    result.appendText(b);
    return result;
}
