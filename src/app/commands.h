#pragma once
// The frame's commands that open, create, close and quit documents, and the
// command dispatcher entry the main loop calls.
#include <string>

#include "app/file_commands.h"

// Runs the menu command base + item.
void DispatchMenuCommand(int base, int item);
// Sets the text of View > Show Ponds to "Show Ponds" or "Hide Ponds" after
// the current document's pond display.
void updatePondsMenuText();


// File > New: a new window with the document "untitledN".
void NewDocument();
// File > Open Template: into the active document, or into a new one that is
// closed again when no template was loaded.
void OpenTemplate();

// Asks about every modified document (button set 0 Yes/No/Cancel, 1 Yes/No)
// and ends the main loop when every document was closed, deleting the fixed
// autosave file on the way out; a Cancel keeps the
// program running with the remaining documents.
void QuitApplication(int buttons);

// The idle handler of a run under the headless backend, where no input can
// come once the queue is empty: the first idle wait ends the main loop (the
// documents close unasked: nobody could answer) with a one-line note on
// stderr; a modal window that still waits is closed; one that will not close
// ends the process with code 3 and a note. Never returns false.
bool endIdleHeadlessRun();
// Starts a new run of endIdleHeadlessRun.
void resetHeadlessIdleWaits();

// The question the close and quit commands ask about a modified document;
// null restores the program's alert.
using SaveQuestionAsk = int (*)(int buttonSet, int textId);
void setSaveQuestionAsk(SaveQuestionAsk ask);
