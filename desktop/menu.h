#pragma once
// Menus: menu bars and popup menus made of items (a command with its text, a
// separator, or a popup holding another menu), their states (greyed, disabled,
// checked), menu resources, the menu bar of a top-level window and the
// keyboard and mouse handling that lets the user choose a command.
//
// Items are addressed by position (MF_BYPOSITION) or by command id
// (MF_BYCOMMAND, the default); a search by command goes through the popups
// depth first. A popup item owns its menu: deleting the item or destroying the
// parent menu destroys it too (RemoveMenu detaches it instead).
//
// Choosing a command from a window's menu bar posts WM_COMMAND to the window
// with the command id in the low word of wParam (high word 0) and lParam 0.
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/messages.h"
#include "desktop/types.h"

namespace desktop {

using UINT_PTR = std::uintptr_t;

// Item flags and states.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;    // shown grey and cannot be chosen
constexpr UINT MF_DISABLED = 0x0002;  // cannot be chosen
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_HILITE = 0x0080;  // highlighted (while the menu is open)
constexpr UINT MF_SEPARATOR = 0x0800;

// Result of GetMenuItemID for a popup item or a bad position, and of
// GetMenuState for a missing item.
constexpr UINT kNoMenuItem = 0xFFFFFFFFu;

// ---- Menus and items ----------------------------------------------------------

// An empty menu bar / an empty popup menu.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and every popup it holds. False for an invalid handle.
bool DestroyMenu(HMENU menu);
// True for a menu that exists.
bool IsMenu(HMENU menu);

// Adds an item at the end. With MF_POPUP idOrPopup is the popup menu (cast
// to UINT_PTR), which the new item then owns; with MF_SEPARATOR the text is
// not used; otherwise idOrPopup is the command id. A popup that already has a
// parent is refused.
bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text);
// Inserts an item before the item at 'position' (MF_BYPOSITION; a position
// past the end appends) or before the item with that command (MF_BYCOMMAND,
// in whichever popup holds it). False when the place is not found.
bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text);
// Replaces the item's kind, text, id or popup and its states with the new ones.
bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text);
// Deletes the item (a popup item destroys its menu).
bool DeleteMenu(HMENU menu, UINT position, UINT flags);
// Takes the item out; a popup menu it held is kept (no longer owned).
bool RemoveMenu(HMENU menu, UINT position, UINT flags);

// Sets MF_GRAYED / MF_DISABLED of the item (flags: MF_ENABLED, MF_GRAYED or
// MF_DISABLED, with MF_BYCOMMAND or MF_BYPOSITION). Returns the previous
// state (MF_GRAYED | MF_DISABLED bits), -1 when the item does not exist.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Sets or clears MF_CHECKED. Returns the previous state (MF_CHECKED or 0), -1
// when the item does not exist.
int CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The item's flags (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP,
// MF_SEPARATOR, MF_HILITE); kNoMenuItem when it does not exist.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// Number of items; -1 for an invalid handle.
int GetMenuItemCount(HMENU menu);
// Command id of the item at the position; 0 for a separator; kNoMenuItem for
// a popup item or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
// The popup menu of the item at the position; null when it is not a popup.
HMENU GetSubMenu(HMENU menu, int position);
// The menu that holds 'menu' as a popup; null for a top menu.
HMENU GetParentMenu(HMENU menu);
// Copies the item's text (at most size - 1 characters and a zero) and returns
// its length; 0 (and an empty buffer) for a missing item or a separator. A
// null buffer only gives the length.
int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags);
// The item's text; empty when missing.
std::string menuItemText(HMENU menu, UINT item, UINT flags);
// The letter after '&' in a menu text, upper-cased ("&&" is a literal '&');
// 0 when there is none.
char menuMnemonic(std::string_view text);

// ---- Menu resources -------------------------------------------------------------
//
// A menu resource is text, one entry per line, blank lines and lines starting
// with '#' ignored:
//   POPUP "<text>" [GRAYED] [DISABLED] [CHECKED]   a popup; its items follow up to END
//   ITEM "<text>" [<id>] [GRAYED] [DISABLED] [CHECKED]   a command (id 0 when left out)
//   SEPARATOR
//   END
// Texts are in double quotes with the escapes \t \" \\ and \xHH. A menu bar's
// resource holds the popups of the bar at the top level; the lists of the
// dialogs are a resource with one popup.

// Builds a menu bar from the resource text; null (and a message naming the
// line in 'error' when given) for malformed text.
HMENU LoadMenuFromText(std::string_view text, std::string* error = nullptr);
// Builds a menu bar from the MENU resource with that id; null when it is
// missing or malformed.
HMENU LoadMenu(int id);

// ---- The menu bar of a window --------------------------------------------------
//
// A top-level window shows the bar of its menu (SetMenu, window.h) between the
// caption and the client area. The window system calls menuBarHandleMessage
// from the default window procedure; it draws the bar, opens the popups when
// the bar is clicked, on Alt with an underlined letter, on F10 or on Alt
// alone, runs the menu with the arrow keys, Enter and Esc and the mouse, and
// posts WM_COMMAND for the chosen command.

// Repaints the window's menu bar.
bool DrawMenuBar(HWND hwnd);
// Draws the window's menu bar into its frame; the default handling of
// WM_NCPAINT calls it after drawing the frame.
void paintMenuBar(HWND hwnd);
// A mouse button went down: a release of Alt after it is no longer Alt
// alone, so an Alt-click leaves the bar as it is. The queue calls it as it
// hands out each press, in the order of the input.
void noteMousePressForMenuBar();
// Handles the menu-bar part of the default window procedure. True (with the
// result) when the message was the menu's.
bool menuBarHandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The rectangle of the window's menu bar in window coordinates (empty when it
// has no menu).
Rect menuBarRect(HWND hwnd);
// Rectangle of bar item 'position' in window coordinates; empty when there is none.
Rect menuBarItemRect(HWND hwnd, int position);

// Opens the popup as a menu at the screen point and runs it until a command
// is chosen or the menu is closed; the command's WM_COMMAND goes to 'owner'.
// Returns the chosen command id, 0 when nothing was chosen.
UINT TrackPopupMenu(HMENU popup, int x, int y, HWND owner);

// The popup window open while a menu runs (null when none); for tests and
// screenshots.
HWND openMenuWindow();

}  // namespace desktop
