/*
 * Converts text to bytes in one pass over the lines. linkTableFromText strips and splits each
 * line, then encodeRecord checks the words and fills a fresh payload, using readInt, readFlags and
 * readValue for the single words. The kind and length go in front of the payload once it is
 * complete, because the length is not known earlier. Records gather in a buffer of their own, as
 * the header needs their final count, and the first bad line ends the work with the output still
 * empty.
 */
#include "platform/link_table_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

// Byte order is spelled out by shifts, so the result does not depend on the host's own order.
struct Writer {
    std::vector<unsigned char> bytes;
    void le16(unsigned v) {
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    void be16(unsigned v) {
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    void be32(std::uint32_t v) {
        be16(v >> 16);
        be16(v & 0xFFFF);
    }
};

bool readInt(const std::string& word, long long lo, long long hi, long long& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // A number too large for long long comes back clamped to that type's limits, so the range
    // check below still refuses it.
    out = std::strtoll(word.c_str(), &end, 10);
    // The end test refuses trailing characters, such as 12x, and words without digits, where end
    // stays at the start.
    return *end == '\0' && out >= lo && out <= hi;
}

bool readFlags(const std::string& word, int& flags) {
    flags = 0;
    if (word == "0") return true;
    std::stringstream parts(word);
    std::string part;
    while (std::getline(parts, part, '|')) {
        if (part == "FIXED")
            flags |= 1;
        else if (part == "WRAP")
            flags |= 2;
        else
            return false;
    }
    return !word.empty();
}

// A value of a numeric record as its 32-bit word.
bool readValue(const std::string& word, bool fixed, std::uint32_t& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    // With FIXED, 1.5 becomes 98304, which be32 writes as 00 01 80 00. Without it, 1.5 is refused
    // below rather than rounded.
    const double stored = fixed ? std::round(v * 65536.0) : v;
    if (!fixed && stored != std::trunc(stored)) return false;
    // This must come before the cast, which is undefined for a double outside the 32-bit range.
    // With FIXED, 32768 scales to 2147483648 and is refused, while -32768 still fits.
    if (stored < -2147483648.0 || stored > 2147483647.0) return false;
    out = static_cast<std::uint32_t>(static_cast<std::int32_t>(stored));
    return true;
}

// The words of one record; false for a malformed line.
bool encodeRecord(const std::vector<std::string>& w, Writer& payload, unsigned& kind, bool first) {
    const std::string& name = w[0];
    const std::size_t args = w.size() - 1;
    std::vector<long long> n;
    // Appends to n, so n[0] is the record's first argument. Callers test the argument count first,
    // which keeps w[i] inside the vector.
    auto numbers = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i) {
            long long v = 0;
            if (!readInt(w[i], 0, 0xFFFF, v)) return false;
            n.push_back(v);
        }
        return true;
    };
    // Refuses two cases at once: a first record that is not CONTROLS, and a CONTROLS after the
    // first.
    if (first != (name == "CONTROLS")) return false;
    if (name == "CONTROLS") {
        if (args != 1 || !numbers(1, 1)) return false;
        kind = 0x0004;
        payload.le16(static_cast<unsigned>(n[0]));
    } else if (name == "MENUCOMBO" || name == "UPDOWN") {
        const std::size_t want = name == "MENUCOMBO" ? 3 : 2;
        if (args != want || !numbers(1, want)) return false;
        kind = name == "MENUCOMBO" ? 0x0101 : 0x0204;
        for (long long v : n) payload.be16(static_cast<unsigned>(v));
    } else if (name == "RADIO") {
        if (!numbers(1, args)) return false;
        kind = 0x0102;
        for (long long v : n) payload.be16(static_cast<unsigned>(v));
    } else if (name == "LIST" || name == "LAYERLIST") {
        if (args != 1 || !numbers(1, 1)) return false;
        kind = name == "LIST" ? 0x0104 : 0x0B04;
        payload.be16(static_cast<unsigned>(n[0]));
    } else if (name == "NUMBER") {
        int flags = 0;
        if (args != 6 || !numbers(1, 1) || !readFlags(w[2], flags)) return false;
        kind = 0x0304;
        payload.be16(static_cast<unsigned>(n[0]));
        payload.be16(static_cast<unsigned>(flags));
        for (std::size_t i = 3; i <= 6; ++i) {
            std::uint32_t v = 0;
            // The flags word has to be read before the values, since it decides how they scale.
            if (!readValue(w[i], (flags & 1) != 0, v)) return false;
            payload.be32(v);
        }
    } else if (name == "COLOURPAIR") {
        if (args != 2 || !numbers(1, 2)) return false;
        kind = 0x0404;
        for (unsigned v : {static_cast<unsigned>(n[0]), 128u, 100u, static_cast<unsigned>(n[1]), 0u})
            payload.be16(v);
    } else if (name == "OWNER") {
        if (args < 2 || args > 5 || !numbers(1, args)) return false;
        kind = 0x0504;
        // Pads to a fixed ten-byte payload: OWNER 2 7 gives the words 2, 7, 0, 0, 0.
        n.resize(5, 0);
        for (long long v : n) payload.be16(static_cast<unsigned>(v));
    } else if (name == "BUTTONBAR" || name == "PLOTOFFSET") {
        if (args != 9 || !numbers(1, 9)) return false;
        kind = name == "BUTTONBAR" ? 0x0604 : 0x0804;
        for (long long v : n) payload.be16(static_cast<unsigned>(v));
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool linkTableFromText(std::string_view text, std::vector<unsigned char>& out, std::string* error) {
    out.clear();
    Writer records;
    unsigned count = 0;
    int lineNumber = 0;
    std::stringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::stringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        Writer payload;
        unsigned kind = 0;
        // Blank and comment lines do not raise count, so they may stand before CONTROLS. The limit
        // keeps count within its 16-bit header field.
        if (count == 0xFFFF || !encodeRecord(w, payload, kind, count == 0)) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": bad link record";
            return false;
        }
        // UPDOWN 3 4 becomes 04 02, 00 04, then 00 03 00 04.
        records.le16(kind);
        records.be16(static_cast<unsigned>(payload.bytes.size()));
        records.bytes.insert(records.bytes.end(), payload.bytes.begin(), payload.bytes.end());
        ++count;
    }
    if (count == 0) {
        if (error) *error = "no CONTROLS record";
        return false;
    }
    Writer head;
    head.le16(count);
    head.bytes.push_back(0x00);
    head.bytes.push_back(0x01);
    out = std::move(head.bytes);
    out.insert(out.end(), records.bytes.begin(), records.bytes.end());
    return true;
}
