/*
 * Checks keyboard shortcuts from their text form to the command that reaches a window. Text is
 * parsed into an accelerator table, the message loop offers each message to that table before
 * translating and dispatching it, and a match becomes a WM_COMMAND. The frame's window procedure
 * records what arrives in globals, which the fixture clears once its own start-up messages are
 * drained. Injected keys have no effect on the checks until the loop is pumped.
 */
#include "desktop/accelerators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/menu.h"
#include "desktop/window.h"

namespace {

using namespace desktop;

// A result of 0 means that the name is no key. Names are case-sensitive ("n" is refused), function
// keys run from F1 to F12, and neither a modifier nor a bare "Numpad" counts as a key. Numpad7 is
// 0x60 + 7.
TEST(AcceleratorKeys, NamesToKeyCodes) {
    struct Case {
        const char* name;
        UINT vk;
    } cases[] = {{"N", 'N'},
                 {"5", '5'},
                 {"/", VK_OEM_2},
                 {";", VK_OEM_1},
                 {",", VK_OEM_COMMA},
                 {"[", VK_OEM_4},
                 {"'", VK_OEM_7},
                 {"Numpad/", VK_DIVIDE},
                 {"Numpad7", 0x67},
                 {"F1", VK_F1},
                 {"F12", VK_F12},
                 {"Delete", VK_DELETE},
                 {"F13", 0},
                 {"F0", 0},
                 {"n", 0},
                 {"Numpad", 0},
                 {"", 0},
                 {"Ctrl", 0}};
    for (const Case& c : cases) EXPECT_EQ(acceleratorKeyCode(c.name), c.vk) << c.name;
}

TEST(AcceleratorText, ParsesModifiersKeysAndCommands) {
    std::string err;
    // The comment line, indentation, carriage return and blank line must all be passed over,
    // leaving four entries. In "Alt+Numpad+" the last plus belongs to the key name and does not
    // separate parts. The command 65535 is the largest that fits in 16 bits.
    HACCEL t = LoadAcceleratorsFromText(
        "# shortcuts\nCtrl+N 201\n  Ctrl+Shift+/ 504\r\nAlt+Numpad+ 7\n\nShift+F10 65535\n", &err);
    ASSERT_NE(t, nullptr) << err;
    ACCEL got[8];
    // A null buffer with size 0 asks only for the number of entries.
    ASSERT_EQ(CopyAcceleratorTable(t, nullptr, 0), 4);
    ASSERT_EQ(CopyAcceleratorTable(t, got, 8), 4);
    const ACCEL expected[4] = {{FVIRTKEY | FCONTROL, 'N', 201},
                               {FVIRTKEY | FCONTROL | FSHIFT, VK_OEM_2, 504},
                               {FVIRTKEY | FALT, VK_ADD, 7},
                               {FVIRTKEY | FSHIFT, 0x79, 65535}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], expected[i]) << i;
    EXPECT_EQ(CopyAcceleratorTable(t, got, 2), 2);
    EXPECT_TRUE(DestroyAcceleratorTable(t));
    // Destroying the table a second time has to fail, and a destroyed table counts no entries.
    EXPECT_FALSE(DestroyAcceleratorTable(t));
    EXPECT_EQ(CopyAcceleratorTable(t, nullptr, 0), 0);
}

TEST(AcceleratorText, MalformedLinesAreRefused) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {{"Ctrl+Q\n", "line 1"},          {"Ctrl+Foo 1\n", "line 1"}, {"Ctrl+Ctrl+A 1\n", "line 1"},
                 {"Ctrl+A 70000\n", "line 1"},    {"Ctrl+A x1\n", "line 1"},  {"Ctrl+A 1\nCtrl+ 2\n", "line 2"},
                 {"# only a comment\n", "line 1"}};
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(LoadAcceleratorsFromText(c.text, &err), nullptr) << c.text;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the line.
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << c.text << " -> " << err;
    }
    EXPECT_EQ(CreateAcceleratorTable(nullptr, 3), nullptr);
    ACCEL one{FVIRTKEY, 'A', 1};
    EXPECT_EQ(CreateAcceleratorTable(&one, 0), nullptr);
}

// Globals are used because the window procedure is a plain function with no access to the fixture.
std::vector<WPARAM> gCommandParams;
int gInitMenus = 0;
std::vector<UINT> gChars;

LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) gCommandParams.push_back(wParam);
    if (message == WM_INITMENU) ++gInitMenus;
    if (message == WM_CHAR) gChars.push_back(static_cast<UINT>(wParam));
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startDesktop(BackendKind::headless, Size{800, 600}));
        WNDCLASS wc;
        wc.lpfnWndProc = frameProc;
        wc.lpszClassName = "AccelTestFrame";
        RegisterClass(&wc);
        menu_ = LoadMenuFromText("POPUP \"&File\"\n ITEM \"&New\" 201\n ITEM \"&Print\" 210\nEND\n");
        ASSERT_NE(menu_, nullptr);
        frame_ = CreateWindowEx(0, "AccelTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, menu_, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        SetFocus(frame_);
        table_ = LoadAcceleratorsFromText("Ctrl+N 201\nCtrl+P 210\nCtrl+Shift+P 213\nCtrl+H 323\n");
        ASSERT_NE(table_, nullptr);
        // Drains the messages left from creating and focusing the window, so that they are not
        // counted in a test. The table must be loaded by now because the loop uses it.
        pump();
        gCommandParams.clear();
        gInitMenus = 0;
        gChars.clear();
    }
    void TearDown() override {
        DestroyAcceleratorTable(table_);
        DestroyWindow(frame_);
        DestroyMenu(menu_);
        stopDesktop();
    }
    // The program's loop: the accelerators first, then translation and dispatch.
    int pump() {
        int consumed = 0;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A consumed message skips TranslateMessage, which is why a shortcut never leaves a
            // typed character behind.
            if (TranslateAccelerator(frame_, table_, &msg)) {
                ++consumed;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return consumed;
    }
    static void chord(std::vector<UINT> mods, UINT key) {
        for (UINT m : mods) injectKey(m, true);
        injectKeyPress(key);
        // Modifiers are released in reverse order, before the loop runs. Matching must therefore
        // go by the keys held at each message's place in the queue, not by those held when it is
        // read.
        for (auto it = mods.rbegin(); it != mods.rend(); ++it) injectKey(*it, false);
    }
    HMENU menu_ = nullptr;
    HWND frame_ = nullptr;
    HACCEL table_ = nullptr;
};

// The modifiers must match exactly: Ctrl+Shift+P gives 213 and not also the 210 of Ctrl+P.
TEST_F(TranslateTest, KeysWithExactlyTheirModifiersBecomeCommands) {
    struct Case {
        std::vector<UINT> mods;
        UINT key;
        std::vector<UINT> commands;
    } cases[] = {
        {{VK_CONTROL}, 'N', {201}},
        {{VK_CONTROL}, 'P', {210}},
        {{VK_CONTROL, VK_SHIFT}, 'P', {213}},
        {{VK_CONTROL, VK_SHIFT}, 'N', {}},  // no Ctrl+Shift+N entry
        {{VK_SHIFT}, 'P', {}},
        {{}, 'N', {}},
        {{VK_CONTROL}, 'H', {323}},  // not in the menu: sent as it is
    };
    for (const Case& c : cases) {
        gCommandParams.clear();
        chord(c.mods, c.key);
        pump();
        std::vector<UINT> got;
        for (WPARAM w : gCommandParams) {
            got.push_back(LOWORD(w));
            EXPECT_EQ(HIWORD(w), 1u);  // from an accelerator
        }
        EXPECT_EQ(got, c.commands) << c.key << " with " << c.mods.size() << " modifiers";
    }
}

TEST_F(TranslateTest, ConsumedKeysGiveNoCharacterAndGreyedItemsNoCommand) {
    chord({VK_CONTROL}, 'N');
    EXPECT_EQ(pump(), 1);
    EXPECT_TRUE(gChars.empty());  // the key press was not translated
    EXPECT_EQ(gInitMenus, 1);     // the menu was brought up to date first

    gCommandParams.clear();
    EnableMenuItem(menu_, 210, MF_GRAYED);
    chord({VK_CONTROL}, 'P');
    // The greyed item's key is still consumed although no command is sent, so it does not fall
    // through to the window as ordinary input.
    EXPECT_EQ(pump(), 1);
    EXPECT_TRUE(gCommandParams.empty());

    injectKeyPress('N');
    EXPECT_EQ(pump(), 0);
    // Without Shift the key N types a small n, even though its key code is the capital letter.
    EXPECT_EQ(gChars, std::vector<UINT>{'n'});
}

TEST_F(TranslateTest, CharacterEntriesMatchTypedCharacters) {
    // Entries without FVIRTKEY are compared with the character of a WM_CHAR and not with a key
    // code. The second one also needs Alt, which is not held here, so only 901 is sent.
    ACCEL entries[] = {{0, 'x', 901}, {FALT, 'x', 902}};
    HACCEL chars = CreateAcceleratorTable(entries, 2);
    ASSERT_NE(chars, nullptr);
    MSG msg{};
    msg.hwnd = frame_;
    msg.message = WM_CHAR;
    msg.wParam = 'x';
    EXPECT_EQ(TranslateAccelerator(frame_, chars, &msg), 1);
    msg.wParam = 'y';
    EXPECT_EQ(TranslateAccelerator(frame_, chars, &msg), 0);
    msg.message = WM_KEYDOWN;
    msg.wParam = 'X';
    // A key press with code X does not match the character entry x, since the two message kinds
    // are kept apart.
    EXPECT_EQ(TranslateAccelerator(frame_, chars, &msg), 0);
    // The command has arrived without the loop being pumped, so it is sent directly and not
    // queued. The calls that returned 0 sent nothing.
    ASSERT_EQ(gCommandParams.size(), 1u);
    EXPECT_EQ(LOWORD(gCommandParams[0]), 901u);
    EXPECT_EQ(TranslateAccelerator(nullptr, chars, &msg), 0);
    EXPECT_EQ(TranslateAccelerator(frame_, nullptr, &msg), 0);
    DestroyAcceleratorTable(chars);
}

}  // namespace
