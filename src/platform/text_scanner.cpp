#include "platform/text_scanner.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "platform/file_object.h"

void clearCharSet(CharSet& set) { std::memset(set.bits, 0, sizeof set.bits); }

void resetCharSet(CharSet& set) { clearCharSet(set); }

void addCharToSet(CharSet& set, unsigned char c) { set.bits[c >> 3] |= static_cast<uint8_t>(1u << (c & 7)); }

bool isCharInSet(const CharSet& set, unsigned char c) { return (set.bits[c >> 3] >> (c & 7)) & 1u; }

void copyCharSet(CharSet& destination, const CharSet& source) {
    std::memcpy(destination.bits, source.bits, sizeof destination.bits);
}

TextScanner::~TextScanner() { close(); }

int32_t TextScanner::open(const char* name) {
    close();
    position = 0;
    end = -1;
    const int32_t result = openFile(name, -1, nullptr, true);
    if (result != 0) return result;
    buffer = newHandle(kScanBlockSize);
    return 0;
}

void TextScanner::close() {
    if (!buffer) return;
    closeFile();
    disposeHandle(buffer);
    position = 0;
    end = -1;
}

namespace {

// Reads one block of the file into dst; the bytes really read.
int32_t readBlock(void* dst) {
    int32_t n = kScanBlockSize;
    readFile(-1, n, dst);
    return n < 0 ? 0 : n;
}

}  // namespace

void TextScanner::readBytes(int32_t& count, void* destination) {
    if (count < 1) {
        if (destination) *static_cast<unsigned char*>(destination) = 0;
        count = 0;
        return;
    }
    if (!buffer || !destination) {
        count = 0;
        return;
    }
    auto* out = static_cast<unsigned char*>(destination);
    auto* buf = static_cast<unsigned char*>(buffer->data);
    const int32_t wanted = count;
    const int32_t available = end - position + 1 > 0 ? end - position + 1 : 0;
    if (available >= wanted) {
        std::memcpy(out, buf + position, static_cast<std::size_t>(wanted));
        position += wanted;
        return;
    }
    // The buffered rest first.
    if (available > 0) std::memcpy(out, buf + position, static_cast<std::size_t>(available));
    int32_t delivered = available;
    position = end + 1;
    int32_t rest = wanted - available;
    // Large requests read whole blocks straight into the destination.
    while (rest > kScanBlockSize) {
        const int32_t got = readBlock(out + delivered);
        delivered += got;
        rest -= got;
        if (got < kScanBlockSize) {
            // End of file: keep the last block read in the buffer, nothing
            // left to deliver from it.
            if (got > 0) std::memcpy(buf, out + delivered - got, static_cast<std::size_t>(got));
            end = got - 1;
            position = got;
            count = delivered;
            return;
        }
    }
    const int32_t got = readBlock(buf);
    end = got - 1;
    const int32_t take = rest < got ? rest : got;
    if (take > 0) std::memcpy(out + delivered, buf, static_cast<std::size_t>(take));
    position = take;
    delivered += take;
    count = delivered;
}

void TextScanner::seek(int32_t& distance) {
    if (!buffer) {
        distance = 0;
        return;
    }
    const int64_t target = static_cast<int64_t>(position) + distance;
    if (target >= 0 && target <= end) {
        position = static_cast<int32_t>(target);
        return;
    }
    // The file lies just behind the buffered block.
    const int64_t move = target - end - 1;
    int32_t moved = (move < INT32_MIN || move > INT32_MAX) ? 0 : static_cast<int32_t>(move);
    const int32_t asked = moved;
    seekFileRelative(-1, moved);
    distance = moved;
    // A move the file refused (before its start) leaves the buffered block
    // and the position as they were.
    if (moved != asked || move != asked) return;
    end = readBlock(buffer->data) - 1;
    position = 0;
}

bool TextScanner::readToken(char* token, const CharSet& separators, bool lineEnds, int32_t bufferSize) {
    if (!token || bufferSize < 1) return false;
    token[0] = '\0';
    const int32_t maxChars = bufferSize - 1;
    unsigned char c = 0;
    int32_t got = 0;
    auto next = [&]() {
        got = 1;
        readBytes(got, &c);
        return got == 1;
    };

    // Skip phase.
    bool pendingCr = false;
    for (;;) {
        if (!next()) return false;
        if (lineEnds) {
            if (pendingCr) {
                if (c != '\n') {
                    // A lone CR: the line ended; this byte is read again.
                    int32_t back = -1;
                    seek(back);
                }
                return true;
            }
            if (c == '\r' && isCharInSet(separators, c)) {
                pendingCr = true;
                continue;
            }
            if (c == '\n' && isCharInSet(separators, c)) return true;
        }
        if (!isCharInSet(separators, c)) break;
    }

    // Collect phase: c holds the first byte of the token.
    int32_t length = 0;
    bool cut = false;
    bool delivered = true;
    for (;;) {
        if (length < maxChars)
            token[length++] = static_cast<char>(c);
        else
            cut = true;
        if (!next()) {
            delivered = false;
            break;
        }
        if (isCharInSet(separators, c)) break;
    }
    token[length] = '\0';
    if (delivered && lineEnds && c == '\r') {
        // A CR ending the token takes a following LF with it.
        if (!next()) {
            delivered = false;
        } else if (c != '\n') {
            int32_t back = -1;
            seek(back);
        }
    }
    return delivered && !cut;
}

double parseNumberToken(char* text, char decimal, char thousands) {
    if (!text) return 0.0;
    if (decimal != '.' || thousands != 0) {
        char* w = text;
        for (const char* r = text; *r; ++r) {
            if (*r == decimal)
                *w++ = '.';
            else if (thousands != 0 && *r == thousands)
                continue;
            else
                *w++ = *r;
        }
        *w = '\0';
    }
    // Converted in the C locale whatever locale the process runs in.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!cLocale) return std::strtod(text, nullptr);
    return strtod_l(text, nullptr, cLocale);
}
