// The Print and Page Setup dialogs.
#include "desktop/print_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/controls.h"
#include "desktop/dialog.h"
#include "desktop/message_box.h"
#include "desktop/resources.h"
#include "desktop/window.h"

namespace desktop {

namespace {

// The code reaches the combo box and the check box through kPrintPrinterBox and kPrintToFileBox,
// so the numbers here must stay equal to those constants. 1 and 2 are IDOK and IDCANCEL.
constexpr const char* kPrintTemplate = R"dlg(DIALOG 0 0 240 90
STYLE WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
CAPTION "Print"
CONTROL "&Printer:" -1 STATIC SS_LEFT 7 10 40 8
CONTROL "" 1139 COMBOBOX CBS_DROPDOWNLIST|WS_TABSTOP 50 8 183 80
CONTROL "Print to fi&le" 1040 BUTTON BS_AUTOCHECKBOX|WS_TABSTOP 50 28 120 10
CONTROL "OK" 1 BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP 126 68 50 14
CONTROL "Cancel" 2 BUTTON BS_PUSHBUTTON|WS_TABSTOP 183 68 50 14
)dlg";

// The controls stand in tab order, which runs left, right, top, bottom for the margins, unlike
// kMarginIds. WS_GROUP on the first radio button starts the group that the second one belongs to.
constexpr const char* kPageSetupTemplate = R"dlg(DIALOG 0 0 220 150
STYLE WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
CAPTION "Page Setup"
CONTROL "Paper" -1 BUTTON BS_GROUPBOX 7 5 206 32
CONTROL "Si&ze:" -1 STATIC SS_LEFT 14 19 30 8
CONTROL "" 1137 COMBOBOX CBS_DROPDOWNLIST|WS_TABSTOP 48 17 158 80
CONTROL "Orientation" -1 BUTTON BS_GROUPBOX 7 41 70 46
CONTROL "P&ortrait" 1056 BUTTON BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP 14 54 58 10
CONTROL "L&andscape" 1057 BUTTON BS_AUTORADIOBUTTON 14 70 58 10
CONTROL "Margins (1/100 mm)" -1 BUTTON BS_GROUPBOX 83 41 130 46
CONTROL "&Left:" -1 STATIC SS_LEFT 89 54 22 8
CONTROL "" 1155 EDIT ES_AUTOHSCROLL|WS_TABSTOP 112 52 32 12
CONTROL "&Right:" -1 STATIC SS_LEFT 149 54 24 8
CONTROL "" 1157 EDIT ES_AUTOHSCROLL|WS_TABSTOP 174 52 32 12
CONTROL "&Top:" -1 STATIC SS_LEFT 89 70 22 8
CONTROL "" 1156 EDIT ES_AUTOHSCROLL|WS_TABSTOP 112 68 32 12
CONTROL "&Bottom:" -1 STATIC SS_LEFT 149 70 24 8
CONTROL "" 1158 EDIT ES_AUTOHSCROLL|WS_TABSTOP 174 68 32 12
CONTROL "OK" 1 BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP 106 128 50 14
CONTROL "Cancel" 2 BUTTON BS_PUSHBUTTON|WS_TABSTOP 163 128 50 14
)dlg";

// Set by both dialog procedures at WM_INITDIALOG and put back by PrintDlg and PageSetupDlg when
// their dialog ends. Until a nested dialog gets that message, this still names the outer one.
HWND g_active = nullptr;

// The Print dialog's run.
struct PrintRun {
    PRINTDLG* pd = nullptr;
    // Kept in the order of the combo box items, so that the selected index leads back to a name. A
    // box that sorts its items would break this link.
    std::vector<std::string> printers;
};
// Points at a local of the running PrintDlg, so it is valid only while that dialog runs; printProc
// ignores messages while it is null.
PrintRun* g_print = nullptr;

void fillPrinters(HWND dialog, PrintRun& run) {
    PRINTDLG& pd = *run.pd;
    run.printers = listPrinters();
    std::string wanted = pd.setup.printer.empty() ? defaultPrinter() : pd.setup.printer;
    // Starts at the first printer, which stays selected when the wanted one is not in the list.
    // With printers A, B, C, wanting B selects 1 and wanting X selects 0; an empty list gives -1,
    // no selection.
    int selected = run.printers.empty() ? -1 : 0;
    for (std::size_t i = 0; i < run.printers.size(); ++i) {
        SendDlgItemMessage(dialog, kPrintPrinterBox, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(run.printers[i].c_str()));
        if (run.printers[i] == wanted) selected = static_cast<int>(i);
    }
    SendDlgItemMessage(dialog, kPrintPrinterBox, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    // Without a printer the only way out is a file.
    const bool toFile = run.printers.empty() || (pd.Flags & PD_PRINTTOFILE) != 0;
    CheckDlgButton(dialog, kPrintToFileBox, toFile ? BST_CHECKED : BST_UNCHECKED);
    // Both controls are locked, so the checked file box cannot be cleared and OK always yields
    // PD_PRINTTOFILE.
    if (run.printers.empty()) {
        EnableWindow(GetDlgItem(dialog, kPrintPrinterBox), false);
        EnableWindow(GetDlgItem(dialog, kPrintToFileBox), false);
    }
}

void takePrinterChoice(HWND dialog, PrintRun& run) {
    PRINTDLG& pd = *run.pd;
    const int index = static_cast<int>(SendDlgItemMessage(dialog, kPrintPrinterBox, CB_GETCURSEL, 0, 0));
    // Without a selection the index is negative and the caller's printer name stays as it was.
    if (index >= 0 && index < static_cast<int>(run.printers.size()))
        pd.setup.printer = run.printers[static_cast<std::size_t>(index)];
    if (IsDlgButtonChecked(dialog, kPrintToFileBox) == BST_CHECKED)
        pd.Flags |= PD_PRINTTOFILE;
    else
        pd.Flags &= ~PD_PRINTTOFILE;
}

// Runs its own setup first, then the caller's hook, then the default handling. A nonzero result of
// the hook ends the message there, except for WM_INITDIALOG; a hook that handles OK itself
// therefore also keeps takePrinterChoice from running.
LRESULT printProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    PrintRun* run = g_print;
    if (!run) return 0;
    PRINTDLG& pd = *run->pd;
    if (message == WM_INITDIALOG) {
        g_active = dialog;
        // Has to come before the hook, which can then find the controls filled and change them.
        fillPrinters(dialog, *run);
    }
    if ((pd.Flags & PD_ENABLEPRINTHOOK) && pd.hook) {
        // At WM_INITDIALOG the hook gets the address of the PRINTDLG, its way to the caller's
        // data; other messages pass their lParam unchanged.
        const LPARAM hookParam = message == WM_INITDIALOG ? reinterpret_cast<LPARAM>(&pd) : lParam;
        if (LRESULT handled = pd.hook(dialog, message, wParam, hookParam); handled && message != WM_INITDIALOG)
            return handled;
    }
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND: {
        const int id = static_cast<int>(LOWORD(wParam));
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        } else if (id == IDOK) {
            // The choice must be stored before the dialog ends, because its controls are read
            // here.
            takePrinterChoice(dialog, *run);
            EndDialog(dialog, IDOK);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Page Setup

struct PageRun {
    PAGESETUPDLG* psd = nullptr;
};
PageRun* g_page = nullptr;

// Same order as the fields in marginField: index i must name the same side in both, or margins
// would be swapped.
constexpr int kMarginIds[4] = {kPageMarginLeft, kPageMarginTop, kPageMarginRight, kPageMarginBottom};

// Lets loops address a Rect's sides by number, 0 to 3; i is not checked. The Rect holds four
// distances from the paper's edges here, not two corners.
int* marginField(Rect& r, int i) {
    int* fields[4] = {&r.left, &r.top, &r.right, &r.bottom};
    return fields[i];
}

void initialisePageSetup(HWND dialog, PAGESETUPDLG& psd) {
    const auto& papers = paperSizes();
    // A paper code that is not in the table shows the first paper, and OK then stores that paper's
    // code.
    int selected = 0;
    for (std::size_t i = 0; i < papers.size(); ++i) {
        char text[64];
        // %g leaves out needless zeros, so 210.0 shows as 210 and 215.9 as 215.9. A longer text is
        // cut to 63 characters.
        std::snprintf(text, sizeof text, "%s (%g x %g mm)", papers[i].name, papers[i].widthMm,
                      papers[i].heightMm);
        SendDlgItemMessage(dialog, kPagePaperBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (papers[i].code == psd.setup.paperSize) selected = static_cast<int>(i);
    }
    SendDlgItemMessage(dialog, kPagePaperBox, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    // Any orientation other than DMORIENT_LANDSCAPE shows as portrait.
    CheckRadioButton(dialog, kPagePortrait, kPageLandscape,
                     psd.setup.orientation == DMORIENT_LANDSCAPE ? kPageLandscape : kPagePortrait);
    for (int i = 0; i < 4; ++i) SetDlgItemInt(dialog, kMarginIds[i], *marginField(psd.rtMargin, i), true);
}

// Takes the dialog's values; false (with a message) when a margin is not a
// number or the margins leave no room on the paper.
bool acceptPageSetup(HWND dialog, PAGESETUPDLG& psd) {
    const auto& papers = paperSizes();
    int index = static_cast<int>(SendDlgItemMessage(dialog, kPagePaperBox, CB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(papers.size())) index = 0;
    const PaperSize& paper = papers[static_cast<std::size_t>(index)];
    const int orientation = IsDlgButtonChecked(dialog, kPageLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                                      : DMORIENT_PORTRAIT;
    // Collected in a local and copied at the end, so a refused entry leaves the caller's structure
    // untouched.
    Rect margins;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Read as signed, so that an entry of -5 arrives as -5 and is caught by the test below. An
        // empty field leaves ok false.
        const int v = static_cast<int>(GetDlgItemInt(dialog, kMarginIds[i], &ok, true));
        if (!ok || v < 0) {
            MessageBox(dialog, "A margin must be a number of hundredths of a millimetre, 0 or more.",
                       "Page Setup", MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog, kMarginIds[i]));
            return false;
        }
        *marginField(margins, i) = v;
    }
    const bool landscape = orientation == DMORIENT_LANDSCAPE;
    // Landscape swaps the sides, and the factor turns millimetres into the margins' unit. A 210 x
    // 297 sheet in portrait is 21000 wide: left 10000 with right 11000 is refused, with 10999 it
    // passes.
    const double wide = (landscape ? paper.heightMm : paper.widthMm) * 100.0;
    const double high = (landscape ? paper.widthMm : paper.heightMm) * 100.0;
    if (margins.left + margins.right >= wide || margins.top + margins.bottom >= high) {
        MessageBox(dialog, "The margins leave no room on the paper.", "Page Setup", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    psd.setup.paperSize = paper.code;
    psd.setup.orientation = orientation;
    psd.rtMargin = margins;
    return true;
}

LRESULT pageSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    PageRun* run = g_page;
    if (!run) return 0;
    switch (message) {
    case WM_INITDIALOG:
        g_active = dialog;
        initialisePageSetup(dialog, *run->psd);
        return 1;
    case WM_COMMAND: {
        const int id = static_cast<int>(LOWORD(wParam));
        // A refused OK does not end the dialog, so the user can correct the values and try again.
        if (id == IDCANCEL)
            EndDialog(dialog, IDCANCEL);
        else if (id == IDOK && acceptPageSetup(dialog, *run->psd))
            EndDialog(dialog, IDOK);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace

HWND activePrintDialog() { return g_active; }

// Runs the dialog modally and returns true only for OK, with the choices in pd. hDC is cleared
// first, so a null value there means that no device context was made.
bool PrintDlg(PRINTDLG* pd) {
    if (!pd) return false;
    pd->hDC = nullptr;
    // No dialog runs; only the printer name is filled in.
    if (pd->Flags & PD_RETURNDEFAULT) {
        pd->setup.printer = defaultPrinter();
        return true;
    }
    PrintRun run;
    run.pd = pd;
    // The previous run is remembered because a hook can open another Print dialog from inside this
    // one; without restoring it, the outer procedure would work on a run that is gone.
    PrintRun* outer = g_print;
    HWND outerActive = g_active;
    g_print = &run;
    std::intptr_t result;
    const LPARAM param = reinterpret_cast<LPARAM>(pd);
    // A caller's template still runs under printProc, so it needs the same control ids to have its
    // printer list filled and read.
    if ((pd->Flags & PD_ENABLEPRINTTEMPLATE) && pd->printTemplate) {
        result = DialogBoxParam(nullptr, pd->printTemplate, pd->hwndOwner, printProc, param);
    } else {
        DialogTemplate t;
        parseDialogTemplate(kPrintTemplate, t);
        result = DialogBoxIndirectParam(t, pd->hwndOwner, printProc, param);
    }
    g_print = outer;
    g_active = outerActive;
    // Cancel and a dialog that could not be created both end here.
    if (result != IDOK) return false;
    if (pd->Flags & PD_RETURNDC) {
        pd->hDC = CreatePrinterDC(pd->setup);
        // The choices are already stored in pd at this point, although the call reports failure.
        if (!pd->hDC) return false;
    }
    return true;
}

// Works like PrintDlg but has no hook and no template of the caller's. The procedure finds its
// data through g_page, hence the 0 as parameter, and psd changes only when acceptPageSetup accepts
// the values.
bool PageSetupDlg(PAGESETUPDLG* psd) {
    if (!psd) return false;
    PageRun run;
    run.psd = psd;
    PageRun* outer = g_page;
    HWND outerActive = g_active;
    g_page = &run;
    DialogTemplate t;
    parseDialogTemplate(kPageSetupTemplate, t);
    const std::intptr_t result = DialogBoxIndirectParam(t, psd->hwndOwner, pageSetupProc, 0);
    g_page = outer;
    g_active = outerActive;
    return result == IDOK;
}

}  // namespace desktop
