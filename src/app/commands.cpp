#include "app/commands.h"

#include <cstdio>
#include <cstdlib>

#include "app/about_windows.h"
#include "app/autosave.h"
#include "app/default_settings.h"
#include "app/document_windows.h"
#include "app/file_commands.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "app/pending_units.h"
#include "app/preferences.h"
#include "contours/pond_results.h"
#include "contours/section_placement.h"
#include "database/document_record.h"
#include "database/operation_serials.h"
#include "desktop/gdi.h"
#include "desktop/mdi.h"
#include "desktop/message_box.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "platform/alerts.h"
#include "platform/input_bar_helpers.h"
#include "platform/windows_helpers.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "planview/printing.h"
#include "planview/pending_planview.h"
#include "planview/view_navigation.h"
#include "roads/pending_surface_roads.h"
#include "terrain/surface_build.h"
#include "tools/input_wcontrol.h"
#include "tools/pending_view_change.h"
#include "tools/tool_input_state.h"
#include "ui/pending_convert_dialog.h"
#include "view3d/pending_planview.h"

namespace dt = desktop;

namespace {

constexpr int kCommandRecentFirst = 111;
constexpr int kCommandRecentLast = 126;
constexpr int kCommandNew = 201;
constexpr int kCommandOpen = 202;
constexpr int kCommandOpenTemplate = 203;
constexpr int kCommandClose = 204;
constexpr int kCommandSave = 206;
constexpr int kCommandSaveAs = 207;
constexpr int kCommandPageSetup = 209;
constexpr int kCommandPrint = 210;
constexpr int kCommandQuit = 217;
constexpr int kCommandUndo = 301;
constexpr int kCommandSetAsDefault = 418;
constexpr int kCommandRestoreFactory = 419;
constexpr int kCommandConvertFeatures = 313;
constexpr int kCommandBuildSurface = 314;
constexpr int kCommandRedraw = 501;
constexpr int kCommandZoomIn = 503;
constexpr int kCommandZoomOut = 504;
constexpr int kCommandPreviousView = 506;
constexpr int kCommandFitInWindow = 507;
constexpr int kCommandShowPonds = 521;
constexpr int kPondsMenu = 1003;
constexpr int kShowPondsItem = 1;
constexpr int kHidePondsItem = 2;
constexpr int kPlanView = 2;
constexpr int kCommandTile = 601;
constexpr int kZoomInCursor = 313;
constexpr int kZoomOutCursor = 314;
constexpr int kCommandStack = 602;
constexpr int kCommandArrangeIcons = 603;
constexpr int kCommandShortcuts = 701;
constexpr int kCommandAbout = 706;

SaveQuestionAsk saveQuestionAsk = nullptr;

SaveQuestionServices frameSaveServices() {
    SaveQuestionServices services;
    services.ask = saveQuestionAsk ? saveQuestionAsk : alertQuestion;
    services.save = SaveDocument;
    services.close = CloseDocumentWindow;
    return services;
}

// Asks about the active document and closes it unless the user cancels;
// true when it was closed.
bool closeActiveWithQuestion(int buttons) {
    OpenDocument* doc = activeDocument();
    if (!doc) return true;
    return askSaveChanges(buttons, doc->changeState, doc->untitled == 1, frameSaveServices()) != 3;
}

// Redraw: the plan view is drawn again from the paper up; a 3D view is
// rendered again.
void redrawView() {
    if (!currentDocument) return;
    beginViewChange(0);
    if (currentDocument->viewKind == 2)
        fillViewBackground();
    else
        set3DViewValid(false);
    redrawActiveView(1);
    endViewChange(0);
}

// The page settings live in the preferences block; printing works on its own
// copy, taken before each print command and written back after Page Setup.
void takePrintSettings() {
    printSettings.paperSize = preferences.i32(pref::PrintPaperSize);
    printSettings.orientation = preferences.i32(pref::PrintOrientation);
    for (int i = 0; i < 4; ++i)
        printSettings.margins[i] = preferences.i32(pref::PageMargins + 4 * static_cast<std::size_t>(i));
}

void storePrintSettings() {
    preferences.setI32(pref::PrintPaperSize, printSettings.paperSize);
    preferences.setI32(pref::PrintOrientation, printSettings.orientation);
    for (int i = 0; i < 4; ++i)
        preferences.setI32(pref::PageMargins + 4 * static_cast<std::size_t>(i), printSettings.margins[i]);
}

// View > Show Ponds / Hide Ponds: the pond display switches and the ponds are
// found when shown.  Hiding releases the shown result, so the plan view stops
// drawing it; the one before stays for an undo.
void toggleShowPonds() {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->ponds) return;
    PondResults& ponds = *doc->ponds;
    inputBarPushPrompt();
    ponds.pondsShown = ponds.pondsShown ? 0 : 1;
    if (ponds.pondsShown)
        updatePonds(&ponds);
    else
        ponds.releaseAll();
    if (ponds.pondsShown) recomputeAllSectionDrawings();
    updatePondsMenuText();
    inputBarPopPrompt();
    switchView(kPlanView);
}

}  // namespace

void updatePondsMenuText() {
    const bool shown = currentDocument && currentDocument->ponds && currentDocument->ponds->pondsShown;
    char text[255] = {};
    getMenuResourceItemText(kPondsMenu, shown ? kHidePondsItem : kShowPondsItem, text);
    setMenuItemText(kCommandShowPonds, 0, text);
}

void setSaveQuestionAsk(SaveQuestionAsk ask) { saveQuestionAsk = ask; }

void NewDocument() {
    suspendAutosave();
    dt::HWND window = CreateDocumentWindow();
    if (OpenDocument* doc = documentOfWindow(window)) {
        char title[64];
        std::snprintf(title, sizeof title, "untitled%d", ++untitledCounter);
        doc->title = title;
        doc->changeState = kChangeClean;
        dt::SetWindowText(window, title);
    }
    resumeAutosave();
}

void OpenTemplate() {
    suspendAutosave();
    if (openDocumentCount == 0) {
        NewDocument();
        if (OpenDocument* doc = activeDocument()) doc->changeState = kChangeModified;
        if (!openTemplateCommand()) {
            // The document was made for the template alone.
            if (OpenDocument* doc = activeDocument()) doc->changeState = kChangeClean;
            CloseDocumentWindow();
            resumeAutosave();
            return;
        }
    } else {
        openTemplateCommand();
    }
    updateViewMenuState();
    resumeAutosave();
}

// Ends the main loop after its current step and takes the frame down with
// the document windows still in it (their documents are released unasked).
static void endMainLoop() {
    appRunning = false;
    if (frameWindow) {
        dt::HWND frame = frameWindow;
        frameWindow = nullptr;
        dt::DestroyWindow(frame);
        mdiClientWindow = nullptr;
    }
}

void QuitApplication(int buttons) {
    while (OpenDocument* doc = activeDocument()) {
        (void)doc;
        if (!closeActiveWithQuestion(buttons)) return;
    }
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

void DispatchMenuCommand(int base, int item) {
    const int id = base + item;
    if (id >= kCommandRecentFirst && id <= kCommandRecentLast) {
        openRecentDocument(id - kCommandRecentFirst + 1);
        return;
    }
    switch (id) {
    case kCommandNew:
        NewDocument();
        break;
    case kCommandOpen:
        OpenDocumentFile({});
        break;
    case kCommandOpenTemplate:
        OpenTemplate();
        break;
    case kCommandClose:
        closeActiveWithQuestion(0);
        break;
    case kCommandSave:
        if (OpenDocument* doc = activeDocument()) SaveDocument(doc->untitled == 1);
        break;
    case kCommandSaveAs:
        if (activeDocument()) SaveDocument(true);
        break;
    case kCommandPageSetup:
        takePrintSettings();
        if (!activeDocument()) break;
        pageSetupCommand();
        storePrintSettings();
        break;
    case kCommandPrint:
        takePrintSettings();
        if (activeDocument()) printDrawing();
        break;
    case kCommandQuit:
        QuitApplication(0);
        break;
    case kCommandUndo:
        undoRedoLastOperation();
        // The sections brought back were computed without the pond water.
        if (pondsShown()) recomputeAllSectionDrawings();
        break;
    case kCommandSetAsDefault:
        setAsDefaultCommand();
        break;
    case kCommandRestoreFactory:
        restoreFactorySettingsCommand();
        break;
    case kCommandConvertFeatures:
        if (runConvertFeaturesDialog()) {
            inputBarPostEvent(static_cast<int>(ToolEvent::Cancel));
            buildSurfaceFromSiteFeatures();
        }
        break;
    case kCommandBuildSurface: {
        // A cancelled or failed build ends the command before the roads.
        int result = 1;
        buildSurfaceFromFeatures(result);
        if (result == 1) buildRoadsAfterSurface();
        break;
    }
    case kCommandRedraw:
        redrawView();
        break;
    case kCommandZoomIn:
        setViewCursor(kZoomInCursor);
        zoomInCommand(false);
        break;
    case kCommandZoomOut:
        setViewCursor(kZoomOutCursor);
        zoomOutCommand(false);
        break;
    case kCommandPreviousView:
        previousView();
        break;
    case kCommandFitInWindow:
        fitActiveDocumentView();
        break;
    case kCommandShowPonds:
        toggleShowPonds();
        break;
    case kCommandTile:
        tileDocumentWindows();
        break;
    case kCommandStack:
        stackDocumentWindows();
        break;
    case kCommandArrangeIcons:
        arrangeDocumentIcons();
        break;
    case kCommandShortcuts:
        createHelpWindow(2);
        break;
    case kCommandAbout:
        createHelpWindow(1);
        break;
    default:
        break;
    }
}
