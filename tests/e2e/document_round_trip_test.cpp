// A site with every kind of feature, drawn through the running frame as a
// user draws it, saved with File > Save As, closed and opened again with
// File > Open: the reopened document holds the same items, draws the same
// plan-view pixels, exports the same plan and 3D drawings (as ezdxf reads
// them) and gives the same earth balance.  The document is opened once as
// the program wrote it ("WW") and once as its big-endian twin ("MM").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/document_windows.h"
#include "database/document_record.h"
#include "docfile/library_part.h"
#include "docfile/record_stream.h"
#include "docfile/stream_twin.h"
#include "io/dwg_export.h"
#include "io/dxf_export_fixture.h"
#include "io/open_by_type.h"
#include "palette_frame_fixture.h"
#include "planview/drawing_grid.h"
#include "database/view_mapping.h"
#include "support/save_time.h"
#include "terrain/earth_balance.h"
#include "database/tool_input_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPointFamily = 4;
constexpr int kSectionFamily = 3;
constexpr int kPlateauFamily = 8;
constexpr int kHousePlotFamily = 9;
constexpr int kRoadFamily = 10;
constexpr int kPathFamily = 11;
constexpr int kBlockModelFamily = 13;
constexpr int kDimensionFamily = 23;
constexpr int kPointsDimensionMember = 2;
constexpr int kFileMenu = 200;
constexpr int kOpenItem = 2;
constexpr int kCloseItem = 4;
constexpr int kSaveAsItem = 7;
constexpr int kDocumentLine = 0;
constexpr int kTerrainModelLine = 1;
constexpr std::ptrdiff_t kPartTitleAt = 4;
constexpr const char* kHouseWalls = "HOUSE_WALLS_ID: 3DFACE ly=LUMBRIX";

// The live items of every feature kind the test draws, by name.
using ItemCounts = std::map<std::string, int>;

// What a document shows of itself: its items, the plateau outline table,
// its plan view, its plan and 3D drawings and its earth balance.
struct DocumentFacts {
    ItemCounts items;
    int plateauRecords = 0;
    std::vector<dt::Color> plan;
    std::map<std::string, int> planEntities;
    std::map<std::string, int> modelEntities;
    std::vector<std::string> planLines;
    double earthBalance = 0.0;
};

int liveOfKind(ItemKind kind, int count) {
    int live = 0;
    for (int i = 0; i < count; ++i) {
        const ItemHeader* h = documentRecordHeader(kind, i);
        if (h && h->state > 0) ++live;
    }
    return live;
}

ItemCounts liveItems(const DocumentRecord& doc) {
    return {
        {"plateau", liveOfKind(Kind::Plateau, doc.plateaus.count)},
        {"house plot", liveOfKind(Kind::HousePlot, doc.housePlots.count)},
        {"block model", liveOfKind(Kind::BlockModel, doc.blockModels.count)},
        {"road", liveOfKind(Kind::Road, doc.roads.count)},
        {"path", liveOfKind(Kind::Path, doc.paths.count)},
        {"lane", liveOfKind(Kind::Lane, doc.lanes.count)},
        {"crossing", liveOfKind(Kind::Crossing, doc.crossings.count)},
        {"contour", liveOfKind(Kind::ContourLine, doc.contours.count)},
        {"section line", liveOfKind(Kind::Line, doc.lines.count)},
        {"section drawing", liveOfKind(Kind::SectionDrawing, doc.sectionDrawings.count)},
        {"dimension", liveOfKind(Kind::Dimension, doc.dimensions.count)},
    };
}

std::string describe(const std::map<std::string, int>& counts) {
    std::string out;
    for (const auto& [name, n] : counts) out += name + ": " + std::to_string(n) + "\n";
    return out;
}

class DocumentRoundTripTest : public PaletteFrameTest {
protected:
    void SetUp() override {
        PaletteFrameTest::SetUp();
        dir_ = fs::path(::testing::TempDir()) / ("round_trip_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        PaletteFrameTest::TearDown();
        fs::remove_all(dir_);
    }

    ToolInputState& tools() { return currentDocument->toolState; }

    // The mouse on the point offers the z field; the typed value is taken
    // with Enter on that point.
    void typeAndEnterAt(double x, double y, const char* value) {
        moveTo(x, y);
        ASSERT_EQ(tools().typingField, kTypingFieldZ);
        dt::injectText(value);
        runSteps();
        pressKeys({}, dt::VK_RETURN);
    }
    void typeThenClick(double x, double y, const char* z) {
        ASSERT_EQ(tools().typingField, kTypingFieldZ);
        dt::injectText(z);
        runSteps();
        clickAt(x, y);
    }
    static void buildSurface() { pressKeys({dt::VK_CONTROL, dt::VK_SHIFT}, 'S'); }
    static void redraw() { pressKeys({dt::VK_CONTROL}, 'R'); }

    // Sixteen points on a 30 m grid, then every kind of feature on them.
    void drawSite() {
        pressKeys({dt::VK_CONTROL}, 'N');
        ASSERT_NE(activeDocument(), nullptr);
        clickFamily(kPointFamily);
        ASSERT_EQ(tools().currentTool, 1100);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", 2 + i + 2 * j);
                typeThenClick(30.0 * i, 30.0 * j, text);
            }
        buildSurface();
        ASSERT_GE(currentDocument->boundaryIndex, 0);
        ASSERT_TRUE(setDrawingGrid(GridSettings{}));
        setGridFlags(false, true, false);

        // A plateau at 6 and a house plot at 5 (rectangles of three
        // corners), a block model anchored at its second corner.
        chooseMember(kPlateauFamily, 1);
        ASSERT_EQ(tools().currentTool, 8121);
        typeAndEnterAt(10, 10, "6");
        clickAt(20, 10);
        clickAt(20, 20);
        pressKeys({}, dt::VK_RETURN);
        chooseMember(kHousePlotFamily, 1);
        ASSERT_EQ(tools().currentTool, 8031);
        typeAndEnterAt(40, 10, "5");
        clickAt(50, 10);
        clickAt(50, 20);
        chooseMember(kBlockModelFamily, 1);
        ASSERT_EQ(tools().currentTool, 8034);
        clickAt(10, 40);
        clickAt(20, 40);
        clickAt(20, 50);
        clickAt(20, 40);
        // A road and a path, each a straight centre line ended by a second
        // click on its last node.
        chooseMember(kRoadFamily, 1);
        ASSERT_EQ(tools().currentTool, 810);
        clickAt(10, 30);
        clickAt(80, 30);
        clickAt(80, 30);
        chooseMember(kPathFamily, 1);
        clickAt(30, 60);
        clickAt(50, 60);
        clickAt(50, 60);
        buildSurface();

        // A section across the site, its drawing placed above it, and a
        // dimension between two points.
        currentDocument->settings.anchorMode = 1;
        clickFamily(kSectionFamily);
        ASSERT_EQ(tools().currentTool, 801);
        clickAt(5, 75);
        clickAt(85, 75);
        clickAt(10, 85);
        chooseMember(kDimensionFamily, kPointsDimensionMember);
        clickAt(10, 0);
        clickAt(40, 0);
        clickAt(25, 5);
        pressKeys({}, dt::VK_ESCAPE);
    }

    // Everything the document shows of itself, its plan view in the view
    // given (the view the first snapshot was taken in).
    DocumentFacts factsOf(const std::string& name, const ViewWindow* view) {
        DocumentFacts f;
        DocumentRecord& doc = *currentDocument;
        f.items = liveItems(doc);
        f.plateauRecords = doc.plateauTable.count;
        ViewWindow& plan = documentViews(&doc)->forMode(2);
        if (view) plan = *view;
        redraw();
        f.plan = clientPixels(currentWindow());
        const std::string planFile = (dir_ / (name + "-plan.dxf")).string();
        const std::string modelFile = (dir_ / (name + "-model.dxf")).string();
        EXPECT_TRUE(DwgExport(planFile.c_str(), kFileTypeDxfPlan));
        EXPECT_TRUE(DwgExport(modelFile.c_str(), kFileTypeDxf3D));
        const io_test::DrawingFacts drawings = io_test::readDrawingFacts({planFile, modelFile});
        if (drawings.count(planFile))
            f.planEntities = io_test::entitiesByKindAndLayer(drawings.at(planFile), &f.planLines);
        if (drawings.count(modelFile))
            f.modelEntities = io_test::entitiesByKindAndLayer(drawings.at(modelFile));
        f.earthBalance = computeEarthBalanceValue().net();
        return f;
    }

    void saveAs(const std::string& file, int typeLine = kDocumentLine) {
        dialog_test::ModalScript script({[file, typeLine] { io_test::chooseInFileDialog(file, typeLine); }});
        DispatchMenuCommand(kFileMenu, kSaveAsItem);
        EXPECT_TRUE(script.finished());
    }
    void open(const std::string& file) {
        dialog_test::ModalScript script({[file] { io_test::chooseInFileDialog(file, -1); }});
        DispatchMenuCommand(kFileMenu, kOpenItem);
        runSteps();
        EXPECT_TRUE(script.finished());
    }

    fs::path dir_;
};

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(DocumentRoundTripTest, EveryFeatureKindComesBackInBothByteOrders) {
    drawSite();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dt::beepLog().empty());
    const ViewWindow view = documentViews(currentDocument)->forMode(2);
    const DocumentFacts before = factsOf("drawn", nullptr);
    // A crossing is not drawn here: a second road drawn with the road tool
    // in this frame does not come about (its first click is not taken).
    for (const auto& [kind, n] : before.items) {
        if (kind != "crossing") {
            EXPECT_GT(n, 0) << kind << "\n" << describe(before.items);
        }
    }
    EXPECT_GT(before.plateauRecords, 0);
    ASSERT_FALSE(before.planEntities.empty());
    ASSERT_FALSE(before.modelEntities.empty());
    EXPECT_NE(before.earthBalance, 0.0);

    const fs::path little = dir_ / "site.RXQ";
    saveAs(little.string());
    ASSERT_TRUE(fs::exists(little));
    const fs::path big = dir_ / "site-mm.RXQ";
    writeBytes(big, twin::bigEndianTwin(fileBytes(little)));
    pressKeys({dt::VK_CONTROL}, 'W');
    ASSERT_EQ(activeDocument(), nullptr);

    dt::clearMessageBoxLog();
    for (const fs::path& file : {little, big}) {
        SCOPED_TRACE(file.filename().string());
        open(file.string());
        ASSERT_NE(activeDocument(), nullptr);
        EXPECT_TRUE(dt::messageBoxLog().empty());
        const DocumentFacts after = factsOf(file.stem().string(), &view);
        EXPECT_EQ(after.items, before.items) << describe(after.items);
        EXPECT_EQ(after.plateauRecords, before.plateauRecords);
        EXPECT_EQ(after.planEntities, before.planEntities) << describe(after.planEntities);
        EXPECT_EQ(after.planLines, before.planLines);
        EXPECT_GT(before.modelEntities.count(kHouseWalls), 0u);
        EXPECT_EQ(after.modelEntities, before.modelEntities) << describe(after.modelEntities);
        EXPECT_EQ(after.earthBalance, before.earthBalance);
        EXPECT_TRUE(after.plan == before.plan) << "the plan view draws differently";
        pressKeys({dt::VK_CONTROL}, 'W');
        ASSERT_EQ(activeDocument(), nullptr);
    }
}

// The offset of the first byte where the two differ (the shorter size when
// one is a prefix of the other), or -1 when they are equal.
std::ptrdiff_t firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<std::ptrdiff_t>(i);
    return a.size() == b.size() ? -1 : static_cast<std::ptrdiff_t>(n);
}

bool stillClock(std::tm& local) {
    local = testsupport::localDateAndTime(2024, 6, 15, 14, 5, 9);
    return true;
}

// The bytes of the section in a terrain-model file's directory slot, its
// header included; empty when the entry does not lie inside the file.
std::vector<std::uint8_t> partSection(const std::vector<std::uint8_t>& file, int slot) {
    const std::size_t entry = 64 + 16 * static_cast<std::size_t>(slot);
    if (file.size() < entry + 16) return {};
    std::int32_t offset = 0, length = 0;
    std::memcpy(&offset, file.data() + entry + 4, 4);
    std::memcpy(&length, file.data() + entry + 8, 4);
    if (offset <= 0 || length <= 0 ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > file.size())
        return {};
    return {file.begin() + offset, file.begin() + offset + length};
}

// The drawn site saved as a document and as a terrain-model file, opened
// and saved as what it was, then opened from that save and saved again: the
// three saves are the same bytes, the 3D faces, the plan drawing and the
// SITE stream of the part included (the part's title aside).
TEST_F(DocumentRoundTripTest, ADocumentOpenedAndSavedUnchangedWritesTheSameBytes) {
    drawSite();
    if (HasFatalFailure()) return;
    setStreamClock(stillClock);
    struct Case {
        const char* name;
        int typeLine;
    };
    for (const Case c : {Case{"site.RXQ", kDocumentLine}, Case{"site.ESM", kTerrainModelLine}}) {
        SCOPED_TRACE(c.name);
        // The same name in each folder: the part's header holds the title.
        fs::create_directories(dir_ / "opened");
        fs::create_directories(dir_ / "reopened");
        const fs::path drawnSave = dir_ / c.name;
        const fs::path openedSave = dir_ / "opened" / c.name;
        const fs::path reopenedSave = dir_ / "reopened" / c.name;
        saveAs(drawnSave.string(), c.typeLine);
        ASSERT_TRUE(fs::exists(drawnSave));
        OpenDocument* drawn = activeDocument();
        open(drawnSave.string());
        OpenDocument* opened = activeDocument();
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened, drawn);
        EXPECT_TRUE(dt::messageBoxLog().empty());
        saveAs(openedSave.string(), c.typeLine);
        ASSERT_TRUE(fs::exists(openedSave));
        open(openedSave.string());
        ASSERT_NE(activeDocument(), opened);
        saveAs(reopenedSave.string(), c.typeLine);
        ASSERT_TRUE(fs::exists(reopenedSave));
        // The two opened documents closed, so that the drawn one saves the
        // part (the part's windows are left to the fixture).
        if (c.typeLine == kDocumentLine) {
            pressKeys({dt::VK_CONTROL}, 'W');
            ASSERT_EQ(activeDocument(), opened);
            pressKeys({dt::VK_CONTROL}, 'W');
            ASSERT_EQ(activeDocument(), drawn);
        }

        const std::vector<std::uint8_t> first = fileBytes(drawnSave), second = fileBytes(openedSave),
                                        third = fileBytes(reopenedSave);
        EXPECT_EQ(firstDifference(second, third), -1) << second.size() << " and " << third.size() << " bytes";
        // The open brings back the plan view the drawn document was saved
        // with, so its save and the save after the open agree as well.
        if (c.typeLine == kDocumentLine) {
            EXPECT_EQ(firstDifference(first, second), -1);
        }
        if (c.typeLine == kTerrainModelLine) {
            // Every section of the part is the same, the 3D models of the
            // surface and the walls among them; the header differs only in
            // the title, which is the saving document's: the drawn one is
            // titled after its document file, the opened part after the file
            // it came from.
            ASSERT_EQ(first.size(), second.size());
            for (const int slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
                EXPECT_FALSE(partSection(first, slot).empty()) << "slot " << slot;
            std::vector<std::uint8_t> titled = first;
            std::copy(second.begin() + kPartTitleAt, second.begin() + kPartTitleAt + kPartTitleSize,
                      titled.begin() + kPartTitleAt);
            EXPECT_EQ(firstDifference(titled, second), -1);
        }
    }
    setStreamClock(nullptr);
}

// Ctrl+W on the window of a terrain-model file: the file opens as an
// untitled import, so the save question for an untitled document is asked;
// No closes that window alone, and the document it was opened beside
// becomes active.  Ctrl+W on that one, opened from a document file and
// unchanged, closes it without a question.
TEST_F(DocumentRoundTripTest, CtrlWOnATerrainModelWindowClosesItAlone) {
    drawSite();
    if (HasFatalFailure()) return;
    const fs::path document = dir_ / "site.RXQ";
    const fs::path part = dir_ / "site.ESM";
    saveAs(document.string());
    saveAs(part.string(), kTerrainModelLine);
    OpenDocument* drawn = activeDocument();
    open(document.string());
    OpenDocument* opened = activeDocument();
    ASSERT_NE(opened, drawn);
    open(part.string());
    OpenDocument* fromPart = activeDocument();
    ASSERT_NE(fromPart, opened);
    ASSERT_NE(fromPart, nullptr);
    EXPECT_EQ(fromPart->untitled, 1);
    const dt::HWND partWindow = fromPart->window;
    const int documents = openDocumentCount;

    calls.clear();
    answers = {kAnswerNo};
    pressKeys({dt::VK_CONTROL}, 'W');
    EXPECT_EQ(only('q'), (std::vector<Call>{{'q', 0, 8055}}));
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(dt::IsWindow(partWindow));
    EXPECT_EQ(openDocumentCount, documents - 1);
    ASSERT_EQ(activeDocument(), opened);
    EXPECT_TRUE(dt::IsWindow(drawn->window));

    pressKeys({dt::VK_CONTROL}, 'W');
    EXPECT_EQ(only('q').size(), 1u);
    EXPECT_EQ(openDocumentCount, documents - 2);
    ASSERT_EQ(activeDocument(), drawn);
    EXPECT_EQ(currentDocument, drawn->record.get());
}

}  // namespace
