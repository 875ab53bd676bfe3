#pragma once

// Document windows: each open document is one MDI child of the frame that
// owns the document's record and the frame-side state the key rules and the
// save question read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "desktop/types.h"

struct DocumentRecord;

inline constexpr const char* kFrameClass = "Veldaroon";
inline constexpr const char* kDocumentClass = "Veldaroon_W";

// Change states of a document.
constexpr std::int32_t kChangeNone = 0;
constexpr std::int32_t kChangeModified = 1;
constexpr std::int32_t kChangeModifiedAutosaved = 2;
constexpr std::int32_t kChangeClean = 3;

struct OpenDocument {
    std::unique_ptr<DocumentRecord> record;
    FilePath path;
    // The document's autosave copy; empty when there is none.
    FilePath autosavePath;
    std::string title;
    std::int32_t changeState = kChangeNone;
    // The operation serial the document stood at when it was made or
    // opened: an Undo of a later operation leaves it unlike its file, even
    // right after a save.
    std::int32_t firstSerial = 0;
    std::uint8_t untitled = 1;
    // Last mouse position in client pixels; x starts at -100 (none yet).
    desktop::Point lastCursor{-100, 0};
    desktop::HWND window = nullptr;
    // The children along the right and bottom edges.
    desktop::HWND verticalBar = nullptr;
    desktop::HWND horizontalBar = nullptr;
    desktop::HWND statusBar = nullptr;
    desktop::HWND corner = nullptr;
    // Set until the first fit of the views lays the texts out: nothing is
    // drawn meanwhile.
    bool pendingTextLayout = true;
    // The input bar's two prompt lines (id and text) as they stood when the
    // window was last left, shown again when it comes back.
    struct KeptPrompt {
        int id = 0;
        std::string text;
    };
    KeptPrompt keptPrompt[2];
    bool promptKept = false;
    OpenDocument();
    ~OpenDocument();
};

extern desktop::HWND activeDocumentWindow;
extern int openDocumentCount;
extern int untitledCounter;

// The document of a document window, or null.
OpenDocument* documentOfWindow(desktop::HWND window);
// The document of the active document window, or null.
OpenDocument* activeDocument();
// Every open document, front to back, without making any of them current.
std::vector<OpenDocument*> openDocuments();

// Creates a document window with a new, set-up record and makes it current;
// null when the MDI client refuses the window.
desktop::HWND CreateDocumentWindow();
// Closes the active document window and releases its document.
void CloseDocumentWindow();
// Fit In Window for the active document: the view is fitted to the drawing;
// texts waiting for their first layout are laid out and the fit repeated.
void fitActiveDocumentView();

// Window > Tile Windows, Stack Windows and the arrangement of the icons of
// minimised document windows.
void tileDocumentWindows();
void stackDocumentWindows();
void arrangeDocumentIcons();

desktop::LRESULT DocumentWndProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                                 desktop::LPARAM lParam);
