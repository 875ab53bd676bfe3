#pragma once
// The messages of the text imports: a string-table text in which the first
// "%s" stands for the file's name, each further "%s" for the next of the
// words and each "%d" for the next of the numbers.
#include <initializer_list>
#include <string>

// The name of the file at path: what follows the last "/".
std::string fileNameOfPath(const char* path);

// The text of the id with its first "%s" replaced by name, its further "%s"s
// by the words and its "%d"s by the numbers in order. Neither the name, the
// words nor the numbers are read as a format.
std::string importMessageText(int id, const std::string& name, std::initializer_list<long long> numbers = {},
                              std::initializer_list<std::string> words = {});

// Shows that text with the OK button and the warning icon.
void alertImportProblem(int id, const std::string& name, std::initializer_list<long long> numbers = {},
                        std::initializer_list<std::string> words = {});

// Texts of the import messages.
inline constexpr int kTextDwgNotRead = 8110;        // DWG drawings are not read: save as DXF
inline constexpr int kTextTypeNotRead = 8112;       // no reader for the type (TIFF: Open Template)
inline constexpr int kTextImportUnreadable = 8113;  // missing, unreadable, no X/Y/Z column, damaged grid
inline constexpr int kTextImportPartial = 8114;     // lines skipped and the point table full
inline constexpr int kTextImportFull = 8123;        // the point table full, no line skipped
inline constexpr int kTextImportSkipped = 8124;     // lines skipped, the point table not full
