#pragma once
// Reading point lists (XYZ and PNT files) into the current document: the
// columns of each line are described by the user's point-list settings. 3D
// points of height 0 are inserted at once, the others are collected in the
// document's point list, which the open dispatcher turns into point items;
// comment columns become text items.
#include <cstdio>
#include <string>

#include "platform/text_scanner.h"

// The user's description of one point-list format.
struct PointListSettings {
    char decimal = '.';
    char grouping = 0;  // 0: no digit grouping
    CharSet separators{};
    std::string layout;  // one letter per column: X, Y, Z, C (comment), others skipped
};

// The settings of the XYZ or PNT files (pntFiles) from the preferences.
PointListSettings pointListSettingsFromPreferences(bool pntFiles);
// Stores the settings as those of the XYZ or PNT files (pntFiles) in the
// preferences; a layout longer than 255 letters is cut.
void storePointListSettings(bool pntFiles, const PointListSettings& settings);

// A line holds at most this many characters.
inline constexpr int kMaxLineLength = 4094;
// The buffer readTextLine needs for such a line and its terminating zero.
inline constexpr int kLineBufferSize = kMaxLineLength + 1;
// A field holds at most 1023 characters and its terminating zero.
inline constexpr int kFieldBufferSize = 1024;

enum class LineRead {
    Line,       // a line was read into the buffer
    EndOfFile,  // no more lines
    TooLong,    // the line did not fit (it was read up to its end and dropped), or n < 2
};

// Reads the next non-empty line (CR and LF end lines; every other byte is
// line content) into buffer, which holds n bytes with the terminating zero.
LineRead readTextLine(std::FILE* stream, char* buffer, int n);

enum class TextField {
    NoField,    // the line is empty
    Field,      // a field was taken
    LastField,  // a field was taken and only separators followed it
    BadSize,    // size < 1
};

// Takes the next field off the front of line (line moves past it and its
// separator) into field, of size bytes with the terminating zero; a longer
// field is cut. Leading blanks and TABs are skipped; a separator other than
// blank or TAB ends a field alone, a run of blank or TAB separators counts as
// one separator. So with "," as separator "1,,3" gives three fields, the
// middle one empty, and a separator at the line end gives no further field.
TextField nextTextField(const char*& line, char* field, int size, const CharSet& separators);

enum class NumberScan {
    Read,       // out holds the number
    NotNumber,  // no number, or one that is not finite or out of the range of doubles
    Empty,      // the field holds nothing but white space
};

// Reads the leading number of the field after removing the digit-grouping
// characters and reading the decimal character as ".". out is 0 unless read.
NumberScan parseCoordinateField(const char* field, char decimal, char grouping, double& out);

enum class PointImport {
    Complete,    // every line was read
    Partial,     // lines too long were skipped, or the point table filled up
    Unusable,    // the column layout lacks X, Y or Z: nothing read
    Unreadable,  // the file cannot be opened
    Cancelled,   // Esc stopped the reading: what was read is dropped
};

// Reads the point list at path into the current document, each coordinate
// multiplied by metresPerUnit. Unusable and Unreadable show why; a partial
// read says once how many points were read and keeps them. name ("XYZ" or
// "PNT") is not used further.
PointImport importPointTextFile(const char* path, const PointListSettings& settings, const char* name);
