#pragma once
// Autosave: copies of every modified document, written either every so many
// seconds or after every so many edit operations. One program-wide
// controller keeps the mode, the limits and a clock or an operation counter;
// the main loop polls it once per step, edit operations count towards it and
// long commands suspend it while they run.
//
// The copies are ordinary document files in the user's state folder
// (desktop::userStateFolder), written through the document writer's
// temporary file, so an interrupted copy never leaves half a file under the
// copy's name. A document remembers its copy and deletes it when it is saved
// in its own format or closed; quitting also deletes the fixed file
// "AutoSave.RXQ" of that folder.
#include <cstdint>
#include <ctime>
#include <string>

#include "desktop/types.h"

class PreferencesBlock;

// States of the clock and of the counter.
constexpr int kAutosaveStopped = 0;
constexpr int kAutosaveRunning = 1;
constexpr int kAutosavePaused = 2;

// Modes of the controller.
constexpr int kAutosaveUnset = 0;
constexpr int kAutosaveByTime = 1;
constexpr int kAutosaveByOperations = 2;

struct AutosaveTimer {
    std::uint8_t due = 0;
    int state = kAutosaveStopped;
    std::time_t start = 0;
    std::time_t deadline = 0;
    std::time_t pauseTime = 0;
    int interval = -1;  // seconds

    // A negative interval is refused; 0 keeps the current one. A stopped
    // clock starts now; a paused one moves its deadline by the change of the
    // interval and resumes; a running one keeps its deadline and takes the
    // interval for its next cycle.
    bool restart(int seconds);
    // A paused clock runs again with its deadline later by the time paused.
    void resume();
    // While running and not yet due: due once the deadline has passed.
    bool isDue();
};

struct AutosaveCounter {
    int state = kAutosaveStopped;
    int limit = -1;
    int count = 0;

    // A negative limit is refused; 0 keeps the current one. A stopped
    // counter starts from 0, a paused one runs on with its count.
    bool restart(int newLimit);
};

class AutosaveController {
public:
    int mode = kAutosaveUnset;
    int operationLimit = -1;
    int interval = -1;
    AutosaveCounter counter;
    std::uint8_t counterDue = 0;
    AutosaveTimer timer;
    std::uint8_t force = 0;

    // Each limit must be above 0 or -1 (keep the current one), the mode 0
    // (keep), 1 or 2; otherwise false and nothing changes. Changing the mode
    // while the clock or counter runs hands over to the other one and forces
    // a copy at the next poll.
    bool configure(int newMode, int newOperationLimit, int newInterval);
    // Starts a stopped clock or counter of the mode, resumes a paused one;
    // false when the mode's limit is not set or it already runs.
    bool restart();
    // Stops the clock or counter of the mode and clears its due state.
    void reset();
    // Pauses a running clock or counter, keeping whether it was due.
    void suspend();
    // Runs a paused clock or counter again.
    void resume();
    // The state of the mode's clock or counter; 0 without a mode.
    int state() const;
    // One main-loop step: when the clock or counter is due (or a copy is
    // forced), every modified document is copied and the clock or counter
    // starts again. Always false.
    bool poll();
    // One edit operation: counts while the counter of mode 2 runs.
    void countOperation();
};

extern AutosaveController autosaveController;

// Copies mode, operation limit and interval into the block; bit 0 of the
// flags tells whether autosave runs.
void storeAutosavePreferences(PreferencesBlock& block, const AutosaveController& controller);
// Configures the controller from the block and starts or stops it by bit 0
// of the flags.
void applyAutosavePreferences(const PreferencesBlock& block, AutosaveController& controller);

// The program-wide controller: pause and run again around long commands,
// and one edit operation.
void suspendAutosave();
void resumeAutosave();
void autosaveCountOperation();

// The folder of the copies, ending in "/"; empty when there is none.
std::string autosaveFolder();
// The copy's path for a document title: "Autosave of <title>.RXQ" in the
// folder, or, when that file exists, the first free "Autosave<n>.RXQ". The
// folder is made when it is missing. False without a folder.
bool makeAutosavePath(std::string& out, const std::string& title);
// folder + base + n (+ "." + extension) for the first n from 1 whose file
// does not exist.
bool makeUniquePath(std::string& out, const std::string& folder, const std::string& base,
                    const std::string& extension, bool withExtension);
// The fixed file that quitting deletes: "AutoSave.RXQ" in the folder.
bool getAutosaveFilePath(std::string& out);
void deleteAutosaveFile();

// Copies the document of one window when it is modified and not copied yet
// (change state 1); on success its state becomes 2.
void autosaveDocument(desktop::HWND window, void* unused);
