#pragma once
// Windows of the desktop layer: window classes with their procedures and extra
// bytes, top-level and child windows, owners, z-order, showing, moving and
// sizing, client and window rectangles, invalidation and painting, activation,
// keyboard focus, mouse capture and enabling. Style bits, message numbers and
// index values keep the numbers the program's code quotes.
#include <cstdint>
#include <string>

#include "desktop/messages.h"
#include "desktop/types.h"

namespace desktop {

using LONG_PTR = std::intptr_t;
using ATOM = std::uint16_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;  // repaint the whole client when the height changes
constexpr UINT CS_HREDRAW = 0x0002;  // ... when the width changes
constexpr UINT CS_DBLCLKS = 0x0008;  // the windows receive double-click messages
constexpr UINT CS_OWNDC = 0x0020;    // every window keeps one device context
constexpr UINT CS_CLASSDC = 0x0040;  // the windows of the class share one device context
constexpr UINT CS_SAVEBITS = 0x0800;

// Window styles.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;  // border and title bar
constexpr std::uint32_t WS_VSCROLL = 0x00200000;
constexpr std::uint32_t WS_HSCROLL = 0x00100000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                              WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended window styles.
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;  // stays above windows without it
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;

// A position or size left to the window system (top-level windows).
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags and insert-after values.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// Get/SetWindowLongPtr indexes (0 and above address the window's extra bytes).
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

// Get/SetClassLongPtr indexes (0 and above address the class's extra bytes).
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCL_STYLE = -26;

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ALLCHILDREN = 0x0080;

// GetSystemMetrics indexes.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;  // extra bytes of the class
    int cbWndExtra = 0;  // extra bytes of each window
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;  // WM_ERASEBKGND fills with it (none: no erase)
    const char* lpszClassName = nullptr;
};

// Passed as the lParam of WM_CREATE.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    std::uint32_t style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    std::uint32_t dwExStyle = 0;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    bool fErase = false;  // the background still needs erasing (WM_ERASEBKGND returned 0)
    Rect rcPaint;         // bounding box of the update region, client coordinates
};

// ---- Classes -----------------------------------------------------------------

// Registers a class by its name (case-insensitive). 0 when the name is empty or
// taken or the procedure is missing.
ATOM RegisterClass(const WNDCLASS* wc);
bool UnregisterClass(const char* className);
bool GetClassInfo(const char* className, WNDCLASS* out);
int GetClassName(HWND hwnd, char* buffer, int size);
LONG_PTR GetClassLongPtr(HWND hwnd, int index);
LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

// ---- Creation and destruction ---------------------------------------------

// Creates a window. For a child (WS_CHILD) x and y are relative to the parent's
// client area and 'menuOrId' is the child's id (cast to HMENU); for a top-level
// window 'parent' is its owner and 'menuOrId' its menu. Sends WM_CREATE (a result
// of -1 destroys the window and makes this return null), then WM_SIZE and
// WM_MOVE, and shows the window when WS_VISIBLE is given.
HWND CreateWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, void* instance, void* param);
inline HWND CreateWindow(const char* className, const char* title, std::uint32_t style, int x, int y, int width,
                         int height, HWND parent, HMENU menuOrId, void* instance, void* param) {
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menuOrId, instance, param);
}
// Destroys the window, its children and the windows it owns (WM_DESTROY, then
// WM_NCDESTROY), releases its capture, focus and timers and drops its queued messages.
bool DestroyWindow(HWND hwnd);
// True for a window that exists and is not destroyed.
bool IsWindow(HWND hwnd);

// ---- Procedures ---------------------------------------------------------------

// The default handling: WM_CLOSE destroys the window, WM_PAINT validates,
// WM_ERASEBKGND fills with the class background, WM_NCPAINT draws the frame,
// WM_NCHITTEST finds the part under the point, WM_SETTEXT/WM_GETTEXT keep the
// title, WM_SETCURSOR shows the class cursor, WM_MOUSEACTIVATE activates.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Window words: GWLP_* or a byte offset into the extra bytes (which must hold the
// whole value; otherwise nothing is changed and 0 returned). Set returns the previous value.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
// 32-bit window words at a byte offset of the extra bytes (or GWL_STYLE, GWL_EXSTYLE, GWLP_ID).
std::int32_t GetWindowLong(HWND hwnd, int index);
std::int32_t SetWindowLong(HWND hwnd, int index, std::int32_t value);

bool SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int size);
int GetWindowTextLength(HWND hwnd);

// ---- Relations ----------------------------------------------------------------

// The root of all windows: its client area is the whole screen.
HWND GetDesktopWindow();
// A child's parent, or a top-level window's owner.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND parent);  // topmost child (null parent: topmost top-level window)
HWND GetAncestorTopLevel(HWND hwnd);
bool IsChild(HWND parent, HWND hwnd);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
// Deepest visible, enabled window under a screen point.
HWND WindowFromPoint(Point screen);
// The visible child of 'parent' under a point of its client area, the parent
// itself when no child is there, null outside the parent.
HWND ChildWindowFromPoint(HWND parent, Point client);
// Calls fn for each child (depth first, z-order) until it returns false.
using WNDENUMPROC = bool (*)(HWND, LPARAM);
bool EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam);

// ---- Placement ------------------------------------------------------------------

bool ShowWindow(HWND hwnd, int command);  // returns whether it was visible before
bool IsWindowVisible(HWND hwnd);          // it and all its ancestors are shown
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
bool BringWindowToTop(HWND hwnd);
// Window rectangle in screen coordinates.
bool GetWindowRect(HWND hwnd, Rect* rect);
// Client rectangle: (0, 0, width, height).
bool GetClientRect(HWND hwnd, Rect* rect);
bool ClientToScreen(HWND hwnd, Point* pt);
bool ScreenToClient(HWND hwnd, Point* pt);
// Converts points from one window's client coordinates to another's (null: screen).
int MapWindowPoints(HWND from, HWND to, Point* points, int count);
int GetSystemMetrics(int index);

// ---- Painting -------------------------------------------------------------------

// Adds the rectangle (client coordinates; null: the whole client area) to the
// update region. 'erase' asks for WM_ERASEBKGND when painting begins.
bool InvalidateRect(HWND hwnd, const Rect* rect, bool erase);
bool InvalidateRgn(HWND hwnd, HRGN region, bool erase);
bool ValidateRect(HWND hwnd, const Rect* rect);
// Bounding box of the update region; false when there is none.
bool GetUpdateRect(HWND hwnd, Rect* rect, bool erase);
// Sends WM_PAINT at once when the window has an update region.
bool UpdateWindow(HWND hwnd);
bool RedrawWindow(HWND hwnd, const Rect* rect, HRGN region, UINT flags);
// Starts painting: a device context of the client area clipped to the update
// region, WM_ERASEBKGND when asked for; the update region is validated.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---- Activation, focus, capture, enabling -----------------------------------------

HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Gives the keyboard focus to the window (null: to no window). WM_KILLFOCUS to
// the old, WM_SETFOCUS to the new window; activates its top-level window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Mouse input goes to the window wherever the cursor is, until released.
HWND SetCapture(HWND hwnd);
HWND GetCapture();
bool ReleaseCapture();
// Returns whether the window was disabled before.
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);

// ---- Menus of top-level windows (kept for the menu code, which draws them) -----------

HMENU GetMenu(HWND hwnd);
bool SetMenu(HWND hwnd, HMENU menu);

}  // namespace desktop
