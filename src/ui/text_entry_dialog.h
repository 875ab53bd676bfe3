// The text entry dialog (1111): one multi-line edit with OK and Cancel. The
// text tool asks with it for the text of a new text item or a new text for
// an existing one; the same dialog edits the document's project notes
// (Window > Project Notes).
//
// Both come back whole, whatever their length: the edit takes as many
// characters as memory holds, and the text is read out at its full length.
#pragma once

#include "platform/dstring.h"
#include "ui/dialog_links.h"

// Runs dialog 1111 with the text in its edit (focused). OK replaces the text
// with the edit's (line breaks as "\r\n"); Cancel leaves it. True when the
// dialog was not cancelled and the text is not empty.
bool runTextEntryDialog(DString& text);
int textEntryProc(int dialog, DialogEvent* event);

// Window > Project Notes: the current document's notes in dialog 1111. OK
// replaces them with the edited text (line breaks stored as "\n"); Cancel
// keeps them. Nothing without a document.
void runProjectNotesDialog();
int projectNotesProc(int dialog, DialogEvent* event);
