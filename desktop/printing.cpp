/*
 * Lists CUPS printers and turns drawing on a device context into a PDF or PostScript document that
 * is saved or spooled. CreatePrinterDC attaches a PrinterState to a memory device context, where
 * the job calls find it again through printerOf. StartDoc opens a Cairo document on a work file,
 * StartPage selects a white bitmap to draw on, EndPage paints that bitmap onto the document, and
 * EndDoc renames the work file or passes it to the spool program. The flags inDocument and inPage
 * enforce this order of calls. Failure sentences go into the shared g_error.
 */
#include "desktop/printing.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "desktop/file_modes.h"
#include "desktop/gdi.h"
#include "desktop/gdi_internal.h"
#include "desktop/gdi_objects.h"

extern char** environ;

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
constexpr int kMinResolution = 72;
constexpr int kMaxResolution = 1440;

// Holds the sentence of the latest recorded failure. A later success does not clear it, so read it
// only right after a call that failed.
std::string g_error;
std::string g_spoolProgram = "lp";

bool fail(std::string why) {
    g_error = std::move(why);
    return false;
}
// The failure value of the job calls.
int refuse(std::string why) {
    fail(std::move(why));
    return 0;
}

// ---------------------------------------------------------------------------
// Running CUPS's tools: an argument vector, never a shell.

struct ProgramRun {
    bool started = false;  // false: the program could not be started (missing)
    // A program ended by a signal counts as started but keeps -1 here, so a caller testing for 0
    // sees a failure.
    int exitStatus = -1;   // its exit status; -1 when it did not exit normally
    std::string output;    // standard output
    std::string errors;    // standard error, for the message of a failure
};

// Reads a pipe to its end.
std::string drain(int fd) {
    // A read interrupted by a signal is repeated. End of file and any other error both end the
    // loop, so text read before an error is still returned.
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return text;
}

// Runs args[0] with both outputs captured and waits for it to end. The file actions take effect in
// the child in the order they are added: input comes from /dev/null, so a tool that reads it gets
// end of file instead of waiting, then the pipes become descriptors 1 and 2. An empty list or a
// failed pipe returns with started still false.
ProgramRun runProgram(const std::vector<std::string>& args) {
    ProgramRun run;
    if (args.empty()) return run;
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn. The list has to end with
    // a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2], err[2];
    if (::pipe(out) != 0) return run;
    if (::pipe(err) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends had to be closed before this point: while one is open, drain never
    // reaches the end of its pipe.
    if (rc == 0) {
        // The tools write little; standard error is read after standard
        // output, which cannot block on a full error pipe for these outputs.
        run.output = drain(out[0]);
        run.errors = drain(err[0]);
    }
    ::close(out[0]);
    ::close(err[0]);
    if (rc != 0) return run;
    int status = 0;
    // Collects the child so that no zombie process stays behind, and repeats the wait when a
    // signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program that cannot be executed ends the child with status 127.
    run.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paper

const std::vector<PaperSize>& paperSizes() {
    static const std::vector<PaperSize> sizes = {
        {DMPAPER_A4, "A4", 210.0, 297.0},       {DMPAPER_A3, "A3", 297.0, 420.0},
        {DMPAPER_A5, "A5", 148.0, 210.0},       {DMPAPER_LETTER, "Letter", 215.9, 279.4},
        {DMPAPER_LEGAL, "Legal", 215.9, 355.6},
    };
    return sizes;
}

// The pointer stays valid for the whole run, because the table is a static that is not changed
// after it is built.
const PaperSize* findPaperSize(int code) {
    for (const PaperSize& p : paperSizes())
        if (p.code == code) return &p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// CUPS destinations

std::vector<std::string> listPrinters() {
    std::vector<std::string> names;
    ProgramRun run = runProgram({"lpstat", "-e"});
    if (!run.started || run.exitStatus != 0) return names;
    std::size_t start = 0;
    // Each pass takes one line and steps over its newline. For "Office\nLab" the passes cover 0 to
    // 6 and 7 to 10; the end of the text stands in for the missing last newline, and start becomes
    // 11, which ends the loop.
    while (start < run.output.size()) {
        std::size_t end = run.output.find('\n', start);
        if (end == std::string::npos) end = run.output.size();
        std::string name = firstLine(run.output.substr(start, end - start));
        if (!name.empty()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

std::string defaultPrinter() {
    // "system default destination: NAME", or "no system default destination".
    ProgramRun run = runProgram({"lpstat", "-d"});
    if (!run.started || run.exitStatus != 0) return {};
    std::string line = firstLine(run.output);
    // In "system default destination: Office" the separator is at 26, so the name starts at 28.
    // The answer for no default has no ": " and gives an empty name.
    std::size_t colon = line.find(": ");
    if (colon == std::string::npos) return {};
    return line.substr(colon + 2);
}

// An empty name restores "lp". A name without a slash is searched for in PATH by posix_spawnp.
void setSpoolProgram(const std::string& program) { g_spoolProgram = program.empty() ? "lp" : program; }

std::string printErrorText() { return g_error; }

// ---------------------------------------------------------------------------
// Printer device contexts

// The page and job of a printer device context.
struct PrinterState {
    PrinterSetup setup;
    int physicalWidth = 0;  // dots
    int physicalHeight = 0;
    // Our outputs print to the paper's edge: no unprintable border.
    int offsetX = 0;
    int offsetY = 0;
    int printableWidth = 0;
    int printableHeight = 0;

    bool inDocument = false;
    bool inPage = false;
    // Set when EndPage fails, so that EndDoc refuses to deliver a document with a page missing.
    // StartDoc clears it.
    bool pageFailed = false;
    std::string title;
    std::string target;    // the output file; empty: CUPS
    // While this is not empty, the file belongs to the job and dropDocument removes it. EndDoc
    // clears it after a successful rename, because the file is then the finished output.
    std::string workPath;  // the file being written
    cairo_surface_t* document = nullptr;
    cairo_t* context = nullptr;
    HBITMAP page = nullptr;  // the sheet being drawn
    // The bitmap StartPage found in the device context; dropPage selects it back.
    HBITMAP replaced = nullptr;

    // Cairo sizes PDF and PostScript pages in points, 72 to the inch. A4 at 300 dots per inch is
    // 2480 dots wide, which gives 2480 * 72 / 300 = 595.2 points.
    double pagePointsWide() const { return physicalWidth * kPointsPerInch / setup.resolution; }
    double pagePointsHigh() const { return physicalHeight * kPointsPerInch / setup.resolution; }
};

namespace {

// Gives null both for a handle that is not live and for a device context that has no printer.
PrinterState* printerOf(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->printer : nullptr;
}

// Clearing the pointers makes a second call harmless; EndDoc relies on this when dropDocument
// closes the surface again.
void closeDocumentSurface(PrinterState& p) {
    if (p.context) cairo_destroy(p.context);
    if (p.document) cairo_surface_destroy(p.document);
    p.context = nullptr;
    p.document = nullptr;
}

void dropPage(HDC hdc, PrinterState& p) {
    // The old bitmap goes back first, so that the page is no longer selected when it is deleted.
    // Without a page only the fields are reset, so the call may be repeated.
    if (p.page) {
        SelectObject(hdc, p.replaced);
        DeleteObject(p.page);
    }
    p.page = nullptr;
    p.replaced = nullptr;
    p.inPage = false;
}

// Ends the job and removes what it wrote.
void dropDocument(HDC hdc, PrinterState& p) {
    dropPage(hdc, p);
    closeDocumentSurface(p);
    if (!p.workPath.empty()) {
        // With an error code the removal does not throw on a file system error; a failure to
        // remove the file is ignored.
        std::error_code ec;
        fs::remove(p.workPath, ec);
    }
    p.workPath.clear();
    p.inDocument = false;
    p.pageFailed = false;
}

bool endsWithPdf(const std::string& path) {
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".pdf") == 0;
}

// A fresh file in the folder of 'near' (or the temporary folder) whose name
// ends as 'suffix'; its path, or empty. A file that will take near's place
// gets the permissions every written file gets; a spool file stays the
// user's own.
std::string makeWorkFile(const std::string& near, const char* suffix) {
    std::string folder;
    if (near.empty()) {
        std::error_code ec;
        folder = fs::temp_directory_path(ec).string();
        if (ec) folder = "/tmp";
    } else {
        // The work file shares the target's folder, which keeps the later rename within one
        // directory. A bare name such as "report.pdf" has no parent folder and uses ".".
        folder = fs::path(near).parent_path().string();
        if (folder.empty()) folder = ".";
    }
    std::string pattern = folder + "/.lumbrix-print-XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps overwrites the six X's in place, hence the writable buffer with its own terminator,
    // and uses the suffix length to find them. It creates the file with access for its owner only.
    int fd = ::mkstemps(name.data(), static_cast<int>(std::strlen(suffix)));
    if (fd < 0) return {};
    if (!near.empty()) ::fchmod(fd, newFileMode(near));
    ::close(fd);
    return name.data();
}

bool spoolToCups(const PrinterState& p) {
    // For printer "Office" and title "Letter" the arguments are lp -d Office -t Letter -- and the
    // work path. Without a printer, -d is left out and CUPS picks its default. The "--" ends the
    // options.
    std::vector<std::string> args = {g_spoolProgram};
    if (!p.setup.printer.empty()) {
        args.push_back("-d");
        args.push_back(p.setup.printer);
    }
    if (!p.title.empty()) {
        args.push_back("-t");
        args.push_back(p.title);
    }
    args.push_back("--");
    args.push_back(p.workPath);
    ProgramRun run = runProgram(args);
    if (!run.started)
        return fail("The print job could not be handed to the printer: \"" + g_spoolProgram +
                    "\" (CUPS) is not installed.");
    if (run.exitStatus != 0) {
        std::string why = firstLine(run.errors);
        std::string who = p.setup.printer.empty() ? std::string("the default printer")
                                                  : "printer \"" + p.setup.printer + "\"";
        return fail("The print job could not be handed to " + who + (why.empty() ? "." : ": " + why));
    }
    return true;
}

}  // namespace

// Needs a non-null p. An index not handled here returns false and leaves value untouched.
bool printerDeviceCaps(const PrinterState* p, int index, int& value) {
    switch (index) {
    case HORZRES:
        value = p->printableWidth;
        return true;
    case VERTRES:
        value = p->printableHeight;
        return true;
    case HORZSIZE:
        // Converts dots back to whole millimetres, rounding by adding 0.5: 2480 * 25.4 / 300 =
        // 209.97 becomes 210.
        value = static_cast<int>(p->printableWidth * kMmPerInch / p->setup.resolution + 0.5);
        return true;
    case VERTSIZE:
        value = static_cast<int>(p->printableHeight * kMmPerInch / p->setup.resolution + 0.5);
        return true;
    case LOGPIXELSX:
    case LOGPIXELSY:
        value = p->setup.resolution;
        return true;
    case BITSPIXEL:
        value = 32;
        return true;
    case PHYSICALWIDTH:
        value = p->physicalWidth;
        return true;
    case PHYSICALHEIGHT:
        value = p->physicalHeight;
        return true;
    case PHYSICALOFFSETX:
        value = p->offsetX;
        return true;
    case PHYSICALOFFSETY:
        value = p->offsetY;
        return true;
    default:
        return false;
    }
}

void releasePrinterState(DeviceContext* dc) {
    PrinterState* p = dc->printer;
    // Dropping a page selects the old bitmap back into dc, so this must run while dc still works
    // as a handle. After dropDocument the following dropPage has nothing left to do.
    if (p->inDocument) dropDocument(dc, *p);
    dropPage(dc, *p);
    dc->printer = nullptr;
    delete p;
}

HDC CreatePrinterDC(const PrinterSetup& setup) {
    const PaperSize* paper = findPaperSize(setup.paperSize);
    if (!paper) {
        fail("The printer setup names an unknown paper size.");
        return nullptr;
    }
    if (setup.resolution < kMinResolution || setup.resolution > kMaxResolution) {
        fail("The printer resolution is out of range.");
        return nullptr;
    }
    auto* p = new PrinterState;
    p->setup = setup;
    // The paper table holds portrait sizes, so landscape swaps the two. Any other orientation
    // value is treated as portrait.
    const bool landscape = setup.orientation == DMORIENT_LANDSCAPE;
    const double wide = landscape ? paper->heightMm : paper->widthMm;
    const double high = landscape ? paper->widthMm : paper->heightMm;
    // Rounds to the nearest dot. A4 portrait at 300 dots per inch gives 2480.3 and 3507.9, so 2480
    // by 3508.
    p->physicalWidth = static_cast<int>(wide / kMmPerInch * setup.resolution + 0.5);
    p->physicalHeight = static_cast<int>(high / kMmPerInch * setup.resolution + 0.5);
    p->printableWidth = p->physicalWidth - 2 * p->offsetX;
    p->printableHeight = p->physicalHeight - 2 * p->offsetY;
    HDC hdc = CreateCompatibleDC(nullptr);
    DeviceContext* dc = liveDC(hdc);
    if (!dc) {
        delete p;
        return nullptr;
    }
    // From here the device context owns p, and releasePrinterState deletes it.
    dc->printer = p;
    return hdc;
}

bool IsPrinterDC(HDC hdc) { return printerOf(hdc) != nullptr; }

int StartDoc(HDC hdc, const DOCINFO* info) {
    PrinterState* p = printerOf(hdc);
    if (!p) return refuse("Not a printer.");
    if (p->inDocument) return refuse("A print job is already running on this printer.");
    // A null info, or null members, gives an untitled job that goes to CUPS.
    p->title = info && info->lpszDocName ? info->lpszDocName : "";
    p->target = info && info->lpszOutput ? info->lpszOutput : "";
    const bool pdf = p->target.empty() || endsWithPdf(p->target);
    p->workPath = makeWorkFile(p->target, pdf ? ".pdf" : ".ps");
    if (p->workPath.empty()) {
        const std::string where = p->target.empty() ? std::string("the temporary folder")
                                                    : "\"" + p->target + "\"";
        return refuse("The print file cannot be written in " + where + ".");
    }
    p->document = pdf ? cairo_pdf_surface_create(p->workPath.c_str(), p->pagePointsWide(), p->pagePointsHigh())
                      : cairo_ps_surface_create(p->workPath.c_str(), p->pagePointsWide(), p->pagePointsHigh());
    // Cairo reports a failed creation through the surface's status, not through a null pointer.
    // dropDocument also removes the work file already made.
    if (cairo_surface_status(p->document) != CAIRO_STATUS_SUCCESS) {
        dropDocument(hdc, *p);
        return refuse("The print file cannot be written.");
    }
    if (pdf && !p->title.empty())
        cairo_pdf_surface_set_metadata(p->document, CAIRO_PDF_METADATA_TITLE, p->title.c_str());
    if (!pdf && !p->title.empty()) cairo_ps_surface_dsc_comment(p->document, ("%%Title: " + p->title).c_str());
    p->context = cairo_create(p->document);
    // Set only once everything is open, so a failed start leaves no job running and StartDoc can
    // be called again.
    p->inDocument = true;
    p->pageFailed = false;
    return 1;
}

int StartPage(HDC hdc) {
    PrinterState* p = printerOf(hdc);
    if (!p) return refuse("Not a printer.");
    if (!p->inDocument) return refuse("No print job was started.");
    if (p->inPage) return refuse("The previous page was not ended.");
    // A sheet takes four bytes per dot, about 35 million bytes for A4 at 300 dots per inch, and
    // grows with the square of the resolution.
    HBITMAP page = CreateBitmap(p->printableWidth, p->printableHeight, 1, 32, nullptr);
    if (!page) return refuse("There is not enough memory for a page at this printer resolution.");
    p->page = page;
    p->replaced = static_cast<HBITMAP>(SelectObject(hdc, page));
    // The clipping is reset before the fill; a region left from the previous sheet would keep
    // parts of this one from being painted white.
    SelectClipRgn(hdc, nullptr);
    PatBlt(hdc, 0, 0, p->printableWidth, p->printableHeight, WHITENESS);
    p->inPage = true;
    return 1;
}

int EndPage(HDC hdc) {
    PrinterState* p = printerOf(hdc);
    if (!p) return refuse("Not a printer.");
    if (!p->inPage) return refuse("No page was started.");
    Bitmap* bits = liveAs<Bitmap>(p->page, OBJ_BITMAP);
    bool ok = bits && bits->bitsPerPixel == 32;
    if (ok) {
        // RGB24 pixels take 32 bits with the top byte unused, which is why only a 32-bit bitmap is
        // accepted. The image borrows the bitmap's memory instead of copying it.
        cairo_surface_t* image = cairo_image_surface_create_for_data(bits->bits(), CAIRO_FORMAT_RGB24,
                                                                     bits->width, bits->height, bits->stride);
        cairo_t* cr = p->context;
        // Save and restore keep the scale to this page. At 300 dots per inch it is 0.24, and
        // without them the second page would be scaled by 0.24 twice.
        cairo_save(cr);
        cairo_scale(cr, kPointsPerInch / p->setup.resolution, kPointsPerInch / p->setup.resolution);
        cairo_set_source_surface(cr, image, p->offsetX, p->offsetY);
        // Printer dots stay sharp when a viewer enlarges the page.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
        // Released before dropPage deletes the bitmap whose memory it uses.
        cairo_surface_destroy(image);
        // A Cairo context keeps its first error, so one test here covers the drawing calls above.
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    }
    dropPage(hdc, *p);
    if (!ok) {
        p->pageFailed = true;
        return refuse("The page could not be written to the print file.");
    }
    return 1;
}

int EndDoc(HDC hdc) {
    PrinterState* p = printerOf(hdc);
    if (!p) return refuse("Not a printer.");
    if (!p->inDocument) return refuse("No print job was started.");
    // A page that was started but not ended is discarded, not printed.
    if (p->inPage) dropPage(hdc, *p);
    // Finishing writes out the rest of the document, so the status is read after it and before the
    // surface is released.
    cairo_surface_finish(p->document);
    const bool written = cairo_surface_status(p->document) == CAIRO_STATUS_SUCCESS && !p->pageFailed;
    closeDocumentSurface(*p);
    if (!written) {
        dropDocument(hdc, *p);
        return refuse("The print file could not be written.");
    }
    bool delivered;
    if (p->target.empty()) {
        delivered = spoolToCups(*p);
    } else {
        std::error_code ec;
        fs::rename(p->workPath, p->target, ec);
        delivered = !ec;
        if (delivered)
            p->workPath.clear();
        else
            fail("The print file \"" + p->target + "\" could not be written: " + ec.message() + ".");
    }
    // Removes the work file after spooling or after a failed rename. After a successful rename
    // workPath is empty, so the delivered file stays.
    dropDocument(hdc, *p);
    return delivered ? 1 : 0;
}

int AbortDoc(HDC hdc) {
    PrinterState* p = printerOf(hdc);
    if (!p) return refuse("Not a printer.");
    if (!p->inDocument) return refuse("No print job was started.");
    dropDocument(hdc, *p);
    return 1;
}

}  // namespace desktop
