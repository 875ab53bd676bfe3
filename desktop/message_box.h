#pragma once
// Message boxes: a text, a caption, a set of buttons and an icon; the call
// returns the button the user chose.
//
// Under the headless backend nothing is drawn: the answer comes from a queue
// of scripted answers that tests fill. On the display backend the box is a
// real modal window (showMessageBoxWindow), unless a handler installed with
// setMessageBoxHandler shows it. Every box shown is recorded (text, caption,
// style, owner, answer) so tests can read what the user saw.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/types.h"

namespace desktop {

// Button sets (the low four bits of the style).
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
constexpr UINT MB_ICONHAND = 0x10;  // stop sign
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;  // the warning icon
constexpr UINT MB_ICONASTERISK = 0x40;     // information
constexpr UINT MB_ICONMASK = 0xF0;
// Other flags.
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The buttons of a style's button set, left to right (an unknown set: OK).
std::vector<int> messageBoxButtons(UINT style);

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT style = 0;
    int answer = 0;
};

// Shows a modal box and returns the chosen button. A scripted answer that is
// not one of the box's buttons is not taken: the box answers with its first
// button, as it does when no answer is scripted (Enter on the default button).
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT style);

// Scripted answers, used in order, one per box.
void pushMessageBoxAnswer(int answer);
void clearMessageBoxAnswers();
std::size_t pendingMessageBoxAnswers();

// The boxes shown so far, oldest first: the last MessageBoxLogLimit of them
// (a long run keeps a bounded log; the oldest records are dropped).
constexpr std::size_t MessageBoxLogLimit = 1000;
const std::deque<MessageBoxRecord>& messageBoxLog();
void clearMessageBoxLog();

// Shows the box as a modal dialog centred on the screen: the text (a lone
// "\r" breaks the line, as "\n" does), the icon of the style and a row of
// push buttons, the first the default one. The owner is disabled while the
// box runs its dialog loop.
// A click on a button, Enter or Space (the first button), Esc (Cancel, or OK
// in a box with OK alone) or the button's first letter (Y, N, O, C, A, R, I)
// ends it. A quit message ends it with Cancel, or with the first button when
// there is no Cancel, and is queued again for the program's own loop.
int showMessageBoxWindow(const MessageBoxRecord& box);

// The box window while one runs (null otherwise) and, in its client
// coordinates, the rectangle of its button 'index' (left to right).
HWND activeMessageBoxWindow();
Rect messageBoxButtonRect(int index);

// A handler that shows the box on a display and returns the chosen button;
// an empty function removes it.
using MessageBoxHandler = std::function<int(const MessageBoxRecord& box)>;
void setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace desktop
