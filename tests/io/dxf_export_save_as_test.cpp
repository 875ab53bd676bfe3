// A drawn plan saved as a DXF drawing with File > Save As and the DXF 2D
// line of the dialog: ezdxf reads it as an AC1009 drawing with a clean
// audit, and File > Open of the drawing gives the items back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/commands.h"
#include "app/document_windows.h"
#include "database/document_record.h"
#include "desktop/dialog_helpers.h"
#include "desktop/file_dialog.h"
#include "desktop/message_box.h"
#include "io/dxf_export_fixture.h"

namespace io_test {
namespace {

constexpr int kFileMenu = 200;
constexpr int kOpenItem = 2;
constexpr int kSaveAsItem = 7;
constexpr int kDxf2DLine = 2;  // the third line of the type list
// Absolute tolerance in the plan's own coordinates, for lengths as well as for angles, so a
// coordinate of 11.125 may come back off by 1e-9 at most.
constexpr double kSame = 1e-9;

// Compares axis by axis, not by distance, and z counts too: a plan point that came back with a
// height would fail.
bool near(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame && std::fabs(a.z - b.z) <= kSame;
}

// Copies the records whose state is above zero and skips empty slots. Table order is kept, which
// lets the test match the results by index to the order of insertion.
template <class T>
std::vector<T> liveRecords(const RecordTable& table) {
    std::vector<T> out;
    for (int i = 0; i < table.count; ++i) {
        const T* r = tableRecord<T>(table, i);
        if (r && r->header.state > 0) out.push_back(*r);
    }
    return out;
}

class DxfSaveAsTest : public DxfExportTest {};

TEST_F(DxfSaveAsTest, SaveAsDxf2DThenOpenGivesThePlanBack) {
    // The document's unit and the preference are set alike, so the coordinates can be compared
    // without a scale factor. The old preference is kept here because it outlives this test's
    // document.
    setLengthUnit(3);  // metres, in the document and for what is opened
    const std::int32_t unitBefore = preferences.i32(pref::LengthUnit);
    preferences.setI32(pref::LengthUnit, 3);
    LineItem a = line({1.25, 2.5, 0}, {11.125, 7.75, 0});
    LineItem b = line({-3, 4, 0}, {5, -6, 0});
    insert(a.header);
    insert(b.header);
    CircleItem circle = arc({20, 20, 0}, 4.5, 0, 0, Kind::Circle);
    CircleItem part = arc({30, 5, 0}, 2.25, 30, 120);
    insert(circle.header);
    insert(part.header);
    std::vector<Point3D> points{{0, 30, 0}, {8, 30, 0}, {8, 36.5, 0}, {2, 40, 0}};
    VertexListItem poly = vertexList(Kind::Polyline, points);
    insertOwned(poly.header);
    insertText("Site plan", 40, 40, 1.5);

    const std::string file = path("plan.dxf");
    {
        // The dialog is modal, so its answer has to be scripted before the command is dispatched.
        // The braces end this script before the next dialog gets its own.
        dialog_test::ModalScript script({[file] { chooseInFileDialog(file, kDxf2DLine); }});
        DispatchMenuCommand(kFileMenu, kSaveAsItem);
    }
    ASSERT_TRUE(fs::exists(file)) << ::testing::PrintToString(messageTexts());
    EXPECT_TRUE(messageTexts().empty()) << ::testing::PrintToString(messageTexts());
    const std::vector<std::string> f = readDrawingFacts({file})[file];
    EXPECT_EQ(linesWith(f, "version"), std::vector<std::string>{"version AC1009"});
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"}) << allLines(f);

    // Opening changes the active document, so the source plan is remembered now; its text is
    // needed for the comparison at the end.
    OpenDocument* before = activeDocument();
    // The import asks whether 3D elements make 3D points: No, a plan.
    dt::pushMessageBoxAnswer(dt::IDNO);
    {
        dialog_test::ModalScript script({[file] { chooseInFileDialog(file, -1); }});
        DispatchMenuCommand(kFileMenu, kOpenItem);
    }
    OpenDocument* opened = activeDocument();
    // Without this check a failed open would leave the source plan active, and the comparisons
    // below would match it against itself.
    ASSERT_NE(opened, before);
    ASSERT_EQ(currentDocument, opened->record.get());

    dt::clearMessageBoxAnswers();
    preferences.setI32(pref::LengthUnit, unitBefore);
    const std::vector<LineItem> lines = liveRecords<LineItem>(currentDocument->lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(near(lines[0].start, a.start) && near(lines[0].end, a.end));
    EXPECT_TRUE(near(lines[1].start, b.start) && near(lines[1].end, b.end));
    const std::vector<CircleItem> arcs = liveRecords<CircleItem>(currentDocument->circles);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_TRUE(near(arcs[0].centre, circle.centre));
    EXPECT_NEAR(arcs[0].radius, circle.radius, kSame);
    EXPECT_TRUE(near(arcs[1].centre, part.centre));
    EXPECT_NEAR(arcs[1].radius, part.radius, kSame);
    // Angles are compared for the part arc only, 30 to 120 degrees; for the full circle the centre
    // and radius are enough.
    EXPECT_NEAR(arcs[1].startAngle, part.startAngle, kSame);
    EXPECT_NEAR(arcs[1].endAngle, part.endAngle, kSame);
    const std::vector<VertexListItem> lists = liveRecords<VertexListItem>(currentDocument->vertexLists);
    ASSERT_EQ(lists.size(), 1u);
    std::vector<Point3D> back;
    for (int i = 0; i < lists[0].vertexCount; ++i) {
        Point3D p;
        getCurveVertex(&lists[0], &p, i);
        back.push_back(p);
    }
    // Stops before the loop indexes both lists. A closing vertex added on the way would show here
    // as five instead of four.
    ASSERT_EQ(back.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(near(back[i], points[i])) << i;
    ASSERT_EQ(currentDocument->texts.count, 1);
    const DBText* t = currentDocument->texts.storage.elementAt(0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->text.text(), "Site plan");
    // The source document is still open, so its stored text gives the laid-out box to compare
    // with, which the test never worked out itself.
    const DBText* original = before->record->texts.storage.elementAt(0);
    // The text comes back where it was, as high as it was.
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(t->box.corner[k].x, original->box.corner[k].x, kSame) << k;
        EXPECT_NEAR(t->box.corner[k].y, original->box.corner[k].y, kSame) << k;
    }
    EXPECT_NEAR(t->font.height, original->font.height, kSame);
}

}  // namespace
}  // namespace io_test
