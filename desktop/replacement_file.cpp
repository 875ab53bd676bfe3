#include "desktop/replacement_file.h"

#include "desktop/file_modes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

ReplaceStepHook stepHook = nullptr;

void reached(ReplaceStep step) {
    if (stepHook) stepHook(step);
}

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

// The pattern of the temporaries of target: its folder, the stem and the
// unique ending to fill in; empty when target names no file.
std::string temporaryPattern(const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return {};
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + temporaryStem(base) +
           kUniqueEnding;
}

// The pattern with its unique ending filled in with random letters and
// digits, for names that are not made by mkostemp.
std::string randomName(const std::string& pattern) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string name = pattern;
    for (std::size_t i = name.size() - (sizeof kUniqueEnding - 2); i < name.size(); ++i)
        name[i] = kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool copyBytes(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(to, buffer, static_cast<std::size_t>(n))) return false;
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Gives the backup on its temporary name its own name; false (and the
// temporary removed) when the rename fails.
bool renameToBackup(const std::string& made, const std::string& backup) {
    reached(ReplaceStep::BackupMade);
    if (std::rename(made.c_str(), backup.c_str()) != 0) {
        ::unlink(made.c_str());
        return false;
    }
    reached(ReplaceStep::BackupInPlace);
    return true;
}

enum class LinkResult { Linked, NoLinks, Failed };

// Makes backup a second name of target: a hard link under a temporary name
// of target, then renamed to backup, so the target stays where it is.
LinkResult linkToBackup(const std::string& target, const std::string& backup) {
    const std::string pattern = temporaryPattern(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = randomName(pattern);
        if (::link(target.c_str(), name.c_str()) == 0)
            return renameToBackup(name, backup) ? LinkResult::Linked : LinkResult::Failed;
        if (errno == EEXIST) continue;
        // Errors of the file system or the file that a copy gets around.
        if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK || errno == EXDEV)
            return LinkResult::NoLinks;
        return LinkResult::Failed;
    }
    return LinkResult::Failed;
}

// Makes backup hold what target holds now, without moving the target. A
// backup that is already the target's own file is left as it is.
bool makeBackup(const std::string& target, const std::string& backup) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (sameFile(target, backup)) return true;
    switch (linkToBackup(target, backup)) {
    case LinkResult::Linked:
        return true;
    case LinkResult::NoLinks:
        return copyToBackup(target, backup);
    case LinkResult::Failed:
        break;
    }
    return false;
}

}  // namespace

void setReplaceStepHook(ReplaceStepHook hook) { stepHook = hook; }

bool copyToBackup(const std::string& target, const std::string& backup) {
    const int from = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0) return false;
    std::string name = temporaryPattern(target);
    const int to = name.empty() ? -1 : createLockedTemporary(name);
    if (to < 0) {
        ::close(from);
        return false;
    }
    ::fchmod(to, newFileMode(target));
    const bool copied = copyBytes(from, to) && ::fsync(to) == 0;
    ::close(from);
    // The lock is held until the copy has its own name.
    const bool made = copied && renameToBackup(name, backup);
    if (!copied) ::unlink(name.c_str());
    ::close(to);
    return made;
}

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
    // mkostemp opens with O_CREAT | O_EXCL: an existing name, a dangling
    // symbolic link included, is never taken over. The target's name is cut
    // where the dot and the unique ending would make the name too long.
    std::string name = temporaryPattern(target);
    if (name.empty()) return false;
    const int fd = createLockedTemporary(name);
    if (fd < 0) return false;
    ::fchmod(fd, newFileMode(target));
    target_ = target;
    temporary_ = name;
    lockFd_ = fd;
    reached(ReplaceStep::TemporaryCreated);
    return true;
}

void ReplacementFile::releaseLock() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

void ReplacementFile::discard() {
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    releaseLock();
}

ReplaceResult ReplacementFile::putInPlace(const std::string& backup) {
    if (temporary_.empty()) return ReplaceResult::NotReplaced;
    reached(ReplaceStep::TemporaryWritten);
    // The lock's descriptor is open on the temporary's file, whoever wrote it.
    if (::fsync(lockFd_) != 0) {
        discard();
        return ReplaceResult::NotReplaced;
    }
    reached(ReplaceStep::TemporarySynced);
    if (!backup.empty()) makeBackup(target_, backup);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY);
        return ReplaceResult::NotReplaced;
    }
    reached(ReplaceStep::TargetReplaced);
    temporary_.clear();
    releaseLock();
    removeStaleTemporaries(target_);
    syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY);
    return ReplaceResult::Replaced;
}

}  // namespace desktop
