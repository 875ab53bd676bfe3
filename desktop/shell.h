#pragma once
// Opening web pages and mail links in the user's own programs.
#include <string>

namespace desktop {

// Opens a web address or a "mailto:" link with the user's preferred program
// by running "xdg-open" with the target as its single argument: the target is
// handed over as one argument vector entry and never passes through a shell.
// True when xdg-open was started and reported success, or is still busy after
// a short wait (some desktops keep it running while the browser starts).
// False for an empty target, when xdg-open cannot be found or started, and
// when it ends with a failure status.
bool shellOpen(const std::string& target);

}  // namespace desktop
