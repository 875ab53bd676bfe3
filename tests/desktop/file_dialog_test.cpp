// The Open, Save As and folder dialogs, driven by keys and clicks while they run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/controls.h"
#include "desktop/file_dialog.h"
#include "desktop/input.h"
#include "desktop/message_box.h"
#include "dialog_helpers.h"

using namespace desktop;
using namespace dialog_test;
namespace fs = std::filesystem;

namespace {

// Each type line is a label and its patterns, both ended by a NUL, and patterns for one line are
// parted by semicolons. The last written NUL plus the one the literal adds make the double NUL
// that ends the list. Lines count from 1, so nFilterIndex 2 is the Points line.
constexpr char kFilter[] = "RXQ Files (*.RXQ)\0*.RXQ\0Points (*.XYZ;*.PNT)\0*.XYZ;*.PNT\0All files\0*.*\0";

// Requests built here point into the fixture's own buffers, so an answer is read from file_ and
// title_ after the dialog call returns. Each test gets a fresh fixture, folder and message box
// log.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless);
        // The log and the queued answers are emptied because the tests count the boxes and queue
        // answers by position; leftovers would shift both.
        clearMessageBoxLog();
        clearMessageBoxAnswers();
        const char* tmp = std::getenv("TEST_TMPDIR");
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the name, so the folder is removed and built anew each
        // time.
        dir_ = fs::path(tmp ? tmp : "/tmp") / ("file_dialog_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sub");
        // The names mix upper and lower case on purpose, so that both pattern matching and sorting
        // are shown to ignore case. The sub folder must exist before deep.rxq can be written into
        // it.
        for (const char* name : {"site.rxq", "Survey.XYZ", "notes.txt", "grid.pnt", "sub/deep.rxq"})
            std::ofstream(dir_ / name) << "x";
    }
    void TearDown() override {
        fs::remove_all(dir_);
        stopDesktop();
    }
    // Fills a request whose pointers lead to members, so two requests share one answer buffer and
    // the later call empties it. Set initialDir_ before calling, since its c_str() pointer is
    // stored here, and write any offered name into file_ afterwards.
    OPENFILENAME request(std::uint32_t flags, const char* defExt = "RXQ") {
        OPENFILENAME o;
        o.lpstrFilter = kFilter;
        o.nFilterIndex = 1;
        file_[0] = 0;
        o.lpstrFile = file_;
        o.nMaxFile = sizeof file_;
        o.lpstrFileTitle = title_;
        o.nMaxFileTitle = sizeof title_;
        o.lpstrInitialDir = initialDir_.c_str();
        o.Flags = flags;
        o.lpstrDefExt = defExt;
        return o;
    }
    // Reads the entries of the dialog now running, top to bottom, so it has to be called from a
    // script step and not after the dialog has returned.
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        HWND list = GetDlgItem(activeFileDialog(), kFileDialogList);
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXT is told no buffer size, so an entry and its terminator must fit in these
            // 256 bytes.
            char buf[256];
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            out.push_back(buf);
        }
        return out;
    }
    static void typeName(const char* name) {
        SetFocus(GetDlgItem(activeFileDialog(), kFileDialogName));
        // Ctrl+A selects the text already in the field, so the injected name replaces it instead
        // of being added to it.
        pressWith(VK_CONTROL, 'A');
        injectText(name);
        injectKeyPress(VK_RETURN);
    }
    static void doubleClickEntry(int index) {
        HWND list = GetDlgItem(activeFileDialog(), kFileDialogList);
        const int row = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        const int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
        // Aims at the middle of the row, counted from the first visible one. With rows 16 high and
        // the list unscrolled, entry 1 gives y = 2 + 16 + 8 = 26. Nothing is scrolled here, so the
        // entry must already be in view.
        const Point p{12, 2 + (index - top) * row + row / 2};
        // Two clicks at the same point make the double click.
        clickAt(list, p);
        clickAt(list, p);
    }

    fs::path dir_;
    std::string initialDir_ = "";
    char file_[512] = {};
    char title_[64] = {};
};

// A dialog left open by a step that went nowhere ends, so that the test fails rather than hangs.
void cancelIfOpen() {
    // Ending with IDCANCEL makes the dialog call return false, which the test's ASSERT_TRUE then
    // reports. If the dialog has already closed, the handle is null and the step does nothing.
    if (HWND d = activeFileDialog()) EndDialog(d, IDCANCEL);
}

TEST_F(FileDialogTest, OpenListsTheFolderByTypeAndReturnsTheChosenPath) {
    initialDir_ = dir_.string();
    std::vector<std::string> byRxq, byPoints, all;
    OPENFILENAME o = request(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    // The script is set up before the dialog call because that call does not return until the
    // dialog ends. The type line moves 1, 2, 3 and back to 2; the later arrow keys rely on the
    // focus staying on the type list.
    ModalScript script({[&] { byRxq = listed(); },
                        [] {
                            SetFocus(GetDlgItem(activeFileDialog(), kFileDialogTypes));
                            injectKeyPress(VK_DOWN);  // the second line of the type list
                        },
                        [&] { byPoints = listed(); }, [] { injectKeyPress(VK_DOWN); }, [&] { all = listed(); },
                        [] { injectKeyPress(VK_UP); }, [] { typeName("grid.pnt"); }});
    ASSERT_TRUE(GetOpenFileName(&o));
    // Folders are listed first whatever the type, and the pattern *.RXQ finds site.rxq.
    EXPECT_EQ(byRxq, (std::vector<std::string>{"[..]", "[sub]", "site.rxq"}));
    EXPECT_EQ(byPoints, (std::vector<std::string>{"[..]", "[sub]", "grid.pnt", "Survey.XYZ"}));
    EXPECT_EQ(all,
              (std::vector<std::string>{"[..]", "[sub]", "grid.pnt", "notes.txt", "site.rxq", "Survey.XYZ"}));
    EXPECT_EQ(std::string(file_), (dir_ / "grid.pnt").string());
    EXPECT_EQ(o.nFilterIndex, 2);  // the type line chosen last
}

TEST_F(FileDialogTest, AMissingFileIsRefusedWhenItMustExist) {
    initialDir_ = dir_.string();
    OPENFILENAME o = request(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    ModalScript script({[] { typeName("missing.rxq"); },
                        [&] { EXPECT_NE(activeFileDialog(), nullptr); },  // still open
                        [] { typeName("Survey.XYZ"); }});
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(std::string(file_), (dir_ / "Survey.XYZ").string());
    EXPECT_STREQ(title_, "Survey.XYZ");
    // Both offsets count from the start of the path: in "/tmp/d/Survey.XYZ" the name starts at 7
    // and the extension, past its dot, at 14.
    EXPECT_EQ(std::string(file_ + o.nFileOffset), "Survey.XYZ");
    EXPECT_EQ(std::string(file_ + o.nFileExtension), "XYZ");
    // A single box shows that only the missing name was refused.
    ASSERT_EQ(messageBoxLog().size(), 1u);
    EXPECT_NE(messageBoxLog()[0].text.find("File not found"), std::string::npos);
    EXPECT_EQ(messageBoxLog()[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
}

TEST_F(FileDialogTest, AfterARefusedNameTheNextNameTypedGoesIntoTheNameField) {
    initialDir_ = dir_.string();
    OPENFILENAME o = request(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // The focus starts on the list; the second name is typed with no click:
    // it replaces the refused one, which the warning left selected.
    ModalScript script({[] { SetFocus(GetDlgItem(activeFileDialog(), kFileDialogList)); },
                        [] { typeName("missing.rxq"); },
                        [] {
                            // No Ctrl+A here: were the refused name not selected, the field would
                            // hold "missing.rxqSurvey.XYZ", which does not exist either.
                            injectText("Survey.XYZ");
                            injectKeyPress(VK_RETURN);
                        }});
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(std::string(file_), (dir_ / "Survey.XYZ").string());
    ASSERT_EQ(messageBoxLog().size(), 1u);
}

TEST_F(FileDialogTest, FoldersOpenByDoubleClickAndByName) {
    initialDir_ = dir_.string();
    OPENFILENAME o = request(OFN_FILEMUSTEXIST);
    std::vector<std::string> inSub;
    // Entry 1 follows "[..]". Going back up by typing ".." matters for the last step, because the
    // sub folder lists two entries and has no entry 2.
    ModalScript script({[] { doubleClickEntry(1); },  // [sub]
                        [&] { inSub = listed(); }, [] { typeName(".."); },
                        [] { doubleClickEntry(2); }});  // site.rxq chosen by double click
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(inSub, (std::vector<std::string>{"[..]", "deep.rxq"}));
    EXPECT_EQ(std::string(file_), (dir_ / "site.rxq").string());
    EXPECT_EQ(o.nFilterIndex, 1);
}

TEST_F(FileDialogTest, SaveAsAsksBeforeReplacingAndAddsTheDefaultExtension) {
    initialDir_ = dir_.string();
    OPENFILENAME o = request(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    // Queued before the dialog runs, since the overwrite question comes up inside the call. The
    // name "fresh" matches no existing file and so needs no answer.
    pushMessageBoxAnswer(IDNO);
    ModalScript script({[] { typeName("site.rxq"); },  // No: the dialog stays
                        [] { typeName("fresh"); }});
    ASSERT_TRUE(GetSaveFileName(&o));
    EXPECT_EQ(std::string(file_), (dir_ / "fresh.RXQ").string());
    ASSERT_EQ(messageBoxLog().size(), 1u);
    EXPECT_NE(messageBoxLog()[0].text.find("already exists"), std::string::npos);
    EXPECT_EQ(messageBoxLog()[0].style & MB_TYPEMASK, MB_YESNO);

    pushMessageBoxAnswer(IDYES);
    ModalScript again({[] { typeName("site.rxq"); }});
    OPENFILENAME o2 = request(OFN_OVERWRITEPROMPT);
    ASSERT_TRUE(GetSaveFileName(&o2));
    EXPECT_EQ(std::string(file_), (dir_ / "site.rxq").string());
}

TEST_F(FileDialogTest, ANameWithoutExtensionTakesThatOfTheChosenTypeLine) {
    initialDir_ = dir_.string();
    // The line chosen, and the path a bare name "fresh" becomes with it.
    const struct {
        int line;
        const char* expected;
    } cases[] = {{1, "fresh.RXQ"}, {2, "fresh.XYZ"}, {3, "fresh.RXQ"}};  // "*.*" names none: the default
    for (const auto& c : cases) {
        OPENFILENAME o = request(OFN_OVERWRITEPROMPT);
        o.nFilterIndex = c.line;
        ModalScript script({[] { typeName("fresh"); }, cancelIfOpen});
        ASSERT_TRUE(GetSaveFileName(&o)) << c.line;
        EXPECT_EQ(std::string(file_), (dir_ / c.expected).string()) << c.line;
    }
}

TEST_F(FileDialogTest, AMissingFolderAndCancelEndQuietly) {
    initialDir_ = dir_.string();
    OPENFILENAME o = request(OFN_PATHMUSTEXIST);
    ModalScript script({[] { typeName("nowhere/x.rxq"); }, [] { injectKeyPress(VK_ESCAPE); }});
    EXPECT_FALSE(GetSaveFileName(&o));
    // Zero tells a plain cancel from a failure, as the call returns false for both.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(messageBoxLog().size(), 1u);
    EXPECT_NE(messageBoxLog()[0].text.find("path does not exist"), std::string::npos);
    // A buffer too small for the answer is an error, not a cut path.
    OPENFILENAME small = request(0);
    // Only the stated size shrinks; the full path of site.rxq cannot fit in 4 bytes.
    small.nMaxFile = 4;
    ModalScript tiny({[] { typeName("site.rxq"); }});
    EXPECT_FALSE(GetOpenFileName(&small));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

TEST_F(FileDialogTest, TypingGoesToTheNameFieldAndTheNextDialogStartsInTheLastFolder) {
    initialDir_ = dir_.string();
    OPENFILENAME o = request(OFN_FILEMUSTEXIST);
    ModalScript script({[] {
                            // Typed without setting the focus first. The relative path is taken
                            // from the folder the dialog shows.
                            injectText("sub/deep.rxq");
                            injectKeyPress(VK_RETURN);
                        },
                        cancelIfOpen});
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(std::string(file_), (dir_ / "sub" / "deep.rxq").string());

    // Given no folder, the next dialog starts where that file was, with the
    // name it offers selected, so that typing replaces it.
    initialDir_.clear();
    OPENFILENAME save = request(OFN_OVERWRITEPROMPT);
    // Written after request, which would otherwise have emptied it.
    std::snprintf(file_, sizeof file_, "%s", "offered.rxq");
    std::string shown;
    ModalScript second({[&] {
                            char text[512] = {};
                            GetDlgItemText(activeFileDialog(), kFileDialogFolder, text, sizeof text);
                            shown = text;
                            injectText("typed");
                            injectKeyPress(VK_RETURN);
                        },
                        cancelIfOpen});
    ASSERT_TRUE(GetSaveFileName(&save));
    EXPECT_EQ(shown, (dir_ / "sub").string());
    EXPECT_EQ(std::string(file_), (dir_ / "sub" / "typed.RXQ").string());
}

TEST_F(FileDialogTest, TheFolderPickerListsFoldersOnly) {
    std::string start = dir_.string();
    char path[512];
    // The buffer goes in holding the start folder and comes back holding the chosen one.
    std::snprintf(path, sizeof path, "%s", start.c_str());
    std::vector<std::string> shown;
    ModalScript script({[&] { shown = listed(); },
                        [] {
                            HWND list = GetDlgItem(activeFileDialog(), kFileDialogList);
                            SetFocus(list);
                            injectKeyPress(VK_END);  // [sub]
                            // Enter on the selected folder chooses it and ends the dialog, so no
                            // further step is needed.
                            injectKeyPress(VK_RETURN);
                        }});
    ASSERT_TRUE(BrowseForFolder(nullptr, "Choose", path, sizeof path));
    EXPECT_EQ(shown, (std::vector<std::string>{"[..]", "[sub]"}));
    EXPECT_EQ(std::string(path), (dir_ / "sub").string());
}

}  // namespace
