#include "app/file_commands.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/app_services.h"
#include "app/autosave.h"
#include "app/commands.h"
#include "app/document_windows.h"
#include "app/frame.h"
#include "app/property_bar_handler.h"
#include "app/tool_palette.h"
#include "app/recent_files.h"
#include "database/document_record.h"
#include "desktop/file_dialog.h"
#include "desktop/message_box.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "io/export_dispatcher.h"
#include "io/import_messages.h"
#include "io/open_by_type.h"
#include "tools/input_wcontrol.h"
#include "io/raster_template.h"
#include "planview/active_view.h"
#include "planview/view_bitmaps.h"
#include "app/input_bar_helpers.h"
#include "platform/alerts.h"
#include "ui/text_import_dialog.h"
#include "ui/property_bar.h"

namespace dt = desktop;

FilePath dialogPath;

namespace {

constexpr int kFilterOpen = 9071;
constexpr int kFilterTemplate = 9072;
constexpr int kFilterSave = 9069;
constexpr int kFilterPlot = 9067;
constexpr int kFilterBitmap = 9073;
constexpr int kDialogBuffer = 4096;
// Template load statuses and their alerts.
constexpr int kTemplateLoaded = 1;
constexpr int kTemplateFirstOtherSuccess = 4;
constexpr int kTemplateUnknownFormat = 0;
constexpr int kTemplateOutOfMemory = 3;
constexpr int kAlertUnknownTiff = 8007;
constexpr int kAlertOutOfMemory = 8006;
// The alert that follows a failed Save dialog (string 1 holds no text).
constexpr int kFailedDialogAlert = 1;
// The prompt line while a file opens: "Opening terrain model..." for a
// document, "Opening file..." for every other type.
constexpr int kOpeningTerrainModel = 6010;
constexpr int kOpeningFile = 6019;

// A filter of the string table as the file dialogs take it: each "\r" ends a
// text, an empty text ends the list.
std::vector<char> filterText(std::initializer_list<int> ids) {
    std::vector<char> out;
    for (int id : ids)
        for (char c : dt::loadString(id)) out.push_back(c == '\r' ? '\0' : c);
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

// A file dialog's request owned by the frame: the filter on its first line,
// the file buffer holding the path offered (none: empty), an empty title
// buffer, the default extension and the options.
struct FileRequest {
    std::vector<char> filter;
    std::vector<char> file = std::vector<char>(kDialogBuffer, '\0');
    std::vector<char> title = std::vector<char>(kDialogBuffer, '\0');
    dt::OPENFILENAME ofn;
    FileRequest(std::vector<char> filterText, const char* defaultExtension, std::uint32_t flags,
                const std::string& offered = {})
        : filter(std::move(filterText)) {
        offered.copy(file.data(), std::min(offered.size(), file.size() - 1));
        ofn.hwndOwner = frameWindow;
        ofn.lpstrFilter = filter.data();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = kDialogBuffer;
        ofn.lpstrFileTitle = title.data();
        ofn.nMaxFileTitle = kDialogBuffer;
        ofn.lpstrDefExt = defaultExtension;
        ofn.Flags = flags;
    }
    FileRequest(const FileRequest&) = delete;
    FileRequest& operator=(const FileRequest&) = delete;
};

// The flavour of a line of the Save As filter: DXF 2D, DXF 3D, DWG 2D, DWG 3D.
int flavourOfSaveLine(int line) {
    switch (line) {
    case 3:
        return kFileTypeDxfPlan;
    case 4:
        return kFileTypeDxf3D;
    case 5:
        return kFileTypeDwgPlan;
    case 6:
        return kFileTypeDwg3D;
    default:
        return 1;
    }
}

void showTitle(OpenDocument& doc) { dt::SetWindowText(doc.window, doc.title.c_str()); }

bool openChosenFile() {
    const int type = fileTypeFromExtension(dialogPath.compose(kPathExtensionOnly), 0);
    const std::string whole = dialogPath.compose(kPathWhole);
    // A name without a known extension opens no window; the user is told why.
    if (type == kFileTypeNone) {
        alertImportProblem(kTextTypeNotRead, fileNameOfPath(whole.c_str()));
        return false;
    }
    // A point list is read as the user describes it first; Cancel ends
    // the command.
    if ((type == kFileTypePoints || type == kFileTypeNumberedPoints) && !runTextImportDialog(whole))
        return false;
    // The prompt of the document active now, for when the open fails.
    inputBarPushPrompt();
    dt::HWND window = CreateDocumentWindow();
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) {
        inputBarDropPushedPrompt();
        return false;
    }
    // Documents go the same way as every other type: what the file does
    // not hold (the plateau outline table, the contours of a surface read
    // without them, the views) is rebuilt from what it does.  A file that
    // cannot be read has been named to the user by then, and the document
    // that stays active gets its prompt back.
    // The prompt line names the open while it runs; the new document's
    // prompt comes back afterwards.
    inputBarPushPrompt();
    inputBarShowProgressText(type == kFileTypeDocument ? kOpeningTerrainModel : kOpeningFile);
    const int opened = importAndRefit(whole.c_str(), type);
    inputBarPopPrompt();
    if (opened == -1) {
        CloseDocumentWindow();
        inputBarPopPrompt();
        return false;
    }
    inputBarDropPushedPrompt();
    if (type == kFileTypeDocument) {
        doc->path = dialogPath;
        doc->changeState = kChangeClean;
        doc->firstSerial = doc->record->currentSerial;
        doc->title = dialogPath.name;
        doc->untitled = 0;
    } else {
        // An import is titled after the file it came from, its extension
        // kept so that it is told apart from a document of the same name; it
        // has no path of its own, so saving it asks for one.
        doc->title = dialogPath.compose(kPathName | kPathExtension);
        doc->changeState = kChangeModified;
        doc->untitled = 1;
    }
    showTitle(*doc);
    // The layers read replace those of the empty document in the bar.
    relistPropertyBarLayers(doc->record->propertyBar);
    // A document or terrain-model file brings back the view it was saved
    // with; the view of an import was fitted to the empty document and is
    // fitted again to the drawing read, which tiles what it shows.
    if (type != kFileTypeDocument && type != kFileTypeTerrainPart) fitActiveDocumentView();
    addRecentFile(whole, type);
    return true;
}

}  // namespace

bool showOpenDialog(bool templateMode) {
    if (frameWindow) dt::BringWindowToTop(frameWindow);
    FileRequest request(filterText({templateMode ? kFilterTemplate : kFilterOpen}), "XYZ",
                        dt::OFN_HIDEREADONLY | dt::OFN_PATHMUSTEXIST | dt::OFN_FILEMUSTEXIST);
    if (!dt::GetOpenFileName(&request.ofn)) return false;
    dialogPath.set(request.file.data(), kPathWhole);
    return true;
}

int showSaveAsDialog(int kind) {
    // The dialog starts in the document's folder with its name (dialogPath
    // holds the document's path when it has one).
    FileRequest request(kind == 2   ? filterText({kFilterPlot})
                        : kind == 1 ? filterText({kFilterSave, kFilterBitmap})
                                    : filterText({kFilterSave}),
                        kind == 2 ? "PDF" : "RXQ",
                        dt::OFN_OVERWRITEPROMPT | dt::OFN_HIDEREADONLY | dt::OFN_PATHMUSTEXIST,
                        kind != 2 && !dialogPath.empty()
                            ? dialogPath.compose(kPathWhole)
                            : currentDocumentOutputPath(kind == 2 ? ".pdf" : ".rxq"));
    if (!dt::GetSaveFileName(&request.ofn)) {
        if (dt::CommDlgExtendedError() != 0) alertById(kFailedDialogAlert);
        return 0;
    }
    dialogPath.set(request.file.data(), kPathWhole);
    return kind == 2 ? kFileTypePlot : flavourOfSaveLine(request.ofn.nFilterIndex);
}

bool OpenDocumentFile(const std::string& path) {
    suspendAutosave();
    bool chosen = true;
    if (!path.empty())
        dialogPath.set(path, kPathWhole);
    else
        chosen = showOpenDialog(false);
    const bool opened = chosen && openChosenFile();
    resumeAutosave();
    return opened;
}

bool saveDocumentToDialogPath(OpenDocument& doc, int flavour, bool askName) {
    const int type = fileTypeFromExtension(dialogPath.compose(kPathExtensionOnly), flavour);
    const std::string whole = dialogPath.compose(kPathWhole);
    const bool ownType = type == kFileTypeDocument;
    std::string oldTitle;
    if (ownType) {
        if (doc.changeState == kChangeClean && (!askName || dialogPath == doc.path)) return true;
        oldTitle = doc.title;
        doc.title = dialogPath.name;
    }
    currentDocument = doc.record.get();
    // A 3D drawing holds the site's model with its roads and paths: a
    // surface or roads out of date are built first, as before a 3D view;
    // without that build nothing is written.
    if (type == kFileTypeDxf3D && !ensureSurfaceForModelExport()) return false;
    // Every type goes through the dispatcher, which tells the user why
    // nothing was written.
    const bool written = ExportDispatcher(dialogPath, type, false);
    if (!written) {
        if (ownType) doc.title = oldTitle;
        return false;
    }
    if (ownType) {
        if (!doc.autosavePath.empty()) {
            std::remove(doc.autosavePath.compose(kPathWhole).c_str());
            doc.autosavePath.clear();
        }
        doc.path = dialogPath;
        showTitle(doc);
        doc.changeState = kChangeClean;
        doc.untitled = 0;
    }
    // Only a document saved as one goes on the recent list: an export
    // (drawing, terrain model, point list, grid, plot) is a file the
    // document was written to, not one the user works on.
    if (ownType) addRecentFile(whole, kFileTypeDocument);
    return true;
}

bool SaveDocument(bool askName) {
    OpenDocument* doc = activeDocument();
    if (!doc) return false;
    dialogPath = doc->path;
    int flavour = 0;
    if (askName || doc->path.empty()) {
        flavour = showSaveAsDialog(doc->record->viewKind == kPlanView ? 0 : 1);
        if (flavour == 0) return false;
    }
    return saveDocumentToDialogPath(*doc, flavour, askName);
}

bool openTemplateCommand() {
    if (!showOpenDialog(true)) return false;
    const std::string whole = dialogPath.compose(kPathWhole);
    const int status = openTemplate(whole.c_str());
    if (status == kTemplateLoaded || status >= kTemplateFirstOtherSuccess) return true;
    releaseTemplateBitmap();
    updateViewMenuState();
    if (status == kTemplateUnknownFormat) alertById(kAlertUnknownTiff);
    if (status == kTemplateOutOfMemory) alertById(kAlertOutOfMemory);
    if (currentDocument) redrawActiveView(1);
    return false;
}
