#pragma once
// The permissions of the files the program writes.
#include <sys/types.h>

#include <string>

namespace desktop {

// The permissions a file written to `target` gets: those of the file it
// replaces, or, for a new file, what the process's umask leaves of 0666.
mode_t newFileMode(const std::string& target);

}  // namespace desktop
