#pragma once
// Reports of internal failures: a labelled text shown in a warning box.

#include <string>

// The kinds of a report.
constexpr int kLogError = 0;
constexpr int kLogWarning = 1;
constexpr int kLogInformation = 2;

// Shows a report in a warning message box with an OK button and an empty
// caption, owned by the frame window. The text is built from the labelled
// parts "type:\t" with ERROR (kind 0), WARNING (1) or INFORMATION (2),
// "file:\t" with the file, "function:\t" with the function and
// "\nmessage:\t" with the message, in that order; a null or empty part (and
// the type of an unknown kind) is left out, and every part but the last one
// present ends with a line break. Nothing is written to a file.
void WriteLogEntry(int kind, const char* message, const char* function, const char* file);

// The text WriteLogEntry shows (empty when every part is left out).
std::string logEntryText(int kind, const char* message, const char* function, const char* file);
