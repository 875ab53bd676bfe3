#pragma once
// A dialog that shows every standard control in its usual states (checked,
// mixed, disabled, selected, focused), for the screenshot tests of the
// headless and the X11 backends.
#include <string>

#include "desktop/controls.h"
#include "desktop/dialog.h"
#include "desktop/window.h"

namespace control_gallery {

constexpr const char* kTemplate = R"(DIALOG 4 4 260 192
CAPTION "Controls"
CONTROL "&Name:" -1 STATIC SS_LEFT 8 10 36 8
CONTROL "Contour 5" 101 EDIT ES_AUTOHSCROLL|WS_TABSTOP 46 8 100 12
CONTROL "Locked" 102 EDIT ES_AUTOHSCROLL|WS_TABSTOP|WS_DISABLED 46 24 100 12
CONTROL "Options" -1 BUTTON BS_GROUPBOX 8 40 138 62
CONTROL "&Snap to grid" 103 BUTTON BS_AUTOCHECKBOX|WS_TABSTOP 14 52 120 10
CONTROL "&Mixed state" 104 BUTTON BS_AUTO3STATE|WS_TABSTOP 14 64 120 10
CONTROL "&Plan view" 105 BUTTON BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP 14 76 60 10
CONTROL "&3D view" 106 BUTTON BS_AUTORADIOBUTTON 76 76 60 10
CONTROL "Unavailable" 107 BUTTON BS_AUTOCHECKBOX|WS_DISABLED|WS_GROUP 14 88 120 10
CONTROL "" 108 LISTBOX LBS_NOTIFY|WS_VSCROLL|WS_TABSTOP 8 108 138 50
CONTROL "" 109 COMBOBOX CBS_DROPDOWNLIST|WS_TABSTOP 8 164 138 60
CONTROL "Notes\r\nsecond line" 110 EDIT ES_MULTILINE|ES_WANTRETURN|WS_TABSTOP 156 8 96 40
CONTROL "" 111 SCROLLBAR SBS_HORZ 156 54 96 10
CONTROL "" -1 STATIC SS_ETCHEDFRAME 156 70 78 40
CONTROL "Disabled text" 113 STATIC SS_LEFT|WS_DISABLED 162 80 68 8
CONTROL "" 112 SCROLLBAR SBS_VERT 240 70 12 70
CONTROL "OK" 1 BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP 156 146 46 14
CONTROL "Cancel" 2 BUTTON WS_TABSTOP 206 146 46 14
CONTROL "Help" 9 BUTTON WS_TABSTOP|WS_DISABLED 156 166 46 14
)";

// Opens the gallery as a shown modeless dialog with the keyboard focus on OK.
inline desktop::HWND open() {
    using namespace desktop;
    DialogTemplate t;
    if (!parseDialogTemplate(kTemplate, t)) return nullptr;
    HWND dlg = CreateDialogIndirectParam(t, nullptr, nullptr, 0);
    if (!dlg) return nullptr;
    for (const char* s :
         {"Boundary", "Contours", "Ditch", "Grid", "Points", "Pond", "Ridge", "Road", "Slope", "Wall"})
        SendDlgItemMessage(dlg, 108, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessage(dlg, 108, LB_SETCURSEL, 2, 0);
    for (const char* s : {"Metres", "Feet", "Yards"})
        SendDlgItemMessage(dlg, 109, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessage(dlg, 109, CB_SETCURSEL, 0, 0);
    CheckDlgButton(dlg, 103, BST_CHECKED);
    CheckDlgButton(dlg, 104, BST_INDETERMINATE);
    CheckDlgButton(dlg, 105, BST_CHECKED);
    for (int id : {111, 112}) {
        SetScrollRange(GetDlgItem(dlg, id), SB_CTL, 0, 100, false);
        SetScrollPos(GetDlgItem(dlg, id), SB_CTL, 30, false);
    }
    ShowWindow(dlg, SW_SHOW);
    SetActiveWindow(dlg);
    SetFocus(GetDlgItem(dlg, IDOK));
    // Paints the dialog and every control now.
    MSG m;
    while (PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&m);
    return dlg;
}

// A control's rectangle in the dialog window's coordinates (frame included).
inline desktop::Rect placeOf(desktop::HWND dlg, int id) {
    using namespace desktop;
    Rect outer, r;
    GetWindowRect(dlg, &outer);
    GetWindowRect(GetDlgItem(dlg, id), &r);
    return {r.left - outer.left, r.top - outer.top, r.right - outer.left, r.bottom - outer.top};
}

}  // namespace control_gallery
