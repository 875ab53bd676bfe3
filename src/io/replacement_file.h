#pragma once
// A new file for a target path, written beside it under a unique temporary
// name and put in place of the target only once it is complete, so that a
// failed write never loses the previous file.
//
// The temporary is made exclusively in the target's folder (a name that
// exists, a symbolic link included, is never opened), with the permissions of
// the file it will replace. Whoever writes it flushes it to the disk before
// putInPlace; the object removes a temporary it did not put in place when it
// goes away.
//
// The object holds an exclusive lock on its temporary for as long as it
// exists. A writer that was killed leaves its temporary behind unlocked:
// once a new file was put in place, the target's temporaries that no running
// writer holds are removed.
#include <cstddef>
#include <string>

// The longest file name (the part after the last "/") the file system
// takes, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

enum class ReplaceResult {
    Replaced,     // the target now holds the new file
    NotReplaced,  // the last rename failed; the target (or the backup put back) is as it was
};

class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile() { discard(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the empty temporary beside target; false when none can be made
    // (the folder is missing or refuses new files).
    bool create(const std::string& target);
    const std::string& temporaryPath() const { return temporary_; }

    // Hands the temporary's data to the disk, for writers that write it
    // through a file of their own; false when the disk refuses it.
    bool syncToDisk() const;

    // Removes the temporary (nothing once it was put in place).
    void discard();

    // Moves the previous target, when there is one and backup is not empty,
    // to the backup name (replacing a file of that name), then renames the
    // temporary over the target. When that last rename fails, the previous
    // target is moved back from the backup name and the temporary removed.
    // A backup that cannot be made does not stop the replacement. The folder
    // is synced so that the renames themselves are durable.
    ReplaceResult putInPlace(const std::string& backup);

private:
    void releaseLock();

    std::string target_;
    std::string temporary_;
    int lockFd_ = -1;  // open on the temporary, holding its lock
};

// Removes the temporaries that writers of target left behind: files in its
// folder named like the temporaries made for it, regular files of this user
// that no writer holds locked. Nothing else is touched. The number removed.
int removeStaleTemporaries(const std::string& target);
