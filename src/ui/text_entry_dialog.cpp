#include "ui/text_entry_dialog.h"

#include <string>

#include "app/frame.h"
#include "database/document_record.h"
#include "desktop/controls.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "platform/alerts.h"
#include "ui/dialog_manager.h"

namespace {

constexpr int kTextEntryDialog = 1111;
// Init and push buttons only.
constexpr int kButtonsOnly = 3;
constexpr int kTextEdit = 103;
// The caption of the dialog while it edits the project notes.
constexpr int kNotesCaption = 8155;
// The most characters the edit may hold: as many as it can count.
constexpr desktop::WPARAM kNoTextLimit = 0x7FFFFFFE;

// The text the dialog runs on, and whether Cancel closed it.
DString* editedText = nullptr;
bool entryCancelled = false;

// Puts the text into the edit, lifting the edit's limit first so that no
// text is cut where it is shown, and gives the edit the focus.
void showText(int dialog, const DString& text) {
    if (desktop::HWND edit = getItemWindow(dialog, kTextEdit))
        desktop::SendMessage(edit, desktop::EM_LIMITTEXT, kNoTextLimit, 0);
    setItemTextSimple(dialog, kTextEdit, text.text());
    focusItem(dialog, kTextEdit);
}

// The whole text of the edit.
void readText(int dialog, DString& text) {
    desktop::HWND edit = getItemWindow(dialog, kTextEdit);
    const int length = edit ? desktop::GetWindowTextLength(edit) : 0;
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    if (length > 0) getItemText(dialog, kTextEdit, buffer.data(), length + 1);
    text.assign(buffer.c_str());
}

// The procedure of both uses: init shows the text, OK reads it back, Cancel
// (or Esc) marks the dialog cancelled; both buttons close.
int runEntryEvent(int dialog, DialogEvent* event) {
    if (event->kind == DialogEventKind::Init) {
        entryCancelled = false;
        if (editedText) showText(dialog, *editedText);
        return 1;
    }
    if (event->kind != DialogEventKind::Item) return 1;
    if (event->itemId == kOkId) {
        if (editedText) readText(dialog, *editedText);
        return 0;
    }
    if (event->itemId == kCancelId) {
        entryCancelled = true;
        return 0;
    }
    return 1;
}

// Opens, runs and closes 1111 on the text; false when it did not open or
// was cancelled.
bool runEntry(DString& text, DialogProcedure procedure) {
    const int dialog = OpenDialog(kTextEntryDialog, kButtonsOnly);
    if (!dialog) return false;
    DString* outer = editedText;
    editedText = &text;
    entryCancelled = true;
    RunDialog(dialog, procedure, frameWindow);
    CloseDialog(dialog);
    editedText = outer;
    return !entryCancelled;
}

}  // namespace

int textEntryProc(int dialog, DialogEvent* event) { return runEntryEvent(dialog, event); }

bool runTextEntryDialog(DString& text) {
    DString working = text;
    if (!runEntry(working, textEntryProc)) return false;
    text = working;
    return text.text()[0] != '\0';
}

int projectNotesProc(int dialog, DialogEvent* event) {
    if (event->kind == DialogEventKind::Init) {
        char caption[64] = {};
        desktop::HWND edit = getItemWindow(dialog, kTextEdit);
        if (edit && loadEditionString(kNotesCaption, caption, sizeof caption) > 0)
            desktop::SetWindowText(desktop::GetParent(edit), caption);
    }
    return runEntryEvent(dialog, event);
}

void runProjectNotesDialog() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // The edit shows line breaks as "\r\n"; the document keeps "\n".
    DString copy = doc->projectNotes.lfToCrlf();
    if (!runEntry(copy, projectNotesProc)) return;
    if (doc == currentDocument) doc->projectNotes = copy.crlfToLf();
}
