/*
 * Decides when copies of modified documents are due and writes them. The main loop calls poll,
 * which asks the timer or the operation counter, depending on the mode; once that is due, or a
 * copy is forced, autosaveDocument runs for the document windows and the clock or counter starts
 * afresh. Edit operations reach the counter through the hook set in documentServices. Preferences
 * go in through configure and then restart or reset, in that order, since restart needs a mode and
 * its limit.
 */
#include "app/autosave.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/app_services.h"
#include "app/document_windows.h"
#include "app/file_paths.h"
#include "app/preferences.h"
#include "database/document_services.h"
#include "desktop/product.h"
#include "desktop/resources.h"
#include "io/export_dispatcher.h"
#include "platform/file_object.h"
#include "app/windows_helpers.h"

// Begins with no mode, so poll and countOperation do nothing until configure has set one and
// restart has started its clock or counter.
AutosaveController autosaveController;

namespace {

constexpr int kTextAutosaveOf = 9052;
constexpr int kTextAutosaveBase = 9062;
constexpr int kTextQuitFile = 9015;
constexpr std::size_t kQuitFileNameMax = 32;
constexpr std::int32_t kFlagOn = 1;

std::time_t now() { return wallClockNow(); }

bool validLimit(int value) { return value > 0 || value == -1; }

// "Autosave of %s" with the title in place of the "%s"; the text of the
// string table is never used as a format.
std::string autosaveName(const std::string& title) {
    std::string text = desktop::loadString(kTextAutosaveOf);
    // Only the first placeholder is filled: "Autosave of %s" with the title "Plan" gives "Autosave
    // of Plan". A text without one gets a space and the title at its end.
    const std::size_t at = text.find("%s");
    if (at == std::string::npos) return text + " " + title;
    return text.replace(at, 2, title);
}

}  // namespace

// ---- the clock and the counter ---------------------------------------------------------------

bool AutosaveTimer::restart(int seconds) {
    if (seconds < 0) return false;
    const int next = seconds == 0 ? interval : seconds;
    switch (state) {
    case kAutosaveStopped:
        start = now();
        deadline = start + next;
        state = kAutosaveRunning;
        break;
    case kAutosavePaused:
        // interval must still hold the old value here, because the time left changes by the
        // difference. With the deadline 1060, a pause at 1020 and the interval going from 60 to
        // 90, the deadline becomes 1090; resumed at 1100, resume adds the 80 paused seconds and
        // gives 1170. That leaves 70 seconds: the 40 left at the pause plus 30.
        deadline += next - interval;
        interval = next;
        resume();
        break;
    default:
        break;
    }
    interval = next;
    return true;
}

void AutosaveTimer::resume() {
    if (state != kAutosavePaused) return;
    // pauseTime has to be the moment of the pause, so code that sets the paused state must set it
    // too.
    deadline += now() - pauseTime;
    state = kAutosaveRunning;
}

bool AutosaveTimer::isDue() {
    // Once set, due stays set until the controller clears it or settles it anew. The comparison is
    // strict: with the deadline 1060 the clock is due from 1061 on.
    if (state == kAutosaveRunning && !due) due = deadline < now() ? 1 : 0;
    return due != 0;
}

bool AutosaveCounter::restart(int newLimit) {
    if (newLimit < 0) return false;
    if (state == kAutosaveStopped) {
        state = kAutosaveRunning;
        count = 0;
    } else if (state == kAutosavePaused) {
        state = kAutosaveRunning;
    }
    if (newLimit != 0) limit = newLimit;
    return true;
}

// ---- the controller --------------------------------------------------------------------------

bool AutosaveController::configure(int newMode, int newOperationLimit, int newInterval) {
    if (!validLimit(newOperationLimit) || !validLimit(newInterval) || newMode < 0 || newMode > 2) return false;
    const int limit = newOperationLimit == -1 ? operationLimit : newOperationLimit;
    const int seconds = newInterval == -1 ? interval : newInterval;
    const int nextMode = newMode == kAutosaveUnset ? mode : newMode;
    // A handover takes place only if the old clock or counter was running or paused. A stopped
    // controller just takes the new values and stays stopped until restart.
    if (mode == kAutosaveByTime && nextMode == kAutosaveByOperations && timer.state != kAutosaveStopped) {
        const bool paused = timer.state == kAutosavePaused;
        timer.state = kAutosaveStopped;
        timer.due = 0;
        counter.restart(limit);
        force = 1;
        // restart leaves the counter running, so the pause is put back by hand; otherwise the next
        // poll would write copies although autosave is suspended.
        if (paused) {
            counter.state = kAutosavePaused;
            counterDue = counter.count > counter.limit ? 1 : 0;
        }
    } else if (mode == kAutosaveByOperations && nextMode == kAutosaveByTime &&
               counter.state != kAutosaveStopped) {
        const bool paused = counter.state == kAutosavePaused;
        counter.state = kAutosaveStopped;
        counterDue = 0;
        timer.restart(seconds);
        force = 1;
        if (paused) {
            timer.state = kAutosavePaused;
            timer.pauseTime = now();
            timer.due = timer.deadline < timer.pauseTime ? 1 : 0;
        }
    } else if (nextMode == kAutosaveByTime && timer.state == kAutosaveRunning) {
        timer.restart(seconds);  // kept for the next cycle; the deadline stays
    } else if (nextMode == kAutosaveByOperations && counter.state == kAutosaveRunning) {
        counter.restart(limit);  // the count stays
    }
    mode = nextMode;
    operationLimit = limit;
    interval = seconds;
    return true;
}

bool AutosaveController::restart() {
    if (mode == kAutosaveByTime) {
        if (interval == -1) return false;
        if (timer.state == kAutosaveStopped) return timer.restart(interval);
        if (timer.state == kAutosavePaused) {
            timer.restart(interval);
            return true;
        }
        // Already running: the deadline is left alone, so a repeated call cannot put a copy off.
        return false;
    }
    if (mode == kAutosaveByOperations) {
        if (operationLimit == -1) return false;
        if (counter.state == kAutosaveStopped) return counter.restart(operationLimit);
        if (counter.state == kAutosavePaused) {
            counter.restart(operationLimit);
            return true;
        }
        return false;
    }
    return false;
}

void AutosaveController::reset() {
    if (mode == kAutosaveByTime) {
        timer.state = kAutosaveStopped;
        timer.due = 0;
    } else if (mode == kAutosaveByOperations) {
        counter.state = kAutosaveStopped;
        counterDue = 0;
    }
}

void AutosaveController::suspend() {
    if (mode == kAutosaveByTime && timer.state == kAutosaveRunning) {
        timer.state = kAutosavePaused;
        timer.pauseTime = now();
        // due is settled at the pause because poll does not look at a paused clock. It survives
        // the restart in resume, so a copy that fell due before the pause is written at the first
        // poll after it.
        timer.due = timer.deadline < timer.pauseTime ? 1 : 0;
    } else if (mode == kAutosaveByOperations && counter.state == kAutosaveRunning) {
        counter.state = kAutosavePaused;
        counterDue = counter.count > counter.limit ? 1 : 0;
    }
}

void AutosaveController::resume() {
    if (mode == kAutosaveByTime && timer.state == kAutosavePaused)
        timer.restart(interval);
    else if (mode == kAutosaveByOperations && counter.state == kAutosavePaused)
        counter.restart(operationLimit);
}

int AutosaveController::state() const {
    if (mode == kAutosaveByTime) return timer.state;
    if (mode == kAutosaveByOperations) return counter.state;
    return kAutosaveStopped;
}

bool AutosaveController::poll() {
    // A forced copy waits too while autosave is paused or stopped; force stays set until a poll
    // finds it running.
    if (state() != kAutosaveRunning) return false;
    bool due = false;
    if (mode == kAutosaveByTime) {
        due = timer.isDue();
    } else {
        // The count has to exceed the limit: with the limit 10, the eleventh operation makes a
        // copy due.
        if (counter.state == kAutosaveRunning && !counterDue)
            counterDue = counter.count > counter.limit ? 1 : 0;
        due = counterDue != 0;
    }
    if (!due && !force) return false;
    // Stopped before the copies are written and started again after them, so the next interval
    // counts from the end of the writing, and operations made meanwhile are not counted. force is
    // cleared as well, so one handover gives one round of copies.
    reset();
    force = 0;
    forEachDocumentWindow(autosaveDocument, nullptr);
    restart();
    return false;
}

void AutosaveController::countOperation() {
    if (mode == kAutosaveByOperations && counter.state == kAutosaveRunning) ++counter.count;
}

// ---- preferences -----------------------------------------------------------------------------

void storeAutosavePreferences(PreferencesBlock& block, const AutosaveController& controller) {
    block.setI32(pref::AutosaveMode, controller.mode);
    block.setI32(pref::AutosaveSteps, controller.operationLimit);
    block.setI32(pref::AutosaveSeconds, controller.interval);
    // The other flag bits are read first and written back unchanged. A paused autosave counts as
    // on, so storing the preferences while it is suspended does not switch it off.
    const std::int32_t flags = block.i32(pref::AutosaveFlags);
    block.setI32(pref::AutosaveFlags,
                 controller.state() != kAutosaveStopped ? flags | kFlagOn : flags & ~kFlagOn);
}

void applyAutosavePreferences(const PreferencesBlock& block, AutosaveController& controller) {
    // The result is not looked at: refused values leave the controller as it was, and the flag
    // below still starts or stops it with the mode and limits it has.
    controller.configure(block.i32(pref::AutosaveMode), block.i32(pref::AutosaveSteps),
                         block.i32(pref::AutosaveSeconds));
    if (block.i32(pref::AutosaveFlags) & kFlagOn)
        controller.restart();
    else
        controller.reset();
}

void suspendAutosave() { autosaveController.suspend(); }
void resumeAutosave() { autosaveController.resume(); }
void autosaveCountOperation() { autosaveController.countOperation(); }
// Every new operation of the document model counts toward the next autosave.
[[maybe_unused]] static const bool autosaveServiceSet =
    (documentServices.autosaveCountOperation = &autosaveCountOperation, true);

// ---- the copies ------------------------------------------------------------------------------

std::string autosaveFolder() {
    std::string folder = desktop::userStateFolder();
    if (folder.empty()) return folder;
    if (folder.back() != '/') folder += '/';
    return folder;
}

namespace {

// A name is taken when its file exists or when an open document already
// names it as its copy: that copy may be missing for the moment (deleted by
// hand, or its last write failed), and two documents writing one copy would
// lose the work of one of them after a crash.
bool autosaveNameTaken(const std::string& path) {
    if (fileExists(path.c_str())) return true;
    for (const OpenDocument* doc : openDocuments())
        if (!doc->autosavePath.empty() && doc->autosavePath.compose(kPathWhole) == path) return true;
    return false;
}

}  // namespace

bool makeUniquePath(std::string& out, const std::string& folder, const std::string& base,
                    const std::string& extension, bool withExtension) {
    for (long n = 1; n > 0; ++n) {
        // The parts are joined as they are, so folder must end in a separator. With the base
        // "Copy", the extension "RXQ" and "Copy1.RXQ" taken, the result is "Copy2.RXQ". out is
        // written only when a free name is found.
        std::string path = folder + base + std::to_string(n);
        if (withExtension) path += "." + extension;
        if (!autosaveNameTaken(path)) {
            out = path;
            return true;
        }
    }
    return false;
}

bool makeAutosavePath(std::string& out, const std::string& title) {
    const std::string folder = autosaveFolder();
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // This test decides rather than the error of the creation, so a folder that already existed
    // and one just made are treated alike.
    if (!std::filesystem::is_directory(folder, ec)) return false;
    const std::string extension = extensionTextOfType(kFileTypeDocument);
    std::string path = folder + autosaveName(title) + "." + extension;
    // A title is a file name or "untitled" and a number; a separator in it
    // would reach outside the folder, so such a title takes a numbered name.
    if (title.find('/') != std::string::npos || autosaveNameTaken(path))
        return makeUniquePath(out, folder, desktop::loadString(kTextAutosaveBase), extension, true);
    out = path;
    return true;
}

bool getAutosaveFilePath(std::string& out) {
    const std::string folder = autosaveFolder();
    std::string name = desktop::loadString(kTextQuitFile);
    // With an empty name the path would be the folder itself, and deleteAutosaveFile would hand
    // that to std::remove.
    if (folder.empty() || name.empty()) return false;
    if (name.size() > kQuitFileNameMax) name.resize(kQuitFileNameMax);
    out = folder + name;
    return true;
}

void deleteAutosaveFile() {
    std::string path;
    if (getAutosaveFilePath(path)) std::remove(path.c_str());
}

void autosaveDocument(desktop::HWND window, void*) {
    OpenDocument* doc = documentOfWindow(window);
    // A document already copied has another change state and is skipped until something marks it
    // modified again, so unchanged work is not written round after round.
    if (!doc || !doc->record || doc->changeState != kChangeModified) return;
    if (doc->autosavePath.empty()) {
        std::string path;
        if (!makeAutosavePath(path, doc->title)) return;
        // Remembered before the copy is written and even if the writing fails, so later rounds use
        // the same file and autosaveNameTaken holds the name against other documents.
        doc->autosavePath.set(path, kPathWhole);
    }
    // A quiet save: no message on failure, and the document stays modified
    // so that the next due poll tries again.
    if (ExportDispatcher(doc->autosavePath, kFileTypeDocument, true))
        doc->changeState = kChangeModifiedAutosaved;
}
