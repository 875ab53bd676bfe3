#pragma once
// Placeholder for the recent-document list of the File menu, which the file
// commands feed; it does nothing until the list is built.
#include <string>

// Placeholder for RecentFileList::add: does nothing.
void addRecentFile(const std::string& path, int type);
