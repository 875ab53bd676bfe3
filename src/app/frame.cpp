/*
 * Brings the program up, runs it and takes it down, and keeps the child windows inside the frame.
 * WinMain sets the order: resources, screen metrics and font come first, then the window classes
 * with the menu and the frame, then appStartup, the shortcut filter, the splash wait and the main
 * loop. Each stage leaves its results in the globals below, which later stages read, so moving a
 * step can leave a handle null or a size at zero. Static initialisers fill the service tables
 * before main runs, which lets the engine call back into the user interface.
 */
#include "app/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/about_windows.h"
#include "app/input_bar_helpers.h"
#include "app/autosave.h"
#include "app/commands.h"
#include "app/document_bars.h"
#include "app/shortcut_window.h"
#include "app/document_windows.h"
#include "app/main_loop.h"
#include "app/input_window.h"
#include "app/preferences.h"
#include "app/tool_palette.h"
#include "app/windows_helpers.h"
#include "database/document_services.h"
#include "planview/printing.h"
#include "desktop/accelerators.h"
#include "desktop/backend.h"
#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/mdi.h"
#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "docfile/document_file_services.h"
#include "io/raster_template.h"
#include "planview/drawing_primitives.h"
#include "planview/memory_check.h"
#include "planview/view_bitmaps.h"
#include "platform/program_resources.h"
#include "roads/road_services.h"
#include "ui/crossing_rounding_dialog.h"

namespace dt = desktop;

dt::HWND frameWindow = nullptr;
dt::HWND mdiClientWindow = nullptr;
dt::HMENU mainMenu = nullptr;
dt::HMENU windowMenu = nullptr;
dt::HACCEL acceleratorTable = nullptr;
// Set in WinMain just before the classes are registered; the splash time is counted from it.
std::uint32_t startTick = 0;
// Holds the slowest class until MeasureMachineSpeed has run in appStartup.
int speedClass = kSlowestSpeedClass;
char uiFontFace[256] = "";
int uiFontSize = 12;
// Five letters and the terminator. loadFieldHotKeys replaces them one by one, so a letter without
// a string resource keeps its value from here.
char fieldHotKeys[6] = "XYZRA";
FrameMetrics frameMetrics;

namespace {

constexpr int kMainMenuId = 1;
constexpr int kWindowMenuPosition = 4;
constexpr int kMenu800Position = 6;

}  // namespace

// The engine reaches the windows, dialogs and menus through its services, set
// before main runs.
[[maybe_unused]] static const bool roadServicesSet =
    (roadServices = {.crossingRoundingDialog = &runCrossingRoundingDialog}, true);
// The whole struct is assigned, so a member not named here takes its default value.
[[maybe_unused]] static const bool documentFileServicesSet =
    (documentFileServices = {.viewRectInFrame = &getViewRectInFrame,
                             .placeViewWindow = &placeViewWindow,
                             .rebuildTemplateBitmap = [] { rotateTemplate(kRotateRebuild); },
                             .releaseTemplateBitmap = &releaseTemplateBitmap,
                             .updateViewMenuState = &updateViewMenuState},
     true);

namespace {

// The start of a span of the size within [0, room), as near to `start` as
// it fits (0 when it does not fit at all).
int keptInside(int start, int size, int room) { return std::max(0, std::min(start, room - size)); }

// GetWindowRect answers in screen coordinates, but MoveWindow places a child in its parent's
// client coordinates. Both corners are mapped so that the result can be compared with the room and
// handed back to MoveWindow.
dt::Rect rectInParent(dt::HWND child) {
    dt::Rect r;
    dt::GetWindowRect(child, &r);
    dt::Point corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    dt::MapWindowPoints(nullptr, dt::GetParent(child), corners, 2);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A window's width or height in a room: as it is while it fits from where it
// starts, else down to what is left of the room (not below the minimum, nor
// above the room).
int fittedSpan(int start, int size, int minimum, int room) {
    // With a room of 1000 and a minimum of 200, a window of 800 starting at 300 shrinks to 700.
    // Starting at 900 it would have only 100 left, so it gets 200, and keptInside then moves its
    // start back to 800.
    if (start + size <= room) return size;
    return std::min({size, room, std::max(minimum, room - start)});
}

void fitDocumentWindow(dt::HWND window, const dt::Rect& room) {
    // A minimised or maximised window has its place set by the window system; moving it here would
    // disturb that state.
    if (dt::IsIconic(window) || dt::IsZoomed(window)) return;
    const dt::Rect r = rectInParent(window);
    const int width = fittedSpan(r.left, r.width(), kMinDocumentWidth, room.width());
    const int height = fittedSpan(r.top, r.height(), kMinDocumentHeight, room.height());
    const int x = keptInside(r.left, width, room.width());
    const int y = keptInside(r.top, height, room.height());
    // MoveWindow is called only for a real change, which spares windows that already fit a
    // needless move and repaint.
    if (x != r.left || y != r.top || width != r.width() || height != r.height())
        dt::MoveWindow(window, x, y, width, height, true);
}

// Bars are moved but keep their size, unlike document windows, which may also shrink. A bar that
// does not exist yet or is already destroyed is passed over.
void keepBarInside(dt::HWND bar, const dt::Rect& room) {
    if (!bar || !dt::IsWindow(bar)) return;
    const dt::Rect r = rectInParent(bar);
    const int x = keptInside(r.left, r.width(), room.width());
    const int y = keptInside(r.top, r.height(), room.height());
    if (x != r.left || y != r.top) dt::MoveWindow(bar, x, y, r.width(), r.height(), true);
}

}  // namespace

void layoutFrameChildren() {
    if (!mdiClientWindow || !dt::IsWindow(mdiClientWindow)) return;
    dt::Rect room;
    dt::GetClientRect(mdiClientWindow, &room);
    // A minimised frame has no room to lay anything out in.
    if (room.width() <= 0 || room.height() <= 0) return;
    // The document windows are taken first: moving one changes the order.
    for (OpenDocument* doc : openDocuments())
        if (dt::IsWindow(doc->window)) fitDocumentWindow(doc->window, room);
    keepBarInside(inputWindowHandle(), room);
    keepBarInside(paletteWindowHandle(), room);
}

// Must run before RegisterWindowClasses, which works out the frame's restored size from these
// values.
void readSystemMetrics() {
    frameMetrics.fullScreenWidth = dt::GetSystemMetrics(dt::SM_CXFULLSCREEN);
    frameMetrics.fullScreenHeight = dt::GetSystemMetrics(dt::SM_CYFULLSCREEN) -
                                    dt::GetSystemMetrics(dt::SM_CYCAPTION);
}

// The size is 85 percent of the screen, cut to whole pixels. For metrics of 1000 by 800 and a
// caption of 20, the width is 850 and the height 0.85 * 810 = 688.5, so 688.
dt::Size frameRestoredSize(const FrameMetrics& metrics, int captionHeight) {
    return {static_cast<int>(0.85 * metrics.fullScreenWidth),
            static_cast<int>(0.85 * (metrics.fullScreenHeight - captionHeight + 30))};
}

void loadUiFont() {
    dt::loadString(20010, uiFontFace, sizeof uiFontFace);
    if (uiFontFace[0] == '\0') std::snprintf(uiFontFace, sizeof uiFontFace, "System");
    char size[32] = "";
    dt::loadString(20011, size, sizeof size);
    // Text that holds no number parses as 0, which lies outside 8 to 20 and so becomes 12 on the
    // next line.
    uiFontSize = static_cast<int>(std::strtol(size, nullptr, 10));
    if (uiFontSize > 20 || uiFontSize < 8) uiFontSize = 12;
}

// Strings 9006 to 9010 each supply one key, in the order of fieldHotKeys. Only the first character
// counts, and it is stored in upper case.
static void loadFieldHotKeys() {
    for (int i = 0; i < 5; ++i) {
        char text[8] = "";
        dt::loadString(9006 + i, text, sizeof text);
        if (text[0] != '\0')
            fieldHotKeys[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
}

static bool registerClass(const char* name, dt::UINT style, dt::WNDPROC proc, int windowBytes,
                          dt::HBRUSH background) {
    dt::WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = windowBytes;
    wc.hCursor = dt::LoadCursor(400);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return dt::RegisterClass(&wc) != 0;
}

// Classes have to be registered before a window of that class can be created, so the frame comes
// after them. The first failure ends the function, and WinMain then leaves with code 1 without
// running appStartup.
bool RegisterWindowClasses() {
    auto white = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::WHITE_BRUSH));
    auto grey = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::LTGRAY_BRUSH));
    const dt::UINT redraw = dt::CS_HREDRAW | dt::CS_VREDRAW;
    if (!registerClass(kFrameClass, dt::CS_OWNDC, MainWndProc, 16, grey)) return false;
    if (!registerClass(kDocumentClass, redraw, DocumentWndProc, 8, white)) return false;
    if (!registerDocumentBarClasses()) return false;
    if (!registerHelpClass()) return false;
    if (!registerAboutClass()) return false;
    if (!registerInputWindowClass()) return false;

    mainMenu = dt::LoadMenu(kMainMenuId);
    windowMenu = dt::GetSubMenu(mainMenu, kWindowMenuPosition);
    // The frame opens maximised; this is the size meant for it once it is restored.
    dt::Size restored = frameRestoredSize(frameMetrics, dt::GetSystemMetrics(dt::SM_CYCAPTION));
    frameWindow = dt::CreateWindow(kFrameClass, "Lumbrix",
                                   dt::WS_OVERLAPPEDWINDOW | dt::WS_CLIPCHILDREN | dt::WS_VISIBLE |
                                       dt::WS_MAXIMIZE,
                                   0, 0, restored.cx, restored.cy, nullptr, mainMenu, nullptr, nullptr);
    if (!frameWindow) return false;
    dt::ShowWindow(frameWindow, dt::SW_SHOWMAXIMIZED);
    createInputWindow();
    createToolPalettes();
    // The point read-out box saves the pixels under it here.
    createOffscreenBuffers(300, 60);
    dt::DrawMenuBar(frameWindow);
    dt::SetWindowLongPtr(frameWindow, dt::GWLP_USERDATA, 0);
    dt::SetFocus(frameWindow);
    dt::UpdateWindow(frameWindow);
    return true;
}

// Searches the menu depth first. An item that opens a submenu has no command ID of its own, so it
// is searched instead of compared.
static bool menuHasCommand(dt::HMENU menu, dt::UINT command) {
    int count = dt::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (dt::HMENU sub = dt::GetSubMenu(menu, i)) {
            if (menuHasCommand(sub, command)) return true;
        } else if (dt::GetMenuItemID(menu, i) == command) {
            return true;
        }
    }
    return false;
}

// Builds acceleratorTable from the shortcuts whose command is still in mainMenu, so a shortcut
// cannot reach a command whose menu has been removed. It must therefore run after removeMenu800.
// The table passed in is only read and stays with the caller.
void FilterAccelerators(dt::HACCEL table) {
    // Called without a buffer, CopyAcceleratorTable returns the number of entries, which sizes the
    // vector for the second call.
    int count = table ? dt::CopyAcceleratorTable(table, nullptr, 0) : 0;
    if (count <= 0) return;
    std::vector<dt::ACCEL> entries(static_cast<std::size_t>(count));
    dt::CopyAcceleratorTable(table, entries.data(), count);
    std::vector<dt::ACCEL> kept;
    for (const dt::ACCEL& entry : entries)
        if (menuHasCommand(mainMenu, entry.cmd)) kept.push_back(entry);
    // With nothing kept, acceleratorTable stays as it was, null during startup, and WinMain tests
    // for that before destroying it.
    if (kept.empty()) return;
    acceleratorTable = dt::CreateAcceleratorTable(kept.data(), static_cast<int>(kept.size()));
}

int speedClassForMillis(int millis) {
    struct Step {
        int below;
        int speedClass;
    };
    static constexpr Step kSteps[] = {{250, 12}, {300, 11}, {360, 10}, {400, 9},
                                      {500, 8},  {700, 7},  {1000, 6}, {1500, 5}};
    // The first limit above the time wins, so the steps must stay in ascending order. 320 ms
    // passes 250 and 300, stops at 360 and gives class 10; 1500 ms or more falls through to 4.
    for (const Step& step : kSteps)
        if (millis < step.below) return step.speedClass;
    return 4;
}

// The clock is passed in, so the time source can be exchanged; appStartup gives the system tick
// count. It is read before the bitmap is set up, so that setup is part of the measured time.
void MeasureMachineSpeed(const std::function<std::uint32_t()>& clock) {
    std::uint32_t t0 = clock();
    // A fixed load of line drawing and floating-point work; the thresholds of
    // the speed classes are tuned to it.
    dt::HDC screen = dt::GetDC(nullptr);
    dt::HDC memory = dt::CreateCompatibleDC(screen);
    dt::HBITMAP bitmap = dt::CreateCompatibleBitmap(screen, 400, 100);
    dt::HGDIOBJ oldBitmap = dt::SelectObject(memory, bitmap);
    // Being volatile, and fed back into the next round, r keeps the compiler from dropping the
    // arithmetic as unused.
    volatile double r = 0.0;
    for (int i = 0; i < 7500; ++i) {
        dt::MoveToEx(memory, -20, 2, nullptr);
        dt::LineTo(memory, 350, -30);
        double a = static_cast<double>(i) * i + 7257.896;
        double b = std::sin(i + 23.45) + r + std::cos(i + 42.53) + i + 123.765;
        r = std::sqrt(a * a + b * b);
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    dt::SelectObject(memory, oldBitmap);
    dt::DeleteObject(bitmap);
    dt::DeleteDC(memory);
    dt::ReleaseDC(nullptr, screen);
    // The unsigned difference stays right even if the tick count wraps in between. A measured 260
    // ms is scaled to 312 and gives class 10.
    int scaled = static_cast<int>((clock() - t0) * 1.2);
    speedClass = speedClassForMillis(scaled);
}

// Reached through documentServices. A call before appStartup has measured the machine gets the
// slowest class.
int machineSpeedClass() { return speedClass; }
// The document model reads the speed class for its default grid density.
[[maybe_unused]] static const bool speedClassServiceSet =
    (documentServices.machineSpeedClass = &machineSpeedClass, true);

// The items that need an open document; New, Open, Open Template, Quit,
// Drawing Units, Restore Factory Settings and Help keep their state.
static constexpr int kDocumentCommands[] = {204, 206, 207, 209, 210, 51,  52,  53,  54,  213, 301, 303, 304,
                                            305, 306, 308, 310, 311, 313, 314, 316, 317, 318, 319, 320, 321,
                                            401, 402, 404, 406, 407, 408, 409, 411, 412, 416, 418, 102, 103,
                                            104, 105, 501, 503, 504, 505, 506, 507, 508, 510, 511, 512, 513,
                                            515, 516, 517, 518, 519, 521, 601, 602, 603, 604};

// Items are found by command ID, so they may sit in any submenu. appStartup calls this with false
// because no document is open yet.
void enableDocumentMenus(bool enable) {
    if (!mainMenu) return;
    const dt::UINT flags = dt::MF_BYCOMMAND | (enable ? dt::MF_ENABLED : dt::MF_GRAYED);
    for (int command : kDocumentCommands) dt::EnableMenuItem(mainMenu, static_cast<dt::UINT>(command), flags);
}

void removeMenu800() {
    if (!mainMenu) return;
    if (dt::HMENU sub = dt::GetSubMenu(mainMenu, kMenu800Position)) {
        // The menu is recognised by its first command, 800 to 899, and not by position alone. A
        // second call therefore does not remove whatever menu has moved up into that position.
        if (dt::GetMenuItemCount(sub) > 0 && dt::GetMenuItemID(sub, 0) / 100 == 8)
            dt::RemoveMenu(mainMenu, kMenu800Position, dt::MF_BYPOSITION);
    }
    // A changed menu bar is not repainted until DrawMenuBar is called.
    if (frameWindow) dt::DrawMenuBar(frameWindow);
}

void nameHelpMenuItems() {
    // The command ID is given twice, first to find the item and then as its new ID, so only the
    // text changes.
    dt::ModifyMenu(mainMenu, 701, dt::MF_BYCOMMAND | dt::MF_STRING, 701, dt::loadString(9038).c_str());
    dt::ModifyMenu(mainMenu, 706, dt::MF_BYCOMMAND | dt::MF_STRING, 706, dt::loadString(9039).c_str());
    dt::EnableMenuItem(mainMenu, 701, dt::MF_BYCOMMAND | dt::MF_ENABLED);
    dt::EnableMenuItem(mainMenu, 706, dt::MF_BYCOMMAND | dt::MF_ENABLED);
}

// Runs once the frame and the menu exist. Commands that need a document are greyed before the
// first one opens, and the document counters start from zero before WinMain opens anything.
bool appStartup() {
    MeasureMachineSpeed([] { return dt::GetTickCount(); });
    removeMenu800();
    enableDocumentMenus(false);
    showSplash(true);
    loadStartupPreferences(mainMenu);
    fillPrintResolutions();
    applyAutosavePreferences(preferences, autosaveController);
    nameHelpMenuItems();
    showSplash(true);
    openDocumentCount = 0;
    untitledCounter = 0;
    activeDocumentWindow = nullptr;
    loadFieldHotKeys();
    return true;
}

// Preferences are stored first, while the tool palettes still exist. The buffers freed last are
// those made in RegisterWindowClasses.
void appShutdown() {
    storeShutdownPreferences();
    destroyToolPalettes();
    freeOffscreenBuffers();
}

// Takes the whole command line as one path, so spaces need no quotes, and removes one surrounding
// pair if present. The length test keeps a lone quote, which is both first and last character,
// from being treated as a pair.
std::string documentPathFromCommandLine(const std::string& commandLine) {
    if (commandLine.size() >= 2 && commandLine.front() == '"' && commandLine.back() == '"')
        return commandLine.substr(1, commandLine.size() - 2);
    return commandLine;
}

// Keeps the splash up until 5000 ms after the class registration began,
// without taking messages meanwhile.
static void waitForSplashTime() {
    constexpr std::uint32_t kSplashMs = 5000;
    while (dt::GetTickCount() - startTick < kSplashMs) {
        // No messages are handled in this loop, so the screen has to be brought up to date
        // explicitly.
        dt::presentNow();
        // If the time runs out between the loop test and this reading, the subtraction wraps to a
        // huge number; the cap below still limits the sleep to 20 ms.
        std::uint32_t left = kSplashMs - (dt::GetTickCount() - startTick);
        dt::Sleep(left < 20 ? left : 20);
    }
}

// Returns 1 when the classes or the frame cannot be made, otherwise 0 after the main loop has
// ended and the teardown is done.
int WinMain(const std::string& commandLine) {
    // The compiled-in resources (strings, menus, accelerators, pictures) are
    // there before anything loads one.
    ensureProgramResources();
    checkMinimumMemory();
    readSystemMetrics();
    // The program's colours: item colours and the paper colours are indexes
    // into this palette.
    loadPaletteTable();
    loadUiFont();
    // This full table is kept apart from the filtered one, because filtering has to wait until
    // appStartup has settled the menu. Both are destroyed at the end.
    dt::HACCEL resourceAccelerators = dt::LoadAccelerators(1);
    startTick = dt::GetTickCount();
    if (!RegisterWindowClasses()) return 1;
    const bool headless = dt::currentBackendKind() == dt::BackendKind::headless;
    if (headless) {
        resetHeadlessIdleWaits();
        dt::setHeadlessIdleHandler(endIdleHeadlessRun);
    }
    appStartup();
    FilterAccelerators(resourceAccelerators);
    // Startup work counts towards the 5000 ms: if it took 1800 ms, about 3200 ms of waiting
    // remain.
    waitForSplashTime();
    showSplash(false);
    if (!commandLine.empty()) {
        openDocumentAtPath(documentPathFromCommandLine(commandLine));
    } else {
        // Without a path the run begins with command 200, sent through the same dispatcher as a
        // menu choice.
        DispatchMenuCommand(200, 1);
    }
    AppMainLoop();
    appShutdown();
    if (mainMenu && !dt::IsWindow(frameWindow)) dt::DestroyMenu(mainMenu);
    // From here on enableDocumentMenus and removeMenu800 return at their null test, should the
    // remaining teardown reach them.
    mainMenu = nullptr;
    destroyInputWindow();
    if (acceleratorTable) dt::DestroyAcceleratorTable(acceleratorTable);
    acceleratorTable = nullptr;
    if (resourceAccelerators) dt::DestroyAcceleratorTable(resourceAccelerators);
    if (headless) dt::setHeadlessIdleHandler(nullptr);
    return 0;
}
