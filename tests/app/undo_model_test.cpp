// Edit > Undo through the command dispatcher: Undo takes back the last
// operation that changed the document, exactly, and a second Undo gives it
// again; the document saved after the Undo is the document saved before the
// operation, byte for byte, and a saved document opens to what saves the
// same bytes again.  Fixed cases first, then seeded random sequences of
// edits checked after every step.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/file_commands.h"
#include "contours/contour_breaking.h"
#include "contours/contour_items.h"
#include "app/frame_fixture.h"
#include "database/item_defaults.h"
#include "database/drawing_shift.h"
#include "database/large_coordinates.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/document_tables.h"
#include "database/hatch_helpers.h"
#include "database/plateau_records.h"
#include "database/point_contour_ops.h"
#include "database/record_copies.h"
#include "database/road_records.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "editing/selection_apply.h"
#include "editing/selection_move.h"
#include "planview/drawing_primitives.h"
#include "support/save_time.h"
#include "support/straight_lanes.h"
#include "records/vertex_lists.h"
#include "roads/lane_records.h"
#include "terrain/boundary_insertion.h"
#include "terrain/build_progress.h"
#include "terrain/object_insertion.h"
#include "survey_points.h"
#include "undo_model_edits.h"
#include "undo_model_moves.h"
#include "undo_model_ring_edits.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUndo = 301;
constexpr int kCut = 303;
constexpr int kCopy = 304;
constexpr int kClear = 306;
constexpr int kSelectAll = 308;
constexpr int kBuildSurface = 314;
constexpr int kSave = 206;

std::string scratchPath(const std::string& name) {
    return (fs::path(::testing::TempDir()) / ("undo_model_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

std::int32_t i32At(const std::string& bytes, std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The id counters blanked: Undo leaves the item tables' next-id counters
// and the document's next link id where the operation took them, so that an
// id is never given twice while the undone records are still held.  A table
// record has a 24-byte head (the count at 8, the payload at 12, the head
// size 24 at 16, the counter at 20); the settings record (type 1) holds the
// next link id at 1776 and the section counter at 1836 (a section's label
// letter is likewise never given twice); the lane table (type 1008) has a 32-byte head with
// the next ids of lane segments and of lanes at 20 and 24.
constexpr std::int16_t kSettingsRecord = 1;
constexpr std::int16_t kLaneTableRecord = 1008;
constexpr std::size_t kNextLinkIdAt = 1776;
constexpr std::size_t kSectionCounterAt = 1836;

std::string withoutIdCounters(std::string bytes) {
    std::size_t at = 0;
    while (at + 24 <= bytes.size()) {
        const std::int32_t total = i32At(bytes, at + 4);
        if (total < 8 || at + static_cast<std::size_t>(total) > bytes.size()) break;
        std::int16_t type = 0;
        std::memcpy(&type, bytes.data() + at + 2, 2);
        if (type == kSettingsRecord && static_cast<std::size_t>(total) >= kSectionCounterAt + 4) {
            std::memset(bytes.data() + at + kNextLinkIdAt, 0, 4);
            std::memset(bytes.data() + at + kSectionCounterAt, 0, 4);
        } else if (type == kLaneTableRecord && total >= 32)
            std::memset(bytes.data() + at + 20, 0, 8);
        else if (i32At(bytes, at + 16) == 24 && i32At(bytes, at + 12) + 24 == total)
            std::memset(bytes.data() + at + 20, 0, 4);
        at += static_cast<std::size_t>(total);
    }
    return bytes;
}

// The bytes of a file; none when it cannot be read.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The current document as File > Save writes it, the save time blanked.
std::string savedBytesAsWritten() {
    const std::string path = scratchPath("saved.rxq");
    if (saveDocumentFile(path.c_str(), false) != DocumentSaveResult::Saved) {
        ADD_FAILURE() << "the save failed";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(path);
    return testsupport::withoutSaveTime(bytes);
}

// The save compared after an Undo: the id counters blanked.
std::string savedBytes() { return withoutIdCounters(savedBytesAsWritten()); }

// Where two saves part: the offset of the first difference and the type and
// offset of the top-level record holding it.
std::string difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::size_t at = 0;
    int type = -1;
    while (at + 8 <= a.size()) {
        std::int16_t t = 0;
        std::int32_t total = 0;
        std::memcpy(&t, a.data() + at + 2, 2);
        std::memcpy(&total, a.data() + at + 4, 4);
        if (total < 8 || at + static_cast<std::size_t>(total) > i) {
            type = t;
            break;
        }
        at += static_cast<std::size_t>(total);
    }
    // The 32-bit words there, from the word holding the first difference.
    const std::size_t word = at + (i - at) / 4 * 4;
    const auto wordAt = [word](const std::string& s) {
        return word + 4 <= s.size() ? std::to_string(i32At(s, word)) : std::string("-");
    };
    // The top-level records that differ while both saves keep the same
    // layout, up to the first record whose length differs.
    std::string others;
    for (std::size_t r = at; r + 8 <= a.size() && r + 8 <= b.size();) {
        std::int16_t t = 0;
        std::memcpy(&t, a.data() + r + 2, 2);
        const std::int32_t total = i32At(a, r + 4);
        if (total < 8 || r + static_cast<std::size_t>(total) > a.size() || i32At(b, r + 4) != total) {
            others += " " + std::to_string(t) + "(length)";
            break;
        }
        if (a.compare(r, static_cast<std::size_t>(total), b, r, static_cast<std::size_t>(total)) != 0)
            others += " " + std::to_string(t);
        r += static_cast<std::size_t>(total);
    }
    return std::to_string(a.size()) + " and " + std::to_string(b.size()) + " bytes, first difference at " +
           std::to_string(i) + " in record " + std::to_string(type) + " at " + std::to_string(at) + " (words " +
           wordAt(a) + " and " + wordAt(b) + "); records differing:" + others;
}

#define EXPECT_SAME_SAVE(a, b)                                         \
    do {                                                               \
        const std::string& first_ = (a);                               \
        const std::string& second_ = (b);                              \
        EXPECT_TRUE(first_ == second_) << difference(first_, second_); \
    } while (0)

// Undo gives the save `before`, a second Undo the save `after` again.
#define EXPECT_UNDO_AND_REDO(before, after)       \
    do {                                          \
        command(kUndo);                           \
        EXPECT_SAME_SAVE((before), savedBytes()); \
        command(kUndo);                           \
        EXPECT_SAME_SAVE((after), savedBytes());  \
    } while (0)

// The records of a table that `counted` picks.
template <class Counted>
int countRecords(ItemTable table, Counted counted) {
    int n = 0;
    forEachRecord(table, [&](ItemHeader& h, int) { n += counted(h) ? 1 : 0; });
    return n;
}

int liveRecords(ItemTable table) {
    return countRecords(table, [](const ItemHeader& h) { return h.state > 0; });
}

class UndoModelTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
    }
    static void command(int id) {
        DispatchMenuCommand(id, 0);
        runSteps();
    }
    // A new document of survey points on a plain slope, built: a surface
    // with its site boundary, contour lines and their labels.
    static void newBuiltSlope() {
        newSlope();
        command(kBuildSurface);
    }
    // A new document of survey points on a plain slope, not built.
    static void newSlope() {
        ASSERT_NE(newDocument(), nullptr);
        newOperationSerial();
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + i - 0.5 * j);
    }
    // A new operation places a site boundary on the square from (lo, lo) to
    // (hi, hi); the status of the insertion.
    static int placeSquareBoundary(double lo, double hi) {
        newOperationSerial();
        VertexListItem outline;
        outline.header.kind = Kind::Polyline;
        initVertexList(&outline);
        const Point3D corners[] = {{lo, lo, 0}, {hi, lo, 0}, {hi, hi, 0}, {lo, hi, 0}, {lo, lo, 0}};
        for (int i = 0; i < 5; ++i) setCurveVertex(&outline, &corners[i], i);
        int status = 0;
        insertBoundaryObject(status, &outline, nullptr, -1);
        freeVertexList(&outline);
        return status;
    }
    // Opens a copy of a document of the reader's corpus.
    static bool openCorpus(const std::string& name) {
        const fs::path source = fs::path(LUMBRIX_SOURCE_DIR) / "tests" / "docfile" / "corpus" / name;
        const std::string copy = scratchPath(name);
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        const bool opened = openDocumentAtPath(copy);
        runSteps();
        fs::remove(copy);
        return opened;
    }
    // document-mm.rxq with survey points on a rolling slope added and built:
    // some sixty contour lines inside the site boundary the build makes.
    static void openBuiltRollingSite() {
        ASSERT_TRUE(openCorpus("document-mm.rxq"));
        newOperationSerial();
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                addSurveyPoint(i * 15.0, j * 10.0,
                               2.0 + 0.8 * i - 0.3 * j + 3.0 * std::sin(i * 0.7) * std::cos(j * 0.5));
        command(kBuildSurface);
    }
};

}  // namespace

// A build that changed nothing (its road step took itself back), then Clear
// and Cut with nothing selected: Undo has nothing to take back, the road and
// the path stay.
TEST_F(UndoModelTest, AnEmptyClearAfterATakenBackOperationLeavesUndoNothingToTake) {
    for (int empty : {kClear, kCut}) {
        SCOPED_TRACE(empty);
        ASSERT_TRUE(openCorpus("site.rxq"));
        const std::string opened = savedBytes();
        command(kBuildSurface);
        EXPECT_SAME_SAVE(opened, savedBytes());
        command(empty);
        command(kUndo);
        const std::string undone = savedBytes();
        EXPECT_SAME_SAVE(opened, undone);
        QuitWithoutQuestions();
    }
}

// An empty Clear gives its serial back: the operation before it is what
// Undo takes back and Redo gives again.
TEST_F(UndoModelTest, AnEmptyClearLeavesThePreviousOperationToUndo) {
    ASSERT_NE(newDocument(), nullptr);
    const std::string empty = savedBytes();
    newOperationSerial();
    addSurveyPoint(10.0, 20.0, 3.0);
    const std::string withPoint = savedBytes();
    command(kClear);
    EXPECT_UNDO_AND_REDO(empty, withPoint);
}

// One insertion of survey points, two of them at one plan position (the
// second replaces the first): Undo leaves no point behind.
// File > Save after an Undo writes the document as the Undo left it: the
// Undo of an operation made since the document was opened marks it changed
// even when it was just saved, while an Undo with nothing of this session
// to take back leaves an unchanged document unchanged.
TEST_F(UndoModelTest, SaveAfterAnUndoWritesWhatTheUndoGaveBack) {
    const std::string path = scratchPath("undo_then_save.rxq");
    fs::copy_file(fs::path(LUMBRIX_SOURCE_DIR) / "tests" / "docfile" / "corpus" / "site.rxq", path,
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(OpenDocumentFile(path));
    runSteps();
    OpenDocument* doc = activeDocument();
    ASSERT_NE(doc, nullptr);
    command(kUndo);
    EXPECT_EQ(doc->changeState, kChangeClean);
    const std::string opened = savedBytes();

    newOperationSerial();
    addSurveyPoint(5.0, 5.0, 2.0);
    command(kSave);
    EXPECT_EQ(doc->changeState, kChangeClean);
    command(kUndo);
    EXPECT_EQ(doc->changeState, kChangeModified);
    command(kSave);
    EXPECT_EQ(doc->changeState, kChangeClean);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    EXPECT_SAME_SAVE(opened, withoutIdCounters(testsupport::withoutSaveTime(written)));
    QuitWithoutQuestions();
    fs::remove(path);
}

TEST_F(UndoModelTest, UndoOfPointsSharingAPlaceLeavesNoPointBehind) {
    ASSERT_NE(newDocument(), nullptr);
    const int before = liveRecords(ItemTable::Points);
    const std::string empty = savedBytes();
    newOperationSerial();
    for (int i = 0; i < 10; ++i) addSurveyPoint(10.0 * i, 5.0 * (i % 3), 2.0 + i);
    addSurveyPoint(30.0, 0.0, 9.5);
    ASSERT_EQ(liveRecords(ItemTable::Points), before + 10);
    const std::string inserted = savedBytes();
    command(kUndo);
    EXPECT_EQ(liveRecords(ItemTable::Points), before);
    EXPECT_SAME_SAVE(empty, savedBytes());
    command(kUndo);
    EXPECT_EQ(liveRecords(ItemTable::Points), before + 10);
    EXPECT_SAME_SAVE(inserted, savedBytes());
}

// ------------------------------------------------------------------ random sequences

namespace {

enum class Step {
    InsertPoints,  // survey points, one operation, now and then two at one place
    InsertLine,
    SelectAll,
    Clear,
    Cut,
    Copy,
    Move,
    BuildSurface,
    Undo,
    SaveOpenSave,
    DrawWithATool,  // an item of a drawing tool chosen at random, by clicks
    ClickToSelect,
    Transform,  // rotate, mirror or their copies
    Paste,
    Settings,  // line style, pen or layer of the selection
    // The first or last vertex of a closed outline dragged by its grip.
    DragRingEnd,
    // Any layer from the property bar for the selection, hidden or locked
    // ones too.
    BarLayer,
    // File > Save, then Edit > Undo.
    SaveThenUndo,
    MoveOnSurface,  // Select All and Drag, a part dragged, or Drag a Copy
};

// The file of a document saved by a sequence that has none of its own.
constexpr const char* kSavedThenUndone = "saved_then_undone.rxq";

// What the model knows of the document: the saves before and after the
// last operation, while they can be compared.
struct Model {
    std::string operation;  // the step of the last operation
    bool known = false;     // `before` and `after` belong to the last operation
    bool fresh = true;      // no operation since the document was made or opened
    std::string before;
    std::string after;
};

class UndoSequenceTest : public UndoModelTest {
protected:
    // The contour lines a build or a feature makes are jittered from the
    // clock unless told otherwise: a seed repeats its sequence only with a
    // fixed jitter.
    void SetUp() override {
        UndoModelTest::SetUp();
        setContourJitterSeed(true, 4242);
    }
    void TearDown() override {
        fs::remove(scratchPath(kSavedThenUndone));
        setContourJitterSeed(false, 0);
        UndoModelTest::TearDown();
    }
    void insertPoints(std::mt19937& rng) {
        std::uniform_int_distribution<int> cell(0, 9), count(1, 4);
        newOperationSerial();
        const int n = count(rng);
        for (int i = 0; i < n; ++i) {
            // Ten places along a line: points of a sequence meet at them.
            const int c = cell(rng);
            addSurveyPoint(10.0 * c, 7.0 * (c % 4), 1.0 + 0.5 * static_cast<double>(rng() % 16));
        }
    }
    void insertLine(std::mt19937& rng) {
        std::uniform_real_distribution<double> at(0.0, 100.0);
        newOperationSerial();
        LineItem line;
        initItemFromDefaults(Kind::Line, &line.header, true);
        line.start = Point3D{at(rng), at(rng), 0.0};
        line.end = Point3D{at(rng), at(rng), 0.0};
        insertItem(&line.header);
    }
    // A move first completes its selection (the labels of selected contours
    // join it, a label selected alone leaves it, ...) before its operation
    // begins: a selection so changed is a step of its own, as for Clear.
    static void moveSelection(std::mt19937& rng) {
        std::uniform_int_distribution<int> d(-5, 5);
        const Point3D by{static_cast<double>(d(rng)), static_cast<double>(d(rng)), 0.0};
        if (narrowsSelection(prepareSelectionForMove)) return;
        newOperationSerial();
        moveSelectionBy(by);
    }
    // Clear leaves the site boundary, and Cut the items it cannot copy and,
    // as its Clear does, the site boundary, out of the selection before
    // their operation begins: a selection so narrowed is a step of its own.
    static bool narrowsSelection(void (*narrow)()) {
        const std::string before = savedBytes();
        narrow();
        return savedBytes() != before;
    }
    static void narrowForCut() {
        dropUncopyableFromSelection();
        deselectBoundary();
    }
    // The document saved, every window closed and the file opened again:
    // its save repeats the first byte for byte.  A drawing whose reference
    // point lies beyond the large-coordinate limit (a lane bend that turns
    // almost a full circle spans tens of kilometres) is moved towards the
    // origin by whole thousands as it opens, and the origin record keeps
    // the move: the document so moved is saved and opened once more, and
    // that save repeats without a second move.
    static void saveOpenSave(const std::string& where, bool movedIn = false) {
        // The file keeps the origin record: only a move as it opens changes it.
        const Point2D originBefore{currentDocument->originX, currentDocument->originY};
        const std::string path = scratchPath("reopened.rxq");
        ASSERT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
        std::ifstream in(path, std::ios::binary);
        const std::string first((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        QuitWithoutQuestions();
        ASSERT_TRUE(OpenDocumentFile(path));
        runSteps();
        fs::remove(path);
        const bool moved = currentDocument->originX != originBefore.x ||
                           currentDocument->originY != originBefore.y;
        if (moved && !movedIn) {
            saveOpenSave(where, true);
            return;
        }
        EXPECT_FALSE(moved) << where << ": moved in again as it opened";
        const std::string second = savedBytesAsWritten();
        const std::string firstText = testsupport::withoutSaveTime(first);
        EXPECT_TRUE(firstText == second) << where << ": reopened, " << difference(firstText, second);
    }

    // File > Save, then Edit > Undo: the file holds the document as it was
    // saved and keeps it through the Undo, and an Undo that changed the
    // document marks it changed, so that the next save writes what it gave
    // back.  A document without a file of its own (a new one, or one whose
    // file is gone) is saved under a scratch name first.
    static void saveThenUndo(const std::string& where) {
        OpenDocument* doc = activeDocument();
        if (doc->path.empty() || !fs::exists(doc->path.compose(kPathWhole))) {
            dialogPath.set(scratchPath(kSavedThenUndone), kPathWhole);
            ASSERT_TRUE(saveDocumentToDialogPath(*doc, 0, true)) << where;
        } else {
            command(kSave);
        }
        EXPECT_EQ(doc->changeState, kChangeClean) << where;
        const std::string file = doc->path.compose(kPathWhole);
        const std::string written = fileBytes(file);
        const std::string saved = savedBytes();
        EXPECT_SAME_SAVE(saved, withoutIdCounters(testsupport::withoutSaveTime(written)));
        command(kUndo);
        EXPECT_TRUE(fileBytes(file) == written) << where << ": the Undo changed the saved file";
        if (savedBytes() != saved) EXPECT_EQ(doc->changeState, kChangeModified) << where;
    }

    // Runs `steps` random steps from the document now open, drawn from
    // `allowed`, and checks every Undo against the model.
    void runSequence(unsigned seed, int steps, const std::vector<Step>& allowed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<std::size_t> pick(0, allowed.size() - 1);
        Model m;
        undo_edits::ToolSnapshot selection;
        selection.take();
        const undo_edits::DialogAnswers answers;
        std::string now = savedBytes();
        for (int k = 0; k < steps && !HasFailure(); ++k) {
            const Step step = allowed[pick(rng)];
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(k) + " (" +
                                      std::to_string(static_cast<int>(step)) + ")";
            SCOPED_TRACE(where);
            const std::int32_t serial = currentDocument->currentSerial;
            const std::string prior = now;
            int detail = 0;  // the tool or the command of the step
            switch (step) {
            case Step::InsertPoints:
                insertPoints(rng);
                break;
            case Step::InsertLine:
                insertLine(rng);
                break;
            case Step::SelectAll:
                command(kSelectAll);
                break;
            case Step::Clear:
                if (!narrowsSelection(deselectBoundary)) command(kClear);
                break;
            case Step::Cut:
                if (!narrowsSelection(narrowForCut)) command(kCut);
                break;
            case Step::Copy:
                command(kCopy);
                break;
            case Step::Move:
                moveSelection(rng);
                break;
            case Step::BuildSurface:
                command(kBuildSurface);
                break;
            case Step::Undo:
                command(kUndo);
                break;
            case Step::SaveOpenSave:
                saveOpenSave(where);
                selection.take();
                break;
            case Step::DrawWithATool:
                detail = undo_edits::drawWithATool(rng, selection);
                break;
            case Step::ClickToSelect:
                undo_edits::clickToSelect(rng, selection);
                break;
            case Step::Transform:
                detail = undo_edits::transformSelection(rng, selection);
                break;
            case Step::Paste:
                undo_edits::pasteByClick(rng, selection);
                break;
            case Step::Settings:
                undo_edits::applySettings(rng);
                break;
            case Step::DragRingEnd:
                undo_edits::dragRingEnd(rng, selection);
                break;
            case Step::BarLayer:
                undo_edits::applyBarLayer(rng);
                break;
            case Step::SaveThenUndo:
                saveThenUndo(where);
                break;
            case Step::MoveOnSurface:
                detail = undo_moves::moveOnSurface(rng, selection, savedBytes);
                break;
            }
            now = savedBytes();
            if (step == Step::Undo || step == Step::SaveThenUndo) {
                if (m.known && prior == m.after) {
                    // The last operation is taken back; a second Undo gives it again.
                    SCOPED_TRACE("undoing " + m.operation);
                    EXPECT_SAME_SAVE(m.before, now);
                    std::swap(m.before, m.after);
                } else if (m.fresh) {
                    EXPECT_SAME_SAVE(prior, now);
                } else {
                    m.known = false;
                }
            } else if (step == Step::SaveOpenSave) {
                m = Model{};
            } else if (currentDocument->currentSerial != serial + 1 &&
                       currentDocument->currentSerial != serial) {
                // More than one operation (or one taken back): Undo gives
                // no save the model holds.
                m.known = false;
                m.fresh = false;
            } else if (currentDocument->currentSerial != serial) {
                m.operation = where + (detail ? " " + std::to_string(detail) : "");
                m.known = true;
                m.fresh = false;
                m.before = prior;
                m.after = now;
            } else if (now != prior) {
                // The selection changed: the saves around the last operation no
                // longer frame the document, and an Undo may end the picking
                // of the selection tool.
                m.known = false;
                m.fresh = false;
            }
        }
    }
};

// The steps whose Undo and reopening hold on every document.
const std::vector<Step> kEditSteps = {Step::InsertPoints,  Step::InsertLine,    Step::SelectAll,
                                      Step::Clear,         Step::Cut,           Step::Copy,
                                      Step::Move,          Step::Undo,          Step::Undo,
                                      Step::SaveOpenSave,  Step::Copy,          Step::DrawWithATool,
                                      Step::DrawWithATool, Step::ClickToSelect, Step::Transform,
                                      Step::Paste,         Step::Settings,      Step::DragRingEnd,
                                      Step::DragRingEnd,   Step::BarLayer,      Step::SaveThenUndo};

}  // namespace

// More seeds, and Build Surface among the steps, when asked for:
// LUMBRIX_UNDO_SEEDS=n runs n seeds from 1, LUMBRIX_UNDO_BUILDS=1 adds the
// build to the steps.  LUMBRIX_UNDO_FIRST=k starts the seeds at k (the
// seed a failure names: a new document's, or the corpus seeds' from 100).
unsigned askedSeeds(unsigned standard) {
    const char* n = std::getenv("LUMBRIX_UNDO_SEEDS");
    return n && std::atoi(n) > 0 ? static_cast<unsigned>(std::atoi(n)) : standard;
}

// LUMBRIX_UNDO_BUILT=1: the corpus documents are built before their
// sequences.
bool builtFirst() {
    const char* built = std::getenv("LUMBRIX_UNDO_BUILT");
    return built && built[0] == '1';
}

unsigned firstSeed(unsigned standard) {
    const char* k = std::getenv("LUMBRIX_UNDO_FIRST");
    return k && std::atoi(k) > 0 ? static_cast<unsigned>(std::atoi(k)) : standard;
}

std::vector<Step> askedSteps() {
    std::vector<Step> steps = kEditSteps;
    const char* builds = std::getenv("LUMBRIX_UNDO_BUILDS");
    if (builds && std::string(builds) == "1") steps.push_back(Step::BuildSurface);
    // LUMBRIX_UNDO_EXTRA=10,12 adds the steps of those numbers (one each).
    if (const char* extra = std::getenv("LUMBRIX_UNDO_EXTRA"))
        for (const char* at = extra; *at;) {
            steps.push_back(static_cast<Step>(std::atoi(at)));
            while (*at && *at != ',') ++at;
            if (*at) ++at;
        }
    return steps;
}

// The steps on a built surface: the asked ones and the moves that drag the
// surface's contours along with the site or copy them, twice as likely as
// one step.
std::vector<Step> builtSurfaceSteps() {
    std::vector<Step> steps = askedSteps();
    steps.insert(steps.end(), 2, Step::MoveOnSurface);
    return steps;
}

TEST_F(UndoSequenceTest, RandomEditsOnANewDocumentUndoExactly) {
    const std::vector<Step> steps = askedSteps();
    const unsigned first = firstSeed(1);
    for (unsigned seed = first; seed < first + askedSeeds(12) && !HasFailure(); ++seed) {
        ASSERT_NE(newDocument(), nullptr);
        runSequence(seed, 40, steps);
        QuitWithoutQuestions();
    }
}

// Build Surface among the edits on a new document: its Undo and Redo, and
// those of the edits between the builds, give back the saves exactly.
// (LUMBRIX_UNDO_BUILDS=1 adds the build to every step list above.)
TEST_F(UndoSequenceTest, RandomEditsAndBuildsOnANewDocumentUndoExactly) {
    const std::vector<Step> steps = {Step::InsertPoints, Step::InsertLine,   Step::SelectAll,
                                     Step::Copy,         Step::BuildSurface, Step::BuildSurface,
                                     Step::Undo,         Step::Undo,         Step::SaveOpenSave};
    for (unsigned seed = 200; seed < 200 + askedSeeds(3) && !HasFailure(); ++seed) {
        ASSERT_NE(newDocument(), nullptr);
        runSequence(seed, 30, steps);
        QuitWithoutQuestions();
    }
}

// Survey points on a slope with a hollow, built into a surface with its
// contour lines, saved and opened again (the build is no longer what Undo
// takes back): the edits then change the contour data of a built surface.
// Every step saves the whole surface, so one seed runs unless more are
// asked for, and under the sanitizers its sequence is shorter.
TEST_F(UndoSequenceTest, RandomEditsOnABuiltSurfaceUndoExactly) {
    const std::vector<Step> steps = builtSurfaceSteps();
    const unsigned first = firstSeed(500);
#ifdef LUMBRIX_SANITIZED_BUILD
    const int length = 12;
#else
    const int length = 30;
#endif
    for (unsigned seed = first; seed < first + std::max(1u, askedSeeds(6) / 6) && !HasFailure(); ++seed) {
        ASSERT_NE(newDocument(), nullptr);
        newOperationSerial();
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                addSurveyPoint(i * 15.0, j * 10.0,
                               2.0 + 0.8 * i - 0.3 * j -
                                   ((i - 3) * (i - 3) + (j - 3) * (j - 3) < 5 ? 2.0 : 0.0));
        command(kBuildSurface);
        ASSERT_GT(currentDocument->contours.count, 0);
        saveOpenSave("built");
        runSequence(seed, length, steps);
        QuitWithoutQuestions();
    }
}

TEST_F(UndoSequenceTest, RandomEditsOnCorpusDocumentsUndoExactly) {
    const std::vector<Step> steps = builtFirst() ? builtSurfaceSteps() : askedSteps();
    const unsigned runs = std::max(1u, askedSeeds(12) / 3);
    unsigned seed = firstSeed(100);
    for (const char* name : {"site.rxq", "document.rxq", "contours-mm.rxq"}) {
        SCOPED_TRACE(name);
        for (unsigned run = 0; run < runs && !HasFailure(); ++run, ++seed) {
            ASSERT_TRUE(openCorpus(name));
            if (builtFirst()) {
                // Built, saved and opened again: the build is no longer
                // the operation an Undo takes back.
                command(kBuildSurface);
                saveOpenSave(name);
            }
            runSequence(seed, 30, steps);
            QuitWithoutQuestions();
        }
    }
}

// A lane bend that leaves its start pointing almost straight away from its
// end turns nearly a full circle of some fifty kilometres: its box centre
// lies beyond the large-coordinate limit, so the saved document opens moved
// towards the origin by whole thousands (the origin record keeps the move),
// and the document so moved saves, opens and saves again to the same bytes
// without moving a second time.
TEST_F(UndoSequenceTest, ADocumentOpenedMovedInSavesAgainAsItOpens) {
    ASSERT_NE(newDocument(), nullptr);
    DBLaneSegment bend;
    bend.header.itemId = 1;
    ASSERT_TRUE(bend.buildBend({0, 0, 0}, {-400, -1.5, 0}, 1.0, 0.0, 6.0, true));
    ASSERT_EQ(bend.segmentKind, LaneSegmentShape::Bend);
    bend.props.flags |= LaneSegmentFlag::Road;
    insertLaneOfSegment(bend);
    ASSERT_FALSE(HasFatalFailure());
    Point2D mean;
    computeDrawingCentroid(mean);
    ASSERT_GT(std::fabs(mean.y), kLargeCoordinateLimit);

    const std::string path = scratchPath("moved_in.rxq");
    ASSERT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
    QuitWithoutQuestions();
    ASSERT_TRUE(OpenDocumentFile(path));
    runSteps();
    fs::remove(path);
    EXPECT_EQ(currentDocument->originX, 0.0);
    EXPECT_EQ(currentDocument->originY, std::trunc(mean.y / 1000.0) * 1000.0);
    computeDrawingCentroid(mean);
    EXPECT_LT(std::fabs(mean.y), 1000.0);
    saveOpenSave("moved in", true);
    QuitWithoutQuestions();
}

// The document fields a build changes besides its records: the earth
// balance, the elevation range and the projected box of the site.
struct BuildFields {
    double earthVolumes[2];
    std::uint8_t earthBalanceValid;
    double elevations[4];
    double viewBox[4];
    bool operator==(const BuildFields&) const = default;
};

BuildFields buildFields() {
    const DocumentRecord& d = *currentDocument;
    return {{d.settings.earthVolumes[0], d.settings.earthVolumes[1]},
            d.earthBalanceValid,
            {d.minElevation, d.maxElevation, d.modelMinElevation, d.modelMaxElevation},
            {d.viewBox[0], d.viewBox[1], d.viewBox[2], d.viewBox[3]}};
}

// Undo of Build Surface gives back the earth balance, the elevation range
// and the site's projected box from before the build; Redo the built ones.
TEST_F(UndoModelTest, UndoOfABuildGivesBackTheDocumentFields) {
    ASSERT_NE(newDocument(), nullptr);
    newOperationSerial();
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + i - 0.5 * j);
    const BuildFields before = buildFields();
    command(kBuildSurface);
    const BuildFields built = buildFields();
    ASSERT_NE(built.earthBalanceValid, before.earthBalanceValid);
    ASSERT_NE(built.elevations[1], before.elevations[1]);
    ASSERT_NE(built.viewBox[2], before.viewBox[2]);
    command(kUndo);
    EXPECT_TRUE(buildFields() == before);
    command(kUndo);
    EXPECT_TRUE(buildFields() == built);
}

// Build Surface on a new document, then again after more survey points
// with everything selected: Undo of each build saves the document as it
// was saved before that build (its terrain model, contour levels and the
// selected boundary and labels the build replaced too), and a second Undo
// saves it as built.
TEST_F(UndoModelTest, UndoAndRedoOfABuildGiveBackTheSavedDocument) {
    ASSERT_NE(newDocument(), nullptr);
    newOperationSerial();
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + i - 0.5 * j);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first build" : "second build");
        if (round == 1) {
            newOperationSerial();
            for (int i = 0; i < 4; ++i) addSurveyPoint(5.0 + i * 10.0, 25.0, 9.0 - i);
            command(kSelectAll);
        }
        const std::string before = savedBytes();
        const std::int32_t serial = currentDocument->currentSerial;
        command(kBuildSurface);
        ASSERT_NE(currentDocument->currentSerial, serial);
        ASSERT_GT(currentDocument->contourSet.levelCount, 0);
        const std::string built = savedBytes();
        EXPECT_UNDO_AND_REDO(before, built);
    }
}

// A build on an opened site whose block model stands off its ground: Undo
// gives back the block model as the file held it, not one seated again on
// the surface given back.
TEST_F(UndoModelTest, UndoOfABuildLeavesTheBlockModelsAsTheyWere) {
    ASSERT_TRUE(openCorpus("site.rxq"));
    ASSERT_GT(currentDocument->blockModels.count, 0);
    newOperationSerial();
    addSurveyPoint(12.0, 7.0, 2.5);
    const std::string before = savedBytes();
    command(kBuildSurface);
    const std::string built = savedBytes();
    ASSERT_NE(built, before);
    EXPECT_UNDO_AND_REDO(before, built);
}

// A selected survey point replaced by a new one at its place comes back
// selected with Undo.
TEST_F(UndoModelTest, UndoBringsBackASelectedReplacedPointSelected) {
    ASSERT_NE(newDocument(), nullptr);
    newOperationSerial();
    const int first = addSurveyPoint(20.0, 10.0, 4.0);
    ASSERT_GE(first, 0);
    command(kSelectAll);
    const PointItem* stored = currentDocument->points.storage.elementAt(first);
    ASSERT_EQ(stored->header.state, StateSelected);
    const std::string selected = savedBytes();
    newOperationSerial();
    addSurveyPoint(20.0, 10.0, 6.0);
    command(kUndo);
    EXPECT_EQ(currentDocument->points.storage.elementAt(first)->header.state, StateSelected);
    EXPECT_SAME_SAVE(selected, savedBytes());
}

namespace {

int crossingsInState(ItemState state) {
    return countRecords(ItemTable::Crossings, [state](const ItemHeader& h) { return h.state == state; });
}

}  // namespace

// Two roads drawn across each other, everything selected and given a pen
// from the property bar: the roads are stored again in that pen, and with
// them the crossing they join.  Undo gives back the crossing selected, the
// document as saved before the pen, and a second Undo gives the pen again.
TEST_F(UndoSequenceTest, UndoOfAPenForCrossingRoadsGivesBackTheCrossingSelected) {
    constexpr int kRoadTool = 810;
    ASSERT_NE(newDocument(), nullptr);
    const undo_edits::ToolSnapshot selection;
    selection.take();
    {
        const undo_edits::RoutedInput routed;
        undo_edits::drawWithTool(kRoadTool, {{150, 200}, {450, 200}}, selection);
        undo_edits::drawWithTool(kRoadTool, {{300, 80}, {300, 350}}, selection);
    }
    ASSERT_GT(crossingsInState(StateNormal), 0);
    command(kSelectAll);
    const int selected = crossingsInState(StateSelected);
    ASSERT_GT(selected, 0);
    const std::string before = savedBytes();
    undo_edits::applyBarValues(-1, 7, -1);
    const std::string pen = savedBytes();
    ASSERT_NE(pen, before);
    command(kUndo);
    EXPECT_EQ(crossingsInState(StateSelected), selected);
    EXPECT_SAME_SAVE(before, savedBytes());
    command(kUndo);
    EXPECT_SAME_SAVE(pen, savedBytes());
}

namespace {

int liveChangedContours() {
    int n = 0;
    for (int i = 0; i < currentDocument->changedContours.count(); ++i)
        n += currentDocument->changedContours.elementAt(i)->header.state > 0 ? 1 : 0;
    return n;
}

}  // namespace

// A plateau inserted on a document holding a changed contour line, before
// and after a build: Undo gives back the list of changed contour lines as
// it was, and a second Undo gives the plateau again.
TEST_F(UndoModelTest, UndoOfAPlateauOnContoursGivesBackTheContourChanges) {
    for (bool build : {false, true}) {
        SCOPED_TRACE(build ? "built" : "not built");
        ASSERT_TRUE(openCorpus("contours-mm.rxq"));
        if (build) command(kBuildSurface);
        const std::string before = savedBytes();
        const int changedBefore = liveChangedContours();
        newOperationSerial();
        PlateauItem plateau;
        plateau.header.kind = Kind::Plateau;
        initPlateauRecord(&plateau);
        const Point3D top[] = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
        for (int i = 0; i < 4; ++i) setPlateauNode(&plateau, top[i], i);
        plateau.level = 100.0;
        insertItem(Kind::Plateau, &plateau.header);
        freePlateauRecord(&plateau);
        runSteps();
        const std::string inserted = savedBytes();
        ASSERT_NE(inserted, before);
        command(kUndo);
        EXPECT_EQ(liveChangedContours(), changedBefore);
        EXPECT_SAME_SAVE(before, savedBytes());
        command(kUndo);
        EXPECT_SAME_SAVE(inserted, savedBytes());
        QuitWithoutQuestions();
    }
}

namespace {

// Every edge of the feature falls at 40 degrees on side 0 and rises at 35
// on side 1.
template <class T, class Set>
void setSlants(T& feature, Set set, int edges) {
    for (int i = 0; i < edges; ++i)
        for (int side = 0; side < 2; ++side) {
            SlopeFace face;
            initSlopeFace(&face);
            face.angle = side == 0 ? -40.0 : 35.0;
            set(&feature, face, i, side);
            freeSlopeFace(&face);
        }
}

// A plateau (or a road) over the rectangle at the level, with slants on
// every edge, inserted as an operation of its own.
void insertSlopedFeature(ItemKind kind, double x0, double y0, double x1, double y1, double level) {
    newOperationSerial();
    const Point3D outline[] = {
        {x0, y0, level}, {x1, y0, level}, {x1, y1, level}, {x0, y1, level}, {x0, y0, level}};
    if (kind == Kind::Plateau) {
        PlateauItem plateau;
        initItemFromDefaults(Kind::Plateau, &plateau.header, true);
        for (int i = 0; i < 5; ++i) setPlateauNode(&plateau, outline[i], i);
        setSlants(plateau, setPlateauSlopeFace, 4);
        plateau.level = level;
        plateau.makeSlopes = 1;
        insertItem(Kind::Plateau, &plateau.header);
        freePlateauRecord(&plateau);
        return;
    }
    RoadItem road;
    initItemFromDefaults(Kind::Road, &road.header, true);
    setHandleSize(road.nodes, static_cast<std::int32_t>(sizeof outline));
    std::memcpy(handleData<Point3D>(road.nodes), outline, sizeof outline);
    road.nodeCount = 5;
    setHandleSize(road.edgeAngles, 5 * static_cast<std::int32_t>(sizeof(double)));
    setHandleSize(road.edgeFlags, 5);
    for (int i = 0; i < 5; ++i) {
        setRoadEdgeAngle(&road, 0.0, i);
        setRoadEdgeFlag(&road, 0, i);
    }
    const Point3D centre[] = {{x0, (y0 + y1) / 2, level}, {x1, (y0 + y1) / 2, level}};
    setHandleSize(road.centreLine, static_cast<std::int32_t>(sizeof centre));
    std::memcpy(handleData<Point3D>(road.centreLine), centre, sizeof centre);
    road.centreCount = 2;
    road.end1NodeA = 3, road.end1NodeB = 0, road.end2NodeA = 1, road.end2NodeB = 2;
    road.width = y1 - y0;
    road.makeSlopes = 1;
    setSlants(road, setRoadSlopeFace, 4);
    insertItem(Kind::Road, &road.header);
    freeRoadRecord(&road);
}

// The coordinates of the points of the slope faces of the live plateaus
// (or roads), or of the one with the item id.
template <class T>
std::vector<double> facePoints(ItemTable table, std::int32_t itemId = 0) {
    std::vector<double> points;
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (h.state <= 0 || (itemId != 0 && h.itemId != itemId)) return;
        const auto& p = recordAs<T>(h);
        for (Handle faces : {p.faces0, p.faces1})
            for (int k = 0; k < p.facesPerSide; ++k)
                if (const SlopeFace* f = slopeFaceAt(faces, p.facesPerSide, k))
                    for (int i = 0; i < f->pointCount; ++i) {
                        const Point3D& q = handleData<Point3D>(f->points)[i];
                        points.insert(points.end(), {q.x, q.y, q.z});
                    }
    });
    return points;
}

std::vector<double> featureFacePoints(ItemKind kind) {
    return kind == Kind::Plateau ? facePoints<PlateauItem>(ItemTable::Plateaus)
                                 : facePoints<RoadItem>(ItemTable::Roads);
}

}  // namespace

// A plateau or a road drawn before the site has a boundary has no slope
// faces yet: Build Surface makes the boundary and with it the faces. Undo of
// the build gives back the feature without them, and a second Undo with
// them.
TEST_F(UndoModelTest, UndoOfABuildGivesBackAFeatureWithoutItsSlopes) {
    for (ItemKind kind : {Kind::Road, Kind::Plateau}) {
        SCOPED_TRACE(kind);
        newSlope();
        ASSERT_FALSE(HasFatalFailure());
        insertSlopedFeature(kind, 15.0, 15.0, 35.0, 30.0, 6.0);
        runSteps();
        ASSERT_TRUE(featureFacePoints(kind).empty());
        const std::string before = savedBytes();
        command(kBuildSurface);
        ASSERT_GE(currentDocument->boundaryIndex, 0);
        const std::vector<double> built = featureFacePoints(kind);
        ASSERT_FALSE(built.empty());
        const std::string afterBuild = savedBytes();
        command(kUndo);
        EXPECT_TRUE(featureFacePoints(kind).empty());
        EXPECT_SAME_SAVE(before, savedBytes());
        command(kUndo);
        EXPECT_TRUE(featureFacePoints(kind) == built);
        EXPECT_SAME_SAVE(afterBuild, savedBytes());
        QuitWithoutQuestions();
    }
}

// A site boundary drawn around a plateau gives it its slope faces; the
// operation taken back (as a failed placing of a boundary does) gives back
// the plateau without them.
TEST_F(UndoModelTest, ABoundaryTakenBackGivesBackAPlateauWithoutItsSlopes) {
    newSlope();
    ASSERT_FALSE(HasFatalFailure());
    insertSlopedFeature(Kind::Plateau, 15.0, 15.0, 35.0, 30.0, 6.0);
    runSteps();
    const std::string before = savedBytes();
    ASSERT_EQ(placeSquareBoundary(0.0, 50.0), kInsertionDone);
    runSteps();
    ASSERT_FALSE(featureFacePoints(Kind::Plateau).empty());
    rollbackOperation();
    runSteps();
    EXPECT_TRUE(featureFacePoints(Kind::Plateau).empty());
    EXPECT_SAME_SAVE(before, savedBytes());
}

// A plateau raised above everything on a built site widens the elevation
// range, and the cut slopes of the plateau already there reach up to it:
// Undo of the new plateau gives back the first one's faces as they were,
// and a second Undo the ones that reach the wider range.
TEST_F(UndoModelTest, UndoOfAPlateauThatWidensTheRangeGivesBackTheOtherSlopes) {
    newBuiltSlope();
    ASSERT_FALSE(HasFatalFailure());
    insertSlopedFeature(Kind::Plateau, 15.0, 15.0, 35.0, 30.0, 6.0);
    runSteps();
    const std::int32_t firstId = currentDocument->plateaus.count > 0
                                     ? tableRecord<PlateauItem>(currentDocument->plateaus, 0)->header.itemId
                                     : 0;
    const std::vector<double> narrow = facePoints<PlateauItem>(ItemTable::Plateaus, firstId);
    ASSERT_FALSE(narrow.empty());
    const double high = currentDocument->maxElevation;
    const std::string before = savedBytes();
    insertSlopedFeature(Kind::Plateau, 5.0, 35.0, 15.0, 45.0, high + 20.0);
    runSteps();
    ASSERT_GT(currentDocument->maxElevation, high);
    const std::vector<double> wide = facePoints<PlateauItem>(ItemTable::Plateaus, firstId);
    ASSERT_FALSE(wide == narrow);
    const std::string inserted = savedBytes();
    command(kUndo);
    EXPECT_TRUE(facePoints<PlateauItem>(ItemTable::Plateaus, firstId) == narrow);
    EXPECT_SAME_SAVE(before, savedBytes());
    command(kUndo);
    EXPECT_TRUE(facePoints<PlateauItem>(ItemTable::Plateaus, firstId) == wide);
    EXPECT_SAME_SAVE(inserted, savedBytes());
}

// A new site boundary whose surface sampling is cancelled takes its
// operation back (the placing of a pasted outline does so): the document
// saves as it did before, every record the same.
TEST_F(UndoModelTest, ABoundaryThatRollsItselfBackLeavesTheDocumentAsItWas) {
    newBuiltSlope();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(currentDocument->boundaryIndex, 0);
    const std::string before = savedBytes();
    const ProgressPoll previous = setProgressPoll([](int, int) { return 0; });
    const int status = placeSquareBoundary(5.0, 45.0);
    setProgressPoll(previous);
    ASSERT_EQ(status, kInsertionFailed);
    rollbackOperation();
    runSteps();
    EXPECT_SAME_SAVE(before, savedBytes());
}

namespace {

int selectedContourLabels() {
    return countRecords(ItemTable::Texts, [](const ItemHeader& h) {
        return h.state == StateSelected && h.ownerKind == Kind::ContourLine;
    });
}

}  // namespace

// Selected contour lines moved with their selected labels: Undo brings the
// labels back selected where they were, and a second Undo moves them again
// still selected.
TEST_F(UndoSequenceTest, UndoOfAMoveGivesBackTheContourLabelsSelected) {
    newBuiltSlope();
    ASSERT_FALSE(HasFatalFailure());
    // The contour lines selected, and with them their labels.
    forEachRecord(ItemTable::Contours, [](ItemHeader& h, int) {
        if (h.state > 0) h.state = StateSelected;
    });
    selectLabelsOfSelected();
    runSteps();
    const int labels = selectedContourLabels();
    ASSERT_GT(labels, 0);
    const std::string before = savedBytes();
    newOperationSerial();
    ASSERT_EQ(moveSelectionBy(Point3D{3.0, -2.0, 0.0}), kMoveInserted);
    runSteps();
    EXPECT_EQ(selectedContourLabels(), labels);
    command(kUndo);
    EXPECT_EQ(selectedContourLabels(), labels);
    EXPECT_SAME_SAVE(before, savedBytes());
    command(kUndo);
    EXPECT_EQ(selectedContourLabels(), labels);
}

// The whole of a built site dragged twice, the site boundary with it, so
// that the contours are found again around it each time: Undo of the second
// drag gives back the contours of the first, and Redo those of the second.
// The drag's copies of the old contours go when the contours are found
// again, and their slots must stay free under the operation.
TEST_F(UndoSequenceTest, UndoOfASecondDragOfABuiltSiteGivesBackItsContours) {
    openBuiltRollingSite();
    ASSERT_FALSE(HasFatalFailure());
    const undo_edits::ToolSnapshot selection;
    selection.take();
    command(kSelectAll);
    ASSERT_TRUE(undo_moves::dragBetween(undo_moves::kDrag, {259.0, 319.0}, {295.0, 353.0}, selection));
    command(kSelectAll);
    const int contours = liveRecords(ItemTable::Contours);
    const std::string once = savedBytes();
    const std::int32_t serial = currentDocument->currentSerial;
    ASSERT_TRUE(undo_moves::dragBetween(undo_moves::kDrag, {631.0, 153.0}, {459.0, 410.0}, selection));
    ASSERT_EQ(currentDocument->currentSerial, serial + 1);
    const int movedContours = liveRecords(ItemTable::Contours);
    const std::string twice = savedBytes();
    command(kUndo);
    EXPECT_EQ(liveRecords(ItemTable::Contours), contours);
    EXPECT_SAME_SAVE(once, savedBytes());
    command(kUndo);
    EXPECT_EQ(liveRecords(ItemTable::Contours), movedContours);
    EXPECT_SAME_SAVE(twice, savedBytes());
}

// A copy of a built site with a plateau dragged beside it: the plateau's
// copy has the contours found again, fewer than the copy holds, which takes
// the copies of the old contours away.  Undo gives back the site as it was
// before the copy (the tool leaves the site boundary out of the selection
// first), and Redo the copy.
TEST_F(UndoSequenceTest, UndoOfADragCopyOfABuiltSiteGivesBackItsContours) {
    openBuiltRollingSite();
    ASSERT_FALSE(HasFatalFailure());
    insertSlopedFeature(Kind::Plateau, 30.0, 20.0, 60.0, 50.0, 6.0);
    // Computed contour lines that the surface no longer gives: a second
    // record of each, as an operation of their own.
    newOperationSerial();
    const int count = currentDocument->contours.count;
    for (int i = 0; i < count; ++i) {
        const ContourLine* line = currentDocument->contours.storage.elementAt(i);
        if (!line || line->header.state <= 0) continue;
        ContourLine again;
        copyItemRecord(&again.header, &line->header);
        again.header.itemId = 0;
        insertItem(&again.header);
        releaseItemBuffers(&again.header);
    }
    const undo_edits::ToolSnapshot selection;
    selection.take();
    command(kSelectAll);
    int contours = 0;
    std::string before;
    {
        const undo_edits::RoutedInput routed;
        const dt::Point from = worldToDevice(100.0, 100.0), to = worldToDevice(140.0, 80.0);
        ASSERT_TRUE(undo_moves::startDrag(undo_moves::kDragACopy, from, selection));
        contours = liveRecords(ItemTable::Contours);
        before = savedBytes();
        const std::int32_t serial = currentDocument->currentSerial;
        undo_moves::placeDrag(from, to, selection);
        ASSERT_EQ(currentDocument->currentSerial, serial + 1);
    }
    const int copiedContours = liveRecords(ItemTable::Contours);
    ASSERT_NE(copiedContours, contours);
    const std::string copied = savedBytes();
    command(kUndo);
    EXPECT_EQ(liveRecords(ItemTable::Contours), contours);
    EXPECT_SAME_SAVE(before, savedBytes());
    command(kUndo);
    EXPECT_EQ(liveRecords(ItemTable::Contours), copiedContours);
    EXPECT_SAME_SAVE(copied, savedBytes());
}

namespace {

// The label breaks of the live contours that name no live label of their
// contour: a break is made at a label's box and carries the label's id.
int breaksAtNoLiveLabel() {
    std::vector<std::pair<std::int32_t, std::int32_t>> labels;  // link id, item id
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        if (h.state > 0 && h.ownerKind == Kind::ContourLine) labels.emplace_back(h.linkId, h.itemId);
    });
    int stale = 0;
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        const ContourLine& line = recordAs<ContourLine>(h);
        if (h.state <= 0) return;
        for (int i = 0; i < line.pieceCount; ++i) {
            const ContourPiece* piece = line.pieces.elementAt(i);
            ContourVertex v;
            for (int k = 0; piece && getContourPieceVertex(piece, k, v); ++k) {
                const std::pair<std::int32_t, std::int32_t> label{h.linkId, contourVertexItemId(v)};
                if (v.kind == Kind::Text && std::find(labels.begin(), labels.end(), label) == labels.end())
                    ++stale;
            }
        }
    });
    return stale;
}

}  // namespace

// A colour given to a selection with contour labels replaces the labels by
// recoloured copies: the contours are broken at the copies.  Undo and Redo
// of the colour give back the saves around it, and Undo of a later move,
// which breaks the returning contours at their live labels, gives them back
// as they were saved.
TEST_F(UndoSequenceTest, ContoursAreBrokenAtTheirRecolouredLabels) {
    newBuiltSlope();
    ASSERT_FALSE(HasFatalFailure());
    command(kSelectAll);
    ASSERT_GT(selectedContourLabels(), 0);
    ASSERT_EQ(breaksAtNoLiveLabel(), 0);
    const std::string built = savedBytes();
    CommonSettings colour;
    colour.colourEqual = true;
    colour.colour = 8;
    applyCommonSettingsToSelection(colour);
    runSteps();
    const std::string recoloured = savedBytes();
    ASSERT_NE(recoloured, built);
    EXPECT_EQ(breaksAtNoLiveLabel(), 0);
    EXPECT_UNDO_AND_REDO(built, recoloured);
    newOperationSerial();
    ASSERT_EQ(moveSelectionBy(Point3D{2.0, -1.0, 0.0}), kMoveInserted);
    runSteps();
    command(kUndo);
    EXPECT_SAME_SAVE(recoloured, savedBytes());
}

namespace {

// The break vertices of the live labelled contours that breaking a contour
// at its live labels again would change (as Undo and Redo do to a contour
// that comes back).
int breaksMadeAnew() {
    int changed = 0;
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        if (h.state <= 0 || h.linkId == 0) return;
        const ContourLine& line = recordAs<ContourLine>(h);
        ContourLine again;
        copyItemRecord(&again.header, &h);
        renewContourLabelBreaks(&again);
        for (int i = 0; i < std::max(line.pieceCount, again.pieceCount); ++i) {
            const ContourPiece* a = line.pieces.elementAt(i);
            const ContourPiece* b = again.pieces.elementAt(i);
            const int n = std::max(a ? a->vertexCount : 0, b ? b->vertexCount : 0);
            for (int k = 0; k < n; ++k) {
                ContourVertex va, vb;
                const bool same = a && b && getContourPieceVertex(a, k, va) &&
                                  getContourPieceVertex(b, k, vb) && std::memcmp(&va, &vb, sizeof va) == 0;
                changed += same ? 0 : 1;
            }
        }
        releaseItemBuffers(&again.header);
    });
    return changed;
}

}  // namespace

// Contour lines moved or turned with their labels are broken at the labels
// as the saved document places them again on opening: after a save and an
// opening, breaking the contours at their labels again (as Undo does to a
// contour that comes back) changes no break.
TEST_F(UndoSequenceTest, BreaksAtMovedAndTurnedLabelsHoldOverASaveAndAnOpening) {
    constexpr int kRotateItem = 17;
    for (bool turn : {false, true}) {
        SCOPED_TRACE(turn ? "turned" : "moved");
        newBuiltSlope();
        ASSERT_FALSE(HasFatalFailure());
        const undo_edits::ToolSnapshot selection;
        selection.take();
        command(kSelectAll);
        ASSERT_GT(selectedContourLabels(), 0);
        const std::int32_t serial = currentDocument->currentSerial;
        if (turn) {
            const undo_edits::RoutedInput routed;
            DispatchMenuCommand(undo_edits::kEditMenu, kRotateItem);
            undo_edits::runLoopSteps();
            undo_edits::clickUntilOperation({{200, 150}, {320, 150}, {300, 260}});
        } else {
            newOperationSerial();
            ASSERT_EQ(moveSelectionBy(Point3D{3.3, -2.7, 0.0}), kMoveInserted);
        }
        selection.restore();
        runSteps();
        ASSERT_EQ(currentDocument->currentSerial, serial + 1);
        EXPECT_EQ(breaksMadeAnew(), 0);
        saveOpenSave(turn ? "turned" : "moved");
        EXPECT_EQ(breaksMadeAnew(), 0);
        QuitWithoutQuestions();
    }
}

// Turned and mirrored copies of a selected line, made by the Edit menu and
// the clicks of the random sequences: the line stays selected beside its
// copy, and Undo takes the copy away and leaves the line as it was.
TEST_F(UndoSequenceTest, UndoOfTransformedCopiesLeavesTheOriginalsSelected) {
    constexpr int kRotateCopyItem = 20, kMirrorCopyItem = 21;
    for (const auto& [item, clicks] : {std::pair{kRotateCopyItem, 3}, std::pair{kMirrorCopyItem, 2}}) {
        SCOPED_TRACE(item);
        ASSERT_NE(newDocument(), nullptr);
        const undo_edits::ToolSnapshot selection;
        selection.take();
        std::mt19937 rng(7);
        insertLine(rng);
        command(kSelectAll);
        ASSERT_EQ(selectedItemCount(), 1);
        const std::string before = savedBytes();
        const std::int32_t serial = currentDocument->currentSerial;
        {
            const undo_edits::RoutedInput routed;
            DispatchMenuCommand(undo_edits::kEditMenu, item);
            undo_edits::runLoopSteps();
            const std::vector<dt::Point> corners = {{200, 150}, {320, 150}, {320, 260}};
            undo_edits::clickUntilOperation({corners.begin(), corners.begin() + clicks});
        }
        selection.restore();
        ASSERT_EQ(currentDocument->currentSerial, serial + 1);
        EXPECT_EQ(selectedItemCount(), 1);
        command(kUndo);
        EXPECT_EQ(selectedItemCount(), 1);
        EXPECT_SAME_SAVE(before, savedBytes());
        QuitWithoutQuestions();
    }
}

namespace {

// A shown, unlocked layer other than `other`, or -1.
std::int32_t anotherLayer(std::int32_t other) {
    LayerRecord record;
    for (int i = 0; getLayerAt(&record, i); ++i)
        if (record.id != other && undo_edits::usableLayer(record)) return record.id;
    return -1;
}

}  // namespace

// An elevation label and a house plot drawn by their tools, both selected
// and given another layer or another pen from the property bar, then
// rotated from the Edit menu: Undo gives back the document saved before
// the rotate (the label, laid out again when the house plot comes back,
// keeps its text's layer and its line's colour), and a second Undo the
// rotated one.
TEST_F(UndoSequenceTest, UndoOfARotateGivesBackAnElevationLabelWithNewSettings) {
    constexpr int kElevationLabelTool = 1004, kHousePlotTool = 8031, kRotateItem = 17;
    for (const bool layerChanged : {true, false}) {
        SCOPED_TRACE(layerChanged ? "layer" : "pen");
        ASSERT_NE(newDocument(), nullptr);
        const undo_edits::ToolSnapshot selection;
        selection.take();
        const undo_edits::DialogAnswers answers;
        {
            const undo_edits::RoutedInput routed;
            undo_edits::drawWithTool(kElevationLabelTool, {{260, 210}}, selection);
            undo_edits::drawWithTool(kHousePlotTool, {{150, 120}, {380, 120}, {380, 300}}, selection);
        }
        ASSERT_EQ(liveRecords(ItemTable::HousePlots), 1);
        ASSERT_EQ(liveRecords(ItemTable::Dimensions), 1);
        command(kSelectAll);
        std::int32_t drawnLayer = -1, drawnPen = -1;
        forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int) {
            drawnLayer = recordAs<DimensionRecord>(h).props.layerId;
            drawnPen = recordAs<DimensionRecord>(h).lineColour;
        });
        const std::int32_t layer = anotherLayer(drawnLayer);
        ASSERT_GE(layer, 0);
        const int pen = drawnPen == 6 ? 5 : 6;
        undo_edits::applyBarValues(-1, layerChanged ? -1 : pen, layerChanged ? layer : -1);
        const std::string before = savedBytes();
        const std::int32_t serial = currentDocument->currentSerial;
        {
            const undo_edits::RoutedInput routed;
            DispatchMenuCommand(undo_edits::kEditMenu, kRotateItem);
            undo_edits::runLoopSteps();
            undo_edits::clickUntilOperation({{250, 200}, {350, 200}, {300, 300}});
        }
        selection.restore();
        ASSERT_EQ(currentDocument->currentSerial, serial + 1);
        const std::string rotated = savedBytes();
        ASSERT_NE(rotated, before);
        EXPECT_UNDO_AND_REDO(before, rotated);
        QuitWithoutQuestions();
    }
}

// An elevation label reads the terrain only when a feature refresh reaches
// it: a survey point placed on it afterwards leaves it at the height it read.
// Build Surface then gives it the point's height; Undo of the build must give
// it back as it was, not as the surface it restores (with the point) reads.
TEST_F(UndoSequenceTest, UndoOfABuildGivesBackAnElevationLabelAsItWas) {
    constexpr int kElevationLabelTool = 1004;
    newSlope();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(placeSquareBoundary(-20.0, 80.0), 1);
    const undo_edits::ToolSnapshot selection;
    selection.take();
    {
        const undo_edits::RoutedInput routed;
        undo_edits::drawWithTool(kElevationLabelTool, {{260, 210}}, selection);
    }
    ASSERT_EQ(liveRecords(ItemTable::Dimensions), 1);
    command(kBuildSurface);
    const auto labelPoint = [] {
        Point3D at{};
        forEachRecord(ItemTable::Dimensions, [&at](ItemHeader& h, int) {
            if (h.state > 0) at = recordAs<DimensionRecord>(h).p1;
        });
        return at;
    };
    const Point3D read = labelPoint();
    newOperationSerial();
    addSurveyPoint(read.x, read.y, read.z + 5.0);
    ASSERT_EQ(labelPoint().z, read.z);
    const std::string before = savedBytes();
    command(kBuildSurface);
    ASSERT_EQ(labelPoint().z, read.z + 5.0);
    const std::string built = savedBytes();
    EXPECT_UNDO_AND_REDO(before, built);
    QuitWithoutQuestions();
}

// A built site with its boundary and a line selected, cut as the random
// sequences cut: the boundary leaves the selection as a step of its own
// (Clear never takes it), so Undo of the Cut gives back the document as it
// was just before the Cut itself.
TEST_F(UndoSequenceTest, UndoOfACutWithTheSiteBoundarySelectedGivesBackTheSelection) {
    newBuiltSlope();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(currentDocument->boundaryIndex, 0);
    std::mt19937 rng(11);
    insertLine(rng);
    setAllSelected(true);
    runSteps();
    ASSERT_EQ(selectedBoundaryCount(Kind::SiteBoundary), 1);
    ASSERT_TRUE(narrowsSelection(narrowForCut));
    EXPECT_EQ(selectedBoundaryCount(Kind::SiteBoundary), 0);
    const std::string narrowed = savedBytes();
    ASSERT_FALSE(narrowsSelection(narrowForCut));
    command(kCut);
    command(kUndo);
    EXPECT_SAME_SAVE(narrowed, savedBytes());
}

namespace {

// The selected section lines: lines flagged as the line of a section drawing.
int selectedSectionLines() {
    return countRecords(ItemTable::Lines, [](ItemHeader& h) {
        return h.state == StateSelected && (recordAs<LineItem>(h).props.flags & 0x10000) != 0;
    });
}

// A section drawn by the section tool's clicks across the plan view: its
// line and its drawing.
void drawSection() {
    const undo_edits::ToolSnapshot selection;
    selection.take();
    {
        const undo_edits::RoutedInput routed;
        ToolInputState& s = currentDocument->toolState;
        constexpr int kSectionTool = 801;
        s.currentTool = s.toolGroup = kSectionTool;
        s.step = kToolNotStarted;
        s.idle = 1;
        undo_edits::clickUntilOperation({{200, 150}, {320, 260}, {300, 330}});
    }
    selection.restore();
    ASSERT_GT(currentDocument->sectionDrawings.count, 0);
}

}  // namespace

// A section drawn on a built slope and everything selected, then a pen or
// another layer from the property bar as the random sequences give it: the
// section line leaves the selection as a step of its own (settings never
// change it), and Undo of the settings gives back the document as it was
// just before them, the section line unselected; with the layer, also when
// the section drawing takes its line along onto the new layer.
TEST_F(UndoSequenceTest, UndoOfSettingsWithASectionLineSelectedGivesBackTheSelection) {
    for (bool layer : {false, true}) {
        SCOPED_TRACE(layer ? "layer" : "pen");
        newBuiltSlope();
        ASSERT_FALSE(HasFatalFailure());
        drawSection();
        ASSERT_FALSE(HasFatalFailure());
        command(kSelectAll);
        ASSERT_EQ(selectedSectionLines(), 1);
        std::int32_t otherLayer = -1;
        const std::int32_t drawingLayer =
            tableRecord<SectionDrawingItem>(currentDocument->sectionDrawings, 0)->props.layerId;
        LayerRecord record;
        for (int i = 0; layer && getLayerAt(&record, i) && otherLayer < 0; ++i)
            if (record.state >= 0 && record.id != drawingLayer && isLayerVisible(record.id) &&
                !isLayerLocked(record.id))
                otherLayer = record.id;
        ASSERT_TRUE(!layer || otherLayer >= 0);

        std::int32_t serial = currentDocument->currentSerial;
        undo_edits::applyBarValues(-1, layer ? -1 : 9, otherLayer);
        EXPECT_EQ(currentDocument->currentSerial, serial);
        EXPECT_EQ(selectedSectionLines(), 0);
        const std::string before = savedBytes();
        serial = currentDocument->currentSerial;
        undo_edits::applyBarValues(-1, layer ? -1 : 9, otherLayer);
        ASSERT_EQ(currentDocument->currentSerial, serial + 1);
        const std::string applied = savedBytes();
        ASSERT_TRUE(applied != before);
        EXPECT_EQ(selectedSectionLines(), 0);
        EXPECT_UNDO_AND_REDO(before, applied);
        QuitWithoutQuestions();
    }
}

// A section with a fill on a built slope, selected with everything else,
// and the surface built again with one more survey point: the build
// recomputes the section and makes its fills anew, and its Undo gives back
// the document as it was before the build, the section and its fill
// selected as they were; a second Undo gives the built one again.
TEST_F(UndoSequenceTest, UndoOfABuildGivesBackASelectedSectionSelected) {
    newBuiltSlope();
    ASSERT_FALSE(HasFatalFailure());
    drawSection();
    ASSERT_FALSE(HasFatalFailure());
    newOperationSerial();
    addSurveyPoint(25.0, 25.0, 9.0);
    // A fill the section made: the build makes its fills anew.
    HatchItem fill;
    initItemFromDefaults(Kind::Hatch, &fill.header, false);
    fill.header.ownerKind = Kind::SectionDrawing;
    fill.header.linkId = tableRecord<SectionDrawingItem>(currentDocument->sectionDrawings, 0)->header.linkId;
    fill.props.flags |= 0x20000;
    const Point3D square[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setHatchPoint(&fill, square[i], i, 0);
    ASSERT_GE(insertItem(Kind::Hatch, &fill.header), 0);
    freeHatchRecord(&fill);
    command(kSelectAll);
    ASSERT_EQ(selectedCountOfKind(Kind::SectionDrawing, 0), 1);
    ASSERT_EQ(selectedCountOfKind(Kind::Hatch, 0), 1);
    const std::string before = savedBytes();
    const std::int32_t serial = currentDocument->currentSerial;
    command(kBuildSurface);
    ASSERT_EQ(currentDocument->currentSerial, serial + 1);
    const std::string built = savedBytes();
    command(kUndo);
    EXPECT_EQ(selectedCountOfKind(Kind::SectionDrawing, 0), 1);
    EXPECT_EQ(selectedCountOfKind(Kind::Hatch, 0), 1);
    EXPECT_SAME_SAVE(before, savedBytes());
    command(kUndo);
    EXPECT_SAME_SAVE(built, savedBytes());
}
