#pragma once
// Reading of the text resources (menus, accelerator tables, dialog templates):
// lines with blanks trimmed, "#" comments and blank lines skipped, the number
// of the line for error messages, quoted texts with escapes and words.
#include <string>
#include <string_view>

namespace desktop {

class ResourceLines {
public:
    explicit ResourceLines(std::string_view text) : text_(text) {}
    // The next line that holds something, trimmed of blanks at both ends;
    // false at the end of the text.
    bool next(std::string_view& line);
    // The number of the line last returned (1-based); after the end, the
    // number of lines read.
    int lineNumber() const { return lineNo_; }
    // "line N: why", for the error out-parameters of the loaders.
    std::string error(const char* why) const;
    // The same for something missing at the end: the line after the last.
    std::string errorAfterEnd(const char* why) const;

private:
    std::string_view text_;
    int lineNo_ = 0;
};

// Skips blanks and tabs.
void skipBlanks(std::string_view& rest);
// The next blank-separated word of 'rest' (empty at the end), moving past it.
std::string_view nextWord(std::string_view& rest);
// Reads a text in double quotes at the start of 'rest' and moves past it.
// Escapes: \t, \", \\, \n, \r and \xHH. False when it is not one.
bool readQuoted(std::string_view& rest, std::string& out);
// A whole word read as a decimal integer (a leading '-' allowed).
bool parseInt(std::string_view word, int& out);

}  // namespace desktop
