/*
 * Prints small jobs through a printer device context and checks the result from outside, reading
 * the finished files back as page counts, sizes and pixels. A job has a fixed order: create the
 * context from a PrinterSetup, StartDoc, then StartPage, drawing and EndPage for each page, then
 * EndDoc, and last DeleteDC. With an output name the job ends in that file; without one it goes to
 * the spool program, which some tests replace with a shell script. Spool program, umask and
 * environment belong to the whole process, so tests that change them put them back.
 */
#include "desktop/printing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/gdi.h"
#include "support/print_oracle.h"

namespace {

namespace fs = std::filesystem;
namespace dt = desktop;
using print_oracle::dark;

// Gives each test a folder of its own and puts all output there, so a temporary file that a job
// leaves behind shows up in strayFiles.
class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "lumbrix-print-XXXXXX").string();
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
    }
    void TearDown() override {
        // The spool program is a process-wide setting; without this reset, the missing program
        // named in one test would also be used by later ones.
        dt::setSpoolProgram("lp");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Files in the folder beside the ones named.
    std::vector<std::string> strayFiles(const std::vector<std::string>& expected) const {
        std::vector<std::string> stray;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string name = e.path().filename().string();
            bool known = false;
            for (const std::string& x : expected) known = known || x == name;
            if (!known) stray.push_back(name);
        }
        return stray;
    }

    std::string dir_;
};

// A page with a vertical bar 3 dots wide centred on x and a horizontal one
// centred on y.
void drawCross(dt::HDC dc, int x, int y) {
    dt::HPEN pen = dt::CreatePen(dt::PS_SOLID, 3, dt::rgb(0, 0, 0));
    // The old pen is kept so that it can be selected again below: in GDI, a pen that is still
    // selected into a context must not be deleted.
    dt::HGDIOBJ old = dt::SelectObject(dc, pen);
    dt::MoveToEx(dc, x, 0, nullptr);
    dt::LineTo(dc, x, dt::GetDeviceCaps(dc, dt::VERTRES));
    dt::MoveToEx(dc, 0, y, nullptr);
    dt::LineTo(dc, dt::GetDeviceCaps(dc, dt::HORZRES), y);
    dt::SelectObject(dc, old);
    dt::DeleteObject(pen);
}

// Prints one cross per page at (100 (i + 1), 50 (i + 1)) dots on page i.
bool printCrosses(dt::HDC dc, const std::string& output, int pages) {
    dt::DOCINFO info;
    info.lpszDocName = "crosses";
    info.lpszOutput = output.empty() ? nullptr : output.c_str();
    // Returns above 0 mean success in these calls. The early exits leave the job open; the
    // caller's DeleteDC ends it.
    if (dt::StartDoc(dc, &info) <= 0) return false;
    for (int i = 0; i < pages; ++i) {
        if (dt::StartPage(dc) <= 0) return false;
        // i counts from 0 but pages from 1: page 2 has i = 1 and its bars at x 200 and y 100.
        // Shifting the cross on each page lets a test tell the pages apart.
        drawCross(dc, 100 * (i + 1), 50 * (i + 1));
        if (dt::EndPage(dc) <= 0) return false;
    }
    return dt::EndDoc(dc) > 0;
}

struct CapsCase {
    int paper;
    int orientation;
    int dpi;
    int width, height;  // dots
};

TEST(PrinterCaps, PaperOrientationAndResolutionGiveTheSheetInDots) {
    // Sizes are rounded to the nearest dot. A4 is 210 by 297 mm, so at 300 dpi 210 / 25.4 * 300 =
    // 2480.3 gives 2480 and 297 / 25.4 * 300 = 3507.9 gives 3508.
    const CapsCase cases[] = {
        {dt::DMPAPER_A4, dt::DMORIENT_PORTRAIT, 300, 2480, 3508},
        {dt::DMPAPER_A4, dt::DMORIENT_LANDSCAPE, 300, 3508, 2480},
        {dt::DMPAPER_LETTER, dt::DMORIENT_PORTRAIT, 100, 850, 1100},
        {dt::DMPAPER_A3, dt::DMORIENT_PORTRAIT, 72, 842, 1191},
    };
    for (const CapsCase& c : cases) {
        dt::PrinterSetup setup;
        setup.paperSize = c.paper;
        setup.orientation = c.orientation;
        setup.resolution = c.dpi;
        dt::HDC dc = dt::CreatePrinterDC(setup);
        ASSERT_NE(dc, nullptr);
        EXPECT_TRUE(dt::IsPrinterDC(dc));
        EXPECT_EQ(dt::GetDeviceCaps(dc, dt::HORZRES), c.width) << c.paper;
        EXPECT_EQ(dt::GetDeviceCaps(dc, dt::VERTRES), c.height) << c.paper;
        EXPECT_EQ(dt::GetDeviceCaps(dc, dt::PHYSICALWIDTH), c.width);
        EXPECT_EQ(dt::GetDeviceCaps(dc, dt::PHYSICALHEIGHT), c.height);
        EXPECT_EQ(dt::GetDeviceCaps(dc, dt::LOGPIXELSX), c.dpi);
        EXPECT_EQ(dt::GetDeviceCaps(dc, dt::LOGPIXELSY), c.dpi);
        dt::DeleteDC(dc);
    }
}

TEST(PrinterCaps, UnknownPaperOrResolutionMakesNoPrinter) {
    dt::PrinterSetup setup;
    setup.paperSize = 999;
    EXPECT_EQ(dt::CreatePrinterDC(setup), nullptr);
    setup.paperSize = dt::DMPAPER_A4;
    setup.resolution = 10;
    EXPECT_EQ(dt::CreatePrinterDC(setup), nullptr);
    // A screen device is no printer and has no physical page.
    dt::HDC screen = dt::CreateDC("DISPLAY");
    EXPECT_FALSE(dt::IsPrinterDC(screen));
    EXPECT_EQ(dt::GetDeviceCaps(screen, dt::PHYSICALWIDTH), 0);
    dt::DeleteDC(screen);
}

TEST_F(PrintingTest, PdfFileHoldsEveryPageWithItsDrawingInPlace) {
    dt::PrinterSetup setup;
    setup.resolution = 100;  // A4 portrait: 827 x 1169 dots
    dt::HDC dc = dt::CreatePrinterDC(setup);
    ASSERT_TRUE(printCrosses(dc, path("out.pdf"), 3)) << dt::printErrorText();
    dt::DeleteDC(dc);

    EXPECT_EQ(print_oracle::pdfPageCount(path("out.pdf")), 3);
    double w = 0, h = 0;
    ASSERT_TRUE(print_oracle::pdfPageSize(path("out.pdf"), w, h));
    // PDF sizes are in points of 1/72 inch, whatever the resolution: 210 / 25.4 * 72 = 595.28 and
    // 297 / 25.4 * 72 = 841.89.
    EXPECT_NEAR(w, 595.28, 0.5);
    EXPECT_NEAR(h, 841.89, 0.5);
    // Checked before pdfPage runs, because that is handed a path in the same folder for its own
    // use.
    EXPECT_TRUE(strayFiles({"out.pdf"}).empty());

    // Pages count from 1 here, and the pixels are indexed row first: page[y][x]. Reading at the
    // printing resolution makes one pixel stand for one dot.
    const print_oracle::Pixels page = print_oracle::pdfPage(path("out.pdf"), 2, 100, path("page2"));
    ASSERT_EQ(page.size(), 1169u);
    ASSERT_EQ(page[0].size(), 827u);
    // Page 2: the bars at x 200 and y 100; paper elsewhere.
    EXPECT_TRUE(dark(page[500][200]));
    EXPECT_TRUE(dark(page[100][600]));
    // x 100 and 300 are where pages 1 and 3 have their upright bars, and y 50 and 150 their level
    // ones. Light pixels there show that pages are not drawn over each other.
    EXPECT_FALSE(dark(page[500][100]));
    EXPECT_FALSE(dark(page[500][300]));
    EXPECT_FALSE(dark(page[50][600]));
    EXPECT_FALSE(dark(page[150][600]));
}

TEST_F(PrintingTest, OtherFileNamesGetPostScriptThatGhostscriptReads) {
    dt::PrinterSetup setup;
    setup.paperSize = dt::DMPAPER_LETTER;
    setup.orientation = dt::DMORIENT_LANDSCAPE;
    setup.resolution = 100;  // 1100 x 850 dots
    dt::HDC dc = dt::CreatePrinterDC(setup);
    ASSERT_TRUE(printCrosses(dc, path("job.PRN"), 2)) << dt::printErrorText();
    dt::DeleteDC(dc);

    std::ifstream in(path("job.PRN"), std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%!PS");
    const auto pages = print_oracle::postScriptPages(path("job.PRN"), 100, path("ps"));
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), 850u);
    ASSERT_EQ(pages[0][0].size(), 1100u);
    EXPECT_TRUE(dark(pages[0][400][100]));
    EXPECT_TRUE(dark(pages[0][50][700]));
    EXPECT_FALSE(dark(pages[0][400][150]));
    EXPECT_TRUE(dark(pages[1][400][200]));
    EXPECT_FALSE(dark(pages[1][400][100]));
}

// A print file gets the permissions every file the program writes gets:
// what the umask leaves of 0666 for a new file, the old file's own when it
// replaces one. The spool file handed to CUPS is not concerned.
TEST_F(PrintingTest, APrintFileTakesTheUmaskOrTheModeOfTheFileItReplaces) {
    // The first three follow 0666 & ~umask: 022 gives 0644, 002 gives 0664 and 077 gives 0600. The
    // last keeps 0640, where a new file under umask 022 would get 0644.
    const struct {
        const char* name;
        mode_t umask;
        int existing;  // the mode of a file already there, or -1
        mode_t expected;
    } cases[] = {
        {"new.pdf", 022, -1, 0644},
        {"shared.pdf", 002, -1, 0664},
        {"private.ps", 077, -1, 0600},
        {"kept.pdf", 022, 0640, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing >= 0) {
            std::ofstream(path(c.name)) << "previous";
            ASSERT_EQ(::chmod(path(c.name).c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        // The umask is process-wide. It is set after the old file was prepared and restored before
        // ASSERT_TRUE, which leaves the test at once on failure; that is why the result of
        // printing is kept in a variable first.
        const mode_t before = ::umask(c.umask);
        dt::PrinterSetup setup;
        setup.resolution = 72;
        dt::HDC dc = dt::CreatePrinterDC(setup);
        const bool printed = printCrosses(dc, path(c.name), 1);
        dt::DeleteDC(dc);
        ::umask(before);
        ASSERT_TRUE(printed) << dt::printErrorText();
        struct stat st {};
        ASSERT_EQ(::stat(path(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

TEST_F(PrintingTest, AbortedJobLeavesAnExistingTargetAlone) {
    {
        std::ofstream old(path("keep.pdf"));
        old << "previous";
    }
    dt::HDC dc = dt::CreatePrinterDC(
        dt::PrinterSetup{.printer = {}, .paperSize = dt::DMPAPER_A5, .resolution = 72});
    dt::DOCINFO info;
    const std::string output = path("keep.pdf");
    info.lpszOutput = output.c_str();
    ASSERT_GT(dt::StartDoc(dc, &info), 0);
    ASSERT_GT(dt::StartPage(dc), 0);
    EXPECT_LE(dt::StartPage(dc), 0);  // a page is already open
    EXPECT_GT(dt::EndPage(dc), 0);
    EXPECT_LE(dt::EndPage(dc), 0);  // no page is open
    EXPECT_GT(dt::AbortDoc(dc), 0);
    dt::DeleteDC(dc);
    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "previous");
    EXPECT_TRUE(strayFiles({"keep.pdf"}).empty());
}

TEST_F(PrintingTest, PageOutsideAJobIsRefused) {
    dt::HDC dc = dt::CreatePrinterDC(dt::PrinterSetup{});
    EXPECT_LE(dt::StartPage(dc), 0);
    EXPECT_FALSE(dt::printErrorText().empty());
    EXPECT_LE(dt::EndDoc(dc), 0);
    dt::DeleteDC(dc);
    EXPECT_LE(dt::StartPage(nullptr), 0);
}

TEST_F(PrintingTest, DeletingAPrinterInTheMiddleOfAJobLeavesNoFile) {
    dt::HDC dc = dt::CreatePrinterDC(
        dt::PrinterSetup{.printer = {}, .paperSize = dt::DMPAPER_A5, .resolution = 72});
    const std::string output = path("half.pdf");
    dt::DOCINFO info;
    info.lpszOutput = output.c_str();
    ASSERT_GT(dt::StartDoc(dc, &info), 0);
    ASSERT_GT(dt::StartPage(dc), 0);
    // Deleting the context with a page still open has to drop the whole job and leave no file
    // behind.
    dt::DeleteDC(dc);
    EXPECT_TRUE(strayFiles({}).empty());
}

// A stand-in "lp" first on PATH records its arguments, one a line, and a copy
// of the file it was given.
class SpoolTest : public PrintingTest {
protected:
    // The base SetUp comes first because bin_ lies below the folder it makes. TearDown runs the
    // other way round: the variables stop pointing into the folder before it is removed.
    void SetUp() override {
        PrintingTest::SetUp();
        bin_ = path("bin");
        fs::create_directory(bin_);
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        ::setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
        // The spool file is made in the temporary folder: this one.
        if (const char* t = std::getenv("TMPDIR")) oldTmp_ = t;
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        // An empty saved value stands for a variable that was not set, so it is removed again.
        if (oldTmp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        PrintingTest::TearDown();
    }
    void writeLp(int status) {
        const std::string script = bin_ + "/lp";
        std::ofstream out(script);
        // Appends each argument to "args" on its own line, then copies the last one, the spool
        // file, to "spooled.pdf", since the original is deleted once lp ends. The error text goes
        // to stderr whatever the status.
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << path("args") << "'; done\n"
            << "for a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" '" << path("spooled.pdf") << "'\n"
            << "echo 'lp: The printer or class does not exist.' >&2\nexit " << status << "\n";
        out.close();
        ::chmod(script.c_str(), 0755);
    }
    std::vector<std::string> recordedArgs() const {
        std::ifstream in(path("args"));
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }

    std::string bin_, oldPath_, oldTmp_;
};

TEST_F(SpoolTest, JobGoesToCupsAsOneArgumentVectorAndTheSpoolFileIsRemoved) {
    writeLp(0);
    dt::PrinterSetup setup;
    // A shell would split this name at the semicolon and run touch. Getting it back whole as
    // args[1], with no "injected" file made, shows that lp is started without one.
    setup.printer = "office; touch " + path("injected");
    setup.resolution = 72;
    dt::HDC dc = dt::CreatePrinterDC(setup);
    ASSERT_TRUE(printCrosses(dc, "", 2)) << dt::printErrorText();
    dt::DeleteDC(dc);

    const std::vector<std::string> args = recordedArgs();
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "-d");
    EXPECT_EQ(args[1], setup.printer);
    EXPECT_EQ(args[2], "-t");
    EXPECT_EQ(args[3], "crosses");
    EXPECT_EQ(args[4], "--");
    EXPECT_FALSE(fs::exists(args[5]));  // the spool file is gone after lp took it
    EXPECT_FALSE(fs::exists(path("injected")));
    EXPECT_EQ(print_oracle::pdfPageCount(path("spooled.pdf")), 2);
    EXPECT_TRUE(strayFiles({"bin", "args", "spooled.pdf"}).empty());
}

TEST_F(SpoolTest, RefusalOfCupsIsReportedWithItsReason) {
    writeLp(1);
    dt::HDC dc = dt::CreatePrinterDC(dt::PrinterSetup{.printer = "nowhere", .resolution = 72});
    EXPECT_FALSE(printCrosses(dc, "", 1));
    dt::DeleteDC(dc);
    EXPECT_NE(dt::printErrorText().find("nowhere"), std::string::npos) << dt::printErrorText();
    EXPECT_NE(dt::printErrorText().find("does not exist"), std::string::npos) << dt::printErrorText();
}

TEST_F(SpoolTest, MissingCupsIsAClearError) {
    // A path in the test's own folder that is never created, so no installed lp can be found in
    // its place.
    dt::setSpoolProgram(path("no-such-lp"));
    dt::HDC dc = dt::CreatePrinterDC(
        dt::PrinterSetup{.printer = {}, .paperSize = dt::DMPAPER_A5, .resolution = 72});
    EXPECT_FALSE(printCrosses(dc, "", 1));
    dt::DeleteDC(dc);
    EXPECT_NE(dt::printErrorText().find("not installed"), std::string::npos) << dt::printErrorText();
    EXPECT_TRUE(strayFiles({"bin"}).empty());
}

}  // namespace
