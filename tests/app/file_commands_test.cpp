// The file commands on real files: type codes and paths, Save and Save As of
// the program's documents, and opening them again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/autosave.h"
#include "app/file_commands.h"
#include "app/file_paths.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "records/item_records.h"
#include "desktop/dialog_helpers.h"
#include "desktop/file_dialog.h"
#include "frame_fixture.h"
#include "io/tiff_builder.h"
#include "io/transfer_units.h"

namespace fs = std::filesystem;

namespace {

struct TypeCase {
    const char* extension;
    int flavour;
    int type;
};

TEST(FileTypes, ExtensionsGiveTheirTypeWithoutRegardToCase) {
    const TypeCase cases[] = {
        {"esm", 0, 1},  {"RXQ", 0, 2}, {"rxq", 1, 2}, {"dxf", 0, 3},   {"DXF", 3, 3},
        {"DXF", 4, 4},  {"dwg", 0, 5}, {"DWG", 5, 5}, {"DWG", 11, 11}, {"pdf", 0, 6},
        {"Xyz", 0, 7},  {"GRD", 0, 8}, {"pnt", 0, 9}, {"TIF", 0, 10},  {"bmp", 0, 12},
        {"PICT", 0, 0}, {"txt", 0, 0}, {"", 0, 0},    {"RXQX", 0, 0},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(fileTypeFromExtension(c.extension, c.flavour), c.type) << c.extension << " " << c.flavour;
}

// The filter line chosen in Save As says plan or 3D; the name says DXF or
// DWG: DWG data never goes into a ".DXF" name, and the plain document line
// (flavour 1) does not turn a drawing into a terrain-model part.
TEST(FileTypes, TheNameDecidesBetweenDxfAndDwgTheFlavourBetweenPlanAnd3D) {
    EXPECT_EQ(fileTypeFromExtension("DXF", kFileTypeDwg3D), kFileTypeDxf3D);
    EXPECT_EQ(fileTypeFromExtension("DXF", kFileTypeDwgPlan), kFileTypeDxfPlan);
    EXPECT_EQ(fileTypeFromExtension("DWG", kFileTypeDxf3D), kFileTypeDwg3D);
    EXPECT_EQ(fileTypeFromExtension("DWG", kFileTypeDxfPlan), kFileTypeDwgPlan);
    EXPECT_EQ(fileTypeFromExtension("DXF", 1), kFileTypeDxfPlan);
    EXPECT_EQ(fileTypeFromExtension("DWG", 1), kFileTypeDwgPlan);
    EXPECT_EQ(extensionTextOfType(kFileTypeDwg3D), "DWG");
    EXPECT_EQ(extensionTextOfType(kFileTypeDocument), "RXQ");
    EXPECT_EQ(extensionTextOfType(14), "");
}

struct SplitCase {
    std::string text;
    std::string folder;
    std::string name;
    std::string extension;
};

TEST(FilePaths, AWholePathSplitsAndAnUnknownExtensionKeepsItsDot) {
    const SplitCase cases[] = {
        {"/home/u/site plan.rxq", "/home/u/", "site plan", ".rxq"},
        {"x.dxf", "", "x", ".dxf"},
        {"/data/notes.txt", "/data/", "notes.txt", ""},
        {"/data/v1.2/survey", "/data/v1.2/", "survey", ""},
        {"/data/archive.rxq.bak", "/data/", "archive.rxq.bak", ""},
        {"/top/", "/top/", "", ""},
    };
    for (const SplitCase& c : cases) {
        FilePath p;
        p.extension = ".old";
        ASSERT_TRUE(p.set(c.text, kPathWhole));
        EXPECT_EQ(p.folder, c.folder) << c.text;
        EXPECT_EQ(p.name, c.name) << c.text;
        EXPECT_EQ(p.extension, c.extension) << c.text;
        EXPECT_EQ(p.compose(kPathWhole), c.text);
    }
    FilePath dxf;
    dxf.set("x.dxf", kPathWhole);
    EXPECT_EQ(fileTypeFromExtension(dxf.compose(kPathExtensionOnly), 0), kFileTypeDxfPlan);
}

TEST(FilePaths, PartsAndSelectors) {
    FilePath p;
    EXPECT_TRUE(p.set("/srv/jobs", kPathFolder));
    EXPECT_TRUE(p.set("road", kPathName));
    EXPECT_TRUE(p.set("RXQ", kPathExtension));
    EXPECT_FALSE(p.set("x", 3));
    EXPECT_FALSE(p.set("x", 8));
    EXPECT_EQ(p.folder, "/srv/jobs/");
    EXPECT_EQ(p.extension, ".RXQ");
    EXPECT_EQ(p.compose(kPathWhole), "/srv/jobs/road.RXQ");
    EXPECT_EQ(p.compose(kPathName | kPathExtension), "road.RXQ");
    EXPECT_EQ(p.compose(kPathExtensionOnly | kPathWhole), "RXQ");
    EXPECT_EQ(p.compose(kPathTemporaryName), "~$road.RXQ");
    EXPECT_EQ(p.compose(kPathTemporaryPath), "/srv/jobs/~$road.RXQ");
    EXPECT_EQ(p.compose(0x40), "");
    p.set(".dxf", kPathExtension);
    EXPECT_EQ(p.extension, ".dxf");
}

TEST(FilePaths, LongPathsAreNotCut) {
    const std::string folder = "/" + std::string(300, 'f') + "/";
    FilePath p;
    p.set(folder + "deep.rxq", kPathWhole);
    EXPECT_EQ(p.folder, folder);
    EXPECT_EQ(p.compose(kPathWhole).size(), folder.size() + 8);
}

TEST(FilePaths, PathExtensionIsThreeCharactersUpperCased) {
    std::string path = "/a/b.dxf";
    std::string ext;
    EXPECT_TRUE(getPathExtension(path, &ext, true));
    EXPECT_EQ(ext, "DXF");
    EXPECT_EQ(path, "/a/b");
    path = "/a/b.tiff";
    EXPECT_FALSE(getPathExtension(path, &ext, true));
    EXPECT_EQ(ext, "");
    EXPECT_EQ(path, "/a/b.tiff");
    path = "/a/b.xyz";
    EXPECT_TRUE(getPathExtension(path, nullptr, false));
    EXPECT_EQ(path, "/a/b.xyz");
}

class FileCommandTest : public app_test::FrameTest {
protected:
    void SetUp() override {
        app_test::FrameTest::SetUp();
        dir_ = fs::path(::testing::TempDir()) / ("file_commands_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        dt::clearMessageBoxLog();
    }
    void TearDown() override {
        app_test::FrameTest::TearDown();
        fs::remove_all(dir_);
    }
    // The document's line defaults as a drawing sets them: they are among
    // what the document reader restores.
    static void setLineDefaults(std::int32_t layer, std::int32_t colour, double pen) {
        currentDocument->defaultLine.props.layerId = layer;
        currentDocument->defaultLine.props.colour = colour;
        currentDocument->defaultLine.props.penWidth = pen;
    }
    static bool hasLineDefaults(std::int32_t layer, std::int32_t colour, double pen) {
        const PropertyBlock& p = currentDocument->defaultLine.props;
        return p.layerId == layer && p.colour == colour && p.penWidth == pen;
    }
    // Save As to path as if the path had been chosen on the document line of the dialog.
    static bool saveAs(OpenDocument& doc, const std::string& path) {
        dialogPath.set(path, kPathWhole);
        return saveDocumentToDialogPath(doc, 1, true);
    }
    fs::path dir_;
};

TEST_F(FileCommandTest, SaveAsThenOpenGivesTheDocumentBack) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(hasLineDefaults(130, 5, 0.35));
    setLineDefaults(130, 5, 0.35);
    LineItem line;
    line.header.kind = Kind::Line;
    line.start = {10, 20, 0};
    line.end = {30, 45, 2};
    ASSERT_GE(insertItem(&line.header), 0);
    doc->changeState = kChangeModified;
    const std::string path = (dir_ / "site plan.RXQ").string();
    ASSERT_TRUE(saveAs(*doc, path));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(doc->title, "site plan");
    EXPECT_EQ(doc->path.compose(kPathWhole), path);
    EXPECT_EQ(doc->changeState, kChangeClean);
    EXPECT_EQ(doc->untitled, 0);
    char caption[256];
    dt::GetWindowText(doc->window, caption, sizeof caption);
    EXPECT_STREQ(caption, "site plan");
    EXPECT_TRUE(dt::messageBoxLog().empty());

    ASSERT_TRUE(OpenDocumentFile(path));
    OpenDocument* opened = activeDocument();
    ASSERT_NE(opened, doc);
    EXPECT_EQ(currentDocument, opened->record.get());
    EXPECT_EQ(opened->title, "site plan");
    EXPECT_EQ(opened->changeState, kChangeClean);
    EXPECT_TRUE(hasLineDefaults(130, 5, 0.35));
    // The drawing is back.
    ASSERT_EQ(currentDocument->lines.count, 1);
    const LineItem* back = tableRecord<LineItem>(currentDocument->lines, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->start.x, 10);
    EXPECT_EQ(back->start.y, 20);
    EXPECT_EQ(back->end.x, 30);
    EXPECT_EQ(back->end.y, 45);
    EXPECT_EQ(back->end.z, 2);
}

// The contour label settings a document was given (as the contour settings
// dialog stores them) are those its labels take again once it is reopened,
// not the program's defaults.
TEST_F(FileCommandTest, AReopenedDocumentLabelsItsContoursAsItWasSet) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    const ContourLabelDefaults programDefaults = currentDocument->contourLabelDefaults;
    ASSERT_STRNE(programDefaults.face, "Liberation Serif");
    ASSERT_NE(programDefaults.colour, 7);
    ASSERT_NE(programDefaults.fontHeight, 2.5);
    DocumentSettings& settings = currentDocument->settings;
    ContourLabelDefaults& labels = currentDocument->contourLabelDefaults;
    std::strcpy(settings.contourLabelFace, "Liberation Serif");
    std::strcpy(labels.face, "Liberation Serif");
    settings.contourLabelColour = labels.colour = 7;
    settings.contourLabelHeight = labels.fontHeight = 2.5;
    doc->changeState = kChangeModified;
    const std::string path = (dir_ / "labelled.RXQ").string();
    ASSERT_TRUE(saveAs(*doc, path));

    ASSERT_TRUE(OpenDocumentFile(path));
    ASSERT_NE(activeDocument(), doc);
    const ContourLabelDefaults& back = currentDocument->contourLabelDefaults;
    EXPECT_STREQ(back.face, "Liberation Serif");
    EXPECT_EQ(back.colour, 7);
    EXPECT_EQ(back.fontHeight, 2.5);
    // A new document still starts from the program's defaults.
    ASSERT_NE(newDocument(), nullptr);
    EXPECT_STREQ(currentDocument->contourLabelDefaults.face, programDefaults.face);
    EXPECT_EQ(currentDocument->contourLabelDefaults.colour, programDefaults.colour);
    EXPECT_EQ(currentDocument->contourLabelDefaults.fontHeight, programDefaults.fontHeight);
}

TEST_F(FileCommandTest, SaveWritesAModifiedDocumentUnderItsPathAndSkipsACleanOne) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    const std::string path = (dir_ / "job.rxq").string();
    doc->path.set(path, kPathWhole);
    doc->untitled = 0;

    // Clean: neither Save nor Save As to the same path writes anything.
    doc->changeState = kChangeClean;
    EXPECT_TRUE(SaveDocument(false));
    EXPECT_TRUE(saveAs(*doc, path));
    EXPECT_FALSE(fs::exists(path));

    setLineDefaults(117, 3, 0.5);
    doc->changeState = kChangeModified;
    EXPECT_TRUE(SaveDocument(false));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(doc->changeState, kChangeClean);
    EXPECT_EQ(doc->title, "job");

    // A Save As of a clean document under another name does write.
    const std::string copy = (dir_ / "copy.rxq").string();
    EXPECT_TRUE(saveAs(*doc, copy));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(doc->path.compose(kPathWhole), copy);
}

TEST_F(FileCommandTest, PathsLongerThan255CharactersAreSavedAndOpenedWhole) {
    fs::path deep = dir_;
    for (int i = 0; i < 4; ++i) deep /= std::string(70, char('a' + i));
    fs::create_directories(deep);
    const std::string path = (deep / "long.rxq").string();
    ASSERT_GT(path.size(), 300u);
    OpenDocument* doc = newDocument();
    setLineDefaults(140, 7, 0.25);
    doc->changeState = kChangeModified;
    ASSERT_TRUE(saveAs(*doc, path));
    EXPECT_TRUE(fs::exists(path));
    ASSERT_TRUE(OpenDocumentFile(path));
    EXPECT_EQ(activeDocument()->path.compose(kPathWhole), path);
    EXPECT_TRUE(hasLineDefaults(140, 7, 0.25));
}

// A write that cannot complete is reported, the document keeps its title,
// path and change state, and what stood under the name stays.
TEST_F(FileCommandTest, AFailedSaveIsReportedAndLeavesTheDocumentAndTheOldFile) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    doc->title = "untitled1";
    doc->changeState = kChangeModified;

    // The rename over the target fails: the name is a folder holding a file.
    const fs::path taken = dir_ / "taken.rxq";
    fs::create_directories(taken);
    std::ofstream(taken / "keep.txt") << "kept";
    EXPECT_FALSE(saveAs(*doc, taken.string()));
    EXPECT_EQ(doc->title, "untitled1");
    EXPECT_EQ(doc->changeState, kChangeModified);
    EXPECT_TRUE(doc->path.empty());
    EXPECT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_TRUE(fs::exists(taken / "keep.txt"));
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) leftovers += entry.path() != taken;
    EXPECT_EQ(leftovers, 0);

    // No temporary file can be made: the folder does not exist.
    dt::clearMessageBoxLog();
    EXPECT_FALSE(saveAs(*doc, (dir_ / "missing" / "a.rxq").string()));
    EXPECT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_EQ(doc->title, "untitled1");
}

TEST_F(FileCommandTest, SavingADocumentDeletesItsAutosaveCopy) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    const fs::path autosave = dir_ / "AutoSave.RXQ";
    std::ofstream(autosave) << "copy";
    doc->autosavePath.set(autosave.string(), kPathWhole);
    doc->changeState = kChangeModifiedAutosaved;
    ASSERT_TRUE(saveAs(*doc, (dir_ / "kept.rxq").string()));
    EXPECT_FALSE(fs::exists(autosave));
    EXPECT_TRUE(doc->autosavePath.empty());
}

TEST_F(FileCommandTest, AnExtensionOutsideTheFileTypesOpensNothingAndSaysSo) {
    const fs::path notes = dir_ / "notes.txt";
    std::ofstream(notes) << "text";
    EXPECT_FALSE(OpenDocumentFile(notes.string()));
    EXPECT_EQ(openDocumentCount, 0);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog().front().text.find("notes.txt"), std::string::npos);
}

TEST_F(FileCommandTest, TheSaveAndSaveAsMenuCommandsReachTheDocument) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    const std::string path = (dir_ / "menu.rxq").string();
    doc->path.set(path, kPathWhole);
    doc->untitled = 0;
    doc->changeState = kChangeModified;
    DispatchMenuCommand(200, 6);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(doc->changeState, kChangeClean);
}

}  // namespace

namespace {

// A name typed into the running file dialog and confirmed.
void typeIntoFileDialog(const std::string& name) {
    dt::SetFocus(dt::GetDlgItem(dt::activeFileDialog(), dt::kFileDialogName));
    dialog_test::pressWith(dt::VK_CONTROL, 'A');
    dt::injectText(name.c_str());
    dt::injectKeyPress(dt::VK_RETURN);
}

// The Open dialog's own warning about a name that is not there carries the
// dialog's caption, not an empty title bar.
TEST_F(FileCommandTest, TheOpenDialogsWarningCarriesTheDialogsCaption) {
    const std::string absent = (dir_ / "absent.RXQ").string();
    {
        dialog_test::ModalScript script(
            {[absent] { typeIntoFileDialog(absent); }, [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
        EXPECT_FALSE(OpenDocumentFile(""));
    }
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog().front().text.find("absent.RXQ"), std::string::npos);
    EXPECT_EQ(dt::messageBoxLog().front().caption, "Open");
}

// Save of an untitled document asks for the name: the dialog's default
// extension makes it a document file, which then carries the document's name.
TEST_F(FileCommandTest, SavingAnUntitledDocumentAsksForTheNameThroughTheDialog) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->untitled, 1);
    doc->changeState = kChangeModified;
    const std::string base = (dir_ / "asked").string();
    {
        dialog_test::ModalScript script({[base] { typeIntoFileDialog(base); }});
        ASSERT_TRUE(SaveDocument(doc->untitled == 1));
    }
    EXPECT_TRUE(fs::exists(base + ".RXQ"));
    EXPECT_EQ(doc->path.compose(kPathWhole), base + ".RXQ");
    EXPECT_EQ(doc->title, "asked");
    EXPECT_EQ(doc->untitled, 0);

    // Save As starts in the document's folder with its name offered; cancelled, nothing changes.
    doc->changeState = kChangeModified;
    std::string folder, name;
    {
        dialog_test::ModalScript script({[&] {
            char text[1024] = {};
            dt::GetDlgItemText(dt::activeFileDialog(), dt::kFileDialogFolder, text, sizeof text);
            folder = text;
            dt::GetDlgItemText(dt::activeFileDialog(), dt::kFileDialogName, text, sizeof text);
            name = text;
            dt::injectKeyPress(dt::VK_ESCAPE);
        }});
        EXPECT_FALSE(SaveDocument(true));
    }
    EXPECT_EQ(folder, dir_.string());
    EXPECT_EQ(name, "asked.RXQ");
    EXPECT_EQ(doc->changeState, kChangeModified);
    EXPECT_EQ(doc->title, "asked");
}

// A point list chosen in the Open dialog opens as a new untitled document
// of its 3D points, read in the factory layout "id;x;y;z", which the file
// structure dialog shows and OK keeps.
TEST_F(FileCommandTest, APointListChosenInTheOpenDialogOpensAsANewDocumentOfPoints) {
    const fs::path survey = dir_ / "survey.XYZ";
    std::ofstream(survey) << "1;10.5;20;3\n2;30;40.25;4\n3;50;60;5.5\n";
    OpenDocument* before = activeDocument();
    {
        dialog_test::ModalScript script(
            {[&survey] { typeIntoFileDialog(survey.string()); }, [] { dt::injectKeyPress(dt::VK_RETURN); }});
        ASSERT_TRUE(OpenDocumentFile(""));
        EXPECT_TRUE(script.finished());
    }
    OpenDocument* opened = activeDocument();
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, before);
    EXPECT_EQ(opened->untitled, 1);
    std::vector<Point3D> points;
    for (int i = 0; i < opened->record->points.count; ++i) {
        const PointItem* p = opened->record->points.storage.elementAt(i);
        if (p && p->header.state >= StateNormal && !(p->props.flags & ItemFlag::OriginPoint))
            points.push_back(p->position);
    }
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[0].x, 10.5 * metresPerUnit);
    EXPECT_DOUBLE_EQ(points[1].y, 40.25 * metresPerUnit);
    EXPECT_DOUBLE_EQ(points[2].z, 5.5 * metresPerUnit);
    EXPECT_TRUE(dt::messageBoxLog().empty());
}

}  // namespace

namespace {

TEST_F(FileCommandTest, ClosingADocumentDeletesItsAutosaveCopy) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    const fs::path autosave = dir_ / "AutoSave1.RXQ";
    std::ofstream(autosave) << "copy";
    doc->autosavePath.set(autosave.string(), kPathWhole);
    CloseDocumentWindow();
    EXPECT_EQ(openDocumentCount, 0);
    EXPECT_FALSE(fs::exists(autosave));
}

}  // namespace

namespace {

// A template loaded into a clean document is stored with it: the document
// is changed, and Close asks the save question (answered Cancel here).
TEST_F(FileCommandTest, ATemplateLoadedIntoACleanDocumentMakesCloseAsk) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->changeState, kChangeClean);
    std::vector<std::uint8_t> pixels(16 * 12, 230);
    for (int i = 0; i < 12; ++i) pixels[static_cast<std::size_t>(i * 16 + i)] = 10;
    const std::string picture = (dir_ / "plan.tif").string();
    const std::string bytes = tiff_test::greyStrips({pixels}, 16, 12, 12).build();
    std::ofstream(picture, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    {
        dialog_test::ModalScript script({[picture] { typeIntoFileDialog(picture); }});
        DispatchMenuCommand(0, 203);
        EXPECT_TRUE(script.finished());
    }
    ASSERT_EQ(activeDocument(), doc);
    ASSERT_EQ(currentDocument->rasterTemplate.loadCount, 1);
    EXPECT_EQ(doc->changeState, kChangeModified);
    app_test::calls.clear();
    DispatchMenuCommand(0, 204);
    EXPECT_EQ(app_test::only('q').size(), 1u);
    EXPECT_EQ(activeDocument(), doc);
    EXPECT_TRUE(dt::messageBoxLog().empty());
}

// Open Template with no document makes one for the template; cancelling the
// dialog closes it again and autosave runs on.
TEST_F(FileCommandTest, OpenTemplateCancelledLeavesNoNewWindowAndAutosaveRunning) {
    autosaveController = AutosaveController{};
    ASSERT_TRUE(autosaveController.configure(kAutosaveByOperations, 10, 600));
    ASSERT_TRUE(autosaveController.restart());
    ASSERT_EQ(activeDocument(), nullptr);
    {
        dialog_test::ModalScript script({[] { dt::injectKeyPress(dt::VK_ESCAPE); }});
        DispatchMenuCommand(0, 203);
        EXPECT_TRUE(script.finished()) << "the Open dialog was shown and cancelled";
    }
    EXPECT_EQ(activeDocument(), nullptr);
    EXPECT_EQ(openDocumentCount, 0);
    EXPECT_EQ(autosaveController.state(), kAutosaveRunning);
    EXPECT_TRUE(dt::messageBoxLog().empty());

    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    {
        dialog_test::ModalScript script({[] { dt::injectKeyPress(dt::VK_ESCAPE); }});
        DispatchMenuCommand(0, 203);
        EXPECT_TRUE(script.finished()) << "the Open dialog was shown and cancelled";
    }
    EXPECT_EQ(activeDocument(), doc);
    EXPECT_EQ(doc->changeState, kChangeClean);
    EXPECT_EQ(autosaveController.state(), kAutosaveRunning);
    autosaveController = AutosaveController{};
}

}  // namespace
