#pragma once
// The program's one message loop. Each step takes one message, lets the
// accelerators and the key rules act on it, dispatches it, and then acts on
// the one pending event that the step left behind.
#include <cstdint>

#include "desktop/messages.h"
#include "desktop/types.h"
#include "app/input_bar_helpers.h"
#include "database/tool_input_state.h"

enum PendingKind : std::int32_t {
    kPendingNone = 0,
    kPendingCommand = 1,
    kPendingKey = 2,
    kPendingInputClick = 4,
    kPendingViewPress = 5,
    kPendingViewMove = 6,
    kPendingViewRelease = 7,
    kPendingCancel = 1968,
};

// Modifier bits of a pending key.
constexpr std::int32_t kModShift = 1;
constexpr std::int32_t kModCtrl = 2;
constexpr std::int32_t kModAltHotKey = 4;
constexpr std::int32_t kModTab = 64;

// Arrow codes of a pending key.
constexpr std::int32_t kKeyArrowLeft = 28;
constexpr std::int32_t kKeyArrowRight = 29;
constexpr std::int32_t kKeyArrowUp = 30;
constexpr std::int32_t kKeyArrowDown = 31;

// Cursor events of trackCursor and events of routeEvent.
constexpr int kCursorMoved = 0;
constexpr int kCursorReleased = 1;
constexpr int kCursorPressed = 2;
constexpr int kCursorCancel = 5;
constexpr int kRouteShiftDown = 10;
constexpr int kRouteShiftUp = 11;

struct PendingEvent {
    std::int32_t kind = kPendingNone;
    std::int32_t code = 0;
    std::int32_t item = 0;
};

extern PendingEvent pendingEvent;
extern int inputClickX;
extern int inputClickY;
extern bool appRunning;
extern bool acceleratorUsed;
extern bool commandRunning;
extern bool cursorLeftView;
extern bool frameActive;

// The services a step hands its work to. The program's own are set by
// default; a test may replace them to watch what the loop asks for.
struct LoopServices {
    void (*dispatchMenuCommand)(int base, int item);
    void (*handleKey)(int code, int modifiers);
    void (*routeEvent)(int event);
    void (*selectFieldByKey)(int field);
    void (*trackCursor)(desktop::Point point, int cursorEvent);
    void (*pollAutosave)();
};
LoopServices& loopServices();
void resetLoopServices();

// The next input field after Tab: x -> y -> r -> a -> z -> x; 48 when the
// field is not one of them.
std::int32_t nextTypingField(std::int32_t field);

void AppMainLoop();
void EventStep();

desktop::LRESULT MainWndProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                             desktop::LPARAM lParam);
