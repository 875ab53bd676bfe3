/*
 * Looks up the writer for a file type, turns away types that have nothing to write, and has the
 * writer fill a temporary file that then replaces the target. ExportDispatcher picks the table
 * entry, which fixes both the writer and when its messages may appear, and exportThroughTemporary
 * carries the job out. Every outcome but a complete write discards the temporary before the target
 * is touched. Writers report back through exportTargetName and noteExportFailureShown, which work
 * on a file-wide pointer that is set only while an export runs.
 */
#include "io/export_dispatcher.h"

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/autosave.h"
#include "app/preferences.h"
#include "desktop/replacement_file.h"
#include "desktop/resources.h"
#include "docfile/document_save.h"
#include "docfile/library_part.h"
#include "io/import_messages.h"
#include "io/dwg_export.h"
#include "planview/plot/plotting_pass.h"
#include "io/picture_export.h"
#include "io/text_exports.h"
#include "io/transfer_units.h"
#include "platform/alerts.h"
#include "platform/file_object.h"
#include "app/windows_helpers.h"
#include "tools/input_wcontrol.h"

namespace {

constexpr int kAlertWriteProtected = 8027;  // "The disk or the file is write-protected."
constexpr int kAlertDiskFull = 8028;        // "Disk is full."
constexpr int kAlertDwgNotWritten = 8111;
constexpr int kAlertTypeNotWritten = 8116;
constexpr int kAlertNoSiteGrid = 8117;
constexpr int kAlertNothingToWrite = 8191;
constexpr int kTextBackupSuffix = 9060;       // " backup"
constexpr int kTextShortBackupSuffix = 9061;  // " bkup"
constexpr int kProgressTerrainModel = 6016;
constexpr int kProgressDxf = 6032;
constexpr int kProgressPlotFile = 6034;
constexpr int kCursorWait = 71;
constexpr int kCursorQuietWait = 310;
constexpr int kCursorArrow = 200;
constexpr int kButtonsOk = 2;
// The share of each part when even the short suffix leaves no room.
constexpr std::size_t kMaxPartWhenCut = 85;

// When a writer's progress text and failure message are shown.
enum class Shown { Never, UnlessQuiet, Always };

enum class WriterKind {
    GridPoints,
    TerrainModel,
    Document,
    Drawing,
    PlotFile,
    NumberedPoints,
    HeightGrid,
    Picture,
    RefusedDwg,
    None,
};

struct WriterEntry {
    WriterKind kind = WriterKind::None;
    int progressText = 0;
    Shown progress = Shown::Never;
    Shown failureMessage = Shown::Never;
};

// The plan and 3D variants share an entry because runWriter hands the type itself on to DwgExport.
// Entries that give only a kind keep the defaults, no text and Never; those two kinds are refused
// before any writer runs.
WriterEntry writerOfType(int type) {
    switch (type) {
    case kFileTypeNone:
        return {WriterKind::GridPoints, 0, Shown::Never, Shown::UnlessQuiet};
    case kFileTypeTerrainPart:
        return {WriterKind::TerrainModel, kProgressTerrainModel, Shown::Always, Shown::Always};
    case kFileTypeDocument:
        return {WriterKind::Document, kProgressTerrainModel, Shown::UnlessQuiet, Shown::UnlessQuiet};
    case kFileTypeDxfPlan:
    case kFileTypeDxf3D:
        return {WriterKind::Drawing, kProgressDxf, Shown::Always, Shown::Always};
    case kFileTypeDwgPlan:
    case kFileTypeDwg3D:
        return {WriterKind::RefusedDwg};
    case kFileTypePlot:
        return {WriterKind::PlotFile, kProgressPlotFile, Shown::Always, Shown::Always};
    case kFileTypePoints:
        return {WriterKind::NumberedPoints, 0, Shown::Never, Shown::UnlessQuiet};
    case kFileTypeGrid:
        return {WriterKind::HeightGrid, 0, Shown::Never, Shown::UnlessQuiet};
    case kFileTypeBitmap:
        return {WriterKind::Picture, 0, Shown::Never, Shown::Always};
    default:
        return {WriterKind::None};
    }
}

bool shownNow(Shown when, bool quiet) {
    return when == Shown::Always || (when == Shown::UnlessQuiet && !quiet);
}

// The export in progress, for the writers' messages.
struct ExportInProgress {
    std::string name;
    bool failureShown = false;
};
// Points into the ExportScope on the stack of the running export, and is null when there is none.
ExportInProgress* exportInProgress = nullptr;

// Makes its own state the current export for as long as it lives. The earlier pointer is kept and
// put back, so an export started inside another returns to the outer one's name and flag. Copying
// is ruled out because the global pointer refers to this very object.
class ExportScope {
public:
    explicit ExportScope(std::string name) : previous_(exportInProgress) {
        state_.name = std::move(name);
        exportInProgress = &state_;
    }
    ~ExportScope() { exportInProgress = previous_; }
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;
    bool failureShown() const { return state_.failureShown; }

private:
    ExportInProgress state_;
    ExportInProgress* previous_;
};

// ---- refusals: nothing is written and no file is touched ----------------------------------

// The message that tells why an export of the type writes nothing, 0 when
// it has something to write.
int reasonNothingIsWritten(WriterKind kind) {
    // Serves only as the probe's output; writeThroughGlobalFile fetches its own grid when it
    // writes.
    SiteHeightGrid grid;
    switch (kind) {
    case WriterKind::RefusedDwg:
        return kAlertDwgNotWritten;
    case WriterKind::None:
        return kAlertTypeNotWritten;
    case WriterKind::GridPoints:
        return gridPointsSource(grid) ? 0 : kAlertNoSiteGrid;
    case WriterKind::HeightGrid:
        return heightGridSource(grid) ? 0 : kAlertNoSiteGrid;
    case WriterKind::NumberedPoints:
        return hasNumberedPoints() ? 0 : kAlertNothingToWrite;
    // The remaining kinds are let through without a check. A drawing can still turn out to be
    // empty, which shows only after its writer has run.
    default:
        return 0;
    }
}

// ---- the folder and the target ------------------------------------------------------------

// An existing target must open for reading and writing (a folder of that
// name does not); a missing one is created by the rename.
bool targetIsWritable(const std::string& path) {
    struct stat st {};
    // lstat looks at a link itself, so a link to a missing file counts as existing; the open below
    // then fails and the export is refused.
    if (::lstat(path.c_str(), &st) != 0) return true;
    // Without O_CREAT or O_TRUNC the probe leaves the target's contents alone. O_NONBLOCK keeps it
    // from waiting on a device, and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// ---- the writers --------------------------------------------------------------------------

// Cancelled: the user pressed Esc; the target stays and no message is due.
// Empty: there was nothing to write; the target stays.
enum class WriteOutcome { Written, Failed, NotOpened, Cancelled, Empty };

WriteOutcome outcome(bool written) { return written ? WriteOutcome::Written : WriteOutcome::Failed; }

// Writers that write through the global file object, opened on the temporary.
WriteOutcome writeThroughGlobalFile(WriterKind kind, const std::string& temporary, bool quiet) {
    std::int32_t fileRef = 0;
    if (openFile(temporary.c_str(), -1, &fileRef, false) != 0) return WriteOutcome::NotOpened;
    bool written = false;
    SiteHeightGrid grid;
    switch (kind) {
    case WriterKind::GridPoints:
        written = gridPointsSource(grid) && writeGridPoints(grid);
        break;
    case WriterKind::TerrainModel: {
        const PartWriteResult part = writeDocumentFile(fileRef, true, false);
        // This return bypasses the common ending, so it has to close the global file itself. The
        // flush is skipped because the temporary is about to be discarded.
        if (part == PartWriteResult::Cancelled) {
            closeFile();
            return WriteOutcome::Cancelled;
        }
        written = part == PartWriteResult::Written;
        break;
    }
    case WriterKind::Document:
        written = writeDocumentStream(quiet);
        break;
    case WriterKind::PlotFile:
        written = startPlot(fileRef, 0.0, 0.0, 0.0, 0);
        break;
    case WriterKind::NumberedPoints:
        written = writeNumberedPoints();
        break;
    case WriterKind::HeightGrid:
        written = heightGridSource(grid) && writeHeightGrid(grid);
        break;
    default:
        break;
    }
    // The flush stands left of && so that it runs even after a failed writer. If it fails, a
    // finished write counts as failed too, and the target is not replaced.
    written = globalFile().flushToDisk() && written;
    closeFile();
    return outcome(written);
}

// Drawings and pictures are given the temporary's path; the other kinds go through the global file
// object.
WriteOutcome runWriter(int type, WriterKind kind, const desktop::ReplacementFile& file, bool quiet) {
    switch (kind) {
    case WriterKind::Drawing:
        if (!DwgExport(file.temporaryPath().c_str(), type)) {
            if (dwgExportFoundNothing()) return WriteOutcome::Empty;
            return dwgExportCancelled() ? WriteOutcome::Cancelled : WriteOutcome::Failed;
        }
        return WriteOutcome::Written;
    case WriterKind::Picture:
        return outcome(exportPicture(file.temporaryPath().c_str()));
    default:
        return writeThroughGlobalFile(kind, file.temporaryPath(), quiet);
    }
}

// The progress display around the writer.
void beginExportProgress(const WriterEntry& entry, const std::string& name, bool quiet) {
    setViewCursor(quiet ? kCursorQuietWait : kCursorWait);
    if (!quiet) inputBarPushPrompt();
    if (entry.progressText && shownNow(entry.progress, quiet)) PromptOut(entry.progressText, 0, name.c_str());
}

// Must get the same quiet value as beginExportProgress, or the prompt pushes and pops no longer
// match.
void endExportProgress(bool quiet) {
    if (!quiet) inputBarPopPrompt();
    setViewCursor(kCursorArrow);
}

// An empty result stands for no backup, whether from quiet, the preference, or a name that already
// is a backup's.
std::string backupFor(const FilePath& path, bool quiet) {
    if (quiet || !preferences.u8(pref::BackupCopy)) return {};
    return backupPathOf(path);
}

// Writes the temporary and puts it in place of the target.
bool exportThroughTemporary(const FilePath& path, int type, const WriterEntry& entry, bool quiet) {
    const std::string whole = path.compose(kPathWhole);
    // Has to exist before beginExportProgress, whose name argument comes from exportTargetName,
    // and has to outlive the writer so that failureShown can be asked afterwards.
    ExportScope scope(path.compose(kPathName | kPathExtension));
    desktop::ReplacementFile file;
    if (!file.create(whole) || !targetIsWritable(whole)) {
        if (!quiet) alertQuestion(kButtonsOk, kAlertWriteProtected);
        return false;
    }
    beginExportProgress(entry, exportTargetName(), quiet);
    setMetresPerUnitFromDocument();
    const WriteOutcome written = runWriter(type, entry.kind, file, quiet);
    // Comes before the alerts below, so the arrow cursor and the former prompt are back when one
    // appears.
    endExportProgress(quiet);
    if (written != WriteOutcome::Written) {
        file.discard();
        // Only Failed leads to this alert, and not when the writer has already explained itself
        // through noteExportFailureShown.
        if (written == WriteOutcome::Failed && !scope.failureShown() && shownNow(entry.failureMessage, quiet))
            alertQuestion(kButtonsOk, kAlertDiskFull);
        if (written == WriteOutcome::Empty && !quiet)
            alertImportProblem(kAlertNothingToWrite, path.compose(kPathName | kPathExtension));
        return false;
    }
    if (file.putInPlace(backupFor(path, quiet)) != desktop::ReplaceResult::Replaced) {
        if (!quiet) alertQuestion(kButtonsOk, kAlertDiskFull);
        return false;
    }
    return true;
}

// ---- backup names -------------------------------------------------------------------------

bool endsWith(const std::string& text, const std::string& tail) {
    // An empty tail matches nothing; otherwise every name would pass for a backup. The size test
    // keeps the unsigned subtraction from wrapping.
    return !tail.empty() && text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The first n bytes of text, never ending inside a UTF-8 character.
std::string cutText(const std::string& text, std::size_t n) {
    // Past this test text[n] is a valid index. The loop then steps back while the first byte
    // dropped is a continuation byte: for the bytes 61 C3 A9 and n = 2, A9 moves n to 1 and only
    // 61 is kept.
    if (text.size() <= n) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// Tries the forms from least to most loss, counting bytes, not characters. If the limit were 255,
// a 246-byte name with a 4-byte extension would miss with a 7-byte suffix (257) but fit with a
// 5-byte one (255); a 250-byte name would be cut to 246.
std::string backupFileName(const std::string& name, const std::string& extension, const std::string& suffix,
                           const std::string& shortSuffix) {
    if (name.size() + suffix.size() + extension.size() <= desktop::kMaxFileNameBytes)
        return name + suffix + extension;
    if (name.size() + shortSuffix.size() + extension.size() <= desktop::kMaxFileNameBytes)
        return name + shortSuffix + extension;
    // Ensures that the subtraction giving the room left for the name cannot go below zero.
    if (shortSuffix.size() + extension.size() <= desktop::kMaxFileNameBytes)
        return cutText(name, desktop::kMaxFileNameBytes - shortSuffix.size() - extension.size()) + shortSuffix +
               extension;
    // Three parts of at most 85 bytes give at most 255.
    return cutText(name, kMaxPartWhenCut) + cutText(shortSuffix, kMaxPartWhenCut) +
           cutText(extension, kMaxPartWhenCut);
}

}  // namespace

bool ExportDispatcher(const FilePath& path, int type, bool quiet) {
    const WriterEntry entry = writerOfType(type);
    // Checked before autosave is suspended, so this early return has nothing to resume.
    if (const int reason = reasonNothingIsWritten(entry.kind)) {
        if (!quiet) alertImportProblem(reason, path.compose(kPathName | kPathExtension));
        return false;
    }
    if (!quiet) suspendAutosave();
    const bool written = exportThroughTemporary(path, type, entry, quiet);
    // exportThroughTemporary reports failure by its return value, so this line also follows a
    // failed or cancelled export and keeps the pair balanced.
    if (!quiet) resumeAutosave();
    return written;
}

// For "/a/b.txt" and "c.txt" the last slash is at 2, so everything from 3 on is replaced, giving
// "/a/c.txt".
void replaceFileName(std::string& path, const std::string& name) {
    const std::size_t slash = path.find_last_of('/');
    path.replace(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name);
}

std::string backupPathOf(const FilePath& target) {
    const std::string suffix = desktop::loadString(kTextBackupSuffix);
    const std::string shortSuffix = desktop::loadString(kTextShortBackupSuffix);
    // Compares the name without its extension, since the suffix is inserted between the two.
    if (endsWith(target.name, suffix) || endsWith(target.name, shortSuffix)) return {};
    std::string path = target.compose(kPathWhole);
    replaceFileName(path, backupFileName(target.name, target.compose(kPathExtension), suffix, shortSuffix));
    return path;
}

// The static empty string gives the reference something to refer to outside an export. During one,
// it refers to the scope's state and ends with it, so a caller that needs the name longer must
// copy it.
const std::string& exportTargetName() {
    static const std::string none;
    return exportInProgress ? exportInProgress->name : none;
}

// Marks only the innermost export, and does nothing when none is running.
void noteExportFailureShown() {
    if (exportInProgress) exportInProgress->failureShown = true;
}
