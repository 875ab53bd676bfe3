#pragma once
// Printing: File > Page Setup and File > Print. The print dialog (our own,
// extended with the program's options in dialog 7000 "Print 2D" or 7001
// "Print 3D") decides what is printed, at which scale and over how many
// sheets, shows the sheet tiling in its "PRINTPAGE" preview control, and the
// job is then printed sheet by sheet through a PrinterDevice while the page
// layout is current, so that every transform and primitive draws onto the
// sheet.
#include <memory>
#include <string>
#include <vector>

#include "desktop/printing.h"
#include "desktop/types.h"
#include "planview/print_model.h"

// The page settings kept with the preferences: paper code, orientation code
// and the margins left, top, right, bottom in hundredths of a millimetre.
struct PrintSettings {
    int paperSize = desktop::DMPAPER_A4;
    int orientation = desktop::DMORIENT_PORTRAIT;
    int margins[4] = {0, 0, 0, 0};
};
extern PrintSettings printSettings;

// The printer setup of the run: the print dialog's and the page-setup
// dialog's copies, the page-setup margins, whether the printer still has to
// be set up and whether the user picked another printer in the dialog.
struct PrinterSetupState {
    desktop::PrinterSetup printDialog;
    desktop::PrinterSetup pageSetup;
    int pageMargins[4] = {0, 0, 0, 0};
    bool notSetUp = true;
    bool printerChanged = false;
};
PrinterSetupState& printerSetup();

// One print job's device.
class PrinterDevice {
public:
    PrinterDevice(desktop::HDC dc, bool printToFile) : dc_(dc), printToFile_(printToFile) {}
    virtual ~PrinterDevice();
    PrinterDevice(const PrinterDevice&) = delete;
    PrinterDevice& operator=(const PrinterDevice&) = delete;

    // Asks for the print file first when printing to a file (cancel: false).
    virtual bool startDocument();
    virtual bool endDocument();
    // On success the printer DC becomes the current draw target and the one
    // before is remembered; on failure nothing is remembered.
    virtual bool startPage();
    // Ends the page and makes the remembered target current again.
    virtual bool endPage();
    virtual bool abort();
    // Clips the current DC to the rectangle widened by one unit on every side.
    virtual void setClipRect(const desktop::Rect& rect);

    desktop::HDC dc() const { return dc_; }
    bool printToFile() const { return printToFile_; }
    std::string outputFile;
    bool pageStarted() const { return pageStarted_; }

private:
    desktop::HDC dc_ = nullptr;
    desktop::HDC previous_ = nullptr;
    bool printToFile_ = false;
    bool pageStarted_ = false;
};

// The resolutions a 3D print offers: 72 to 1440 dots per inch.
void fillPrintResolutions();
const std::vector<int>& printResolutions();

// Printer helpers.
bool createPrinterDC(desktop::HDC& dc);
int printerResolutionX(desktop::HDC dc);
int printerResolutionY(desktop::HDC dc);
bool usablePageWidth(double& metres);
bool usablePageHeight(double& metres);
bool printerMarginCorrections(Point2D& leftTop, Point2D& rightBottom);
int availableMemoryKB();
bool initDefaultPrinter();
void syncPrinterSetup(bool fromPrintDialog);

// Dialogs.
std::unique_ptr<PrinterDevice> runPrintDialog(PrintJobRecord& job);
bool runPageSetupDialog();
bool selectPrintFileName(PrinterDevice& device);
// The Save As dialog for an output file: the filter and title from the string
// table, the extension added when none is typed, replacing a file asked
// first; it starts with the path offered (empty: none). False when it was
// cancelled or failed (the dialog's error says which).
bool askOutputFileName(desktop::HWND owner, int filterText, int titleText, const char* extension,
                       std::string& path, const std::string& offered = {});
desktop::LRESULT print2DDialogHook(desktop::HWND dialog, desktop::UINT message, desktop::WPARAM wParam,
                                   desktop::LPARAM lParam);
desktop::LRESULT print3DDialogHook(desktop::HWND dialog, desktop::UINT message, desktop::WPARAM wParam,
                                   desktop::LPARAM lParam);
desktop::LRESULT printPageProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                               desktop::LPARAM lParam);

// Commands: File > Print (210) and File > Page Setup (209).
void printDrawing();
void pageSetupCommand();

// The sheets of a job through the device (the print loop of printDrawing);
// false when the job could not be started or ended, or a page failed. A
// failure is told to the user.
bool printPages(PrinterDevice& device, const PrintJobRecord& job);
// Draws sheet pageNumber of pageCount onto the current page; false when the
// job is to stop (a 3D rendering cancelled).
bool printSinglePage(int pageNumber, int pageCount);
