#pragma once
// The multiple-document interface: a frame window holds an MDI client
// (class "MDICLIENT") whose children are the document windows. The client
// creates, activates, maximises, restores and destroys children on request,
// tiles and cascades them, arranges the minimised ones, and keeps the list of
// children at the end of the frame's window menu (ids from the first child id
// on; choosing one activates that child). The menu lists the first nine; with
// more, "More Windows..." (the id after them) lists every child in a dialog,
// and the one chosen there becomes active.
//
// Activation: the child that becomes active gets WM_MDIACTIVATE (wParam the
// child being deactivated, lParam itself) after the one losing it got the
// same message, then WM_CHILDACTIVATE and the keyboard focus. While the active
// child is maximised, a child activated in its place is maximised too.
//
// The frame procedure hands what it does not handle to DefFrameProc, the
// children's procedures to DefMDIChildProc. The program's message loop offers
// every message to TranslateMDISysAccel: Ctrl+F4 closes the active child,
// Ctrl+F6 (Ctrl+Tab) activates the next one, with Shift the previous one.
#include "desktop/messages.h"
#include "desktop/types.h"
#include "desktop/window.h"

namespace desktop {

constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_MDICREATE = 0x0220;    // lParam: MDICREATESTRUCT*; result the child
constexpr UINT WM_MDIDESTROY = 0x0221;   // wParam: child
constexpr UINT WM_MDIACTIVATE = 0x0222;  // to the client: wParam the child to activate
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;  // wParam: child (null: the active one); lParam: non-zero for the previous
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;     // wParam: MDITILE_* flags
constexpr UINT WM_MDICASCADE = 0x0227;  // wParam: MDITILE_SKIPDISABLED or 0
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;  // lParam: bool* set when the active child is maximised
constexpr UINT WM_MDISETMENU = 0x0230;    // wParam: frame menu (kept), lParam: new window menu
constexpr UINT WM_MDIREFRESHMENU = 0x0234;

constexpr UINT MDITILE_VERTICAL = 0x0000;      // children side by side in columns
constexpr UINT MDITILE_HORIZONTAL = 0x0001;    // children one above the other in rows
constexpr UINT MDITILE_SKIPDISABLED = 0x0002;  // disabled children keep their place

// System commands (wParam of WM_SYSCOMMAND).
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

inline constexpr const char* kMdiClientClass = "MDICLIENT";

// The lpCreateParams of the MDI client's CreateWindow.
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu = nullptr;
    UINT idFirstChild = 0;
};

struct MDICREATESTRUCT {
    const char* szClass = nullptr;
    const char* szTitle = nullptr;
    void* hOwner = nullptr;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int cx = CW_USEDEFAULT;
    int cy = CW_USEDEFAULT;
    std::uint32_t style = 0;  // WS_MAXIMIZE, WS_MINIMIZE, WS_DISABLED, WS_VSCROLL, WS_HSCROLL are taken
    LPARAM lParam = 0;        // given to the child's WM_CREATE as lpCreateParams
};

// The frame's default procedure: sizes the client with the frame, gives it
// the focus, and activates a child chosen from the window menu.
LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
// A child's default procedure: close asks the client to destroy it, system
// commands maximise, minimise and restore it through the client, a click or
// the focus activates it, a new title refreshes the window menu.
LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
// The MDI keys (Ctrl+F4, Ctrl+F6, Ctrl+Tab, with Shift backwards) of a
// key-down message; true when it was one of them and was acted on.
bool TranslateMDISysAccel(HWND client, MSG* msg);

// The arrangements, as the client's messages do them; the count of children placed.
int TileWindows(HWND client, UINT how);
int CascadeWindows(HWND client, UINT how);

// Registers the MDI client class (again after a desktop restart).
void registerMdiClientClass();

}  // namespace desktop
