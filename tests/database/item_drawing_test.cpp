// Item drawing into a real headless window: every drawn kind puts pixels
// inside its extents, erasing restores the paper, the highlight is its own
// inverse, a tile mask of 0 keeps an item off the screen but not off the
// plotter, and block references that refer to themselves stop.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/item_drawing.h"
#include "database/line_styles.h"
#include "database/vertex_lists.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "geometry/segment_pair_intersection.h"
#include "item_builders.h"
#include "planview/drawing_primitives.h"
#include "planview/plotter_output.h"
#include "planview/view_transform.h"
#include "platform/program_resources.h"

using namespace desktop;

namespace {

// Size of the client area in pixels. Images are stored row by row with kWidth entries per row, so
// pixel (x, y) sits at index y * kWidth + x.
constexpr int kWidth = 300, kHeight = 300;

// The window needs no behaviour of its own, since the tests draw straight into its device context.
LRESULT viewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

using Image = std::vector<Color>;

// Builds a document by hand and draws it into a headless window at one pixel per metre. Tests
// compare snapshots of the window with one another or with paper_, the picture of the empty view.
class ItemDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = new DocumentRecord;
        // The same mode as the view window prepared below with forMode(2); the two have to agree
        // for the scale and client rectangle to apply.
        doc_->viewKind = 2;
        currentDocument = doc_;
        createDefaultLineStyles();
        ensureProgramResources();
        ASSERT_TRUE(loadPaletteTable());
        // The desktop has to run before a window class can be registered and a window created on
        // it.
        ASSERT_TRUE(startDesktop(BackendKind::headless, {800, 600}));
        WNDCLASS wc;
        wc.lpfnWndProc = viewProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "ItemDrawingTest";
        RegisterClass(&wc);
        window_ = CreateWindow("ItemDrawingTest", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 18, kHeight + 18,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window_);
        ViewWindow& v = documentViews(doc_)->forMode(2);
        // Starts from a default view so that the scale and the client size are the settings that
        // matter. A device point (50, 50) then belongs to the world point (40, 260): x is shifted
        // by 10 and y runs upwards, 300 + 10 - 50.
        v = ViewWindow{};
        v.scaleX = v.scaleY = 1.0;
        v.clientRect[2] = kWidth;
        v.clientRect[3] = kHeight;
        // A result of 0 means success. From here on currentDrawingDC belongs to the window, and
        // snapshot() reads its pixels from there.
        ASSERT_EQ(selectDrawTarget(window_, 0), 0);
        setOutputTarget(1);
        fillViewBackground();
        // Taken after the program's own background fill, so that a later fillViewBackground()
        // brings back exactly this picture.
        paper_ = snapshot();
    }
    void TearDown() override {
        // The drawing target lets go of the window before the window is destroyed and the desktop
        // stopped.
        selectDrawTarget(nullptr, -1);
        DestroyWindow(window_);
        stopDesktop();
        // Block records own their member lists and lie inside the table's storage, so they are
        // released first and the storage handle after them.
        for (int i = 0; i < doc_->blocks.count; ++i) freeBlockRecord(tableRecord<BlockItem>(doc_->blocks, i));
        disposeHandle(doc_->blocks.storage);
        freeLineStyles();
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        currentDocument = nullptr;
        delete doc_;
    }
    // World point whose device point is (x, y): one pixel per metre.
    static Point3D at(int x, int y) { return {x - 10.0, kHeight + 10.0 - y, 0.0}; }

    Image snapshot() {
        Image img;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) img.push_back(GetPixel(currentDrawingDC, x, y));
        return img;
    }
    // Pixels that differ from the empty view inside the device box; outside
    // receives those beyond it.
    int inkIn(const Image& img, int x0, int y0, int x1, int y1, int* outside) {
        int in = 0;
        *outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // A pixel counts as ink when it differs from the empty view, so ink in the paper's
                // own colour is not seen.
                if (img[y * kWidth + x] == paper_[y * kWidth + x]) continue;
                // The box includes its border on all four sides.
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                    ++in;
                else
                    ++*outside;
            }
        return in;
    }
    // Appends a block to the document's table and returns a pointer into the table's storage. The
    // next addBlock resizes that storage and may move it, so earlier pointers have to be fetched
    // again.
    BlockItem* addBlock(const char* name) {
        BlockItem b;
        b.header.kind = Kind::Block;
        // One byte less than the field is copied, which keeps the last byte for the terminator.
        std::strncpy(b.name, name, BlockNameBytes - 1);
        initBlockRecord(&b);
        const int i = doc_->blocks.count;
        // The first block finds a table without storage, so an empty handle is made for
        // setHandleSize to grow.
        if (!doc_->blocks.storage) doc_->blocks.storage = newHandle(0);
        setHandleSize(doc_->blocks.storage, static_cast<std::int32_t>((i + 1) * sizeof(BlockItem)));
        // The table entry takes over the member lists from the local record, which is therefore
        // not released here; TearDown frees them.
        handleData<BlockItem>(doc_->blocks.storage)[i] = b;
        doc_->blocks.count = i + 1;
        return tableRecord<BlockItem>(doc_->blocks, i);
    }
    DocumentRecord* doc_ = nullptr;
    Image paper_;
    HWND window_ = nullptr;
};

// Places a block by name at full scale, once unless copy counts are given. The spacing between
// copies is left to the caller.
BlockReferenceItem referenceTo(const char* name, Point3D at, int copiesX = 1, int copiesY = 1) {
    BlockReferenceItem r;
    r.header.kind = Kind::BlockReference;
    r.insertion = at;
    r.scaleX = r.scaleY = r.scaleZ = 1.0;
    r.copiesX = copiesX;
    r.copiesY = copiesY;
    std::strncpy(r.blockName, name, BlockReferenceNameBytes - 1);
    return r;
}

LineItem lineOf(Point3D a, Point3D b) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = a;
    l.end = b;
    return l;
}

// Owns the vertex list of a polyline for the length of a test and releases it at the end, so a
// holder must not be copied.
struct PolylineHolder {
    VertexListItem item;
    explicit PolylineHolder(std::vector<Point3D> pts, ItemKind kind = Kind::Polyline) {
        item.header.kind = kind;
        initVertexList(&item);
        // Vertices are set in rising order, each index being the current length of the list, which
        // makes it grow by one.
        for (int i = 0; i < static_cast<int>(pts.size()); ++i) setCurveVertex(&item, &pts[i], i);
    }
    ~PolylineHolder() { freeVertexList(&item); }
};

// Produces no output and counts what reaches the plotter, which lets a test tell whether an item
// was plotted and how much work it caused.
class CountingPlotter : public PlotterOutput {
public:
    void line(double, double, double, double) override { ++calls; }
    void point(double, double) override { ++calls; }
    void arc(double, double, double, double, double) override { ++calls; }
    void item(const ItemHeader*) override { ++calls; }
    int calls = 0;
};

}  // namespace

TEST_F(ItemDrawingTest, EveryKindDrawsInsideItsExtentsErasesAndHighlightsReversibly) {
    PointItem point;
    point.header.kind = Kind::Point;
    point.position = at(50, 50);
    LineItem line = lineOf(at(20, 100), at(120, 140));
    CircleItem circle = circleOf(Kind::Circle, at(150, 150).x, at(150, 150).y, 30);
    // The sweep from 0 to 90 degrees lies right of and above the centre (150, 150). With radius 30
    // it covers x 150 to 180 and y 120 to 150, hence the box 148, 118, 182, 152 with its margin of
    // 2.
    CircleItem arc = circleOf(Kind::Arc, at(150, 150).x, at(150, 150).y, 30, 0, 90);
    PolylineHolder poly({at(200, 20), at(280, 20), at(280, 90), at(200, 90), at(200, 20)});
    HatchItem fill;
    fill.header.kind = Kind::Hatch;
    fill.fillMode = 1;
    fill.outlineProps.colour = 1;
    fill.hatchProps.colour = 127;
    PolylineHolder outline({at(30, 200), at(90, 200), at(90, 260), at(30, 260), at(30, 200)});
    // The hatch borrows the list of the holder above; it does not own it.
    fill.outline = outline.item.vertices;
    fill.outlineCount = outline.item.vertexCount;
    BlockItem* block = addBlock("TREE");
    LineItem member = lineOf({0, 0, 0}, {20, 10, 0});
    addItemToBlock(block, &member.header);
    // Two copies side by side, 30 apart. The member is 20 wide and 10 high, so the copies span x
    // 180 to 200 and 210 to 230, and y 240 to 250 because world y points up. With a margin of 2
    // this is the box 178, 238, 232, 252.
    BlockReferenceItem ref = referenceTo("TREE", at(180, 250), 2, 1);
    ref.spacingX = 30;

    struct Case {
        const char* name;
        const ItemHeader* record;
        int x0, y0, x1, y1;  // device extents with the marker and pen margins
        bool hasMarkers;     // false: a block reference (no markers, no erase pen)
    } cases[] = {
        {"point", &point.header, 45, 45, 55, 55, true},
        {"line", &line.header, 18, 98, 122, 142, true},
        {"circle", &circle.header, 118, 118, 182, 182, true},
        {"arc", &arc.header, 148, 118, 182, 152, true},
        {"polyline", &poly.item.header, 198, 18, 282, 92, true},
        {"hatch", &fill.header, 28, 198, 92, 262, true},
        {"block reference", &ref.header, 178, 238, 232, 252, false},
    };
    const Image paper = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        redrawItem(c.record, kDrawNormal, 0.05);
        const Image drawn = snapshot();
        int outside = 0;
        EXPECT_GT(inkIn(drawn, c.x0, c.y0, c.x1, c.y1, &outside), 0);
        EXPECT_EQ(outside, 0);
        drawItemHighlight(c.record);
        if (c.hasMarkers) {
            // This check comes before the second highlight, because a highlight that drew nothing
            // would also pass as its own inverse.
            EXPECT_NE(snapshot(), drawn) << "the highlight shows";
        }
        drawItemHighlight(c.record);
        EXPECT_EQ(snapshot(), drawn) << "twice is none";
        // The feedback mode must cancel itself on top of the drawn item, not just on empty paper.
        redrawItem(c.record, kDrawXor, 0.05);
        redrawItem(c.record, kDrawXor, 0.05);
        EXPECT_EQ(snapshot(), drawn) << "feedback twice is none";
        redrawItem(c.record, kDrawErase, 0.05);
        // A block reference draws in its members' own pens in every mode.
        if (c.hasMarkers) {
            EXPECT_EQ(snapshot(), paper) << "erasing restores the paper";
        }
        // A block reference is not taken away by the erase pass, so each case gets a fresh
        // background for the next.
        fillViewBackground();
    }
    // Ends the loan of the vertex list, which the outline holder releases.
    fill.outline = nullptr;
}

TEST_F(ItemDrawingTest, TileMaskZeroIsPlottedButNotDrawn) {
    LineItem line = lineOf(at(20, 20), at(100, 20));
    // The mask consists of two words, and both are cleared so that the item lies in no tile.
    line.header.tileMaskLow = line.header.tileMaskHigh = 0;
    const Image paper = snapshot();
    redrawItem(&line.header, kDrawNormal, 0.05);
    EXPECT_EQ(snapshot(), paper);
    CountingPlotter plotter;
    // The previous plotter is kept and put back, since it is shared by whatever draws later.
    PlotterOutput* old = setPlotterOutput(&plotter);
    // Target 4 sends the drawing to the installed plotter output; target 1 brings it back to the
    // window.
    setOutputTarget(4);
    redrawItem(&line.header, kDrawNormal, 0.05);
    setOutputTarget(1);
    setPlotterOutput(old);
    EXPECT_GT(plotter.calls, 0);
}

// A record made from the empty header and property block, not yet stored,
// lies in every tile and on a visible layer: it is drawn, and only inside
// its box.
TEST_F(ItemDrawingTest, FreshRecordIsDrawnBeforeItIsStored) {
    LineItem line = lineOf(at(20, 40), at(120, 40));
    // The empty header overwrites the kind as well, so it is saved and set again for redrawItem to
    // know what to draw.
    const ItemKind kind = line.header.kind;
    line.header = emptyItemHeader();
    line.header.kind = kind;
    line.props = emptyPropertyBlock();
    redrawItem(&line.header, kDrawNormal, 0.05);
    int outside = 0;
    // The line is 100 pixels long, so more than 50 inked pixels show that a real part of it was
    // drawn and not just a spot.
    EXPECT_GT(inkIn(snapshot(), 18, 37, 122, 43, &outside), 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(ItemDrawingTest, InvisibleItemIsSkippedExceptInFeedback) {
    PointItem point;
    point.header.kind = Kind::Point;
    point.position = at(50, 50);
    point.props.flags |= ItemFlag::Hidden;
    const Image paper = snapshot();
    redrawItem(&point.header, kDrawNormal, 0.05);
    // Erasing is skipped too: an item that was never drawn must not wipe out what lies beneath it.
    redrawItem(&point.header, kDrawErase, 0.05);
    EXPECT_EQ(snapshot(), paper);
    // In feedback the hidden point does show.
    redrawItem(&point.header, kDrawXor, 0.05);
    EXPECT_NE(snapshot(), paper);
}

TEST_F(ItemDrawingTest, BlockReferenceCyclesAndMissingBlocksStop) {
    // A refers to B, B refers to A and to itself: drawing must finish, and
    // the lines of both blocks still show.
    BlockItem* a = addBlock("A");
    BlockItem* b = addBlock("B");
    // Adding B resized the block table and may have moved A, so the pointer to A is fetched anew
    // before members are added.
    a = tableRecord<BlockItem>(doc_->blocks, 0);
    LineItem la = lineOf({0, 0, 0}, {10, 0, 0});
    LineItem lb = lineOf({0, 5, 0}, {10, 5, 0});
    addItemToBlock(a, &la.header);
    addItemToBlock(b, &lb.header);
    BlockReferenceItem toB = referenceTo("B", {0, 0, 0});
    BlockReferenceItem toA = referenceTo("A", {0, 0, 0});
    addItemToBlock(a, &toB.header);
    addItemToBlock(b, &toA.header);
    addItemToBlock(b, &toB.header);
    const Image paper = snapshot();
    BlockReferenceItem ref = referenceTo("A", at(100, 100));
    redrawItem(&ref.header, kDrawNormal, 0.05);
    int outside = 0;
    EXPECT_GT(inkIn(snapshot(), 98, 93, 112, 102, &outside), 0);
    EXPECT_EQ(outside, 0);

    fillViewBackground();
    // Neither an unknown block name nor a copy count of 0 in one direction draws a pixel, even if
    // the other direction asks for 3 copies.
    BlockReferenceItem missing = referenceTo("NONE", at(100, 100));
    redrawItem(&missing.header, kDrawNormal, 0.05);
    BlockReferenceItem none = referenceTo("A", at(100, 100), 0, 3);
    redrawItem(&none.header, kDrawNormal, 0.05);
    EXPECT_EQ(snapshot(), paper);
}

// Two counts of 2000000000 would ask for 4 x 10^18 copies. The block has a single line, so one
// call per copy under the limit in each direction gives the highest count allowed.
TEST_F(ItemDrawingTest, CopyCountsFromAFileAreBounded) {
    BlockItem* a = addBlock("A");
    LineItem la = lineOf({0, 0, 0}, {1, 0, 0});
    addItemToBlock(a, &la.header);
    BlockReferenceItem ref = referenceTo("A", at(10, 10), 2000000000, 2000000000);
    ref.spacingX = ref.spacingY = 1e6;  // every copy but the first lies off screen
    CountingPlotter plotter;
    PlotterOutput* old = setPlotterOutput(&plotter);
    setOutputTarget(4);
    redrawItem(&ref.header, kDrawNormal, 0.05);
    setOutputTarget(1);
    setPlotterOutput(old);
    EXPECT_LE(plotter.calls, kMaxBlockReferenceCopies * kMaxBlockReferenceCopies);
}

TEST_F(ItemDrawingTest, SectionLineIsLabelledAtBothEnds) {
    LineItem line = lineOf(at(60, 150), at(240, 150));
    line.sectionLabelLetter = 'B';
    line.sectionLabelRepeat = 1;
    std::string start, end;
    sectionLineLabels(line, start, end);
    // The letter appears once plus sectionLabelRepeat times, so a repeat of 1 gives two letters.
    // The end label adds an apostrophe to tell the ends apart.
    EXPECT_EQ(start, "BB");
    EXPECT_EQ(end, "BB'");
    line.sectionLabelRepeat = 2000000000;  // from a damaged file
    sectionLineLabels(line, start, end);
    // The repeat is cut to kMaxSectionLabelRepeat; the extra 1 is the letter itself.
    EXPECT_EQ(start.size(), static_cast<std::size_t>(kMaxSectionLabelRepeat) + 1);

    // The labels draw next to the line's ends, beyond its own pixels.
    line.sectionLabelRepeat = 1;
    redrawItem(&line.header, kDrawNormal, 0.05);
    const Image plain = snapshot();
    // The plain line is removed first, so both pictures start from the same paper and differ by
    // the labels alone.
    redrawItem(&line.header, kDrawErase, 0.05);
    // On a line this flag bit switches the section labels on.
    line.props.flags |= ItemFlag::PointSubKind1;
    redrawItem(&line.header, kDrawNormal, 0.05);
    const Image labelled = snapshot();
    int differ = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) differ += plain[i] != labelled[i];
    EXPECT_GT(differ, 0);
    // The flag is still set here, so the erase pass covers the labels as well as the line.
    redrawItem(&line.header, kDrawErase, 0.05);
    EXPECT_EQ(snapshot(), paper_) << "erasing takes the labels away too";
}
