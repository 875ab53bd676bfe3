#pragma once
// The export dispatcher: every file the program writes for the user (Save,
// Save As, the exports and autosave) is written by the writer of its type
// into a temporary file beside the target, which replaces the target only
// once it is complete, keeping the old target as a backup copy when the
// preferences ask for one.
#include <string>

#include "app/file_paths.h"

// Writes the current document as a file of the type (kFileType...) at path.
// True when the target now holds the new contents. Without quiet it pauses
// autosave, shows its progress texts and tells the user why nothing was
// written; quiet (autosave) shows no message and makes no backup. A type
// that has nothing to write (a type without a writer, DWG, a grid export
// without a site or grid) shows why, leaves the target as it was and gives
// false.
bool ExportDispatcher(const FilePath& path, int type, bool quiet);

// Replaces everything after the last "/" of path (all of it when there is
// none) by name.
void replaceFileName(std::string& path, const std::string& name);

// The path of the backup copy of target: its name with " backup" (or, when
// that makes the file name too long, " bkup", the name cut to make room)
// before the extension. Empty when the name already ends in one of the two,
// so that saving a backup makes no backup of the backup.
std::string backupPathOf(const FilePath& target);

// The name and extension of the target of the export in progress, for the
// writers' messages; empty outside an export.
const std::string& exportTargetName();

// A writer that has told the user why it failed calls this, so that the
// dispatcher does not follow with its own failure message.
void noteExportFailureShown();
