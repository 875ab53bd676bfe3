#pragma once
// Our own Open, Save As and folder dialogs.
//
// The Open and Save As dialogs show the folder being looked in, its
// subfolders ("[name]", with "[..]" for the folder above) and the files that
// match the chosen line of the file-type list, a field for the file name and
// the list of types. A double click on a folder, or its name typed and OK,
// opens it; a name or path typed and OK, or a double click on a file, chooses
// the file: a name without an extension gets that of the chosen type line
// ("*.PS") when the caller gives a default extension, the default itself
// when the line names none ("*.*"); with
// OFN_PATHMUSTEXIST the folder must exist, with OFN_FILEMUSTEXIST (Open) the
// file, and with OFN_OVERWRITEPROMPT (Save As) an existing file is replaced
// only after a Yes to the question; otherwise a message box says what is wrong
// and the dialog stays. Paths use '/'.
//
// The Open and Save As dialogs start with the keys in the name field, its
// text selected. They start in the folder of the path given in lpstrFile,
// else in lpstrInitialDir, else in the folder of the last file chosen in one
// of them, else in the working folder.
//
// The folder dialog lists folders only and returns the folder shown, or the
// subfolder selected in the list.
#include <cstdint>

#include "desktop/types.h"

namespace desktop {

constexpr std::uint32_t OFN_READONLY = 0x00000001;
constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
constexpr std::uint32_t OFN_HIDEREADONLY = 0x00000004;
constexpr std::uint32_t OFN_NOCHANGEDIR = 0x00000008;
constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x00000800;
constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x00001000;

// CommDlgExtendedError values.
constexpr std::uint32_t CDERR_INITIALIZATION = 0x0002;
constexpr std::uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAME {
    HWND hwndOwner = nullptr;
    // Pairs of texts, each ended by a zero byte, the list by an empty text:
    // "RXQ Files (*.RXQ)\0*.RXQ\0All files\0*.*\0\0". A pattern may hold several
    // globs separated by ';'; they match without regard to case.
    const char* lpstrFilter = nullptr;
    int nFilterIndex = 1;       // 1-based line of the list; the chosen one on return
    char* lpstrFile = nullptr;  // in: the initial name or path; out: the chosen path
    int nMaxFile = 0;
    char* lpstrFileTitle = nullptr;  // out: the name with its extension (may be null)
    int nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;  // the caption ("Open" or "Save As" when null)
    std::uint32_t Flags = 0;
    const char* lpstrDefExt = nullptr;  // without the dot
    int nFileOffset = 0;                // out: offset of the name in lpstrFile
    int nFileExtension = 0;             // out: offset of the extension (after the dot), 0 for none
};

// True with the chosen file; false when cancelled or failed (CommDlgExtendedError tells which).
bool GetOpenFileName(OPENFILENAME* ofn);
bool GetSaveFileName(OPENFILENAME* ofn);
// The error of the last file dialog: 0 when it was cancelled or succeeded.
std::uint32_t CommDlgExtendedError();

// The folder dialog: 'path' holds the folder to start in (may be empty: the
// last folder chosen, or the current folder) and receives the chosen one (at most size - 1 characters).
bool BrowseForFolder(HWND owner, const char* title, char* path, int size);

// The dialog that runs now (null when none): tests and callers can address its controls.
HWND activeFileDialog();
// Control ids of the file dialogs.
constexpr int kFileDialogFolder = 1120;  // the folder shown (static text)
constexpr int kFileDialogList = 1121;    // folders and files (list box)
constexpr int kFileDialogName = 1152;    // the file name (edit)
constexpr int kFileDialogTypes = 1136;   // the file types (combo box)

}  // namespace desktop
