// The document commands of the File menu: new, open (also from the recent
// list), open template, close and quit, and the end of a headless run.
#include <cstdio>
#include <cstdlib>

#include "app/app_services.h"
#include "app/autosave.h"
#include "app/commands.h"
#include "app/document_windows.h"
#include "app/file_commands.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "app/recent_files.h"
#include "app/tool_palette.h"
#include "database/document_record.h"
#include "database/operation_serials.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "platform/alerts.h"
#include "app/input_bar_helpers.h"
#include "planview/view_switching.h"
#include "tools/tool_commands.h"

namespace dt = desktop;

namespace {

// A missing recent file is answered with 20 beep units: 600 ms at 700 Hz.
constexpr int kMissingFileBeeps = 20;
constexpr int kFirstToolFamily = 1;
constexpr int kTitleUntitled = 9002;

SaveQuestionAsk saveQuestionAsk = nullptr;

SaveQuestionServices frameSaveServices() {
    SaveQuestionServices services;
    services.ask = saveQuestionAsk ? saveQuestionAsk : alertQuestion;
    services.save = SaveDocument;
    services.close = CloseDocumentWindow;
    return services;
}

// The first tool family becomes current as if clicked: the selection tool.
void selectFirstToolFamily() {
    if (toolPalette) toolPalette->selectChild(kFirstToolFamily, 1, true);
}

// Closes the active document without asking (its changes are dropped).
void closeUnasked() {
    if (OpenDocument* doc = activeDocument()) doc->changeState = kChangeClean;
    CloseDocumentWindow();
}

// Ends the main loop after its current step and takes the frame down with
// the document windows still in it (their documents are released unasked).
void endMainLoop() {
    appRunning = false;
    if (frameWindow) {
        dt::HWND frame = frameWindow;
        frameWindow = nullptr;
        dt::DestroyWindow(frame);
        mdiClientWindow = nullptr;
    }
}

}  // namespace

void setSaveQuestionAsk(SaveQuestionAsk ask) { saveQuestionAsk = ask; }

bool closeActiveWithQuestion(int buttons) {
    OpenDocument* doc = activeDocument();
    if (!doc) return true;
    return askSaveChanges(buttons, doc->changeState, doc->untitled == 1, frameSaveServices()) != kAnswerCancel;
}

void newUntitledDocument() {
    ++untitledCounter;
    dt::HWND window = CreateDocumentWindow();
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return;
    char word[32] = {};
    if (loadEditionString(kTitleUntitled, word, sizeof word) == 0) std::snprintf(word, sizeof word, "untitled");
    char title[64];
    std::snprintf(title, sizeof title, "%s%d", word, untitledCounter);
    doc->title = title;
    doc->changeState = kChangeClean;
    doc->untitled = 1;
    dt::SetWindowText(window, title);
}

void NewDocument() {
    suspendAutosave();
    newUntitledDocument();
    if (currentDocument && activeDocument()) {
        switchView(currentDocument->viewKind);
        selectFirstToolFamily();
        newOperationSerial();
        setDocumentChangeState(kChangeClean);
        activeDocument()->firstSerial = currentDocument->currentSerial;
    }
    resumeAutosave();
}

bool openRecentOrPath(int recentIndex, const FilePath* path) {
    std::string whole;
    if (recentIndex < 0) {
        // The list drops an entry whose file is gone.
        if (!recentFiles.checkEntry(-recentIndex) || !recentFiles.path(-recentIndex, whole)) {
            beepTimes(kMissingFileBeeps);
            return false;
        }
    } else if (path) {
        whole = path->compose(kPathWhole);
    }
    return openDocumentAtPath(whole);
}

bool openDocumentAtPath(const std::string& path) {
    if (!OpenDocumentFile(path)) return false;
    selectFirstToolFamily();
    if (currentDocument) currentDocument->savedToolStates[1] = currentDocument->toolState;
    return true;
}

void OpenTemplate() {
    suspendAutosave();
    bool loaded = false;
    if (openDocumentCount == 0) {
        newUntitledDocument();
        if (!currentDocument || !activeDocument()) {
            resumeAutosave();
            return;
        }
        selectFirstToolFamily();
        switchView(currentDocument->viewKind);
        newOperationSerial();
        // The document exists for the template: it counts as changed.
        setDocumentChangeState(kChangeModified);
        currentDocument->rasterTemplate.shown = 1;
        if (!openTemplateCommand()) {
            closeUnasked();
            resumeAutosave();
            return;
        }
        loaded = true;
    } else if (currentDocument) {
        RasterTemplateState& t = currentDocument->rasterTemplate;
        if (t.lockState == 2) {
            t.lockState = 1;
            currentDocument->viewBitmaps.raster.displayState = 1;
            updateViewMenuState();
        }
        t.shown = 1;
        loaded = openTemplateCommand();
    }
    if (loaded && currentDocument) {
        ++currentDocument->rasterTemplate.loadCount;
        // The document stores the template: it counts as changed.
        setDocumentChangeState(kChangeModified);
        selectTemplateScaleTool();
    }
    updateViewMenuState();
    resumeAutosave();
}

void QuitApplication(int buttons) {
    while (activeDocument())
        if (!closeActiveWithQuestion(buttons)) return;
    deleteAutosaveFile();
    endMainLoop();
}

namespace {
int headlessIdleWaits = 0;
// Closing attempts on a window that keeps waiting before the run gives up.
constexpr int kHeadlessCloseAttempts = 8;
}  // namespace

bool endIdleHeadlessRun() {
    ++headlessIdleWaits;
    if (headlessIdleWaits == 1 && appRunning) {
        std::fprintf(stderr, "lumbrix: running headless, no more input can come; the program ends.\n");
        endMainLoop();
        // Something to take, so that the waiting step completes and the loop sees the end.
        dt::PostMessage(nullptr, dt::WM_NULL, 0, 0);
        return true;
    }
    // A modal window still waits (a dialog inside a command): it is closed
    // as a user would close it, a few times at most.
    dt::HWND waiting = dt::GetActiveWindow();
    if (waiting && headlessIdleWaits <= kHeadlessCloseAttempts) {
        dt::PostMessage(waiting, dt::WM_CLOSE, 0, 0);
        return true;
    }
    std::fprintf(stderr,
                 "lumbrix: running headless, a window waits for input that cannot come; the program ends.\n");
    std::fflush(stderr);
    std::_Exit(3);
}

void resetHeadlessIdleWaits() { headlessIdleWaits = 0; }
