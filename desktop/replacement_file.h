#pragma once
// A new file for a target path, written beside it under a unique temporary
// name and put in place of the target only once it is complete, so that the
// target's name always holds a complete file, the previous one or the new.
//
// The temporary is made exclusively in the target's folder (a name that
// exists, a symbolic link included, is never opened), with the permissions of
// the file it will replace. putInPlace hands the temporary to the disk, makes
// the backup copy without taking the target away (a hard link, or a copy
// where the file system has no links), then replaces the target by one
// rename and syncs the folder. The object removes a temporary it did not put
// in place when it goes away.
//
// Every temporary of a target, a backup on its way included, is named
// "." + the target's name + "." + six letters or digits. The object holds an
// exclusive lock on its temporary for as long as it exists. A writer that was
// killed leaves its temporaries behind unlocked: once a new file was put in
// place, the target's temporaries that no running writer holds are removed.
#include <cstddef>
#include <string>

namespace desktop {

// The longest file name (the part after the last "/") the file system
// takes, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

enum class ReplaceResult {
    Replaced,     // the target now holds the new file
    NotReplaced,  // the temporary could not be synced or renamed; the target is as it was
};

// The points of a replacement between which a writer may be stopped, in
// their order. A hook set with setReplaceStepHook is called at each.
enum class ReplaceStep {
    TemporaryCreated,  // the empty temporary exists
    TemporaryWritten,  // the writer is done; putInPlace starts
    TemporarySynced,   // the temporary's data is on the disk
    BackupMade,        // the backup exists under a temporary name
    BackupInPlace,     // the backup has its own name
    TargetReplaced,    // the target holds the new file; the sweep follows
};
using ReplaceStepHook = void (*)(ReplaceStep step);
// Tests stop writers between the steps with it; null (the default) for none.
void setReplaceStepHook(ReplaceStepHook hook);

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

    // Removes the temporary (nothing once it was put in place).
    void discard();

    // Syncs the temporary, then, when backup is not empty and the target
    // exists, makes the backup a copy of the target (replacing a file of that
    // name; a backup that cannot be made does not stop the replacement), then
    // renames the temporary over the target and syncs the folder. When the
    // sync or the rename fails the temporary is removed and the target stays.
    ReplaceResult putInPlace(const std::string& backup);

private:
    void releaseLock();

    std::string target_;
    std::string temporary_;
    int lockFd_ = -1;  // open on the temporary, holding its lock
};

// Makes backup a copy of target by copying its bytes into a temporary of
// target, syncing it and renaming it to backup: the way putInPlace keeps a
// backup where the file system has no hard links. False when it could not.
bool copyToBackup(const std::string& target, const std::string& backup);

// Removes the temporaries that writers of target left behind: files in its
// folder named like the temporaries made for it, regular files of this user
// that no writer holds locked. Nothing else is touched. The number removed.
int removeStaleTemporaries(const std::string& target);

}  // namespace desktop
