#include "io/replacement_file.h"

#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/file_modes.h"

namespace {

// The temporary is "." + the target's name + this ending, made unique.
constexpr char kUniqueEnding[] = ".XXXXXX";
constexpr std::size_t kRoomForTarget = kMaxFileNameBytes - 1 - (sizeof kUniqueEnding - 1);

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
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

// The name part of the temporaries of target: "." + its name as shown.
std::string temporaryStem(const std::string& base) { return "." + base.substr(0, kRoomForTarget); }

// Whether name is the stem followed by "." and six letters or digits, the
// ending mkostemp fills in.
bool isTemporaryName(const char* name, const std::string& stem) {
    const std::size_t endingLength = sizeof kUniqueEnding - 1;
    if (std::strlen(name) != stem.size() + endingLength || stem.compare(0, stem.size(), name, stem.size()) != 0)
        return false;
    const char* ending = name + stem.size();
    if (ending[0] != '.') return false;
    for (std::size_t i = 1; i < endingLength; ++i) {
        const char c = ending[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Opens and locks a new temporary from the pattern in name (filled in). A
// sweep may remove a just-made name before its lock is taken: the lock then
// holds an unlinked file, and a new name is made.
int createLockedTemporary(std::string& name) {
    const std::string pattern = name;
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat st {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

int removeStaleTemporaries(const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return 0;
    const std::string folder = folderOf(target);
    const std::string stem = temporaryStem(base);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const int folderFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name, stem)) continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A writer holds its temporary locked until it is put in place or removed.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

bool ReplacementFile::create(const std::string& target) {
    discard();
    const std::size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return false;
    // mkostemp opens with O_CREAT | O_EXCL: an existing name, a dangling
    // symbolic link included, is never taken over. The target's name is cut
    // where the dot and the unique ending would make the name too long.
    std::string name = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                       temporaryStem(base) + kUniqueEnding;
    const int fd = createLockedTemporary(name);
    if (fd < 0) return false;
    ::fchmod(fd, desktop::newFileMode(target));
    target_ = target;
    temporary_ = name;
    lockFd_ = fd;
    return true;
}

void ReplacementFile::releaseLock() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

bool ReplacementFile::syncToDisk() const { return !temporary_.empty() && syncPath(temporary_, O_RDONLY); }

void ReplacementFile::discard() {
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    releaseLock();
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
    releaseLock();
    removeStaleTemporaries(target_);
    syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY);
    return ReplaceResult::Replaced;
}
