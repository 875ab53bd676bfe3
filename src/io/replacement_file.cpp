#include "io/replacement_file.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary is "." + the target's name + this ending, made unique.
constexpr char kUniqueEnding[] = ".XXXXXX";
constexpr std::size_t kRoomForTarget = kMaxFileNameBytes - 1 - (sizeof kUniqueEnding - 1);

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The permissions the new file gets: those of the file it replaces, or what
// a newly created file would get.
mode_t replacementMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool ReplacementFile::create(const std::string& target) {
    discard();
    const std::size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return false;
    // mkostemp opens with O_CREAT | O_EXCL: an existing name, a dangling
    // symbolic link included, is never taken over. The target's name is cut
    // where the dot and the unique ending would make the name too long.
    const std::string shown = base.substr(0, kRoomForTarget);
    std::string name = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                       shown + kUniqueEnding;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::fchmod(fd, replacementMode(target));
    ::close(fd);
    target_ = target;
    temporary_ = name;
    return true;
}

bool ReplacementFile::syncToDisk() const { return !temporary_.empty() && syncPath(temporary_, O_RDONLY); }

void ReplacementFile::discard() {
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
}

ReplaceResult ReplacementFile::putInPlace(const std::string& backup) {
    if (temporary_.empty()) return ReplaceResult::NotReplaced;
    const bool backedUp = !backup.empty() && exists(target_) &&
                          std::rename(target_.c_str(), backup.c_str()) == 0;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        if (backedUp) std::rename(backup.c_str(), target_.c_str());
        discard();
        syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY);
        return ReplaceResult::NotReplaced;
    }
    temporary_.clear();
    syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY);
    return ReplaceResult::Replaced;
}
