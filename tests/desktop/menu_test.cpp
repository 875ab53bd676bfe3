/*
 * Checks a menu library modelled on the Win32 calls, from single handles up to keyboard and mouse
 * use of a window's menu bar. The first tests build menus through the API, then parse menu text,
 * and then hold the embedded menus against fixed lists and the accelerator table. The second half
 * runs a headless desktop, where injected input waits in a queue until the messages are pumped and
 * the window procedure records what reached it in globals that the fixture resets. Tests that
 * build a menu destroy it through its top handle, which takes attached popups with it.
 */
#include "desktop/menu.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/accelerators.h"
#include "resources/embedded_files.h"

namespace {

using namespace desktop;

// A small bar: File (New 201, Open 202, a popup "Recent" with 111, 112), Edit (Undo 301).
HMENU sampleBar() {
    // The caller owns the returned bar. The popups become part of it as they are attached, so one
    // DestroyMenu on the bar is enough.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    HMENU edit = CreatePopupMenu();
    EXPECT_TRUE(AppendMenu(file, MF_STRING, 201, "&New"));
    EXPECT_TRUE(AppendMenu(file, MF_STRING, 202, "&Open..."));
    EXPECT_TRUE(AppendMenu(recent, MF_STRING, 111, "File1"));
    EXPECT_TRUE(AppendMenu(recent, MF_STRING, 112, "File2"));
    // With MF_POPUP the id argument carries the handle of the submenu, hence the cast. This makes
    // "Recent" position 2 of File, which later tests rely on.
    EXPECT_TRUE(AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent"));
    EXPECT_TRUE(AppendMenu(edit, MF_STRING, 301, "&Undo"));
    EXPECT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File"));
    EXPECT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit"));
    return bar;
}

// A position counts within one menu only, while a command id is searched through nested popups
// too. kNoMenuItem is the answer when there is no such item, and also when the id of a popup is
// asked for.
TEST(MenuModel, ItemsByPositionAndByCommandThroughPopups) {
    HMENU bar = sampleBar();
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemID(file, 0), 201u);
    EXPECT_EQ(GetMenuItemID(file, 2), kNoMenuItem);  // a popup item
    EXPECT_EQ(GetMenuItemID(file, 3), kNoMenuItem);  // past the end
    EXPECT_EQ(GetParentMenu(file), bar);

    // Commands are found in nested popups from the bar.
    EXPECT_EQ(menuItemText(bar, 112, MF_BYCOMMAND), "File2");
    EXPECT_EQ(menuItemText(bar, 1, MF_BYPOSITION), "&Edit");
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), kNoMenuItem);

    char buf[4];
    // A short buffer truncates and still gets its terminator: four bytes hold "&Op" plus the zero,
    // and the return value 3 counts only the characters copied.
    EXPECT_EQ(GetMenuString(bar, 202, buf, sizeof buf, MF_BYCOMMAND), 3);
    EXPECT_STREQ(buf, "&Op");
    // With no buffer the call returns the full length without the terminator: "&Open..." has 8
    // characters, so a caller would allocate 9 bytes.
    EXPECT_EQ(GetMenuString(bar, 202, nullptr, 0, MF_BYCOMMAND), 8);
    DestroyMenu(bar);
}

TEST(MenuModel, GreyCheckAndTheirPreviousStates) {
    HMENU bar = sampleBar();
    // EnableMenuItem returns the state before the change, so 0 means the item was enabled until
    // now. The next call, which enables it again, therefore reports MF_GRAYED.
    EXPECT_EQ(EnableMenuItem(bar, 111, MF_GRAYED), 0);
    EXPECT_EQ(GetMenuState(bar, 111, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(bar, 111, MF_ENABLED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(bar, 111, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // A whole top-level popup by position.
    EXPECT_EQ(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED | MF_DISABLED), 0);
    UINT state = GetMenuState(bar, 1, MF_BYPOSITION);
    EXPECT_TRUE(state & MF_POPUP);
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_TRUE(state & MF_DISABLED);
    // An unknown command gives -1, which stays distinct from 0, the valid previous state of an
    // enabled item. CheckMenuItem keeps the same convention.
    EXPECT_EQ(EnableMenuItem(bar, 555, MF_GRAYED), -1);

    EXPECT_EQ(CheckMenuItem(bar, 201, MF_CHECKED), 0);
    EXPECT_EQ(CheckMenuItem(bar, 201, MF_UNCHECKED), static_cast<int>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(bar, 201, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(CheckMenuItem(bar, 555, MF_CHECKED), -1);
    DestroyMenu(bar);
}

// The steps build on each other and the positions shift with each one, so a line moved or added
// here changes the indexes used further down.
TEST(MenuModel, InsertModifyDeleteAndRemove) {
    HMENU bar = sampleBar();
    HMENU file = GetSubMenu(bar, 0);
    HMENU recent = GetSubMenu(file, 2);
    // Before a command, inside the popup that holds it.
    ASSERT_TRUE(InsertMenu(bar, 112, MF_BYCOMMAND | MF_STRING, 115, "Inserted"));
    // The new item went before 112 in Recent, although the call named the bar: 111, 115, 112. That
    // puts 115 at position 1.
    EXPECT_EQ(GetMenuItemID(recent, 1), 115u);
    ASSERT_TRUE(InsertMenu(file, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    // A separator has id 0, unlike a popup, which gives kNoMenuItem. collectCommands uses this to
    // leave separators out.
    EXPECT_EQ(GetMenuItemID(file, 1), 0u);
    EXPECT_FALSE(InsertMenu(bar, 999, MF_BYCOMMAND, 1, "x"));
    // A position past the end appends instead of failing, whereas the unknown command id just
    // above is refused. File now holds New, separator, Open, Recent, Appended, which puts Recent
    // at position 3.
    ASSERT_TRUE(InsertMenu(file, 99, MF_BYPOSITION, 250, "Appended"));
    EXPECT_EQ(GetMenuItemID(file, GetMenuItemCount(file) - 1), 250u);

    ASSERT_TRUE(ModifyMenu(bar, 202, MF_BYCOMMAND | MF_STRING, 202, "Open &Again"));
    EXPECT_EQ(menuItemText(bar, 202, MF_BYCOMMAND), "Open &Again");

    // Removing keeps the popup; deleting destroys it.
    ASSERT_TRUE(RemoveMenu(file, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(recent));
    EXPECT_EQ(GetParentMenu(recent), nullptr);
    // Command 111 still exists in the detached popup, but a search from the bar no longer reaches
    // it.
    EXPECT_EQ(GetMenuState(bar, 111, MF_BYCOMMAND), kNoMenuItem);
    ASSERT_TRUE(AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent"));
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Twice"));  // has a parent
    // The bar has no parent, so the one-parent rule does not apply here. The refusal comes from
    // the loop it would close: bar, File, Recent, bar.
    EXPECT_FALSE(AppendMenu(recent, MF_POPUP, reinterpret_cast<UINT_PTR>(bar), "Cycle"));
    // Deleting a popup item destroys the whole tree below it, so File goes and the reattached
    // Recent goes with it. Only Edit is left in the bar.
    ASSERT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_FALSE(IsMenu(recent));
    EXPECT_EQ(GetMenuItemCount(bar), 1);

    ASSERT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(bar));
    // A destroyed handle is recognised as such: a second destroy reports failure and the count is
    // -1 rather than 0, which would mean an empty menu.
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
}

TEST(MenuModel, MnemonicLetters) {
    struct Case {
        const char* text;
        char letter;
    } cases[] = {{"&File", 'F'},
                 {"Cu&t\tCtrl + X", 'T'},
                 {"3&D Mesh", 'D'},
                 {"A && B &c", 'C'},
                 {"No letter", 0},
                 {"Trailing &", 0},
                 {"", 0}};
    // The mnemonic is the character after a single ampersand, in upper case. A doubled ampersand
    // is a literal one and is passed over, so "A && B &c" gives C. Without a letter to mark, as in
    // "Trailing &", the result is 0.
    for (const Case& c : cases) EXPECT_EQ(menuMnemonic(c.text), c.letter) << c.text;
}

TEST(MenuResources, TextFormatBuildsNestedMenus) {
    std::string err;
    // The C++ literal removes one level of escaping first: "\\t" here reaches the parser as a
    // backslash and a t, and the parser turns that into a tab. The sample also covers a comment,
    // indentation, a blank line, a line ending in CR LF and a command directly on the bar.
    HMENU bar = LoadMenuFromText(
        "# comment\n"
        "POPUP \"&File\"\n"
        "  ITEM \"&New\\tCtrl + N\" 201\n"
        "  SEPARATOR\n"
        "  POPUP \"Sub\" GRAYED\n"
        "    ITEM \"Quote \\\" and \\\\ and \\x41\" 51 CHECKED DISABLED\n"
        "  END\n"
        "END\r\n"
        "\n"
        "ITEM \"Bar command\" 9\n",
        &err);
    ASSERT_NE(bar, nullptr) << err;
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(menuItemText(file, 0, MF_BYPOSITION), "&New\tCtrl + N");
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED);
    // The text lies in a greyed popup and is found all the same, since the grey state does not
    // affect lookup. Its escapes yield a quote, one backslash and, from \x41, the letter A.
    EXPECT_EQ(menuItemText(bar, 51, MF_BYCOMMAND), "Quote \" and \\ and A");
    EXPECT_EQ(GetMenuState(bar, 51, MF_BYCOMMAND) & (MF_CHECKED | MF_DISABLED), MF_CHECKED | MF_DISABLED);
    EXPECT_EQ(GetMenuItemID(bar, 1), 9u);
    DestroyMenu(bar);
}

TEST(MenuResources, MalformedTextIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"POPUP \"a\"\n", "line 2"},                    // no END
        {"END\n", "line 1"},                            // END without POPUP
        {"ITEM nope 1\n", "line 1"},                    // text not quoted
        {"ITEM \"open\n", "line 1"},                    // quote not closed
        {"ITEM \"x\" 70000\n", "line 1"},               // id too large
        {"ITEM \"x\" 12abc\n", "line 1"},               // id not a number
        {"ITEM \"x\" 1 BOLD\n", "line 1"},              // unknown option
        {"\n\nMENUITEM \"x\" 1\n", "line 3"},           // unknown entry
        {"ITEM \"bad \\q escape\" 1\n", "line 1"},      // unknown escape
        {"POPUP \"a\"\nSEPARATOR x\nEND\n", "line 2"},  // text after a separator
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(LoadMenuFromText(c.text, &err), nullptr) << c.text;
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << c.text << " -> " << err;
    }
    // Popups nested without limit are refused, not followed.
    std::string deep;
    // The 40 POPUP lines are matched by 40 END lines, so the text is well formed and only its
    // depth can be the reason for the refusal.
    for (int i = 0; i < 40; ++i) deep += "POPUP \"p\"\n";
    for (int i = 0; i < 40; ++i) deep += "END\n";
    EXPECT_EQ(LoadMenuFromText(deep), nullptr);
}

// ---- The program's own menu and accelerator resources -------------------------

std::string embedded(const char* path) {
    // EXPECT does not stop the test, so a missing path is reported here and an empty string goes
    // back to the caller. The contents are copied by their stored size, not up to a zero byte.
    const resources::EmbeddedFile* f = resources::findEmbeddedFile(path);
    EXPECT_NE(f, nullptr) << path;
    return f ? std::string(reinterpret_cast<const char*>(f->data), f->size) : std::string();
}

// Walks the menu depth first and maps each command id to its text. For a repeated id the first
// text stays and duplicates goes up by one. The counter is added to, not reset, so the caller must
// start it at 0.
void collectCommands(HMENU menu, std::map<UINT, std::string>& out, int& duplicates) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Popups are handled before the id is read, because GetMenuItemID gives kNoMenuItem for
        // them and that value would land in the map as a command.
        if (HMENU sub = GetSubMenu(menu, i)) {
            collectCommands(sub, out, duplicates);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        if (id == 0) continue;
        if (!out.emplace(id, menuItemText(menu, static_cast<UINT>(i), MF_BYPOSITION)).second) ++duplicates;
    }
}

TEST(ProgramMenu, EveryCommandOnceInThePopupOfItsGroup) {
    std::string err;
    HMENU bar = LoadMenuFromText(embedded("menus/1.menu"), &err);
    ASSERT_NE(bar, nullptr) << err;
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    EXPECT_EQ(menuItemText(bar, 4, MF_BYPOSITION), "&Window");

    const std::set<UINT> commands = {51,  52,  53,  54,  101, 102, 103, 104, 105, 111, 112, 113, 114, 201, 202,
                                     203, 204, 206, 207, 209, 210, 213, 217, 301, 303, 304, 305, 306, 308, 310,
                                     311, 313, 314, 316, 317, 318, 319, 320, 321, 401, 402, 404, 406, 407, 408,
                                     409, 411, 412, 416, 418, 419, 501, 503, 504, 505, 506, 507, 508, 510, 511,
                                     512, 513, 515, 516, 517, 518, 519, 521, 601, 602, 604, 701, 703, 704, 706};
    std::map<UINT, std::string> found;
    int duplicates = 0;
    collectCommands(bar, found, duplicates);
    EXPECT_EQ(duplicates, 0);
    std::set<UINT> ids;
    for (auto& [id, text] : found) ids.insert(id);
    // Comparing whole sets catches both a command that is missing from the menu and one that was
    // added without being listed above.
    EXPECT_EQ(ids, commands);

    // Group g's commands sit in the popup at position g / 100 - 2; the plot
    // setup items in File, the preferences in Options, the recent list in File.
    for (UINT id : commands) {
        // Integer division drops the last two digits: 319 gives group 300 and position 3 - 2 = 1.
        // Ids below 200 do not follow the formula: 51 goes to position 0, 101 to 2 and 111 to 0.
        UINT group = id / 100 * 100;
        int expected = id < 100 ? 0 : (id < 110 ? 2 : (id < 200 ? 0 : static_cast<int>(group / 100) - 2));
        HMENU top = GetSubMenu(bar, expected);
        // The search starts at the expected popup, not at the bar, so a command sitting in the
        // wrong popup fails.
        EXPECT_NE(GetMenuState(top, id, MF_BYCOMMAND), kNoMenuItem) << id;
    }

    // A few texts exactly as the command table gives them.
    EXPECT_EQ(found[201], "&New\tCtrl + N");
    EXPECT_EQ(found[203], "Open &Template...      ");
    EXPECT_EQ(found[319], "Drag a Copy\tCtrl + Shift+ D");
    EXPECT_EQ(found[416], "Se&ttings...\tCtr + T");
    EXPECT_EQ(found[701], "Veldaroon Short&cuts...");
    DestroyMenu(bar);
}

// The shortcut a menu text shows after its tab ("Ctrl + Shift + P") is the key
// of an accelerator of the same command, and every accelerator but Ctrl+H
// (323, dropped at start-up) has its command in the menu.
TEST(ProgramMenu, ShortcutsShownMatchTheAcceleratorTable) {
    HMENU bar = LoadMenuFromText(embedded("menus/1.menu"));
    std::string err;
    HACCEL table = LoadAcceleratorsFromText(embedded("accelerators/1.accel"), &err);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(table, nullptr) << err;
    // The first call, without a buffer, returns the number of entries; the second fills the vector
    // that was sized by it.
    std::vector<ACCEL> entries(static_cast<std::size_t>(CopyAcceleratorTable(table, nullptr, 0)));
    CopyAcceleratorTable(table, entries.data(), static_cast<int>(entries.size()));

    std::map<UINT, std::string> found;
    int duplicates = 0;
    collectCommands(bar, found, duplicates);
    int shown = 0;
    for (const auto& [id, text] : found) {
        std::size_t tab = text.find('\t');
        if (tab == std::string::npos) continue;
        ++shown;
        // Parse "Ctrl + Shift+ D" into modifiers and key.
        std::uint8_t mods = FVIRTKEY;
        std::string key;
        std::string rest = text.substr(tab + 1);
        std::size_t start = 0;
        // Splits at each plus sign and trims blanks, since the menu texts space them unevenly:
        // "Ctrl + Shift+ D" gives Ctrl, Shift and D. A part that is no modifier becomes the key.
        while (start <= rest.size()) {
            std::size_t plus = rest.find('+', start);
            std::string part = rest.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            while (!part.empty() && part.front() == ' ') part.erase(part.begin());
            while (!part.empty() && part.back() == ' ') part.pop_back();
            // "Ctr" must count as Ctrl too, because the menu text of command 416 is spelled that
            // way.
            if (part == "Ctrl" || part == "Ctr")
                mods |= FCONTROL;
            else if (part == "Shift")
                mods |= FSHIFT;
            else
                key = part;
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        UINT vk = acceleratorKeyCode(key);
        ASSERT_NE(vk, 0u) << text;
        bool match = false;
        // The modifiers are compared for equality, so an accelerator with one modifier more or
        // less does not count. A command may have several accelerators; one match is enough.
        for (const ACCEL& a : entries) match |= (a.cmd == id && a.key == vk && a.fVirt == mods);
        EXPECT_TRUE(match) << id << " shows \"" << text << "\" without such an accelerator";
    }
    // Keeps the loop above from passing with little or nothing checked, for instance if the texts
    // lost their tabs.
    EXPECT_GE(shown, 30);
    for (const ACCEL& a : entries) {
        if (a.cmd == 323) continue;
        EXPECT_NE(GetMenuState(bar, a.cmd, MF_BYCOMMAND), kNoMenuItem) << a.cmd;
    }
    EXPECT_EQ(GetMenuState(bar, 323, MF_BYCOMMAND), kNoMenuItem);
    DestroyAcceleratorTable(table);
    DestroyMenu(bar);
}

TEST(ProgramMenu, EveryMenuResourceParsesAndListsHaveOnePopup) {
    int count = 0;
    // The table has no count; an entry with a null path ends it.
    for (const resources::EmbeddedFile* f = resources::kEmbeddedFiles; f->path; ++f) {
        std::string path = f->path;
        if (path.rfind("menus/", 0) != 0 || path.size() < 5 || path.substr(path.size() - 5) != ".menu")
            continue;
        ++count;
        std::string err;
        HMENU m = LoadMenuFromText(std::string(reinterpret_cast<const char*>(f->data), f->size), &err);
        ASSERT_NE(m, nullptr) << path << ": " << err;
        // The program's bar has several top-level popups and is exempt. The other menus wrap their
        // list in a single popup, so code can reach the entries through GetSubMenu(menu, 0), as
        // done below.
        if (path != "menus/1.menu") {
            EXPECT_EQ(GetMenuItemCount(m), 1) << path;
            EXPECT_NE(GetSubMenu(m, 0), nullptr) << path;
        }
        DestroyMenu(m);
    }
    // A lower bound, so that a path filter that matches hardly anything cannot pass unnoticed.
    EXPECT_GE(count, 20);

    // Lists whose entries the dialogs address by position.
    HMENU lines = LoadMenuFromText(embedded("menus/1000.menu"));
    ASSERT_NE(lines, nullptr);
    HMENU list = GetSubMenu(lines, 0);
    // The order is what counts here, and the texts are compared exactly, including the blank after
    // "Solid".
    const char* styles[] = {"Solid ", "Dense Dotted", "Dotted", "Dashed", "Long Dashed", "Dot & Dashed"};
    ASSERT_EQ(GetMenuItemCount(list), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(menuItemText(list, static_cast<UINT>(i), MF_BYPOSITION), styles[i]);
    DestroyMenu(lines);

    HMENU ponds = LoadMenuFromText(embedded("menus/1003.menu"));
    ASSERT_NE(ponds, nullptr);
    EXPECT_EQ(menuItemText(GetSubMenu(ponds, 0), 1, MF_BYPOSITION), "Show Ponds\tCtrl + Shift + R");
    EXPECT_EQ(menuItemText(GetSubMenu(ponds, 0), 2, MF_BYPOSITION), "Hide Ponds\tCtrl + Shift + R");
    DestroyMenu(ponds);
}

}  // namespace

// ---- The menu bar of a window: keyboard and mouse --------------------------------

#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/window.h"
#include "desktop/window_surface.h"

namespace {

using namespace desktop;

// Globals, because the window procedure is a plain function and has no access to the fixture.
// SetUp empties them before each test.
std::vector<UINT> gCommands;
int gInitMenus = 0;
std::vector<UINT> gKeysSeen;

// Records each message first, so that it is seen even if the menu bar then takes it. The menu bar
// comes next, and only what it leaves goes to DefWindowProc. The bar is painted after the default
// WM_NCPAINT handling so that it lies on top of what that drew.
LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) gCommands.push_back(LOWORD(wParam));
    if (message == WM_INITMENU) ++gInitMenus;
    if (message == WM_KEYDOWN) gKeysSeen.push_back(static_cast<UINT>(wParam));
    // What the default window procedure does for a window with a menu bar.
    LRESULT r = 0;
    if (menuBarHandleMessage(hwnd, message, wParam, lParam, &r)) return r;
    LRESULT d = DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_NCPAINT) paintMenuBar(hwnd);
    return d;
}

// Gives each test its own headless desktop and one focused frame window carrying the sample bar.
// The usual pattern is to inject input, call pump once and then look at the recorded globals.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startDesktop(BackendKind::headless, Size{1024, 768}));
        WNDCLASS wc;
        wc.lpfnWndProc = frameProc;
        wc.lpszClassName = "MenuBarTestFrame";
        RegisterClass(&wc);
        menu_ = sampleBar();
        frame_ = CreateWindowEx(0, "MenuBarTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600,
                                400, nullptr, menu_, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        // Injected keys go to the window with the focus, so the frame needs it before a test
        // presses any.
        SetFocus(frame_);
        pump();
        // Cleared only after the pump, so that messages from creating and focusing the window do
        // not count as results of the test.
        gCommands.clear();
        gInitMenus = 0;
        gKeysSeen.clear();
    }
    // Undoes SetUp in reverse: the window goes before the menu it shows, and the desktop they live
    // in stops last.
    void TearDown() override {
        DestroyWindow(frame_);
        DestroyMenu(menu_);
        stopDesktop();
    }
    static void pump() {
        MSG msg;
        // PeekMessage returns at once when the queue is empty, so the loop ends as soon as the
        // injected input and its follow-up messages are used up.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The letter is pressed and released while Alt is still down, which makes it a menu letter
    // rather than Alt alone followed by a plain key.
    static void altLetter(UINT letter) {
        injectKey(VK_MENU, true);
        injectKeyPress(letter);
        injectKey(VK_MENU, false);
    }
    // The item rectangle is relative to the window's outer corner, not to the client area, so the
    // window position is added to its centre. With the window at x 10, an item from 4 to 40 would
    // give 10 + 22 = 32.
    Point screenOfBarItem(int index) {
        Rect wr;
        GetWindowRect(frame_, &wr);
        Rect r = menuBarItemRect(frame_, index);
        return Point{wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2};
    }
    HMENU menu_ = nullptr;
    HWND frame_ = nullptr;
};

TEST_F(MenuBarTest, AltLetterArrowsAndEnterChooseACommand) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;  // pressed after Alt+F
        std::vector<UINT> commands;
    } cases[] = {
        {"Enter on the first item", {VK_RETURN}, {201}},
        {"Down then Enter", {VK_DOWN, VK_RETURN}, {202}},
        {"Up wraps to the last item, a popup that opens", {VK_UP, VK_RETURN, VK_DOWN, VK_RETURN}, {112}},
        {"Right goes to the next bar popup", {VK_RIGHT, VK_RETURN}, {301}},
        {"Left wraps to the last bar popup", {VK_LEFT, VK_RETURN}, {301}},
        {"Underlined letter in the popup", {'O'}, {202}},
        {"Esc twice closes without a command", {VK_ESCAPE, VK_ESCAPE}, {}},
    };
    // Alt+F opens File with New already selected, so Enter alone gives 201 and one Down gives 202.
    // In the third case Up wraps to Recent, Enter opens it, Down moves from 111 to 112 and Enter
    // chooses that.
    for (const Case& c : cases) {
        gCommands.clear();
        altLetter('F');
        for (UINT k : c.keys) injectKeyPress(k);
        pump();
        EXPECT_EQ(gCommands, c.commands) << c.name;
        EXPECT_EQ(openMenuWindow(), nullptr) << c.name;
    }
    // The counter is not reset between the cases, so seven cases must have opened a menu at least
    // seven times.
    EXPECT_GE(gInitMenus, 7);
}

TEST_F(MenuBarTest, GreyedItemsAreNotChosen) {
    EnableMenuItem(menu_, 202, MF_GRAYED);
    altLetter('F');
    // Enter on the greyed entry must send nothing. The two Esc keys then close what is still open,
    // so the second half starts without a menu.
    for (UINT k : {VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}) injectKeyPress(k);
    pump();
    EXPECT_TRUE(gCommands.empty());
    // A greyed popup of the bar does not open on its letter.
    EnableMenuItem(menu_, 1, MF_BYPOSITION | MF_GRAYED);
    altLetter('E');
    // If the popup had opened, this Enter would choose Undo and record 301.
    injectKeyPress(VK_RETURN);
    pump();
    EXPECT_TRUE(gCommands.empty());
}

TEST_F(MenuBarTest, AltAloneActivatesTheBarAndEscLeavesIt) {
    // Alt pressed and released with nothing in between activates the bar without opening a popup;
    // the next key decides what happens.
    injectKeyPress(VK_MENU);
    injectKeyPress(VK_DOWN);    // opens File
    injectKeyPress(VK_RETURN);  // New
    pump();
    EXPECT_EQ(gCommands, std::vector<UINT>{201});

    gCommands.clear();
    injectKeyPress(VK_MENU);
    injectKeyPress(VK_ESCAPE);
    injectKeyPress('Q');  // after the menu: an ordinary key for the window
    pump();
    EXPECT_TRUE(gCommands.empty());
    // Must stop the test if no key arrived, because back() on an empty vector is undefined. Only
    // the last key is compared, as earlier ones may have been recorded too.
    ASSERT_FALSE(gKeysSeen.empty());
    EXPECT_EQ(gKeysSeen.back(), static_cast<UINT>('Q'));
}

// Alt held over a click is a modifier of the click: its release opens no
// menu, and the keys after it reach the window.
TEST_F(MenuBarTest, AnAltClickLeavesTheBarAlone) {
    Rect client;
    GetClientRect(frame_, &client);
    // The client rectangle starts at 0, 0, so half of right and bottom is its centre, well away
    // from the bar. ClientToScreen then converts it, since clicks are injected in screen
    // coordinates.
    Point inside{client.right / 2, client.bottom / 2};
    ClientToScreen(frame_, &inside);
    injectKey(VK_MENU, true);
    injectClick(inside);
    injectKey(VK_MENU, false);
    injectKeyPress(VK_ESCAPE);  // leaves a menu that opened all the same
    injectKeyPress('Q');
    pump();
    EXPECT_EQ(gInitMenus, 0);
    ASSERT_FALSE(gKeysSeen.empty());
    EXPECT_EQ(gKeysSeen.back(), static_cast<UINT>('Q'));
}

TEST_F(MenuBarTest, ClickOnTheBarThenOnAnItem) {
    Point file = screenOfBarItem(0);
    Rect wr;
    GetWindowRect(frame_, &wr);
    Rect item = menuBarItemRect(frame_, 0);
    // The popup opens below the bar item; its second row is "&Open...".
    Point open{wr.left + item.left + 30, wr.top + item.bottom + 2 + 19 + 9};
    injectClick(file);
    injectClick(open);
    pump();
    EXPECT_EQ(gCommands, std::vector<UINT>{202});

    // A click outside the menu closes it.
    gCommands.clear();
    injectClick(file);
    // This point lies just inside the lower right corner of the frame, far from both the bar and
    // the popup.
    injectClick(Point{wr.right - 5, wr.bottom - 5});
    pump();
    EXPECT_TRUE(gCommands.empty());
    EXPECT_EQ(openMenuWindow(), nullptr);
}

TEST_F(MenuBarTest, BarIsDrawnWithItsTexts) {
    ASSERT_TRUE(DrawMenuBar(frame_));
    Pixmap* px = windowFramePixmap(frame_);
    ASSERT_NE(px, nullptr);
    Rect bar = menuBarRect(frame_);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.height(), GetSystemMetrics(SM_CYMENU));
    // Text pixels (dark) inside the first item, only face colour right of the last.
    Rect first = menuBarItemRect(frame_, 0);
    Rect last = menuBarItemRect(frame_, 1);
    EXPECT_LT(first.right, last.right);
    // Counts pixels whose red, green and blue are all below 100; right and bottom are exclusive.
    // Black counts, while a mid grey such as 0x808080, with 128 in each channel, does not. The
    // rectangles are used on the pixmap unchanged, as both start at the window's corner.
    auto darkIn = [&](Rect r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                std::uint32_t p = px->at(x, y);
                if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100) ++n;
            }
        return n;
    };
    EXPECT_GT(darkIn(first), 5);
    EXPECT_EQ(darkIn(Rect{last.right + 2, bar.top, bar.right, bar.bottom}), 0);
    // Greying the item draws its text grey, not dark.
    EnableMenuItem(menu_, 0, MF_BYPOSITION | MF_GRAYED);
    // The pixmap has to be drawn again before the new state can be read from it. The rectangle
    // from before still fits, because greying leaves the text and its place alone.
    DrawMenuBar(frame_);
    EXPECT_EQ(darkIn(first), 0);
}

TEST_F(MenuBarTest, TrackPopupMenuReturnsTheChosenCommand) {
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 71, "&First");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, 72, "&Second");
    // The keys must be queued before TrackPopupMenu, which returns only once the menu has closed.
    // Unlike a popup opened by Alt and a letter, this one starts with nothing selected: the first
    // Down goes to First, the second skips the separator to Second.
    injectKeyPress(VK_DOWN);
    injectKeyPress(VK_DOWN);  // over the separator
    injectKeyPress(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(popup, 100, 100, frame_), 72u);
    pump();
    // The choice arrives twice, as the return value and as a WM_COMMAND to the frame, which is why
    // the queue is pumped before the check. The list must hold 72 exactly once.
    EXPECT_EQ(gCommands, std::vector<UINT>{72});
    // This popup was not attached to the frame's bar, so the fixture's cleanup would not reach it.
    DestroyMenu(popup);
}

}  // namespace
