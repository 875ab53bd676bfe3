#include "app/document_windows.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app_services.h"
#include "app/default_settings.h"
#include "app/document_bars.h"
#include "app/input_window.h"
#include "app/property_bar_handler.h"
#include "app/tool_palette.h"
#include "app/windows_helpers.h"
#include "database/document_services.h"
#include "tools/earth_balance_readout.h"
#include "tools/input_wcontrol.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "editing/grip_editor.h"
#include "desktop/mdi.h"
#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/controls.h"
#include "desktop/cursor.h"
#include "desktop/input.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "planview/active_view.h"
#include "planview/view_bitmaps.h"
#include "planview/view_navigation.h"
#include "planview/view_switching.h"
#include "platform/alerts.h"
#include "ui/property_bar.h"
#include "view3d/view_buffers.h"
#include "terrain/boundary_grid.h"
#include "view3d/point_readout.h"
#include "terrain/site_model.h"

namespace dt = desktop;

dt::HWND activeDocumentWindow = nullptr;
int openDocumentCount = 0;
int untitledCounter = 0;

namespace {

bool windowCreated = false;
// Window long 0 of a document window holds its OpenDocument.
constexpr int kDocumentSlot = 0;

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
    // A grip drag belongs to the document it started in.
    gripEditor().documentActivated(currentDocument);
    if (currentDrawKind() != 1 && currentDrawWindow() != window) selectDrawTarget(window, 0);
}

// The distance a surface change reaches by the "Within:" choice in a new
// document: 33 ft where the factory units are imperial, else 10 m.
constexpr double kImperialAffectRange = 10.0584;
constexpr double kMetricAffectRange = 10.0;

// Fills a fresh record for a new document: the item tables and defaults,
// the default layers and line styles, the origin marker as the first operation, then the serials renumbered so
// that the set-up itself cannot be undone, both change stamps cleared and
// the document clean.
void newDocument(OpenDocument* doc) {
    ++openDocumentCount;
    currentDocument = doc->record.get();
    initDocumentDatabase();
    create3DViewBuffers(currentDocument);
    createGridIndex();
    // Items draw through the document's layers and line styles.
    createDefaultLayers();
    createDefaultLineStyles();
    applyDefaultSettingsToDocument();
    DocumentSettings& settings = doc->record->settings;
    settings.modificationRange = factoryDefaultsImperial() ? kImperialAffectRange : kMetricAffectRange;
    settings.surfaceActionSetting = settings.modificationRange;
    doc->changeState = kChangeNone;
    doc->title.clear();
    doc->untitled = 1;
    doc->lastCursor = {-100, 0};
    enableDocumentMenus(true);
    // The new window is not the draw target yet and its view is not fitted:
    // drawn now, the marker would land in the window below. The first fit
    // draws it.
    const bool drawing = drawOnInsert;
    drawOnInsert = false;
    insertOriginMarker();
    drawOnInsert = drawing;
    renumberOperationSerials();
    doc->record->buildAttemptStamp.clear();
    doc->record->completedBuildStamp.clear();
    // The bar was made with the window, before the layers and defaults.
    relistPropertyBarLayers(doc->record->propertyBar);
}

// Releases what the record owns; the open-document count drops and the
// document commands grey when the last one closes.
void closeDocument(OpenDocument* doc) {
    currentDocument = doc->record.get();
    gripEditor().documentClosing(currentDocument);
    releaseGridIndex();
    releaseDocumentDatabase();
    release3DViewBuffers(currentDocument);
    releaseModelRecords();
    currentDocument = nullptr;
    if (--openDocumentCount <= 0) {
        openDocumentCount = 0;
        showInputWindow(false);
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
    // Cascaded right of the tool palette.
    dt::Rect place{};
    if (cascadeGrid.place(&place)) {
        create.x = place.left;
        create.y = place.top;
        create.cx = place.right - place.left;
        create.cy = place.bottom - place.top;
    }
    auto window = reinterpret_cast<dt::HWND>(
        dt::SendMessage(mdiClientWindow, dt::WM_MDICREATE, 0, reinterpret_cast<dt::LPARAM>(&create)));
    if (!window) return nullptr;
    auto doc = std::make_unique<OpenDocument>();
    doc->window = window;
    OpenDocument* raw = doc.release();
    dt::SetWindowLongPtr(window, kDocumentSlot, reinterpret_cast<dt::LONG_PTR>(raw));
    dt::HWND previous = activeDocumentWindow;
    activeDocumentWindow = window;
    windowCreated = true;
    createDocumentBars(window);
    newDocument(raw);
    if (previous && previous != window) layoutDocumentBars(previous);
    makeCurrent(window);
    // The palette, the menus and the bar's controls follow the new view.
    arrangeViewControls();
    showInputWindow(true);
    // The first display of the view: it is fitted to the drawing, which also
    // lays the tile grid over the shown extent so that items are drawn.
    fitActiveDocumentView();
    return window;
}

void fitActiveDocumentView() {
    OpenDocument* doc = activeDocument();
    if (!doc) return;
    makeCurrent(doc->window);
    resetViewToExtents();
    // Texts still waiting for their first layout are laid out at the fitted
    // scale, and the view is fitted again to what they cover.
    if (doc->pendingTextLayout) {
        clearTextPaperSizeFlags();
        doc->pendingTextLayout = false;
        resetViewToExtents();
    }
}

void CloseDocumentWindow() {
    dt::HWND window = activeDocumentWindow;
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return;
    if (!doc->autosavePath.empty()) std::remove(doc->autosavePath.compose(kPathWhole).c_str());
    dt::SendMessage(mdiClientWindow, dt::WM_MDIDESTROY, reinterpret_cast<dt::WPARAM>(window), 0);
}

void closeActiveDocument() { CloseDocumentWindow(); }

// Keeps activeDocumentWindow on the active child; null when none is left.
static void refreshActiveDocumentWindow(dt::HWND closing) {
    auto active = reinterpret_cast<dt::HWND>(dt::SendMessage(mdiClientWindow, dt::WM_MDIGETACTIVE, 0, 0));
    activeDocumentWindow = (active && active != closing) ? active : nullptr;
    if (activeDocumentWindow) makeCurrent(activeDocumentWindow);
}

namespace {

// Set while the cursor is over the bars or outside the view.
bool cursorOverBars = false;

dt::Point pointOf(dt::LPARAM lParam) {
    return {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

// Modifier bits of a key event of a document window.
std::int32_t keyModifiers() {
    std::int32_t bits = 0;
    if (dt::GetKeyState(dt::VK_SHIFT) < 0) bits |= kModShift;
    if (dt::GetKeyState(dt::VK_CONTROL) < 0) bits |= kModCtrl;
    if (dt::GetKeyState(dt::VK_TAB) < 0) bits |= kModTab;
    return bits;
}

// A move of the cursor: inside the view (the client area less the bars) a
// new position becomes the pending move; over the bars the arrow shows.
void mouseMoved(dt::HWND window, OpenDocument* doc, dt::Point p) {
    if (window != activeDocumentWindow) {
        cursorOverBars = true;
        dt::SetCursor(dt::LoadCursor(400));
        return;
    }
    dt::Rect c;
    dt::GetClientRect(window, &c);
    const bool inView = p.x < c.right - kBarStrip && p.y < c.bottom - kBarStrip;
    if (!commandRunning) {
        if (!inView) {
            hidePointReadout3D();
            if (!cursorOverBars || cursorLeftView) dt::SetCursor(dt::LoadCursor(400));
            cursorOverBars = true;
        } else if (cursorOverBars) {
            setViewCursor(chooseViewCursor());
            cursorOverBars = false;
        }
    }
    if (inView && (p.x != doc->lastCursor.x || p.y != doc->lastCursor.y)) {
        makeCurrent(window);
        doc->lastCursor = p;
        pendingEvent = {kPendingViewMove, 0, 0};
    }
    cursorLeftView = false;
}

// Draws the view by its kind: the plan view is redrawn; a 3D view shows
// what it last showed (its rendered image, or the turning preview's
// metafile) without rendering.
void paintView(DocumentRecord* record) {
    if (record->viewKind == kPlanView) {
        redrawActiveView(1);
    } else if (record->viewKind == kPreviewView) {
        playViewMetafile();
    } else if (DibBitmap* image = view3DImage(record, record->viewKind)) {
        if (is3DViewValid() != kView3DInvalid) image->blit(0, 0);
    }
}

// The input bar is shared by the documents: the prompt of the document's
// tool, as the bar shows it while the document is left, comes back with it.
void keepPrompt(OpenDocument& doc) {
    if (!inputControl || currentDocument != doc.record.get()) return;
    char text[InputWControl::kPromptTextSize];
    for (int line = 0; line < 2; ++line) {
        inputControl->promptText(line, text, sizeof text);
        doc.keptPrompt[line] = {line == 0 ? inputControl->line0Id() : inputControl->line1Id(), text};
    }
    doc.promptKept = true;
}

// Shows the prompt kept when the document was left, once: a later
// activation of the window while it is active keeps the prompt it has.
void showKeptPrompt(OpenDocument& doc) {
    if (!inputControl || !doc.promptKept) return;
    doc.promptKept = false;
    for (int line = 0; line < 2; ++line)
        inputControl->showPrompt(doc.keptPrompt[line].id, line, doc.keptPrompt[line].text.c_str());
}

// Paints the document's view: the window's own document is current for the
// duration, and the active window and document are restored afterwards.
void paintDocument(dt::HWND window, OpenDocument* doc) {
    dt::PAINTSTRUCT ps;
    dt::BeginPaint(window, &ps);
    // While the tool palette moves, the window paints once the move is over.
    const bool deferred = paletteMoving && deferPaintUntilPaletteMoved(window);
    if (!documentWindowMoving && !deferred && doc) {
        layoutDocumentBars(window);
        dt::HWND savedActive = activeDocumentWindow;
        DocumentRecord* savedDocument = currentDocument;
        activeDocumentWindow = window;
        currentDocument = doc->record.get();
        // The repaint covers the box; its saved background would be stale.
        if (savedActive == window) hidePointReadout3D();
        if (!doc->pendingTextLayout) {
            // The painted window is drawn on for the duration; the window
            // drawn on before becomes the target again.
            dt::HWND savedTarget = currentDrawWindow();
            const bool windowTarget = currentDrawKind() == 0;
            if (currentDrawKind() != 1) selectDrawTarget(window, 0);
            paintView(doc->record.get());
            if (windowTarget && savedTarget != window) selectDrawTarget(savedTarget, 0);
        }
        activeDocumentWindow = savedActive;
        currentDocument = savedDocument;
    }
    dt::EndPaint(window, &ps);
}

// After the window was moved or resized by the mouse: the plan tiles are
// laid over what the view shows now (an item made later, Build Surface's
// contours among them, gets its tile mask from them, and an item whose mask
// is empty is never drawn), and the view is painted whole, since the paints
// that came while it moved were dropped.
void showMovedView(dt::HWND window, OpenDocument* doc) {
    DocumentRecord* savedDocument = currentDocument;
    const dt::HWND savedTarget = currentDrawWindow();
    const bool windowTarget = currentDrawKind() == 0;
    currentDocument = doc->record.get();
    if (currentDrawKind() != 1) {
        selectDrawTarget(window, 0);
        refreshPlanTiles();
        if (windowTarget && savedTarget != window) selectDrawTarget(savedTarget, 0);
    }
    currentDocument = savedDocument;
    dt::InvalidateRect(window, nullptr, false);
}

// The keys come back to the active document's window from outside the
// input bar: after a dialog or a message box, or from another window. A
// field of the bar still marked as typed into no longer has them, and while
// one is marked the main loop drops the menus' Alt keys and hands typed
// characters to that field: the typing ends, as a press in the view ends it.
void endTypingLeftBehind(dt::HWND window, OpenDocument* doc, dt::HWND previousFocus) {
    if (!doc || window != activeDocumentWindow || currentDocument != doc->record.get()) return;
    if (previousFocus && inputWindow &&
        (previousFocus == inputWindow || dt::IsChild(inputWindow, previousFocus)))
        return;
    if (doc->record->toolState.typingField != kNoTypingField) inputBarFocusView();
}

}  // namespace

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
    switch (message) {
    case dt::WM_MDIACTIVATE:
        if (reinterpret_cast<dt::HWND>(lParam) == window) {
            dt::HWND previous = reinterpret_cast<dt::HWND>(wParam);
            activeDocumentWindow = window;
            makeCurrent(window);
            // The window takes the keys. The document comes back with its
            // tool, but a field of the input bar that was typed into when it
            // was left does not get them back: the bar has shown another
            // document since, and while a field is typed into the menus'
            // Alt keys are dropped, so the keys would seem to go nowhere.
            if (doc) inputBarFocusView();
            dt::SetFocus(window);
            if (inputControl) inputControl->refresh();
            if (doc) showKeptPrompt(*doc);
            if (doc) showToolPaletteForView(doc->record->viewKind == kPlanView);
            if (previous && previous != window && documentOfWindow(previous)) layoutDocumentBars(previous);
            // The window coming back (after another closed, or an Open that
            // failed) shows its own bars again, and the input window, a
            // sibling under the MDI client, stays above it.
            if (doc) layoutDocumentBars(window);
            raiseInputWindow();
        } else if (doc && reinterpret_cast<dt::HWND>(wParam) == window) {
            keepPrompt(*doc);
        }
        break;
    case dt::WM_SETFOCUS:
        endTypingLeftBehind(window, doc, reinterpret_cast<dt::HWND>(wParam));
        break;
    case dt::WM_PAINT:
        paintDocument(window, doc);
        return 0;
    case dt::WM_KEYDOWN:
        if (doc)
            pendingEvent = wParam == dt::VK_ESCAPE
                               ? PendingEvent{kPendingCancel, 0, 0}
                               : PendingEvent{kPendingKey, static_cast<std::int32_t>(wParam), keyModifiers()};
        break;
    case dt::WM_KEYUP:
        if (doc) pendingEvent = {kPendingKey, -static_cast<std::int32_t>(wParam), keyModifiers()};
        break;
    case dt::WM_HSCROLL:
        forwardViewScroll(2, wParam);
        break;
    case dt::WM_VSCROLL:
        forwardViewScroll(1, wParam);
        break;
    case dt::WM_NCMOUSEMOVE:
        hidePointReadout3D();
        cursorOverBars = true;
        break;
    case dt::WM_MOUSEMOVE:
        // The pointer left the property bar for the view.
        showPropertyBarHint(0);
        if (doc) mouseMoved(window, doc, pointOf(lParam));
        break;
    case dt::WM_LBUTTONDOWN:
        if (doc) {
            dt::SetFocus(activeDocumentWindow);
            makeCurrent(window);
            trackPressAsMoveFirst(doc, pointOf(lParam));
            pendingEvent = {kPendingViewPress, 0, 0};
        }
        break;
    case dt::WM_LBUTTONUP:
        if (doc) {
            doc->lastCursor = pointOf(lParam);
            pendingEvent = {kPendingViewRelease, 0, 0};
        }
        break;
    case dt::WM_RBUTTONDOWN:
        if (doc) pendingEvent = {kPendingCancel, 0, 0};
        break;
    case dt::WM_ENTERSIZEMOVE:
        if (windowCreated && !dt::IsIconic(window)) {
            showDocumentBars(window, false);
            documentWindowMoving = true;
        }
        break;
    case dt::WM_SIZE:
        // Resized by the program (Tile, Cascade, Maximize): the plan tiles
        // follow the view as after a move by the mouse.  A resize by the
        // mouse waits for its end; a window not yet fitted has no view yet.
        if (windowCreated && !documentWindowMoving && doc && !doc->pendingTextLayout &&
            (wParam == dt::SIZE_RESTORED || wParam == dt::SIZE_MAXIMIZED))
            showMovedView(window, doc);
        break;
    case dt::WM_EXITSIZEMOVE:
        if (windowCreated && !dt::IsIconic(window)) {
            layoutDocumentBars(window);
            showDocumentBars(window, true);
            documentWindowMoving = false;
            if (doc) showMovedView(window, doc);
        }
        break;
    case dt::WM_CLOSE:
        // Closing through the window's own box goes through File > Close so
        // that a modified document is asked about.
        dt::SendMessage(window, dt::WM_MDIACTIVATE, 0, reinterpret_cast<dt::LPARAM>(window));
        pendingEvent = {kPendingCommand, 0, 204};
        return 0;
    case dt::WM_DESTROY:
        if (currentDrawWindow() == window) selectDrawTarget(nullptr, -1);
        forgetArrangedWindow(window);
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

// The platform layer's message boxes take their owner and the document's
// names from here.
[[maybe_unused]] static const bool alertFrameServicesSet =
    (alertFrameServices = {&frameWindowHandle, &currentDocumentFileName, &currentDocumentTitle}, true);
// The document model marks the document changed and reads its title here.
[[maybe_unused]] static const bool documentFrameServicesSet =
    (documentServices.setDocumentChangeState = &setDocumentChangeState,
     documentServices.documentTitle = &currentDocumentTitle, true);

void currentDocumentFileName(char* buffer, int size) {
    OpenDocument* doc = activeDocument();
    copyText(doc ? doc->path.compose(kPathName | kPathExtension) : std::string(), buffer, size);
}

std::string currentDocumentOutputPath(const char* extension) {
    const OpenDocument* doc = activeDocument();
    if (!doc) return {};
    if (!doc->path.empty()) return doc->path.compose(kPathFolder | kPathName) + extension;
    // An import's title keeps the extension of the file it came from.
    const std::size_t dot = doc->title.rfind('.');
    return (dot == std::string::npos || dot == 0 ? doc->title : doc->title.substr(0, dot)) + extension;
}

void currentDocumentTitle(char* buffer, int size) {
    OpenDocument* doc = activeDocument();
    copyText(doc ? doc->title : std::string(), buffer, size);
}

bool isCurrentPlanViewWindow(dt::HWND window) {
    OpenDocument* doc = activeDocument();
    return doc && window == activeDocumentWindow && doc->record->viewKind == kPlanView;
}

void clearDocumentShiftHeld() {
    if (OpenDocument* doc = activeDocument()) doc->record->toolState.shiftDown = 0;
}

dt::HWND currentDocumentWindow() { return activeDocumentWindow; }

bool takeWindowCreatedFlag() {
    bool was = windowCreated;
    windowCreated = false;
    return was;
}

void setWindowCreatedFlag() { windowCreated = true; }

// The document windows of the client, front to back.
static std::vector<dt::HWND> documentWindows() {
    std::vector<dt::HWND> windows;
    if (!mdiClientWindow) return windows;
    for (dt::HWND child = dt::GetWindow(mdiClientWindow, dt::GW_CHILD); child;
         child = dt::GetWindow(child, dt::GW_HWNDNEXT))
        if (documentOfWindow(child)) windows.push_back(child);
    return windows;
}

std::vector<OpenDocument*> openDocuments() {
    std::vector<OpenDocument*> docs;
    for (dt::HWND window : documentWindows()) docs.push_back(documentOfWindow(window));
    return docs;
}

void forEachDocumentWindow(void (*fn)(dt::HWND window, void* argument), void* argument) {
    if (!mdiClientWindow) return;
    const std::vector<dt::HWND> windows = documentWindows();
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

// The floating windows keep their place while the document windows are
// arranged: they are disabled for the arrangement.
static void arrangeDocuments(dt::UINT message, dt::WPARAM how) {
    if (!mdiClientWindow) return;
    dt::HWND floating[] = {inputWindowHandle(), paletteWindowHandle()};
    for (dt::HWND w : floating)
        if (w) dt::EnableWindow(w, false);
    dt::SendMessage(mdiClientWindow, message, how, 0);
    for (dt::HWND w : floating)
        if (w) dt::EnableWindow(w, true);
}

void tileDocumentWindows() { arrangeDocuments(dt::WM_MDITILE, dt::MDITILE_SKIPDISABLED); }
void stackDocumentWindows() { arrangeDocuments(dt::WM_MDICASCADE, dt::MDITILE_SKIPDISABLED); }
void arrangeDocumentIcons() {
    if (mdiClientWindow) dt::SendMessage(mdiClientWindow, dt::WM_MDIICONARRANGE, 0, 0);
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
    out->templatePresent = doc->record->rasterTemplate.lockState;
    out->templateShown = doc->record->rasterTemplate.shown;
    out->templateLockState = doc->record->rasterTemplate.lockState;
    return true;
}
