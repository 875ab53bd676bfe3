#include "app/commands.h"

#include <cstdio>

#include "app/document_windows.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "app/pending_units.h"
#include "database/operation_serials.h"
#include "desktop/gdi.h"
#include "desktop/mdi.h"
#include "desktop/message_box.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "docfile/stream_reader.h"
#include "platform/alerts.h"
#include "platform/input_bar_helpers.h"

namespace dt = desktop;

namespace {

constexpr int kCommandNew = 201;
constexpr int kCommandClose = 204;
constexpr int kCommandQuit = 217;
constexpr int kCommandUndo = 301;

dt::HWND splashWindow = nullptr;
SaveQuestionAsk saveQuestionAsk = nullptr;

dt::LRESULT SplashWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    if (message == dt::WM_PAINT) {
        dt::PAINTSTRUCT ps;
        dt::HDC dc = dt::BeginPaint(window, &ps);
        dt::Rect r;
        dt::GetClientRect(window, &r);
        dt::SetBkMode(dc, dt::TRANSPARENT);
        dt::DrawText(dc, "Lumbrix", -1, &r, dt::DT_CENTER | dt::DT_VCENTER | dt::DT_SINGLELINE);
        dt::EndPaint(window, &ps);
        return 0;
    }
    return dt::DefWindowProc(window, message, wParam, lParam);
}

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

}  // namespace

void showSplash(bool show) {
    if (!show) {
        if (splashWindow) dt::DestroyWindow(splashWindow);
        splashWindow = nullptr;
        return;
    }
    if (!splashWindow) {
        static bool registered = false;
        if (!registered) {
            dt::WNDCLASS wc;
            wc.lpfnWndProc = SplashWndProc;
            wc.hbrBackground = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::LTGRAY_BRUSH));
            wc.lpszClassName = "About";
            registered = dt::RegisterClass(&wc) != 0;
        }
        const int width = 360, height = 200;
        dt::Rect frame{};
        if (frameWindow) dt::GetWindowRect(frameWindow, &frame);
        int x = frame.left + (frame.right - frame.left - width) / 2;
        int y = frame.top + (frame.bottom - frame.top - height) / 2;
        splashWindow = dt::CreateWindow("About", "", dt::WS_POPUP | dt::WS_BORDER | dt::WS_VISIBLE, x, y, width,
                                        height, frameWindow, nullptr, nullptr, nullptr);
    }
    if (splashWindow) {
        dt::InvalidateRect(splashWindow, nullptr, true);
        dt::UpdateWindow(splashWindow);
    }
}

void setSaveQuestionAsk(SaveQuestionAsk ask) { saveQuestionAsk = ask; }

void NewDocument() {
    dt::HWND window = CreateDocumentWindow();
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return;
    char title[64];
    std::snprintf(title, sizeof title, "untitled%d", ++untitledCounter);
    doc->title = title;
    doc->changeState = kChangeClean;
    dt::SetWindowText(window, title);
}

bool OpenDocumentFile(const std::string& path) {
    // A new window with a new document takes the file; when the file cannot
    // be read the window goes again and the user is told why.
    dt::HWND window = CreateDocumentWindow();
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return false;
    if (!openDocumentFile(path.c_str())) {
        CloseDocumentWindow();
        std::string text = "The document \"" + path +
                           "\" cannot be opened: it is missing, unreadable or not a document file.";
        dt::MessageBox(frameWindow, text, "Lumbrix", dt::MB_OK | dt::MB_ICONEXCLAMATION);
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    doc->path = path;
    doc->title = slash == std::string::npos ? path : path.substr(slash + 1);
    doc->untitled = 0;
    doc->changeState = kChangeClean;
    dt::SetWindowText(window, doc->title.c_str());
    return true;
}

void QuitApplication(int buttons) {
    while (OpenDocument* doc = activeDocument()) {
        (void)doc;
        if (!closeActiveWithQuestion(buttons)) return;
    }
    appRunning = false;
    if (frameWindow) {
        dt::HWND frame = frameWindow;
        frameWindow = nullptr;
        dt::DestroyWindow(frame);
        mdiClientWindow = nullptr;
    }
}

void DispatchMenuCommand(int base, int item) {
    switch (base + item) {
    case kCommandNew:
        NewDocument();
        break;
    case kCommandClose:
        closeActiveWithQuestion(0);
        break;
    case kCommandQuit:
        QuitApplication(0);
        break;
    case kCommandUndo:
        undoRedoLastOperation();
        break;
    default:
        break;
    }
}
