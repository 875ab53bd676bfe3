#pragma once
// Our own Print and Page Setup dialogs.
//
// The Print dialog offers the printers CUPS knows (combo box 1139, the
// default one selected) and "Print to file" (check box 1040; checked and the
// only way out when there is no printer). A program may give its own
// template (PD_ENABLEPRINTTEMPLATE): it must hold those two controls and
// OK and Cancel, and may add its own. A hook procedure (PD_ENABLEPRINTHOOK)
// sees every message of the dialog first, WM_INITDIALOG with the PRINTDLG as
// its lParam; a message it handles (non-zero) gets no standard handling. On
// OK the dialog fills the setup, the print-to-file flag and, with
// PD_RETURNDC, a printer device context for the caller to delete.
// PD_RETURNDEFAULT shows nothing: it fills the setup with the default printer.
//
// The Page Setup dialog edits the paper size (combo box 1137), the
// orientation (radio buttons 1056 portrait, 1057 landscape) and the four
// margins (edit fields 1155 left, 1156 top, 1157 right, 1158 bottom) in
// hundredths of a millimetre; a margin that is not a number, or margins that
// leave no room on the paper, keep the dialog open with a message.
#include <cstdint>

#include "desktop/dialog.h"
#include "desktop/printing.h"
#include "desktop/types.h"

namespace desktop {

inline constexpr std::uint32_t PD_NOSELECTION = 0x00000004;
inline constexpr std::uint32_t PD_NOPAGENUMS = 0x00000008;
inline constexpr std::uint32_t PD_PRINTTOFILE = 0x00000020;
inline constexpr std::uint32_t PD_RETURNDC = 0x00000100;
inline constexpr std::uint32_t PD_RETURNDEFAULT = 0x00000400;
inline constexpr std::uint32_t PD_ENABLEPRINTHOOK = 0x00001000;
inline constexpr std::uint32_t PD_ENABLEPRINTTEMPLATE = 0x00004000;

// Control ids of the dialogs.
inline constexpr int kPrintPrinterBox = 1139;
inline constexpr int kPrintToFileBox = 1040;
inline constexpr int kPagePaperBox = 1137;
inline constexpr int kPagePortrait = 1056;
inline constexpr int kPageLandscape = 1057;
inline constexpr int kPageMarginLeft = 1155;
inline constexpr int kPageMarginTop = 1156;
inline constexpr int kPageMarginRight = 1157;
inline constexpr int kPageMarginBottom = 1158;

struct PRINTDLG {
    HWND hwndOwner = nullptr;
    PrinterSetup setup;       // in: the printer to select; out: the chosen one
    HDC hDC = nullptr;        // out with PD_RETURNDC
    std::uint32_t Flags = 0;  // in; out: PD_PRINTTOFILE when printing to a file
    int printTemplate = 0;    // dialog resource id with PD_ENABLEPRINTTEMPLATE
    DLGPROC hook = nullptr;   // with PD_ENABLEPRINTHOOK
    LPARAM lCustData = 0;
};

// True on OK (or with PD_RETURNDEFAULT); false on Cancel or failure.
bool PrintDlg(PRINTDLG* pd);

struct PAGESETUPDLG {
    HWND hwndOwner = nullptr;
    PrinterSetup setup;  // paper and orientation, in and out
    Rect rtMargin;       // hundredths of a millimetre, in and out
};

bool PageSetupDlg(PAGESETUPDLG* psd);

// The Print or Page Setup dialog running now, or null.
HWND activePrintDialog();

}  // namespace desktop
