#pragma once
// Alerts by string id, string loading, the refusal beep and the cancel poll.
#include <string>

#include "desktop/types.h"
//
// Button sets of the questions: 0 Yes/No/Cancel, 1 Yes/No, 3 OK/Cancel, any
// other value OK. Answers: OK 4, Cancel 3, Yes 2, No 1, anything else 0.

// Answers of the alert boxes.
constexpr int kAnswerNone = 0;
constexpr int kAnswerNo = 1;
constexpr int kAnswerYes = 2;
constexpr int kAnswerCancel = 3;
constexpr int kAnswerOk = 4;

// Answers of the cancel poll.
constexpr int kPollCancel = 0;
constexpr int kPollContinue = 1;
constexpr int kPollLeft = 28;
constexpr int kPollRight = 29;
constexpr int kPollUp = 30;
constexpr int kPollDown = 31;

// The poll's answer for a key press it acts on (Esc and Ctrl+Break cancel,
// the arrow keys), or -1 for another key.
int pollAnswerOfKey(desktop::UINT vk);

// Loads string 'id' of the string table into buffer (at most size characters
// with the terminator). In texts 8006 to 12002 the first "Veldaroon" becomes
// "Lumbrix". Returns the number of characters copied; 0 and an empty buffer
// for a missing id.
int loadEditionString(int id, char* buffer, int size);

// The whole text of string 'id' as loadEditionString gives it (cached while
// the resources stay as they are).
std::string editionString(int id);

// One beep and the text of the id (at most 256 bytes) in a box with only an
// OK button and no icon, owned by the active window.
void alertById(int id);

// The text in a box with the button set and the warning icon, owned by the
// frame window. Nothing is shown and the answer is 0 for a null or empty text.
int showMessageBox(int buttonSet, const char* text);

// The text of the id in a box with the button set (see showMessageBox). The
// save questions 8009 and 8055 name the current document: its file name and
// extension, or, for 8055, its title.
int alertQuestion(int buttonSet, int id);

// The text of the id used as a format with one integer argument. Types: 0
// Yes/No/Cancel, 1 Yes/No, 2 OK, 3 OK/Cancel. Answers Cancel 3, Yes 2, No 1,
// otherwise 0 (OK gives 0 too).
int alertFormatted(int type, int id, int value);

// Reports an internal failure in an OK box: kind 0 ERROR, 1 WARNING,
// 2 INFORMATION, then the file, the function and the message; nothing when
// file, function and message are all empty.
void showErrorReport(int kind, const char* message, const char* function, const char* file);
// The text of that report (empty when nothing would be shown).
std::string errorReportText(int kind, const char* message, const char* function, const char* file);

// Beeps at 700 Hz for n x 30 ms (refused input).
void beepTimes(int n);

// What the message boxes ask of the application frame: the window that owns
// them (null before the frame exists) and the current document's file name
// with extension and its title, copied into buffer (at most size - 1
// characters and a zero; empty while no document is open). The frame fills
// them in (app/document_windows.cpp); unset, the boxes have no owner and the
// names are empty.
struct AlertFrameServices {
    desktop::HWND (*frameWindow)() = nullptr;
    void (*documentFileName)(char* buffer, int size) = nullptr;
    void (*documentTitle)(char* buffer, int size) = nullptr;
};
extern AlertFrameServices alertFrameServices;
