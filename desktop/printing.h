#pragma once
// Printers: paper sizes, the printer setup (paper, orientation, resolution
// and the CUPS destination), printer device contexts and print jobs.
//
// A printer device context is a memory device context whose surface is the
// printable area of one sheet at the printer's resolution. A job runs
// StartDoc, then StartPage / drawing / EndPage for every sheet, then EndDoc
// (or AbortDoc). Each finished page is laid onto a Cairo PDF or PostScript
// page of the paper's size. EndDoc either leaves the document in the output
// file named in StartDoc (".pdf" gives PDF, any other name PostScript; the
// file is written beside its target and renamed over it only when the job
// ends well) or, without an output file, hands a PDF to CUPS by running "lp"
// with an argument vector (never through a shell) and removes it.
//
// Every failing call leaves a sentence for the user in printErrorText().
#include <string>
#include <vector>

#include "desktop/types.h"

namespace desktop {

// Paper codes of the printer setup.
inline constexpr int DMPAPER_LETTER = 1;
inline constexpr int DMPAPER_LEGAL = 5;
inline constexpr int DMPAPER_A3 = 8;
inline constexpr int DMPAPER_A4 = 9;
inline constexpr int DMPAPER_A5 = 11;
// Orientations.
inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;

struct PaperSize {
    int code = 0;
    const char* name = "";
    double widthMm = 0.0;  // portrait
    double heightMm = 0.0;
};
// The paper sizes offered, in the order a list shows them.
const std::vector<PaperSize>& paperSizes();
// The paper of a code, nullptr for an unknown one.
const PaperSize* findPaperSize(int code);

// The setup of one printer: what a print or page-setup dialog edits.
struct PrinterSetup {
    std::string printer;  // CUPS destination; empty: the system's default
    int paperSize = DMPAPER_A4;
    int orientation = DMORIENT_PORTRAIT;
    int resolution = 300;  // dots per inch on both axes, 72 to 1440
};

// The destinations CUPS knows ("lpstat -e") and its default destination
// ("lpstat -d"); empty when CUPS's tools are missing or know none.
std::vector<std::string> listPrinters();
std::string defaultPrinter();

// Printer facts of GetDeviceCaps (the others answer as for any device:
// HORZRES and VERTRES the printable size in dots, LOGPIXELSX/Y the
// resolution). Displays and bitmaps answer 0.
inline constexpr int PHYSICALWIDTH = 110;  // dots
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;  // unprintable border at the left, dots
inline constexpr int PHYSICALOFFSETY = 113;

// A printer device context for the setup; nullptr for an unknown paper or a
// resolution out of range. Delete it with DeleteDC (a running job is aborted).
HDC CreatePrinterDC(const PrinterSetup& setup);
// Whether the device context is a printer's.
bool IsPrinterDC(HDC hdc);

struct DOCINFO {
    const char* lpszDocName = nullptr;  // the job's title
    const char* lpszOutput = nullptr;   // a file to write, or nullptr: the printer
};

// Each returns a value above 0 on success and 0 or less on failure.
int StartDoc(HDC hdc, const DOCINFO* info);
// Starts a sheet: the surface becomes a white page, the clipping is reset.
int StartPage(HDC hdc);
// Lays the sheet onto the document's page.
int EndPage(HDC hdc);
// Finishes the document and delivers it (file or CUPS).
int EndDoc(HDC hdc);
// Drops the job and whatever it wrote.
int AbortDoc(HDC hdc);

// Why the last failing printing call failed.
std::string printErrorText();

// The program CUPS spools with ("lp"); tests point it at a stand-in.
void setSpoolProgram(const std::string& program);

}  // namespace desktop
