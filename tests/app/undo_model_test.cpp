// Edit > Undo through the command dispatcher: Undo takes back the last
// operation that changed the document, exactly, and a second Undo gives it
// again; the document saved after the Undo is the document saved before the
// operation, byte for byte, and a saved document opens to what saves the
// same bytes again.  Fixed cases first, then seeded random sequences of
// edits checked after every step.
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

#include "app/file_commands.h"
#include "contours/contour_items.h"
#include "app/frame_fixture.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "editing/selection_move.h"
#include "planview/drawing_primitives.h"
#include "support/save_time.h"
#include "records/vertex_lists.h"
#include "terrain/boundary_insertion.h"
#include "terrain/build_progress.h"
#include "terrain/object_insertion.h"
#include "survey_points.h"
#include "undo_model_edits.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUndo = 301;
constexpr int kCut = 303;
constexpr int kCopy = 304;
constexpr int kClear = 306;
constexpr int kSelectAll = 308;
constexpr int kBuildSurface = 314;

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

int livePoints() {
    int n = 0;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) { n += h.state > 0 ? 1 : 0; });
    return n;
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
        ASSERT_NE(newDocument(), nullptr);
        newOperationSerial();
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + i - 0.5 * j);
        command(kBuildSurface);
    }
    // Opens a copy of a document of the reader's corpus.
    static bool openCorpus(const std::string& name) {
        const fs::path source = fs::path(LUMBRIX_SOURCE_DIR) / "tests" / "docfile" / "corpus" / name;
        const std::string copy = scratchPath(name);
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        const bool opened = OpenDocumentFile(copy);
        runSteps();
        fs::remove(copy);
        return opened;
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
    command(kUndo);
    EXPECT_SAME_SAVE(empty, savedBytes());
    command(kUndo);
    EXPECT_SAME_SAVE(withPoint, savedBytes());
}

// One insertion of survey points, two of them at one plan position (the
// second replaces the first): Undo leaves no point behind.
TEST_F(UndoModelTest, UndoOfPointsSharingAPlaceLeavesNoPointBehind) {
    ASSERT_NE(newDocument(), nullptr);
    const int before = livePoints();
    const std::string empty = savedBytes();
    newOperationSerial();
    for (int i = 0; i < 10; ++i) addSurveyPoint(10.0 * i, 5.0 * (i % 3), 2.0 + i);
    addSurveyPoint(30.0, 0.0, 9.5);
    ASSERT_EQ(livePoints(), before + 10);
    const std::string inserted = savedBytes();
    command(kUndo);
    EXPECT_EQ(livePoints(), before);
    EXPECT_SAME_SAVE(empty, savedBytes());
    command(kUndo);
    EXPECT_EQ(livePoints(), before + 10);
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
};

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
    static void moveSelection(std::mt19937& rng) {
        std::uniform_int_distribution<int> d(-5, 5);
        newOperationSerial();
        moveSelectionBy(Point3D{static_cast<double>(d(rng)), static_cast<double>(d(rng)), 0.0});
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
    // its save repeats the first byte for byte.
    static void saveOpenSave(const std::string& where) {
        const std::string path = scratchPath("reopened.rxq");
        ASSERT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
        std::ifstream in(path, std::ios::binary);
        const std::string first((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        QuitWithoutQuestions();
        ASSERT_TRUE(OpenDocumentFile(path));
        runSteps();
        fs::remove(path);
        const std::string second = savedBytesAsWritten();
        const std::string firstText = testsupport::withoutSaveTime(first);
        EXPECT_TRUE(firstText == second) << where << ": reopened, " << difference(firstText, second);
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
            }
            now = savedBytes();
            if (step == Step::Undo) {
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
                                      Step::Paste,         Step::Settings};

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

TEST_F(UndoSequenceTest, RandomEditsOnANewDocumentUndoExactly) {
    const std::vector<Step> steps = askedSteps();
    const unsigned first = firstSeed(1);
    for (unsigned seed = first; seed < first + askedSeeds(6) && !HasFailure(); ++seed) {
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
    const std::vector<Step> steps = askedSteps();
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
    const std::vector<Step> steps = askedSteps();
    const unsigned runs = std::max(1u, askedSeeds(6) / 3);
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
        command(kUndo);
        EXPECT_SAME_SAVE(before, savedBytes());
        command(kUndo);
        EXPECT_SAME_SAVE(built, savedBytes());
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
    command(kUndo);
    EXPECT_SAME_SAVE(before, savedBytes());
    command(kUndo);
    EXPECT_SAME_SAVE(built, savedBytes());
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
    int n = 0;
    forEachRecord(ItemTable::Crossings, [&](ItemHeader& h, int) { n += h.state == state ? 1 : 0; });
    return n;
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
    {
        const undo_edits::RoutedInput routed;
        applyPropertyBarValues(-1, 7, -1);
        undo_edits::runLoopSteps();
    }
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

// A new site boundary whose surface sampling is cancelled takes its
// operation back (the placing of a pasted outline does so): the document
// saves as it did before, every record the same.
TEST_F(UndoModelTest, ABoundaryThatRollsItselfBackLeavesTheDocumentAsItWas) {
    newBuiltSlope();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(currentDocument->boundaryIndex, 0);
    const std::string before = savedBytes();
    const ProgressPoll previous = setProgressPoll([](int, int) { return 0; });
    newOperationSerial();
    VertexListItem outline;
    outline.header.kind = Kind::Polyline;
    initVertexList(&outline);
    const Point3D corners[] = {{5, 5, 0}, {45, 5, 0}, {45, 45, 0}, {5, 45, 0}, {5, 5, 0}};
    for (int i = 0; i < 5; ++i) setCurveVertex(&outline, &corners[i], i);
    int status = 0;
    insertBoundaryObject(status, &outline, nullptr, -1);
    freeVertexList(&outline);
    setProgressPoll(previous);
    ASSERT_EQ(status, kInsertionFailed);
    rollbackOperation();
    runSteps();
    EXPECT_SAME_SAVE(before, savedBytes());
}

namespace {

int selectedContourLabels() {
    int n = 0;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        n += h.state == StateSelected && h.ownerKind == Kind::ContourLine ? 1 : 0;
    });
    return n;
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
