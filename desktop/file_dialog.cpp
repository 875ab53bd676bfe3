// The Open, Save As and folder dialogs.
#include "desktop/file_dialog.h"

#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "desktop/controls.h"
#include "desktop/dialog.h"
#include "desktop/message_box.h"
#include "desktop/window.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// The ids are written as numbers here but looked up through the kFileDialog constants, so the two
// must stay in step; 1 and 2 are IDOK and IDCANCEL. Each label stands just before its control so
// that its Alt letter reaches it. The list box has no LBS_SORT, because its line numbers are used
// as indexes into Run::entries.
constexpr const char* kTemplate = R"(DIALOG 0 0 280 190
STYLE WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
CONTROL "Look &in:" -1 STATIC SS_LEFT 7 8 40 8
CONTROL "" 1120 STATIC SS_LEFTNOWORDWRAP|SS_NOPREFIX|SS_SUNKEN|SS_CENTERIMAGE 50 6 223 12
CONTROL "" 1121 LISTBOX LBS_NOTIFY|WS_VSCROLL|WS_TABSTOP 7 22 266 110
CONTROL "File &name:" -1 STATIC SS_LEFT 7 140 50 8
CONTROL "" 1152 EDIT ES_AUTOHSCROLL|WS_TABSTOP 60 138 152 12
CONTROL "Files of &type:" -1 STATIC SS_LEFT 7 158 50 8
CONTROL "" 1136 COMBOBOX CBS_DROPDOWNLIST|WS_TABSTOP 60 156 152 80
CONTROL "&Open" 1 BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP 220 137 53 14
CONTROL "Cancel" 2 BUTTON BS_PUSHBUTTON|WS_TABSTOP 220 155 53 14
)";

// Folder mode lists no files, hides the name and type fields and answers with a directory; the
// other two share most of their path through accept.
enum class Mode { open, save, folder };

struct FilterLine {
    std::string description;
    std::vector<std::string> patterns;
};

struct Entry {
    std::string name;
    bool folder = false;
};

// The state of one dialog, living on the stack of runFileDialog while the modal loop runs. The ofn
// pointer is the caller's and must stay valid until the dialog returns.
struct Run {
    Mode mode = Mode::open;
    OPENFILENAME* ofn = nullptr;
    std::vector<FilterLine> filters;
    fs::path folder;
    // Line i of the list box is entries[i]; fillList rebuilds both together, and the selection
    // handlers rely on it.
    std::vector<Entry> entries;  // as listed
    std::string chosen;          // the result path
    int filterIndex = 0;         // the type list's line when it was chosen (0-based)
    HWND window = nullptr;
};

// The dialog procedure finds its state here, not through the window. It is null when no file
// dialog is running.
Run* g_run = nullptr;
std::uint32_t g_lastError = 0;
// The folder of the last file chosen: where the next dialog without a folder
// of its own starts.
fs::path g_lastFolder;

// Reads pairs of zero-terminated strings up to an empty description: "Text\0*.txt;*.asc\0\0" gives
// one line with the patterns "*.txt" and "*.asc". Empty pieces between semicolons are dropped. A
// null filter gives no lines.
std::vector<FilterLine> parseFilters(const char* filter) {
    std::vector<FilterLine> out;
    if (!filter) return out;
    const char* p = filter;
    while (*p) {
        FilterLine line;
        line.description = p;
        p += std::strlen(p) + 1;
        std::string patterns = p;
        // Steps over the terminator only when there was a pattern string; with an empty one p
        // already stands on the final zero and must not move past it.
        p += std::strlen(p) + (*p ? 1 : 0);
        for (std::size_t start = 0; start <= patterns.size();) {
            std::size_t end = patterns.find(';', start);
            if (end == std::string::npos) end = patterns.size();
            if (end > start) line.patterns.push_back(patterns.substr(start, end - start));
            start = end + 1;
        }
        out.push_back(std::move(line));
        if (!*p) break;
    }
    return out;
}

// Tests a name against the type line selected at this moment, ignoring case. With no selection or
// no filters every name passes. "*.*" is handled apart because fnmatch would demand a dot, and
// here it must also admit names such as "Makefile".
bool matches(const Run& r, const std::string& name) {
    const int index = static_cast<int>(SendDlgItemMessage(r.window, kFileDialogTypes, CB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(r.filters.size())) return true;
    for (const std::string& pattern : r.filters[static_cast<std::size_t>(index)].patterns) {
        if (pattern == "*.*" || pattern == "*") return true;
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

// Puts folders before files, then orders by name without regard to case.
bool lessNoCase(const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
}

// Lists the folder: "[..]" unless it is the root, the subfolders, then the matching files.
void fillList(Run& r) {
    HWND list = GetDlgItem(r.window, kFileDialogList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    r.entries.clear();
    // The error_code overloads keep an unreadable folder from throwing: the loop ends and what was
    // read so far is listed.
    std::error_code ec;
    for (fs::directory_iterator it(r.folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names starting with a dot are left out of the list, though they can still be typed.
        if (name.empty() || name[0] == '.') continue;
        // A separate error code, so that one entry whose type cannot be read does not end the
        // whole listing.
        std::error_code typeError;
        const bool folder = it->is_directory(typeError);
        if (folder || (r.mode != Mode::folder && matches(r, name))) r.entries.push_back({name, folder});
    }
    std::sort(r.entries.begin(), r.entries.end(), lessNoCase);
    // Inserted after the sort so that it stays on top; a folder called "-old" would otherwise sort
    // before it.
    if (r.folder.has_parent_path() && r.folder != r.folder.root_path())
        r.entries.insert(r.entries.begin(), {"..", true});
    for (const Entry& e : r.entries) {
        const std::string shown = e.folder ? "[" + e.name + "]" : e.name;
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SetDlgItemText(r.window, kFileDialogFolder, r.folder.string().c_str());
}

// Resolves "..", so going up from /a/b gives /a instead of a path that grows with each step. If
// that fails the path is used as given.
void openFolder(Run& r, const fs::path& folder) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    r.folder = ec ? folder : canonical;
    fillList(r);
}

// The dialog's own warnings carry its caption ("Open", "Save As" or the
// caller's title), never an empty title bar.
// Once the warning is closed the focus is back in the name field with its
// text selected, so that the name can be typed again at once.
void warn(const Run& r, const std::string& text) {
    char caption[256] = {};
    GetWindowText(r.window, caption, sizeof caption);
    MessageBox(r.window, text, caption, MB_OK | MB_ICONEXCLAMATION);
    HWND name = GetDlgItem(r.window, kFileDialogName);
    if (!name || !IsWindowVisible(name)) return;
    SetFocus(name);
    SendMessage(name, EM_SETSEL, 0, -1);
}

// A dot in first place does not count, so ".profile" has no extension.
bool hasExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

// The extension a name typed without one gets: that of the chosen type line
// when its first pattern names one ("*.PS"), else the caller's default.
std::string extensionToAdd(const Run& r) {
    // Call it only when lpstrDefExt is not null, as accept does, because the fallback builds a
    // string from it. "*.PS" gives "PS", while "*.*" and "*.tx?" hold a wildcard after the dot and
    // fall back to the default.
    const int index = static_cast<int>(SendDlgItemMessage(r.window, kFileDialogTypes, CB_GETCURSEL, 0, 0));
    if (index >= 0 && index < static_cast<int>(r.filters.size())) {
        const std::vector<std::string>& patterns = r.filters[static_cast<std::size_t>(index)].patterns;
        if (!patterns.empty() && patterns[0].rfind("*.", 0) == 0 &&
            patterns[0].find_first_of("*?[", 2) == std::string::npos && patterns[0].size() > 2)
            return patterns[0].substr(2);
    }
    return r.ofn->lpstrDefExt;
}

// The typed or listed name taken as the answer; false keeps the dialog open.
bool accept(Run& r, std::string typed) {
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    while (!typed.empty() && typed.front() == ' ') typed.erase(typed.begin());
    // In folder mode an empty name means the folder now shown; in the other modes OK on an empty
    // field does nothing.
    if (typed.empty()) {
        if (r.mode != Mode::folder) return false;
        r.chosen = r.folder.string();
        return true;
    }
    // A relative name counts from the folder shown, not from the process's current directory.
    const fs::path target = fs::path(typed).is_absolute() ? fs::path(typed) : r.folder / typed;
    std::error_code ec;
    // A directory is an answer only in folder mode. Otherwise, and for "..", the dialog moves into
    // it and empties the name field, so typing a path and pressing Enter browses there.
    if (fs::is_directory(target, ec)) {
        if (r.mode == Mode::folder && typed != "..") {
            r.chosen = fs::weakly_canonical(target, ec).string();
            return true;
        }
        openFolder(r, target);
        SetDlgItemText(r.window, kFileDialogName, "");
        return false;
    }
    if (r.mode == Mode::folder) {
        warn(r, typed + "\rThe folder does not exist.");
        return false;
    }
    fs::path file = target;
    // The extension comes before the checks below, so that they test the file that will really be
    // returned: "report" with "*.PS" chosen is looked up as "report.PS". An empty or null default
    // switches this off, even when the type line names an extension.
    if (!hasExtension(file.filename().string()) && r.ofn->lpstrDefExt && *r.ofn->lpstrDefExt)
        file += "." + extensionToAdd(r);
    const fs::path parent = file.parent_path();
    if ((r.ofn->Flags & OFN_PATHMUSTEXIST) && !fs::is_directory(parent, ec)) {
        warn(r, parent.string() + "\rThe path does not exist.\rCheck the path and try again.");
        return false;
    }
    const bool exists = fs::exists(file, ec);
    if (r.mode == Mode::open && (r.ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
        warn(r, file.filename().string() + "\rFile not found.\rCheck the file name and try again.");
        return false;
    }
    // Any answer but Yes keeps the dialog open, so another name can be given.
    if (r.mode == Mode::save && (r.ofn->Flags & OFN_OVERWRITEPROMPT) && exists &&
        MessageBox(r.window, file.string() + " already exists.\rDo you want to replace it?",
                   r.ofn->lpstrTitle ? r.ofn->lpstrTitle : "Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    r.chosen = file.string();
    // Read now because the combo box is gone by the time deliver runs. It is -1 when there is no
    // type selected.
    r.filterIndex = static_cast<int>(SendDlgItemMessage(r.window, kFileDialogTypes, CB_GETCURSEL, 0, 0));
    return true;
}

// Copies a selected file's name into the name field. Selecting a folder leaves the field alone, so
// a name typed for saving survives browsing.
void selectionChanged(Run& r) {
    const int index = static_cast<int>(SendDlgItemMessage(r.window, kFileDialogList, LB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(r.entries.size())) return;
    const Entry& e = r.entries[static_cast<std::size_t>(index)];
    if (!e.folder && r.mode != Mode::folder) SetDlgItemText(r.window, kFileDialogName, e.name.c_str());
}

void doubleClicked(Run& r) {
    const int index = static_cast<int>(SendDlgItemMessage(r.window, kFileDialogList, LB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(r.entries.size())) return;
    // A copy, not a reference: openFolder clears r.entries while the name is still in use.
    const Entry e = r.entries[static_cast<std::size_t>(index)];
    if (e.folder) {
        openFolder(r, r.folder / e.name);
        return;
    }
    if (accept(r, e.name)) EndDialog(r.window, IDOK);
}

// The order matters: r.window must be set before any helper uses it, and the type must be selected
// before openFolder, since listing the files reads that selection.
void initialise(HWND dialog, Run& r) {
    r.window = dialog;
    const OPENFILENAME& o = *r.ofn;
    SetWindowText(dialog, o.lpstrTitle           ? o.lpstrTitle
                          : r.mode == Mode::save ? "Save As"
                          : r.mode == Mode::open ? "Open"
                                                 : "Choose a Folder");
    if (r.mode == Mode::save) SetDlgItemText(dialog, IDOK, "&Save");
    HWND types = GetDlgItem(dialog, kFileDialogTypes);
    for (const FilterLine& f : r.filters)
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    // nFilterIndex counts from 1 and the combo box from 0. Out of range values are clamped: with
    // three filters, 0 selects the first line and 9 the last.
    if (!r.filters.empty())
        SendMessage(types, CB_SETCURSEL,
                    static_cast<WPARAM>(std::clamp(o.nFilterIndex, 1, static_cast<int>(r.filters.size())) - 1),
                    0);
    std::error_code ec;
    // The start folder is the caller's, else that of the last successful dialog, else the current
    // directory. A path in lpstrFile overrides it below.
    fs::path start = o.lpstrInitialDir && *o.lpstrInitialDir ? fs::path(o.lpstrInitialDir)
                     : !g_lastFolder.empty()                 ? g_lastFolder
                                                             : fs::current_path(ec);
    std::string initialName = o.lpstrFile ? o.lpstrFile : "";
    if (!initialName.empty()) {
        const fs::path given(initialName);
        // The buffer names the starting folder here. The name is cleared because the hidden field
        // is still read on OK and must be empty.
        if (r.mode == Mode::folder) {
            start = given;
            initialName.clear();
        } else if (given.has_parent_path() && fs::is_directory(given.parent_path(), ec)) {
            start = given.parent_path();
            initialName = given.filename().string();
        }
    }
    if (!fs::is_directory(start, ec)) start = fs::current_path(ec);
    if (r.mode == Mode::folder) {
        for (int id : {kFileDialogName, kFileDialogTypes}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        // The labels share the id -1, so they are found by their text. These strings must match
        // the template, including the '&'.
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char text[32] = {};
            GetWindowText(c, text, sizeof text);
            if (std::strcmp(text, "File &name:") == 0 || std::strcmp(text, "Files of &type:") == 0)
                ShowWindow(c, SW_HIDE);
        }
    }
    SetDlgItemText(dialog, kFileDialogName, initialName.c_str());
    openFolder(r, start);
    // A name or path typed at once goes into the name field, over the name offered.
    if (r.mode != Mode::folder) {
        HWND name = GetDlgItem(dialog, kFileDialogName);
        SetFocus(name);
        SendMessage(name, EM_SETSEL, 0, -1);
    }
}

// Copies the answer into the caller's buffers; false (and the error) when they are too small.
bool deliver(Run& r) {
    OPENFILENAME& o = *r.ofn;
    const std::string& path = r.chosen;
    // The 1 is for the terminating zero: a path of 259 bytes needs nMaxFile of at least 260.
    // Nothing is written to the caller's buffer when it does not fit.
    if (!o.lpstrFile || static_cast<int>(path.size()) + 1 > o.nMaxFile) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(o.lpstrFile, path.c_str(), path.size() + 1);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Offsets count bytes from the start of the path: "/home/a/x.txt" gives 8 for the name and 10
    // for the extension, just past the dot. An extension offset of 0 means the name has no dot.
    o.nFileOffset = static_cast<int>(path.size() - name.size());
    const std::size_t dot = name.rfind('.');
    o.nFileExtension = dot == std::string::npos ? 0 : o.nFileOffset + static_cast<int>(dot) + 1;
    if (o.lpstrFileTitle && o.nMaxFileTitle > 0) {
        // Unlike the full path, the title is cut to fit and still terminated.
        const std::size_t n = std::min(name.size(), static_cast<std::size_t>(o.nMaxFileTitle - 1));
        std::memcpy(o.lpstrFileTitle, name.c_str(), n);
        o.lpstrFileTitle[n] = 0;
    }
    // Back to counting from 1. With no type selected the caller's value is left as it was.
    if (r.mode != Mode::folder && r.filterIndex >= 0) o.nFilterIndex = r.filterIndex + 1;
    return true;
}

LRESULT dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    Run* r = g_run;
    if (!r) return 0;
    switch (message) {
    case WM_INITDIALOG:
        initialise(dialog, *r);
        return r->mode == Mode::folder ? 1 : 0;  // the others put the focus in the name field
    case WM_COMMAND: {
        const int id = static_cast<int>(LOWORD(wParam));
        const UINT code = HIWORD(wParam);
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        } else if (id == IDOK) {
            char typed[1024] = {};
            GetDlgItemText(dialog, kFileDialogName, typed, sizeof typed);
            std::string text = typed;
            if (r->mode == Mode::folder) {
                // The name field is hidden in folder mode, so the selected line supplies the name.
                // With no selection, or with "..", the text stays empty and accept takes the
                // folder shown.
                const int index = static_cast<int>(
                    SendDlgItemMessage(dialog, kFileDialogList, LB_GETCURSEL, 0, 0));
                if (index >= 0 && index < static_cast<int>(r->entries.size()) &&
                    r->entries[static_cast<std::size_t>(index)].name != "..")
                    text = r->entries[static_cast<std::size_t>(index)].name;
            }
            if (accept(*r, text)) EndDialog(dialog, IDOK);
        } else if (id == kFileDialogList && code == LBN_SELCHANGE) {
            selectionChanged(*r);
        } else if (id == kFileDialogList && code == LBN_DBLCLK) {
            doubleClicked(*r);
        } else if (id == kFileDialogTypes && code == CBN_SELCHANGE) {
            // The type only affects which files are listed, so the same folder is read again.
            fillList(*r);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// Runs the dialog and turns its result into the caller's. The error is reset first, so after a
// false return 0 means that the user cancelled.
bool runFileDialog(Mode mode, OPENFILENAME* ofn) {
    g_lastError = 0;
    if (!ofn) {
        g_lastError = CDERR_INITIALIZATION;
        return false;
    }
    DialogTemplate t;
    parseDialogTemplate(kTemplate, t);
    Run run;
    run.mode = mode;
    run.ofn = ofn;
    run.filters = parseFilters(ofn->lpstrFilter);
    // The previous state is put back at the end, so a file dialog opened while another is running
    // leaves the outer one working.
    Run* outer = g_run;
    g_run = &run;
    const std::intptr_t result = DialogBoxIndirectParam(t, ofn->hwndOwner, dialogProc, 0);
    // The answer is copied out only after OK. A buffer that is too small therefore fails after the
    // dialog has closed, and leaves g_lastFolder unchanged.
    const bool ok = result == IDOK && deliver(run);
    if (ok) {
        const fs::path chosen(run.chosen);
        g_lastFolder = mode == Mode::folder ? chosen : chosen.parent_path();
    }
    g_run = outer;
    if (result == -1) g_lastError = CDERR_INITIALIZATION;
    return ok;
}

}  // namespace

bool GetOpenFileName(OPENFILENAME* ofn) { return runFileDialog(Mode::open, ofn); }
bool GetSaveFileName(OPENFILENAME* ofn) { return runFileDialog(Mode::save, ofn); }
std::uint32_t CommDlgExtendedError() { return g_lastError; }

// The path buffer works both ways: on entry it must hold a terminated string, empty or the folder
// to start in, and on success it receives the chosen folder.
bool BrowseForFolder(HWND owner, const char* title, char* path, int size) {
    if (!path || size <= 0) return false;
    OPENFILENAME ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrTitle = title;
    ofn.lpstrFile = path;
    ofn.nMaxFile = size;
    return runFileDialog(Mode::folder, &ofn);
}

// During a nested dialog this is the innermost one. It is null before WM_INITDIALOG has stored the
// window.
HWND activeFileDialog() { return g_run && IsWindow(g_run->window) ? g_run->window : nullptr; }

}  // namespace desktop
