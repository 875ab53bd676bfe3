#include "app/document_windows.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app_services.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "desktop/mdi.h"
#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"

namespace dt = desktop;

dt::HWND activeDocumentWindow = nullptr;
int openDocumentCount = 0;
int untitledCounter = 0;

namespace {

bool windowCreated = false;
// Window long 0 of a document window holds its OpenDocument.
constexpr int kDocumentSlot = 0;
constexpr int kPlanViewKind = 2;

void copyText(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

// Makes the window's document the one all code works on.
// Its plan view also becomes the surface the items draw on, so that
// inserting, erasing and selecting an item shows in the window at once.  A
// metafile being recorded for the 3D mesh view stays the target.
void makeCurrent(dt::HWND window) {
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return;
    currentDocument = doc->record.get();
    if (currentDrawKind() != 1 && currentDrawWindow() != window) selectDrawTarget(window, 0);
}

// Fills a fresh record for a new document: the item tables and defaults,
// the default layers and line styles, the origin marker as the first operation, then the serials renumbered so
// that the set-up itself cannot be undone, both change stamps cleared and
// the document clean.
void newDocument(OpenDocument* doc) {
    ++openDocumentCount;
    currentDocument = doc->record.get();
    initDocumentDatabase();
    // Items draw through the document's layers and line styles.
    createDefaultLayers();
    createDefaultLineStyles();
    doc->changeState = kChangeNone;
    doc->title.clear();
    doc->untitled = 1;
    doc->lastCursor = {-100, 0};
    enableDocumentMenus(true);
    insertOriginMarker();
    renumberOperationSerials();
    doc->record->buildAttemptStamp.clear();
    doc->record->completedBuildStamp.clear();
}

// Releases what the record owns; the open-document count drops and the
// document commands grey when the last one closes.
void closeDocument(OpenDocument* doc) {
    currentDocument = doc->record.get();
    releaseDocumentDatabase();
    currentDocument = nullptr;
    if (--openDocumentCount <= 0) {
        openDocumentCount = 0;
        enableDocumentMenus(false);
        dt::EnableMenuItem(mainMenu, 203, dt::MF_BYCOMMAND | dt::MF_ENABLED);
    }
}

}  // namespace

OpenDocument::OpenDocument() : record(std::make_unique<DocumentRecord>()) {}
OpenDocument::~OpenDocument() = default;

OpenDocument* documentOfWindow(dt::HWND window) {
    if (!window || !dt::IsWindow(window)) return nullptr;
    return reinterpret_cast<OpenDocument*>(dt::GetWindowLongPtr(window, kDocumentSlot));
}

OpenDocument* activeDocument() { return documentOfWindow(activeDocumentWindow); }

dt::HWND CreateDocumentWindow() {
    windowCreated = false;
    dt::MDICREATESTRUCT create;
    create.szClass = kDocumentClass;
    create.szTitle = "Lumbrix";
    create.style = 3;
    auto window = reinterpret_cast<dt::HWND>(
        dt::SendMessage(mdiClientWindow, dt::WM_MDICREATE, 0, reinterpret_cast<dt::LPARAM>(&create)));
    if (!window) return nullptr;
    auto doc = std::make_unique<OpenDocument>();
    doc->window = window;
    OpenDocument* raw = doc.release();
    dt::SetWindowLongPtr(window, kDocumentSlot, reinterpret_cast<dt::LONG_PTR>(raw));
    activeDocumentWindow = window;
    windowCreated = true;
    newDocument(raw);
    makeCurrent(window);
    return window;
}

void CloseDocumentWindow() {
    dt::HWND window = activeDocumentWindow;
    if (!documentOfWindow(window)) return;
    dt::SendMessage(mdiClientWindow, dt::WM_MDIDESTROY, reinterpret_cast<dt::WPARAM>(window), 0);
}

void closeActiveDocument() { CloseDocumentWindow(); }

// Keeps activeDocumentWindow on the active child; null when none is left.
static void refreshActiveDocumentWindow(dt::HWND closing) {
    auto active = reinterpret_cast<dt::HWND>(dt::SendMessage(mdiClientWindow, dt::WM_MDIGETACTIVE, 0, 0));
    activeDocumentWindow = (active && active != closing) ? active : nullptr;
    if (activeDocumentWindow) makeCurrent(activeDocumentWindow);
}

// A press in the view counts as a move to the press point first, so that a
// tool that reacts to the cursor position sees where the button went down
// even when no move arrived before the press.
static void trackPressAsMoveFirst(OpenDocument* doc, dt::Point point) {
    if (doc->lastCursor.x != point.x || doc->lastCursor.y != point.y) {
        doc->lastCursor = point;
        loopServices().trackCursor(point, kCursorMoved);
    }
}

dt::LRESULT DocumentWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    OpenDocument* doc = documentOfWindow(window);
    auto point = [lParam] {
        return dt::Point{static_cast<std::int16_t>(lParam & 0xFFFF),
                         static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
    };
    switch (message) {
    case dt::WM_MDIACTIVATE:
        if (reinterpret_cast<dt::HWND>(lParam) == window) {
            activeDocumentWindow = window;
            makeCurrent(window);
        }
        break;
    case dt::WM_MOUSEMOVE:
        if (doc) {
            makeCurrent(window);
            doc->lastCursor = point();
            cursorLeftView = false;
            pendingEvent = {kPendingViewMove, 0, 0};
        }
        break;
    case dt::WM_LBUTTONDOWN:
        if (doc) {
            makeCurrent(window);
            trackPressAsMoveFirst(doc, point());
            pendingEvent = {kPendingViewPress, 0, 0};
        }
        break;
    case dt::WM_LBUTTONUP:
        if (doc) {
            doc->lastCursor = point();
            pendingEvent = {kPendingViewRelease, 0, 0};
        }
        break;
    case dt::WM_RBUTTONDOWN:
        if (doc) pendingEvent = {kPendingCancel, 0, 0};
        break;
    case dt::WM_CLOSE:
        // Closing through the window's own box goes through File > Close so
        // that a modified document is asked about.
        dt::SendMessage(window, dt::WM_MDIACTIVATE, 0, reinterpret_cast<dt::LPARAM>(window));
        pendingEvent = {kPendingCommand, 0, 204};
        return 0;
    case dt::WM_DESTROY:
        if (currentDrawWindow() == window) selectDrawTarget(nullptr, -1);
        if (doc) {
            dt::SetWindowLongPtr(window, kDocumentSlot, 0);
            closeDocument(doc);
            delete doc;
            refreshActiveDocumentWindow(window);
        }
        break;
    default:
        break;
    }
    return dt::DefMDIChildProc(window, message, wParam, lParam);
}

dt::HWND frameWindowHandle() { return frameWindow; }

void currentDocumentFileName(char* buffer, int size) {
    OpenDocument* doc = activeDocument();
    std::string name = doc ? doc->path : std::string();
    std::size_t slash = name.find_last_of('/');
    copyText(slash == std::string::npos ? name : name.substr(slash + 1), buffer, size);
}

void currentDocumentTitle(char* buffer, int size) {
    OpenDocument* doc = activeDocument();
    copyText(doc ? doc->title : std::string(), buffer, size);
}

bool isCurrentPlanViewWindow(dt::HWND window) {
    OpenDocument* doc = activeDocument();
    return doc && window == activeDocumentWindow && doc->record->viewKind == kPlanViewKind;
}

void clearDocumentShiftHeld() {
    if (OpenDocument* doc = activeDocument()) doc->shiftHeld = 0;
}

dt::HWND currentDocumentWindow() { return activeDocumentWindow; }

bool takeWindowCreatedFlag() {
    bool was = windowCreated;
    windowCreated = false;
    return was;
}

void setWindowCreatedFlag() { windowCreated = true; }

void forEachDocumentWindow(void (*fn)(dt::HWND window, void* argument), void* argument) {
    if (!mdiClientWindow) return;
    std::vector<dt::HWND> windows;
    for (dt::HWND child = dt::GetWindow(mdiClientWindow, dt::GW_CHILD); child;
         child = dt::GetWindow(child, dt::GW_HWNDNEXT))
        if (documentOfWindow(child)) windows.push_back(child);
    DocumentRecord* saved = currentDocument;
    const dt::HWND savedTarget = currentDrawWindow();
    const bool targetWasWindow = currentDrawKind() == 0;
    for (dt::HWND window : windows) {
        if (!documentOfWindow(window)) continue;
        makeCurrent(window);
        fn(window, argument);
    }
    currentDocument = saved;
    if (targetWasWindow && dt::IsWindow(savedTarget) && currentDrawWindow() != savedTarget)
        selectDrawTarget(savedTarget, 0);
}

void setDocumentChangeState(int state) {
    if (OpenDocument* doc = activeDocument()) doc->changeState = state;
}

bool currentDocumentFrameState(DocumentFrameState* out) {
    OpenDocument* doc = activeDocument();
    if (!doc || !out) return false;
    out->changeState = doc->changeState;
    out->untitled = doc->untitled;
    out->viewKind = doc->record->viewKind;
    return true;
}
