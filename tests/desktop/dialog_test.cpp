// Dialogs from templates: parsing, the modal loop, keyboard navigation and
// the standard controls as a user drives them with mouse and keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/caret.h"
#include "desktop/clipboard.h"
#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/gdi.h"
#include "desktop/dialog.h"
#include "desktop/hooks.h"
#include "desktop/input.h"
#include "desktop/resources.h"
#include "dialog_helpers.h"

using namespace desktop;
using namespace dialog_test;

namespace {

constexpr const char* kFormTemplate = R"(# a form with every kind of control
DIALOG 0 0 220 150
CAPTION "Form"
FONT 8 "MS Shell Dlg"
CONTROL "&Name:" -1 STATIC SS_LEFT 7 9 30 8
CONTROL "" 101 EDIT ES_AUTOHSCROLL|WS_TABSTOP 40 7 100 12
CONTROL "&Mixed" 102 BUTTON BS_AUTO3STATE|WS_TABSTOP 7 24 60 10
CONTROL "&Kind:" -1 STATIC SS_LEFT 7 40 30 8
CONTROL "" 103 COMBOBOX CBS_DROPDOWNLIST|WS_TABSTOP 40 38 100 60
CONTROL "OK" 1 BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP 160 7 50 14
CONTROL "Cancel" 2 BUTTON BS_PUSHBUTTON|WS_TABSTOP 160 24 50 14
)";

DialogTemplate parsed(const char* text) {
    DialogTemplate t;
    std::string error;
    EXPECT_TRUE(parseDialogTemplate(text, t, &error)) << error;
    return t;
}

// What the test dialog procedure saw.
struct Seen {
    std::vector<std::pair<int, UINT>> commands;  // (id, notification)
    std::string textAtOk;
    LPARAM lastLParam = 0;
};
Seen g_seen;

LRESULT formProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        for (const char* k : {"Contour", "Grid", "Points"})
            SendDlgItemMessage(dlg, 103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(k));
        SendDlgItemMessage(dlg, 103, CB_SETCURSEL, 0, 0);
        return 1;
    case WM_COMMAND: {
        const int id = static_cast<int>(LOWORD(wParam));
        g_seen.commands.emplace_back(id, HIWORD(wParam));
        g_seen.lastLParam = lParam;
        if (id == IDOK || id == IDCANCEL) {
            char buf[64];
            GetDlgItemText(dlg, 101, buf, sizeof buf);
            g_seen.textAtOk = buf;
            EndDialog(dlg, id);
        }
        return 1;
    }
    default:
        return 0;
    }
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless);
        g_seen = {};
    }
    void TearDown() override { stopDesktop(); }

    HWND openForm() {
        HWND dlg = CreateDialogIndirectParam(parsed(kFormTemplate), nullptr, formProc, 0);
        EXPECT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        SetActiveWindow(dlg);
        pump(dlg);
        return dlg;
    }
    // A visible window of a class of its own with the procedure, owned by
    // the owner when there is one.
    static HWND windowOfClass(const char* className, WNDPROC proc, HWND owner = nullptr) {
        WNDCLASS wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = className;
        RegisterClass(&wc);
        return CreateWindow(className, className, (owner ? WS_CAPTION : WS_OVERLAPPEDWINDOW) | WS_VISIBLE, 0, 0,
                            400, 300, owner, nullptr, nullptr, nullptr);
    }
    bool sawCommand(int id, UINT code) const {
        for (auto [i, c] : g_seen.commands)
            if (i == id && c == code) return true;
        return false;
    }
};

TEST_F(DialogTest, TemplatesParseAndBadLinesAreNamed) {
    const DialogTemplate t = parsed(kFormTemplate);
    EXPECT_EQ(t.caption, "Form");
    EXPECT_EQ(t.rect, (Rect{0, 0, 220, 150}));
    ASSERT_EQ(t.items.size(), 7u);
    EXPECT_EQ(t.items[1].id, 101);
    EXPECT_EQ(t.items[1].className, "EDIT");
    EXPECT_EQ(t.items[1].style, ES_AUTOHSCROLL | WS_TABSTOP);
    EXPECT_EQ(t.items[2].rect, (Rect{7, 24, 67, 34}));

    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"CAPTION \"x\"\n", "line 2: DIALOG expected"},
        {"DIALOG 0 0 10\n", "line 1: x y width height expected"},
        {"DIALOG 0 0 10 10\nCONTROL \"a\" 1 BUTTON BS_NOSUCH 0 0 1 1\n", "line 2: unknown style"},
        {"DIALOG 0 0 10 10\n\n# c\nCONTROL a 1 BUTTON 0 0 0 1 1\n", "line 4: text in double quotes expected"},
        {"DIALOG 0 0 10 10\nCONTROL \"a\" 70000 BUTTON 0 0 0 1 1\n", "line 2: bad control id"},
        {"DIALOG 0 0 10 10\nFONT 0 \"x\"\n", "line 2: font size expected"},
        {"DIALOG 0 0 10 10\nCAPTION \"a\" extra\n", "line 2: text after the entry"},
        {"DIALOG 0 0 10 10\nWIDGET\n", "line 2: unknown entry"},
    };
    for (const Case& c : cases) {
        DialogTemplate bad;
        std::string error;
        EXPECT_FALSE(parseDialogTemplate(c.text, bad, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST_F(DialogTest, TabMovesThroughTheTabStopsInTemplateOrder) {
    HWND dlg = openForm();
    const int order[] = {101, 102, 103, IDOK, IDCANCEL, 101};
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));  // the first tab stop has the focus
    for (std::size_t i = 1; i < std::size(order); ++i) {
        injectKeyPress(VK_TAB);
        pump(dlg);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), order[i]) << i;
    }
    pressWith(VK_SHIFT, VK_TAB);
    pump(dlg);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
    // A disabled control is passed over.
    EnableWindow(GetDlgItem(dlg, 101), false);
    injectKeyPress(VK_TAB);
    pump(dlg);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, TypingAndEnterReturnOkWithTheText) {
    ModalScript script({[] { injectText("Ridge 7"); }, [] { injectKeyPress(VK_RETURN); }});
    const std::intptr_t result = DialogBoxIndirectParam(parsed(kFormTemplate), nullptr, formProc, 0);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(g_seen.textAtOk, "Ridge 7");
    EXPECT_TRUE(sawCommand(101, EN_CHANGE));
}

TEST_F(DialogTest, EscapeAndClosingReturnCancel) {
    {
        ModalScript script({[] { injectKeyPress(VK_ESCAPE); }});
        EXPECT_EQ(DialogBoxIndirectParam(parsed(kFormTemplate), nullptr, formProc, 0), IDCANCEL);
    }
    {
        ModalScript script({[] { SendMessage(GetActiveWindow(), WM_CLOSE, 0, 0); }});
        EXPECT_EQ(DialogBoxIndirectParam(parsed(kFormTemplate), nullptr, formProc, 0), IDCANCEL);
    }
}

TEST_F(DialogTest, TheOwnerIsDisabledWhileTheDialogRuns) {
    HWND owner = windowOfClass("DialogTestOwner", DefWindowProc);
    bool enabledDuring = true;
    ModalScript script({[&] { enabledDuring = IsWindowEnabled(owner); }, [] { injectKeyPress(VK_ESCAPE); }});
    DialogBoxIndirectParam(parsed(kFormTemplate), owner, formProc, 0);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

// A pop-up that closes itself when it loses the focus, as a help window does.
LRESULT closesOnFocusLoss(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KILLFOCUS) {
        DestroyWindow(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Disabling the owner takes the focus from it; an owner that closes then
// must not take the dialog with it: the dialog goes to the owner's owner,
// which stays disabled while it runs, and is answered.
TEST_F(DialogTest, AnOwnerThatClosesOnLosingTheFocusLeavesTheDialogToItsOwner) {
    HWND frame = windowOfClass("DialogTestFrame", DefWindowProc);
    HWND popup = windowOfClass("DialogTestFleeting", closesOnFocusLoss, frame);
    ASSERT_TRUE(popup);
    SetFocus(popup);
    ASSERT_EQ(GetFocus(), popup);

    bool frameEnabledDuring = true;
    HWND dialogOwner = nullptr;
    ModalScript script({[&] {
                            frameEnabledDuring = IsWindowEnabled(frame);
                            dialogOwner = GetWindow(GetActiveWindow(), GW_OWNER);
                        },
                        [] { injectKeyPress(VK_RETURN); }});
    const std::intptr_t result = DialogBoxIndirectParam(parsed(kFormTemplate), popup, formProc, 0);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(dialogOwner, frame);
    EXPECT_FALSE(frameEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_EQ(GetActiveWindow(), frame);
    DestroyWindow(frame);
}

// A dialog destroyed behind the loop's back (its owner closes while it
// runs) ends the loop with Cancel; the loop reads nothing of it afterwards.
TEST_F(DialogTest, ADialogDestroyedWithItsOwnerWhileRunningEndsWithCancel) {
    HWND owner = windowOfClass("DialogTestDoomed", DefWindowProc);
    ModalScript script({[&] { DestroyWindow(owner); }});
    EXPECT_EQ(DialogBoxIndirectParam(parsed(kFormTemplate), owner, formProc, 0), IDCANCEL);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(IsWindow(owner));
}

// A pane that takes the focus on every press of the left button, as a
// drawing pane does; its first press runs a modal dialog owned by the pane's
// top-level window.
struct PaneRun {
    int presses = 0;
    HWND dialog = nullptr;
    std::intptr_t result = 0;
};
PaneRun g_pane;

LRESULT paneDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) g_pane.dialog = dlg;
    return formProc(dlg, message, wParam, lParam);
}

LRESULT paneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        SetFocus(hwnd);
        if (++g_pane.presses == 1)
            g_pane.result = DialogBoxIndirectParam(parsed(kFormTemplate), hwnd, paneDialogProc, 0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Two clicks on the pane reach the queue before the first is read; the
// first opens the dialog, which disables the pane's window. The second
// click belongs to a window that no longer takes input: it must not reach
// the pane and take the activation and the keys from the running dialog.
TEST_F(DialogTest, AClickQueuedBeforeTheDialogCameLeavesItTheActivationAndTheKeys) {
    g_pane = {};
    HWND frame = windowOfClass("DialogTestPaneFrame", DefWindowProc);
    WNDCLASS wc;
    wc.lpfnWndProc = paneProc;
    wc.lpszClassName = "DialogTestPane";
    RegisterClass(&wc);
    HWND pane = CreateWindow("DialogTestPane", "", WS_CHILD | WS_VISIBLE, 0, 0, 60, 60, frame, nullptr, nullptr,
                             nullptr);
    ASSERT_TRUE(pane);
    SetActiveWindow(frame);
    pump();

    // What the dialog has while it runs: its owner, and whether the keys
    // go to one of its controls.
    HWND activeOwner = nullptr;
    bool keysInTheDialog = false;
    ModalScript script({[&] {
                            activeOwner = GetWindow(GetActiveWindow(), GW_OWNER);
                            keysInTheDialog = IsChild(g_pane.dialog, GetFocus());
                        },
                        [] { SendMessage(g_pane.dialog, WM_CLOSE, 0, 0); }});
    clickAt(pane, {10, 10});
    clickAt(pane, {40, 40});
    pump();

    EXPECT_TRUE(script.finished());
    EXPECT_EQ(g_pane.result, IDCANCEL);
    EXPECT_EQ(g_pane.presses, 1);
    EXPECT_EQ(activeOwner, frame);
    EXPECT_TRUE(keysInTheDialog);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_EQ(GetActiveWindow(), frame);
    DestroyWindow(frame);
}

TEST_F(DialogTest, AMissingTemplateOrUnknownClassFails) {
    EXPECT_EQ(DialogBoxParam(nullptr, 4242, nullptr, formProc, 0), -1);
    const DialogTemplate t = parsed("DIALOG 0 0 50 50\nCONTROL \"\" 5 NOSUCHCLASS 0 0 0 10 10\n");
    EXPECT_EQ(DialogBoxIndirectParam(t, nullptr, formProc, 0), -1);
}

TEST_F(DialogTest, TemplatesComeFromTheResources) {
    addResource(kResDialog, 300, kFormTemplate);
    ModalScript script({[] { injectKeyPress(VK_RETURN); }});
    EXPECT_EQ(DialogBoxParam(nullptr, 300, nullptr, formProc, 0), IDOK);
    clearResources();
}

TEST_F(DialogTest, AThreeStateCheckBoxCyclesByClickAndSpace) {
    HWND dlg = openForm();
    HWND box = GetDlgItem(dlg, 102);
    const WPARAM expected[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED};
    for (WPARAM e : expected) {
        clickWindow(box);
        pump(dlg);
        EXPECT_EQ(IsDlgButtonChecked(dlg, 102), e);
    }
    EXPECT_EQ(GetFocus(), box);
    injectKeyPress(VK_SPACE);
    pump(dlg);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), BST_INDETERMINATE);
    EXPECT_TRUE(sawCommand(102, BN_CLICKED));
    // A press released outside the box does not click.
    Rect r;
    GetWindowRect(box, &r);
    injectMouseMove({r.left + 2, r.top + 2});
    injectMouseButton(MouseButton::left, true);
    injectMouseMove({r.right + 40, r.bottom + 40});
    injectMouseButton(MouseButton::left, false);
    pump(dlg);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), BST_INDETERMINATE);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, MnemonicsMoveTheFocusOrClick) {
    HWND dlg = openForm();
    SetFocus(GetDlgItem(dlg, IDOK));
    pressWith(VK_MENU, 'N');  // the label's mnemonic reaches the edit after it
    pump(dlg);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
    pressWith(VK_MENU, 'M');  // a check box's mnemonic clicks it
    pump(dlg);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), BST_CHECKED);
    pressWith(VK_MENU, 'K');
    pump(dlg);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 103);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ComboSelectionByKeysAndMouseNotifies) {
    HWND dlg = openForm();
    HWND combo = GetDlgItem(dlg, 103);
    SetFocus(combo);
    injectKeyPress(VK_DOWN);
    pump(dlg);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(sawCommand(103, CBN_SELCHANGE));
    EXPECT_TRUE(sawCommand(103, CBN_SELENDOK));

    // Drop the list, then click its third entry.
    g_seen.commands.clear();
    clickWindow(combo);
    pump(dlg);
    ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    Rect face;
    GetWindowRect(combo, &face);
    const int row = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0)) + 1;
    injectClick({face.left + 20, face.bottom + 2 + 2 * row + row / 2});
    pump(dlg);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(sawCommand(103, CBN_SELCHANGE));
    char text[32] = {};
    SendMessage(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Points");

    // Esc closes a dropped list without changing the choice or the dialog.
    g_seen.commands.clear();
    injectKeyPress(VK_F1 + 3);
    injectKeyPress(VK_UP);
    injectKeyPress(VK_ESCAPE);
    pump(dlg);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(sawCommand(103, CBN_SELCHANGE));
    EXPECT_FALSE(sawCommand(IDCANCEL, BN_CLICKED));
    EXPECT_TRUE(IsWindow(dlg));

    // Sizing the combo box sets the height of its dropped list; the face keeps its own.
    Rect before;
    GetWindowRect(combo, &before);
    SetWindowPos(combo, nullptr, 0, 0, before.width(), 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    Rect after, dropped;
    GetWindowRect(combo, &after);
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(after, before);
    EXPECT_EQ(dropped.height(), 200);
    DestroyWindow(dlg);
}

// The face of a focused drop-down list shows its entry in a highlight band
// of the entry's own width: a one-character entry such as "." is not lost
// in a band across the whole field, and its pixels show inside the band.
TEST_F(DialogTest, AFocusedComboHighlightsItsEntryNotTheWholeField) {
    HWND dlg = openForm();
    HWND combo = GetDlgItem(dlg, 103);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (const char* k : {".", ",", "Contour points"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(k));
    SetFocus(combo);
    Rect client;
    GetClientRect(combo, &client);
    struct Band {
        int left = 1 << 20, right = -1, textPixels = 0;
    };
    auto bandOf = [&](int entry) {
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        InvalidateRect(combo, nullptr, false);
        UpdateWindow(combo);
        HDC dc = GetDC(combo);
        Band b;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x) {
                const Color c = GetPixel(dc, x, y);
                if (c == kHighlightColor) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x + 1);
                }
            }
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = std::max(b.left, 0); x < b.right; ++x)
                b.textPixels += GetPixel(dc, x, y) == kHighlightTextColor;
        ReleaseDC(combo, dc);
        return b;
    };
    const Band dot = bandOf(0);
    const Band wide = bandOf(2);
    ASSERT_GE(dot.right, 0) << "the focused face shows no highlight";
    EXPECT_GT(dot.textPixels, 0) << "the \".\" does not show in its highlight";
    EXPECT_LE(dot.right - dot.left, 12) << "the highlight runs across the field";
    EXPECT_GT(wide.right - wide.left, 3 * (dot.right - dot.left)) << "a longer entry has a wider band";
    EXPECT_GT(wide.textPixels, 4 * dot.textPixels);
    // Without the focus the face shows no highlight at all.
    SetFocus(GetDlgItem(dlg, 101));
    EXPECT_LT(bandOf(0).right, 0);
    DestroyWindow(dlg);
}

// ---- Edit fields ---------------------------------------------------------------------

class EditTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dlg_ = openForm();
        edit_ = GetDlgItem(dlg_, 101);
        SetFocus(edit_);
        pump(dlg_);
        g_seen.commands.clear();
    }
    void TearDown() override {
        DestroyWindow(dlg_);
        // The clipboard owns what the field copied into it until it is emptied.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        DialogTest::TearDown();
    }
    std::string text() const {
        char buf[256];
        GetWindowText(edit_, buf, sizeof buf);
        return buf;
    }
    int changes() const {
        int n = 0;
        for (auto [id, code] : g_seen.commands) n += id == 101 && code == EN_CHANGE;
        return n;
    }
    HWND dlg_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(EditTest, CaretKeysSelectionAndDeletion) {
    injectText("terrain");
    pump(dlg_);
    EXPECT_EQ(text(), "terrain");
    EXPECT_EQ(changes(), 7);
    injectKeyPress(VK_HOME);
    pressWith(VK_SHIFT, VK_RIGHT);
    pressWith(VK_SHIFT, VK_RIGHT);
    pump(dlg_);
    int a = -1, b = -1;
    SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    injectText("Z");  // typing replaces the selection
    injectKeyPress(VK_END);
    injectKeyPress(VK_BACK);
    injectKeyPress(VK_LEFT);
    injectKeyPress(VK_DELETE);
    pump(dlg_);
    EXPECT_EQ(text(), "Zrra");
}

TEST_F(EditTest, ClipboardKeysCopyCutAndPaste) {
    injectText("abc def");
    pressWith(VK_CONTROL, 'A');
    pressWith(VK_CONTROL, 'C');
    injectKeyPress(VK_END);
    pressWith(VK_CONTROL, 'V');
    pump(dlg_);
    EXPECT_EQ(text(), "abc defabc def");
    SendMessage(edit_, EM_SETSEL, 0, 4);
    pressWith(VK_CONTROL, 'X');
    pump(dlg_);
    EXPECT_EQ(text(), "defabc def");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL block = GetClipboardData(CF_TEXT);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "abc ");
    GlobalUnlock(block);
    CloseClipboard();
}

TEST_F(EditTest, TheLimitStopsTypingAndTellsTheParent) {
    SendMessage(edit_, EM_LIMITTEXT, 4, 0);
    injectText("123456");
    pump(dlg_);
    EXPECT_EQ(text(), "1234");
    EXPECT_EQ(changes(), 4);
    EXPECT_TRUE(sawCommand(101, EN_MAXTEXT));
    EXPECT_EQ(SendMessage(edit_, EM_GETLIMITTEXT, 0, 0), 4);
}

TEST_F(EditTest, ProgramTextNotifiesAndPositionsMapBothWays) {
    SetWindowText(edit_, "Grid 12");
    EXPECT_EQ(changes(), 1);  // a program-set text gives EN_CHANGE too
    EXPECT_EQ(text(), "Grid 12");
    SendMessage(edit_, EM_SETSEL, 2, -1);
    int a = 0, b = 0;
    SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 7);
    for (int i = 0; i <= 7; ++i) {
        const LRESULT pos = SendMessage(edit_, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
        const LRESULT back = SendMessage(edit_, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(pos), HIWORD(pos) + 3));
        EXPECT_EQ(LOWORD(back), static_cast<unsigned>(i));
        EXPECT_EQ(HIWORD(back), 0u);
    }
    // A click puts the caret at the clicked character.
    const LRESULT pos = SendMessage(edit_, EM_POSFROMCHAR, 4, 0);
    clickAt(edit_, {static_cast<int>(LOWORD(pos)) + 1, static_cast<int>(HIWORD(pos)) + 3});
    pump(dlg_);
    SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 4);
}

TEST_F(EditTest, TheCaretPointGivesTheCaretCharacter) {
    injectText("slope 3");
    injectKeyPress(VK_LEFT);
    injectKeyPress(VK_LEFT);
    pump(dlg_);
    Point caret;
    ASSERT_TRUE(GetCaretPos(&caret));
    const LRESULT at = SendMessage(edit_, EM_CHARFROMPOS, 0, MAKELPARAM(caret.x, caret.y + 2));
    EXPECT_EQ(LOWORD(at), 5u);
    SetFocus(GetDlgItem(dlg_, IDOK));
    EXPECT_FALSE(GetCaretPos(&caret));  // the field gave its caret up with the focus
}

TEST_F(EditTest, AMultiLineFieldKeepsItsLinesAndTakesEnter) {
    const DialogTemplate t = parsed(
        "DIALOG 0 0 100 80\n"
        "CONTROL \"\" 201 EDIT ES_MULTILINE|ES_WANTRETURN|WS_TABSTOP 5 5 90 50\n"
        "CONTROL \"OK\" 1 BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP 5 60 40 14\n");
    HWND dlg = CreateDialogIndirectParam(t, nullptr, formProc, 0);
    ShowWindow(dlg, SW_SHOW);
    HWND edit = GetDlgItem(dlg, 201);
    SetFocus(edit);
    injectText("one");
    injectKeyPress(VK_RETURN);
    injectText("two");
    injectKeyPress(VK_UP);
    injectText("!");
    pump(dlg);
    char buf[64];
    GetWindowText(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "one!\r\ntwo");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_FALSE(sawCommand(IDOK, BN_CLICKED));  // Enter stayed in the field
    DestroyWindow(dlg);
}

TEST_F(EditTest, AMultiLineFieldWrapsAtBlanksToItsWidth) {
    const DialogTemplate t = parsed(
        "DIALOG 0 0 100 80\n"
        "CONTROL \"\" 201 EDIT ES_MULTILINE|WS_TABSTOP 5 5 60 50\n");
    HWND dlg = CreateDialogIndirectParam(t, nullptr, formProc, 0);
    HWND edit = GetDlgItem(dlg, 201);
    const std::string text = "the ridge line runs north along the old survey boundary";
    SetWindowText(edit, text.c_str());
    const int lines = static_cast<int>(SendMessage(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GE(lines, 3);
    Rect client;
    GetClientRect(edit, &client);
    for (int line = 1; line < lines; ++line) {
        const int start = static_cast<int>(SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
        EXPECT_EQ(text[static_cast<std::size_t>(start) - 1], ' ') << line;  // broken after a blank
        const int end = start - 1;  // the last character of the line before
        const LRESULT pos = SendMessage(edit, EM_POSFROMCHAR, static_cast<WPARAM>(end), 0);
        EXPECT_LE(static_cast<int>(LOWORD(pos)), client.right) << line;
        EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0), line);
    }
    // With ES_AUTOHSCROLL the same text stays on one line.
    SetWindowLong(edit, GWL_STYLE, GetWindowLong(edit, GWL_STYLE) | static_cast<std::int32_t>(ES_AUTOHSCROLL));
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
    DestroyWindow(dlg);
}

// ---- List boxes and scroll bars --------------------------------------------------------

constexpr const char* kListTemplate = R"(DIALOG 0 0 200 120
CONTROL "" 301 LISTBOX LBS_NOTIFY|LBS_SORT|WS_VSCROLL|WS_TABSTOP 5 5 80 50
CONTROL "" 302 SCROLLBAR SBS_VERT 100 5 10 80
CONTROL "" 303 SCROLLBAR SBS_HORZ 120 5 70 10
)";

TEST_F(DialogTest, AListBoxSortsSelectsAndScrolls) {
    HWND dlg = CreateDialogIndirectParam(parsed(kListTemplate), nullptr, formProc, 0);
    ShowWindow(dlg, SW_SHOW);
    HWND list = GetDlgItem(dlg, 301);
    for (const char* s : {"pond", "Ditch", "road", "apex", "Berm", "curb", "ridge", "slope", "toe", "wall"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buf[32];
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "apex");
    SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Berm");
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 10);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ROAD")),
              6);

    const int row = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    clickAt(list, {10, 2 + row + row / 2});
    pump(dlg);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(sawCommand(301, LBN_SELCHANGE));
    injectKeyPress(VK_END);
    pump(dlg);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 9);
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);  // scrolled to show the last entry
    injectText("d");                                        // type-ahead
    pump(dlg);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 40, 0), LB_ERR);
    SendMessage(list, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), -1);
    DestroyWindow(dlg);
}

struct ScrollSeen {
    UINT code;
    int pos;
};
std::vector<ScrollSeen> g_scrolls;

LRESULT scrollProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_VSCROLL || message == WM_HSCROLL)
        g_scrolls.push_back({LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam))});
    return 0;
}

TEST_F(DialogTest, AScrollBarReportsLinePageAndThumb) {
    HWND dlg = CreateDialogIndirectParam(parsed(kListTemplate), nullptr, scrollProc, 0);
    ShowWindow(dlg, SW_SHOW);
    HWND bar = GetDlgItem(dlg, 302);
    SetScrollRange(bar, SB_CTL, 0, 100, true);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 150, true), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);  // clamped to the range
    SetScrollPos(bar, SB_CTL, 0, true);
    Rect c;
    GetClientRect(bar, &c);
    g_scrolls.clear();
    clickAt(bar, {c.width() / 2, c.height() - 3});              // the down arrow
    clickAt(bar, {c.width() / 2, c.height() - c.width() - 5});  // the track below the thumb
    pump(dlg);
    ASSERT_EQ(g_scrolls.size(), 4u);
    EXPECT_EQ(g_scrolls[0].code, SB_LINEDOWN);
    EXPECT_EQ(g_scrolls[1].code, SB_ENDSCROLL);
    EXPECT_EQ(g_scrolls[2].code, SB_PAGEDOWN);

    // Dragging the thumb to the far end reports the tracked and the final position.
    g_scrolls.clear();
    injectMouseMove(screenPoint(bar, {c.width() / 2, c.width() + 2}));
    injectMouseButton(MouseButton::left, true);
    pump(dlg);  // the bar takes the capture
    injectMouseMove(screenPoint(bar, {c.width() / 2, c.height() + 30}));
    injectMouseButton(MouseButton::left, false);
    pump(dlg);
    ASSERT_GE(g_scrolls.size(), 3u);
    EXPECT_EQ(g_scrolls[0].code, SB_THUMBTRACK);
    EXPECT_EQ(g_scrolls[g_scrolls.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(g_scrolls[g_scrolls.size() - 2].pos, 100);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);  // the parent moves the thumb, not the bar

    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = 10;
    info.nMax = 50;
    info.nPage = 11;
    info.nPos = 45;
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, true), 40);  // the last page starts at 40
    DestroyWindow(dlg);
}

// ---- A class of the program's own in a template --------------------------------------

LRESULT stepperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) {
        // Up (101) in the upper half, down (102) in the lower, as a stepper tells its dialog.
        Rect c;
        GetClientRect(hwnd, &c);
        const int direction = GET_Y_LPARAM(lParam) < c.height() / 2 ? 101 : 102;
        SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                    static_cast<LPARAM>(direction) << 16);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(DialogTest, TemplatesPlaceTheProgramsOwnClassesByName) {
    WNDCLASS wc;
    wc.lpfnWndProc = stepperProc;
    wc.lpszClassName = "Stepper";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND dlg = CreateDialogIndirectParam(parsed("DIALOG 0 0 100 60\n"
                                                "CONTROL \"\" 105 EDIT WS_TABSTOP 5 5 40 12\n"
                                                "CONTROL \"1099\" 106 STEPPER 0 46 5 10 12\n"),
                                         nullptr, formProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    HWND stepper = GetDlgItem(dlg, 106);
    char text[16];
    GetWindowText(stepper, text, sizeof text);
    EXPECT_STREQ(text, "1099");  // the template's text carries the control's parameters
    Rect r;
    GetClientRect(stepper, &r);
    clickAt(stepper, {r.width() / 2, r.height() - 2});
    pump(dlg);
    EXPECT_TRUE(sawCommand(106, 0));
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(g_seen.lastLParam)), 102u);
    DestroyWindow(dlg);
}

// ---- The hook after window procedures -------------------------------------------------

std::vector<CWPRETSTRUCT> g_hooked;
HHOOK g_hook = nullptr;

LRESULT watchFocus(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* info = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (info->message == WM_COMMAND && HIWORD(info->wParam) == EN_SETFOCUS) g_hooked.push_back(*info);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST_F(DialogTest, AHookSeesMessagesAfterTheTargetHandledThem) {
    HWND dlg = openForm();
    g_hooked.clear();
    g_hook = SetWindowsHookEx(WH_CALLWNDPROCRET, watchFocus, nullptr, 0);
    ASSERT_NE(g_hook, nullptr);
    SetFocus(GetDlgItem(dlg, IDOK));
    clickWindow(GetDlgItem(dlg, 101));
    pump(dlg);
    ASSERT_EQ(g_hooked.size(), 1u);
    EXPECT_EQ(g_hooked[0].hwnd, dlg);
    EXPECT_EQ(reinterpret_cast<HWND>(g_hooked[0].lParam), GetDlgItem(dlg, 101));
    EXPECT_EQ(g_hooked[0].lResult, 1);          // the dialog procedure's answer
    EXPECT_TRUE(sawCommand(101, EN_SETFOCUS));  // the target had it first
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
    SetFocus(GetDlgItem(dlg, IDOK));
    SetFocus(GetDlgItem(dlg, 101));
    EXPECT_EQ(g_hooked.size(), 1u);
    EXPECT_EQ(SetWindowsHookEx(4, watchFocus, nullptr, 0), nullptr);
    DestroyWindow(dlg);
}

// A window that an owner of static storage destroys at exit, as a program's
// bar object does when the process ends without tearing its windows down:
// its messages still pass the hook chain then.
struct ExitOwner {
    HWND window = nullptr;
    ~ExitOwner() {
        if (window) DestroyWindow(window);
    }
} g_exitOwner;

TEST_F(DialogTest, AWindowDestroyedByAStaticOwnerAtExitEndsTheProcessCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whose statics start anew
    EXPECT_EXIT(
        {
            g_hook = SetWindowsHookEx(WH_CALLWNDPROCRET, watchFocus, nullptr, 0);
            g_exitOwner.window = openForm();
            std::exit(g_exitOwner.window && g_hook ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
