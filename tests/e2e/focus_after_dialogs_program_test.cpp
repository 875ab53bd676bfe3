// The real program in its own X server: a field of the input bar typed
// into when a dialog comes up (File > Save As, the question before a 3D
// view) no longer has the keys once the dialog is closed. The document
// window has them and the typing is over, so that Alt and a letter open the
// menu bar's menu at once instead of going nowhere, and the letters after
// them do not pick tools.
#include "program_fixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Where the pointer waits: on the menu bar right of the menus.
constexpr dt::Point kRestPoint{700, 30};

class FocusAfterDialogs : public ProgramUnderX {
protected:
    // The program's document windows are of this class; the child id is
    // the document's number in the MDI client.
    static constexpr const char* kDocumentClass = "Veldaroon_W";

    // The keys are with the document window of the id.
    bool documentHasTheKeys(int id) { return waitForFocus(kDocumentClass, id); }

    // File > New by the menu bar's keys: Alt+F opens the File menu and N
    // chooses New, whose document window then has the keys.
    void newDocumentByMenuKeys(int expectedId) {
        pressKeys({XK_Alt_L}, XK_f);
        pressKeys({}, XK_n);
        EXPECT_TRUE(documentHasTheKeys(expectedId)) << "Alt+F and N made no new document";
    }

    // The field of the hot key gets the keys and the text typed.
    void typeIntoField(KeySym hotKey, const std::string& text) {
        pressKeys({}, hotKey);
        ASSERT_TRUE(waitForFocus("EDIT"));
        typeText(text);
    }

    // A copy of the corpus site in the test's folder, for the program to open.
    std::string copyOfTheCorpusSite() {
        const std::string site = folder_ + "/site.rxq";
        fs::copy_file(std::string(LUMBRIX_SOURCE_DIR) + "/tests/docfile/corpus/site.rxq", site);
        return site;
    }

    bool waitForFile(const std::string& path) {
        return waitForIdle([&](const ProgramIdle& i) { return i.inputs >= inputsSent_; }, 120s) &&
               fs::exists(path) && fs::file_size(path) > 0;
    }
};

// A field of the input bar typed into (by its hot key) when a dialog came
// up by an accelerator: once the dialog is closed the document window has
// the keys and the typing is over, so that Alt+F opens the File menu at once.
TEST_F(FocusAfterDialogs, AfterSaveAsTheDocumentHasTheKeysAndTheMenuKeysWork) {
    dt::Pixmap first;
    startShowingTheFirstDocument(&first);
    if (HasFatalFailure()) return;
    movePointer(kRestPoint.x, kRestPoint.y);
    ASSERT_TRUE(documentHasTheKeys(1));
    typeIntoField(XK_x, "12");

    // Ctrl+S of the untitled document asks for its name in Save As.
    const std::string document = folder_ + "/saved.rxq";
    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_s); }, document)) << programOutput();
    ASSERT_TRUE(waitForFile(document)) << programOutput();
    EXPECT_TRUE(documentHasTheKeys(1));
    newDocumentByMenuKeys(2);
}

// The same after a message box: the question before a 3D view of a site
// whose surface is not built, answered No.
TEST_F(FocusAfterDialogs, AfterAQuestionTheDocumentHasTheKeysAndTheMenuKeysWork) {
    const std::string site = copyOfTheCorpusSite();
    dt::Pixmap first;
    startShowingTheFirstDocument(&first, site);
    if (HasFatalFailure()) return;
    movePointer(kRestPoint.x, kRestPoint.y);
    ASSERT_TRUE(documentHasTheKeys(1));
    typeIntoField(XK_a, "3");

    // View > 3D Shading asks first; the question's No button has the keys.
    pressKeys({XK_Control_L}, XK_5);
    ASSERT_TRUE(waitForFocus("BUTTON")) << "no question before the 3D view";
    pressKeys({}, XK_n);
    EXPECT_TRUE(documentHasTheKeys(1));
    newDocumentByMenuKeys(2);
}

// The File menu, clicked once File > Open has made the document read the
// active window, closed again by a click on the empty untitled1 still
// showing behind it: the click that ends the menu goes no further, and the
// opened document stays the active window with the keys (the window that
// File > Save As saves).
TEST_F(FocusAfterDialogs, APressThatClosesTheFileMenuLeavesTheOpenedDocumentActive) {
    constexpr dt::Point kFileMenu{12, 30};
    constexpr dt::Point kUntitledCaption{500, 55};  // right of the File menu's items
    const std::string site = copyOfTheCorpusSite();
    dt::Pixmap first;
    startShowingTheFirstDocument(&first);
    if (HasFatalFailure()) return;
    movePointer(kRestPoint.x, kRestPoint.y);
    ASSERT_TRUE(documentHasTheKeys(1));

    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_o); }, site)) << programOutput();
    ASSERT_TRUE(waitForIdle([&](const ProgramIdle& i) { return i.inputs >= inputsSent_; }, 120s))
        << programOutput();
    ASSERT_TRUE(documentHasTheKeys(2)) << "the opened document is not the active window";

    const dt::Pixmap closed = settled();
    clickAt(kFileMenu.x, kFileMenu.y);
    dt::Pixmap open;
    ASSERT_TRUE(waitForScreen(
        [&](const dt::Pixmap& p) {
            return changedNear(p, closed, {60, 120}, 40) > 200;
        },
        15s, &open))
        << "the File menu did not open";
    clickAt(kUntitledCaption.x, kUntitledCaption.y);
    EXPECT_TRUE(documentHasTheKeys(2)) << "the click that closed the menu activated untitled1";
}

}  // namespace
