#pragma once
// The file commands: open a file into a new document window, save a
// document under its path or a new one, and the Open and Save As dialogs they
// use. Documents of the program's own type are read and written with the
// record stream; the other types go to the exchange-format dispatchers.
#include <string>

#include "app/file_paths.h"

struct OpenDocument;

// The path last chosen in an Open or Save As dialog or handed to
// OpenDocumentFile; the open and save flows work on it.
extern FilePath dialogPath;

// The Open dialog (template mode offers TIFF files only); on OK the chosen
// file is in dialogPath. False when cancelled.
bool showOpenDialog(bool templateMode);

// The Save As dialog: kind 0 the document and exchange types, 1 the same and
// a bitmap of the 3D view, 2 plot files. On OK the chosen file is in
// dialogPath and the result is the flavour of the chosen line (3 DXF 2D,
// 4 DXF 3D, 5 DWG 2D, 11 DWG 3D, otherwise 1; 6 for kind 2). 0 when cancelled;
// a failed dialog beeps and shows an empty OK box first.
int showSaveAsDialog(int kind);

// Opens a file in a new window: the given path, or the one chosen in the Open
// dialog when path is empty. An extension outside the file types opens
// nothing. A document file takes its name as the title; any other type is
// imported into a modified untitled document. A file that cannot be read
// leaves no window behind. False when nothing was opened.
bool OpenDocumentFile(const std::string& path);

// File > Save (askName 0, or the untitled byte) and Save As (askName 1) of the
// active document. The name is asked when askName is set or the document has
// no path yet. Saving a clean document under its own path does nothing and
// succeeds. False when cancelled or when the file could not be written: the
// user is told and the previous file on the disk is unchanged.
bool SaveDocument(bool askName);

// Steps of SaveDocument after the name is known: saves the document to
// dialogPath with the flavour chosen in the dialog (0 without the dialog).
bool saveDocumentToDialogPath(OpenDocument& doc, int flavour, bool askName);

// Open Template: a TIFF file chosen in the Open dialog becomes the current
// document's raster template. A load that fails releases the template's
// picture, tells an unknown format or a lack of memory, and redraws the
// view. False when cancelled or not loaded.
bool openTemplateCommand();
