#pragma once
// The command dispatcher: every menu command, accelerator and command button
// ends in DispatchMenuCommand, which runs it against the current document.
// Beside it stand the document commands of the File menu and the small
// services the dispatcher shares with the start-up, the preferences and the
// property bar.
#include <string>

#include "app/file_commands.h"

// Runs the command menuBase + item. Ids without an entry do nothing, except
// 111 to 145, which open recent entry id - 110. A command whose guard fails
// (no document window, not the plan view, not the selection tool) does
// nothing, without a message.
void DispatchMenuCommand(int menuBase, int item);

// Guards of a command, as a mask.
inline constexpr unsigned kGuardNone = 0;
inline constexpr unsigned kGuardWindow = 1;         // a document window is open
inline constexpr unsigned kGuardPlanView = 2;       // the current document shows the plan view
inline constexpr unsigned kGuardSelectionTool = 4;  // the selection tool (900) is current

// One entry of the command table: the command id, its guards and its action
// (which receives the id).
struct MenuCommand {
    int id;
    unsigned guards;
    void (*run)(int id);
};
// The command table and its length.
const MenuCommand* menuCommands(int* count);

// Opens a document: recentIndex 0 the path (the Open dialog when path is
// null), a negative value the recent entry -recentIndex. A recent entry whose
// file is gone is dropped from the list and answered with a beep of 600 ms.
// On success the first tool family is current and the tool-input block is
// copied into the document's second saved copy. True when a document opened.
bool openRecentOrPath(int recentIndex, const FilePath* path);
// Opens the document at the path (the Open dialog when it is empty) as
// openRecentOrPath does, the first tool family current with its prompt on
// success; the document named on the command line opens this way.
bool openDocumentAtPath(const std::string& path);

// Before a 3D view: in the plan view with the surface out of date, asks
// whether to build it (8043) and on Yes runs Build Surface; true only then.
bool ensureSurfaceForView3D();

// Before the site is written as a 3D model: with the surface or the roads
// out of date, asks as the 3D views do (8043) and on Yes runs Build
// Surface. False only when the user declined the build.
bool ensureSurfaceForModelExport();

// Sets the text of View > Show Ponds to "Show Ponds" or "Hide Ponds" after
// the current document's pond display.
void updatePondsMenuText();

// The document's paper colours (palette indices): the plan view's is redrawn
// at once when shown; the 3D views' marks a finished 3D image for redrawing
// and redraws a shown 3D view.
void setPlanPaperColour(int colour);
void set3DPaperColour(int colour);

// A new untitled document: window, title "untitledN", clean.
void newUntitledDocument();
// File > New: a new clean document in its view, the first tool family
// current and a new operation begun; autosave waits meanwhile.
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
// Asks about the active document and closes it unless the user cancels;
// true when it was closed (or none was open).
bool closeActiveWithQuestion(int buttons);
