#pragma once
// Dialog boxes built from templates: the controls of a template are created
// as children of the dialog window, the dialog procedure gets WM_INITDIALOG
// and the controls' WM_COMMAND notifications, and a modal dialog runs its own
// message loop until the procedure calls EndDialog.
//
// Keyboard navigation (IsDialogMessage): Tab and Shift+Tab move the focus
// through the controls with WS_TABSTOP in template order; the arrow keys move
// inside a group (WS_GROUP starts one; automatic radio buttons are checked as
// the focus reaches them); Enter clicks the focused push button or else the
// default one (DM_GETDEFID; IDOK when none is set); Esc sends IDCANCEL;
// Alt+letter, or the letter alone where the focused control takes no
// characters, picks the control whose text marks that letter with '&' (a
// label passes the focus to the next control).
//
// Dialog template text (resources/dialogs/<id>.dlg, type DIALOG), one entry
// a line, "#" comments:
//   DIALOG x y width height          the box, in dialog units (0 0: centred on the owner)
//   STYLE  WS_POPUP|WS_CAPTION|...   optional; the default is WS_POPUP|WS_CAPTION|WS_SYSMENU
//   CAPTION "text"
//   FONT   points "face"             optional; the default is 8 "MS Shell Dlg"
//   CONTROL "text" id class style x y width height
// Styles are names (WS_, BS_, SS_, ES_, LBS_, CBS_, SBS_, DS_) or numbers
// joined by '|', or 0. Every control is a visible child. The class is a
// standard control class or any class the program registered. A dialog unit
// is a quarter of the font's average character width across and an eighth of
// its height down.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/controls.h"
#include "desktop/message_box.h"
#include "desktop/messages.h"
#include "desktop/types.h"
#include "desktop/window.h"

namespace desktop {

// Dialog styles.
constexpr std::uint32_t DS_MODALFRAME = 0x80;
constexpr std::uint32_t DS_SETFONT = 0x40;
constexpr std::uint32_t DS_CENTER = 0x800;

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr LRESULT DC_HASDEFID = 0x534B;

// The dialog procedure: returns true (non-zero) for a message it handled;
// for WM_INITDIALOG, true asks the dialog to give the focus to the first
// control with WS_TABSTOP (false: the procedure set the focus itself).
using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct DialogItemTemplate {
    std::string text;
    int id = 0;
    std::string className;
    std::uint32_t style = 0;
    Rect rect;  // dialog units: left, top, right, bottom
};

struct DialogTemplate {
    Rect rect;  // dialog units
    std::uint32_t style = 0;
    std::string caption;
    int pointSize = 8;
    std::string face = "MS Shell Dlg";
    std::vector<DialogItemTemplate> items;
};

// Reads a template; false (with "line N: why") on a malformed one.
bool parseDialogTemplate(std::string_view text, DialogTemplate& out, std::string* error = nullptr);
// A style word such as "WS_TABSTOP|BS_AUTOCHECKBOX" or "0x10000"; false for an unknown name.
bool parseStyleWord(std::string_view word, std::uint32_t& out);

// Runs a modal dialog and returns the value given to EndDialog; -1 when the
// dialog cannot be made (missing template, unknown control class). The owner's
// top-level window is disabled while the dialog runs. A quit message ends
// the dialog with IDCANCEL and is queued again for the program's loop.
std::intptr_t DialogBoxParam(void* instance, int templateId, HWND owner, DLGPROC proc, LPARAM param);
std::intptr_t DialogBoxIndirectParam(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param);
// A modeless dialog (shown when the template style has WS_VISIBLE).
HWND CreateDialogParam(void* instance, int templateId, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog with the result (its loop returns once the procedure
// has returned); a modeless dialog is hidden.
bool EndDialog(HWND dialog, std::intptr_t result);
// Handles the keyboard navigation for a message meant for the dialog or one of
// its controls, dispatching it otherwise; false for a message of another window.
bool IsDialogMessage(HWND dialog, MSG* msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, bool previous);
// Converts a rectangle from the dialog's units to pixels.
bool MapDialogRect(HWND dialog, Rect* rect);

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
bool SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
bool SetDlgItemInt(HWND dialog, int id, unsigned value, bool isSigned);
// The item's text as a number; *ok false when it is not one.
unsigned GetDlgItemInt(HWND dialog, int id, bool* ok, bool isSigned);
bool CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks 'check' and clears the other radio buttons with ids first..last.
bool CheckRadioButton(HWND dialog, int first, int last, int check);

// The class name of dialog windows.
inline constexpr const char* kDialogClass = "#32770";

}  // namespace desktop
