#pragma once
// "Setting file structure" (dialog 410): before a point list in a text file
// (XYZ or PNT) is imported, the user states how the file is written: the
// decimal character, the digit grouping character, the field separators
// and what each column means (X, Y, Z, 'D' skipped, 'C' comment). The
// dialog shows the first lines of the file as they stand and as a table
// split by the current separators, and OK stores the format in the
// preferences for the file type (one record for XYZ files, one for every
// other point list), where the import reads it.
#include <string>

#include "io/point_import.h"
#include "ui/dialog_manager.h"

// Runs dialog 410 on the file; true unless it was cancelled (or could not
// open). The record of the file's type in the preferences holds the format
// afterwards.
bool runTextImportDialog(const std::string& path);
int textImportProc(int dialog, DialogEvent* event);

// The preview of the raw file: its first lines, at most six and at most
// 252 characters of text in all, each followed by CR LF. Nothing more of the
// file is read, however long its lines; a NUL byte shows as a blank. Empty
// for a file that cannot be opened.
std::string readPreviewLines(const std::string& path);

// The table of the file's first four lines split by the separators, with
// the column meanings as head line, and what it found.
struct StructurePreview {
    std::string text;       // lines joined by CR LF
    int columns = 0;        // the most fields on one of the lines
    bool complete = false;  // a letter for every column, X, Y and Z among them
};

// The letters of the structure so far; while one is being defined
// (defining) the column after its last letter shows "?".
StructurePreview buildStructurePreview(const std::string& path, const CharSet& separators,
                                       const std::string& structure, bool defining);

// The list entries of the decimal character ("." 0, "," 1) and of the
// digit grouping character (none 0, space 1, "," 2, "." 3; any other
// character counts as none), and back.
int decimalEntryOf(char decimal);
char decimalCharOf(int entry);
int groupingEntryOf(char grouping);
char groupingCharOf(int entry);
