/*
 * Fetches one message at a time and acts on the event it left behind once the message has been
 * delivered. EventStep offers each message to the accelerators, then to the key rules, which say
 * whether it is still translated and dispatched. Window procedures and rules alike write their
 * result into the shared pendingEvent, which actOnPendingEvent reads at the end of the step. Key,
 * command and tracking calls go through a service table that can be replaced. MainWndProc serves
 * the frame window: it turns menu choices into pending commands and sends a close request straight
 * to the command dispatcher.
 */
#include "app/main_loop.h"

#include <cctype>

#include "app/app_services.h"
#include "app/autosave.h"
#include "app/commands.h"
#include "app/document_windows.h"
#include "app/frame.h"
#include "app/property_bar_handler.h"
#include "desktop/accelerators.h"
#include "desktop/mdi.h"
#include "desktop/menu.h"
#include "desktop/window.h"
#include "editing/clipboard_paste.h"
#include "database/document_record.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "view3d/point_readout.h"

namespace dt = desktop;

// One slot, not a queue: a later write in the same step replaces an earlier one.
PendingEvent pendingEvent;
int inputClickX = 0;
int inputClickY = 0;
bool appRunning = false;
bool acceleratorUsed = false;
bool commandRunning = false;
bool cursorLeftView = true;
bool frameActive = true;

namespace {

// Mouse events of the view become routed tool events through the cursor
// tracking; the Shift lock and its end are routed at the cursor point.
void trackViewCursor(dt::Point point, int cursorEvent) { trackCursor(point.x, point.y, cursorEvent); }
void pollAutosave() { autosaveController.poll(); }

const LoopServices kProgramServices{DispatchMenuCommand,      inputBarHandleKey, postEvent,
                                    inputBarSelectFieldByKey, trackViewCursor,   pollAutosave};
// The working copy that the loop calls; kProgramServices stays untouched so resetLoopServices can
// restore it.
LoopServices services = kProgramServices;

// What a key rule leaves to the step: dispatch the message, only translate
// it, or neither.
enum class Delivery { dispatch, translateOnly, none };

// The document's tool input state: its typing field and its Shift and Ctrl
// flags are what the key rules read and write.
ToolInputState& tools(OpenDocument* doc) { return doc->record->toolState; }

bool isArrow(dt::WPARAM vk) { return vk >= dt::VK_LEFT && vk <= dt::VK_DOWN; }

// Left, Up, Right, Down are 0x25..0x28; the pending codes are 28 left,
// 29 right, 30 up, 31 down.
std::int32_t arrowCode(dt::WPARAM vk) {
    switch (vk) {
    case dt::VK_LEFT:
        return kKeyArrowLeft;
    case dt::VK_RIGHT:
        return kKeyArrowRight;
    case dt::VK_UP:
        return kKeyArrowUp;
    default:
        return kKeyArrowDown;
    }
}

void setPendingKey(std::int32_t code, std::int32_t modifiers = 0) {
    pendingEvent = {kPendingKey, code, modifiers};
}

// Bit 30 tells that the key was already down, as it is in auto-repeat.
bool isRepeat(dt::LPARAM lParam) { return (lParam & (1L << 30)) != 0; }

// Needs a document, since it reads the typing field at once. The first matching rule wins, so
// their order counts: Ctrl with an arrow is tested before the plain arrow, which would otherwise
// take it without kModCtrl. Keys that no rule claims fall to the last two returns.
Delivery keyDownRule(const dt::MSG& msg, OpenDocument* doc, bool planView) {
    const bool open = openDocumentCount > 0;
    const bool typing = tools(doc).typingField != kNoTypingField;
    const dt::WPARAM vk = msg.wParam;
    if (vk == dt::VK_TAB && open && tools(doc).typingField >= kFieldX &&
        tools(doc).typingField <= kFieldAngle) {
        // The bar takes over the text of the field being left before the
        // next one becomes the typing field.
        services.selectFieldByKey(nextTypingField(tools(doc).typingField));
        return Delivery::none;
    }
    if (vk == dt::VK_RETURN) {
        // Handled at once rather than left pending; as the message is not translated, no WM_CHAR
        // brings Enter in a second time.
        services.handleKey(13, 0);
        return Delivery::none;
    }
    if (vk == dt::VK_SHIFT && !typing) {
        tools(doc).shiftDown = 1;
        if (!isRepeat(msg.lParam)) services.routeEvent(kRouteShiftDown);
        return Delivery::none;
    }
    if (vk == dt::VK_CONTROL) {
        tools(doc).ctrlDown = 1;
        if (!isRepeat(msg.lParam)) pendingEvent = {kPendingViewMove, 0, 0};
        return Delivery::none;
    }
    if (vk == dt::VK_ESCAPE && open && typing) {
        dt::SetFocus(activeDocumentWindow);
        // The field is cleared before the cancel is sent, so the tracking already runs with typing
        // ended.
        tools(doc).typingField = kNoTypingField;
        services.trackCursor(doc->lastCursor, kCursorCancel);
        return Delivery::none;
    }
    if (isArrow(vk) && open && tools(doc).ctrlDown) {
        setPendingKey(arrowCode(vk), kModCtrl);
        return Delivery::none;
    }
    if (isArrow(vk) && open && (!typing || !planView)) {
        setPendingKey(arrowCode(vk));
        return Delivery::none;
    }
    if (vk == dt::VK_DELETE && open && !typing) {
        setPendingKey(46);
        return Delivery::none;
    }
    if (vk >= dt::VK_NUMPAD0 && vk <= dt::VK_NUMPAD9) {
        // VK_NUMPAD7 gives '0' + 7 = '7'. Without translation there is no WM_CHAR to enter the
        // digit twice.
        setPendingKey(static_cast<std::int32_t>('0' + (vk - dt::VK_NUMPAD0)));
        return Delivery::none;
    }
    if (vk == dt::VK_TAB || vk == dt::VK_SHIFT || vk == dt::VK_ESCAPE || isArrow(vk) || vk == dt::VK_DELETE)
        return Delivery::dispatch;
    // Translation posts a WM_CHAR for a key that makes a character, and applyKeyRules turns that
    // into a pending key in a later step.
    return Delivery::translateOnly;
}

Delivery keyUpRule(const dt::MSG& msg, OpenDocument* doc, bool planView) {
    const bool open = openDocumentCount > 0;
    const bool typing = tools(doc).typingField != kNoTypingField;
    const dt::WPARAM vk = msg.wParam;
    if (vk == dt::VK_SHIFT && !typing) {
        tools(doc).shiftDown = 0;
        services.routeEvent(kRouteShiftUp);
        return Delivery::none;
    }
    if (vk == dt::VK_CONTROL) {
        tools(doc).ctrlDown = 0;
        pendingEvent = {kPendingViewMove, 0, 0};
        return Delivery::none;
    }
    if (isArrow(vk) && open && (!typing || !planView)) {
        // A negative code marks the release: left is 28 when pressed and -28 when let go.
        setPendingKey(-arrowCode(vk));
        return Delivery::none;
    }
    return Delivery::dispatch;
}

Delivery sysCharRule(const dt::MSG& msg, OpenDocument* doc) {
    constexpr dt::LPARAM kAltContext = 1L << 29;
    if ((msg.lParam & kAltContext) == 0) return Delivery::dispatch;
    const char upper = static_cast<char>(std::toupper(static_cast<int>(msg.wParam & 0xFF)));
    for (int i = 0; i < 5; ++i) {
        if (fieldHotKeys[i] == upper) {
            // Alt with x becomes 'X' with kModAltHotKey if 'X' is in the table. The key is taken
            // even with no document window active, and actOnPendingEvent then drops it.
            setPendingKey(upper, kModAltHotKey);
            return Delivery::none;
        }
    }
    pendingEvent = {};
    const bool typing = doc && tools(doc).typingField != kNoTypingField;
    if (openDocumentCount <= 0 || !typing) return Delivery::dispatch;
    // While a field is typed in, an unmatched Alt key is swallowed and does not reach the menu.
    return Delivery::none;
}

Delivery applyKeyRules(const dt::MSG& msg) {
    OpenDocument* doc = activeDocument();
    const bool planView = doc && doc->record->viewKind == kPlanView;
    switch (msg.message) {
    case dt::WM_KEYDOWN:
        return doc ? keyDownRule(msg, doc, planView) : Delivery::dispatch;
    case dt::WM_KEYUP:
        return doc ? keyUpRule(msg, doc, planView) : Delivery::dispatch;
    case dt::WM_CHAR:
        setPendingKey(static_cast<std::int32_t>(msg.wParam));
        return Delivery::none;
    case dt::WM_SYSCHAR:
        return sysCharRule(msg, doc);
    default:
        return Delivery::dispatch;
    }
}

bool offerToAccelerators(dt::MSG* msg) {
    // The program's own table comes first, so its keys win over the MDI system keys, which are
    // tried only when it declines.
    if (acceleratorTable && frameWindow && dt::TranslateAccelerator(frameWindow, acceleratorTable, msg))
        return true;
    return mdiClientWindow && dt::TranslateMDISysAccel(mdiClientWindow, msg);
}

void actOnPendingEvent() {
    OpenDocument* doc = activeDocument();
    const dt::Point cursor = doc ? doc->lastCursor : dt::Point{};
    switch (pendingEvent.kind) {
    case kPendingCommand:
        commandRunning = true;
        hidePointReadout3D();
        services.dispatchMenuCommand(pendingEvent.code, pendingEvent.item);
        commandRunning = false;
        break;
    case kPendingKey:
        if (activeDocumentWindow && !dt::IsIconic(activeDocumentWindow))
            services.handleKey(pendingEvent.code, pendingEvent.item);
        break;
    case kPendingInputClick:
        forwardInputBarMouseEvent(inputClickX, inputClickY, false);
        break;
    case kPendingViewPress:
        services.trackCursor(cursor, kCursorPressed);
        break;
    case kPendingViewMove:
        services.trackCursor(cursor, kCursorMoved);
        break;
    case kPendingViewRelease:
        services.trackCursor(cursor, kCursorReleased);
        break;
    case kPendingCancel:
        services.trackCursor(cursor, kCursorCancel);
        break;
    default:
        if (dt::WindowFromPoint(dt::GetMessagePos()) != activeDocumentWindow) cursorLeftView = true;
        break;
    }
}

// A double click on the leftmost cell of the menu bar, where a maximised
// document window shows its icon.
bool onMaximisedDocumentIcon(dt::HWND frame, dt::LPARAM lParam) {
    dt::Point p{static_cast<std::int16_t>(dt::LOWORD(lParam)), static_cast<std::int16_t>(dt::HIWORD(lParam))};
    dt::ScreenToClient(frame, &p);
    const int menuHeight = dt::GetSystemMetrics(dt::SM_CYMENU);
    // The menu bar lies above the client area, so its y is negative. With a menu height of 20 the
    // cell is x below 20 and y from -19 to -1.
    if (!(p.x < menuHeight && p.y < 0 && p.y > -menuHeight)) return false;
    auto child = reinterpret_cast<dt::HWND>(dt::SendMessage(mdiClientWindow, dt::WM_MDIGETACTIVE, 0, 0));
    if (!child) return false;
    dt::Rect childClient, frameRect;
    dt::GetClientRect(child, &childClient);
    dt::GetWindowRect(frame, &frameRect);
    // A maximised child fills the frame between its side borders: with a frame 800 wide and
    // borders of 4, its client width must be 792.
    return childClient.right - childClient.left ==
           frameRect.right - frameRect.left - 2 * dt::GetSystemMetrics(dt::SM_CXFRAME);
}

}  // namespace

LoopServices& loopServices() { return services; }

bool frameIsActive() { return frameActive; }
void resetLoopServices() { services = kProgramServices; }

// Steps round in the order x, y, r, a, z and back to x, which differs from the order of the ids:
// 118, 119, 121, 122, 120.
std::int32_t nextTypingField(std::int32_t field) {
    switch (field) {
    case kFieldX:
        return kFieldY;
    case kFieldY:
        return kFieldR;
    case kFieldR:
        return kFieldAngle;
    case kFieldAngle:
        return kFieldZ;
    case kFieldZ:
        return kFieldX;
    default:
        return kNoTypingField;
    }
}

void EventStep() {
    if (activeDocumentWindow) services.pollAutosave();
    // Emptied before the fetch so that the last step's event does not run again.
    pendingEvent = {};
    dt::MSG msg{};
    const bool quitMessage = !dt::GetMessage(&msg, nullptr, 0, 0);
    if (!quitMessage) {
        Delivery delivery = Delivery::dispatch;
        acceleratorUsed = offerToAccelerators(&msg);
        if (acceleratorUsed) {
            delivery = Delivery::none;
        } else {
            delivery = applyKeyRules(msg);
        }
        // A Shift released while an accelerator held the message would leave
        // the flag set for good.
        OpenDocument* doc = activeDocument();
        if (doc && acceleratorUsed && tools(doc).shiftDown && dt::GetKeyState(dt::VK_SHIFT) >= 0) {
            tools(doc).shiftDown = 0;
            acceleratorUsed = false;
        }
        if (delivery != Delivery::none) dt::TranslateMessage(&msg);
        if (delivery == Delivery::dispatch) dt::DispatchMessage(&msg);
    }
    // Runs after delivery, so a click or menu choice recorded by a window procedure is carried out
    // in the same step, outside that procedure.
    actOnPendingEvent();
}

// Whatever clears appRunning ends the loop only after the current step is complete.
void AppMainLoop() {
    appRunning = true;
    while (appRunning) EventStep();
}

dt::LRESULT MainWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    switch (message) {
    case dt::WM_CREATE: {
        dt::SetWindowLongPtr(window, 0, 0);
        dt::CLIENTCREATESTRUCT client;
        client.hWindowMenu = windowMenu;
        client.idFirstChild = 1;
        // Made with no size; the frame's WM_SIZE later fits it. windowMenu must be loaded by now.
        mdiClientWindow = dt::CreateWindow(dt::kMdiClientClass, nullptr,
                                           dt::WS_CHILD | dt::WS_CLIPCHILDREN | dt::WS_VISIBLE, 0, 0, 0, 0,
                                           window, nullptr, nullptr, &client);
        return 0;
    }
    case dt::WM_CLOSE:
    case dt::WM_QUERYENDSESSION:
    case dt::WM_QUIT:
        // Returning 0 keeps the default procedure from destroying the frame on a WM_CLOSE; the
        // dispatched command decides.
        services.dispatchMenuCommand(200, 17);
        return 0;
    case dt::WM_DESTROY:
        return 0;
    case dt::WM_ACTIVATE:
        frameActive = (wParam & 0xFFFF) != 0 && activeDocumentWindow != nullptr;
        break;
    case dt::WM_INITMENU:
        updateEditMenu();
        break;
    case dt::WM_COMMAND:
        // The break matters: DefFrameProc also has to see the command, as it serves the document
        // entries of the Window menu.
        pendingEvent = {kPendingCommand, 0, static_cast<std::int32_t>(wParam & 0xFFFF)};
        break;
    case dt::WM_NCLBUTTONDBLCLK:
        if (onMaximisedDocumentIcon(window, lParam)) {
            QuitApplication(0);
            return 0;
        }
        break;
    case dt::WM_PALETTECHANGED:
        dt::InvalidateRect(window, nullptr, true);
        break;
    case dt::WM_SIZE: {
        // The MDI client follows the frame first; then what it holds.
        const dt::LRESULT result = dt::DefFrameProc(window, mdiClientWindow, message, wParam, lParam);
        // Skipped for a minimised frame, so the children keep their places. The saved result is
        // returned because the call at the end would process the size twice.
        if (wParam != dt::SIZE_MINIMIZED) layoutFrameChildren();
        return result;
    }
    default:
        break;
    }
    return dt::DefFrameProc(window, mdiClientWindow, message, wParam, lParam);
}
