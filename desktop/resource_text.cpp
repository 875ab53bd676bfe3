/*
 * Splits line-based text into fields. ResourceLines::next yields one trimmed line at a time;
 * nextWord and readQuoted then take fields off its front, moving the caller's view past what they
 * took, and parseInt converts a word. Lines and words are views into the source text, which must
 * outlive them; readQuoted copies because it decodes escapes.
 */
#include "desktop/resource_text.h"

#include <charconv>

namespace desktop {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool ResourceLines::next(std::string_view& line) {
    while (!text_.empty()) {
        // Counted before blank and # lines are skipped, so error() reports the position in the
        // whole text.
        ++lineNo_;
        const std::size_t nl = text_.find('\n');
        line = text_.substr(0, nl);
        // A last line without a newline needs its own case: npos + 1 wraps to 0, nothing would be
        // removed and the loop would never end.
        text_.remove_prefix(nl == std::string_view::npos ? text_.size() : nl + 1);
        while (!line.empty() && (line.back() == '\r' || isBlank(line.back()))) line.remove_suffix(1);
        skipBlanks(line);
        if (!line.empty() && line[0] != '#') return true;
    }
    return false;
}

std::string ResourceLines::error(const char* why) const {
    return "line " + std::to_string(lineNo_) + ": " + why;
}

std::string ResourceLines::errorAfterEnd(const char* why) const {
    return "line " + std::to_string(lineNo_ + 1) + ": " + why;
}

void skipBlanks(std::string_view& rest) {
    while (!rest.empty() && isBlank(rest[0])) rest.remove_prefix(1);
}

std::string_view nextWord(std::string_view& rest) {
    skipBlanks(rest);
    std::size_t n = 0;
    while (n < rest.size() && !isBlank(rest[n])) ++n;
    std::string_view w = rest.substr(0, n);
    rest.remove_prefix(n);
    return w;
}

// The opening quote must come first, so callers skip blanks beforehand. On failure rest is
// unmoved, but out may hold a partial result.
bool readQuoted(std::string_view& rest, std::string& out) {
    out.clear();
    if (rest.empty() || rest[0] != '"') return false;
    std::size_t i = 1;
    while (i < rest.size()) {
        const char c = rest[i];
        if (c == '"') {
            rest.remove_prefix(i + 1);
            return true;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= rest.size()) return false;
        const char e = rest[i + 1];
        if (e == 't')
            out += '\t', i += 2;
        else if (e == 'n')
            out += '\n', i += 2;
        else if (e == 'r')
            out += '\r', i += 2;
        else if (e == '"')
            out += '"', i += 2;
        else if (e == '\\')
            out += '\\', i += 2;
        else if (e == 'x' && i + 3 < rest.size() && hexValue(rest[i + 2]) >= 0 && hexValue(rest[i + 3]) >= 0) {
            // Exactly two digits make one byte: \x41 gives 4 * 16 + 1 = 65, an 'A'.
            out += static_cast<char>(hexValue(rest[i + 2]) * 16 + hexValue(rest[i + 3]));
            i += 4;
        } else {
            return false;
        }
    }
    return false;
}

// The whole word must be a decimal number in int range: "-5" passes, "+5" fails, and "12x" fails
// yet leaves 12 in out.
bool parseInt(std::string_view word, int& out) {
    if (word.empty()) return false;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && p == word.data() + word.size();
}

}  // namespace desktop
