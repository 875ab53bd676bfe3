// What the document model asks of the floor that owns its windows after a
// change: the tool-dependent menu items, the property bar and its
// earth-balance read-out brought in line, the document marked changed and
// the operation counted toward the next autosave; and what it reads from
// there: the document's title and the machine's speed class. Each entry is
// filled in at start-up by the file that defines the call it stands for
// (ui/tool_options.cpp, ui/property_bar.cpp, tools/earth_balance_readout.cpp,
// app/document_windows.cpp, app/autosave.cpp, app/frame.cpp); unset, a call
// does nothing or answers a neutral value, so the engine runs without a
// window.
#pragma once

// The slowest speed class, which the frame assumes until it has measured the
// machine.
inline constexpr int kSlowestSpeedClass = 4;

struct DocumentServices {
    void (*updateToolOptionItems)() = nullptr;
    void (*refreshPropertyBar)() = nullptr;
    void (*updateEarthBalancePanel)() = nullptr;
    // 1 modified, 2 modified and autosaved, 3 clean.
    void (*setDocumentChangeState)(int state) = nullptr;
    void (*autosaveCountOperation)() = nullptr;
    // Copies the title (at most size - 1 characters and a zero).
    void (*documentTitle)(char* buffer, int size) = nullptr;
    int (*machineSpeedClass)() = nullptr;
};
extern DocumentServices documentServices;

// ---- The services as the engine calls them ----------------------------------------
// Each forwards to documentServices and does nothing where it is unset.

// The menu items that depend on the tool or the selection.
void refreshToolOptionItems();
// The property bar of the current document (layer, line style, colour).
void refreshDocumentPropertyBar();
// Both of the above: after a change of the selection or an operation.
void refreshToolControls();
// The earth-balance read-out of the property bar.
void refreshEarthBalancePanel();
void noteDocumentChangeState(int state);
void countOperationForAutosave();
// The current document's title in buffer; empty without a frame.
void copyDocumentTitle(char* buffer, int size);
// The machine's speed class (4 to 12); kSlowestSpeedClass without a frame.
int measuredSpeedClass();
