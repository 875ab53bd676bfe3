#include "app/pending_files.h"

// Placeholder: there is no recent-document list yet.
void addRecentFile(const std::string&, int) {}
