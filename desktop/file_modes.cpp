#include "desktop/file_modes.h"

#include <sys/stat.h>

namespace desktop {

mode_t newFileMode(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    // The mask can only be read by setting it: it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace desktop
