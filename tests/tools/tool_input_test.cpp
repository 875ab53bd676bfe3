// The tool input state: its reset, the end of a tool, the layer question
// before placing and the coordinate constraints.
#include <cmath>
#include <string>

#include "database/layers.h"
#include "tools/tool_fixture.h"
#include "tools/tool_input.h"

namespace {

using ToolInputTest = ToolDocumentTest;

// Each field is first given a value that differs from its start value, so a field the reset
// forgets shows up as a failed check.
TEST_F(ToolInputTest, ResetGivesTheStartOfAFreshDocument) {
    ToolInputState& s = state();
    s = ToolInputState{};
    s.toolGroup = 100;
    s.currentTool = 90;
    // The remembered tool and group are part of the reset as well, unlike in cancelTool, which
    // fills them.
    s.rememberedTool = s.rememberedGroup = 700;
    s.step = 3;
    s.idle = 0;
    s.lockX = s.lockY = s.lockZ = s.lockR = s.lockA = 1;
    s.relativeMode = s.polarRelativeMode = 1;
    s.ctrlDown = s.shiftDown = 1;
    s.typingField = kTypingFieldR;
    s.angleContinuation = 1;
    s.valueX = s.valueY = s.valueZ = s.valueR = s.valueA = 7.0;
    // The feedback range lives in the document and not in the tool state. The reset must turn 4 to
    // 9 into 0 to -1, a range whose last entry lies before its first and which is therefore empty.
    doc_->feedbackDrawFirst = 4;
    doc_->feedbackDrawLast = 9;

    resetToolInput();

    EXPECT_EQ(s.step, -1);
    EXPECT_EQ(s.idle, 1);
    EXPECT_EQ(s.typingField, 48);
    // The flags are only 0 or 1 here, so a sum of 0 proves that no lock is left.
    EXPECT_EQ(s.lockX + s.lockY + s.lockZ + s.lockR + s.lockA, 0);
    EXPECT_EQ(s.currentTool, 0);
    EXPECT_EQ(s.toolGroup, 0);
    EXPECT_EQ(s.rememberedTool, 0);
    EXPECT_EQ(s.rememberedGroup, 0);
    EXPECT_EQ(s.relativeMode, 0);
    EXPECT_EQ(s.polarRelativeMode, 0);
    EXPECT_EQ(s.rememberedPolarRelativeMode, 0);
    EXPECT_EQ(s.ctrlDown + s.shiftDown + s.angleContinuation, 0);
    EXPECT_EQ(s.valueX + s.valueY + s.valueZ + s.valueR + s.valueA, 0.0);
    EXPECT_EQ(doc_->feedbackDrawFirst, 0);
    EXPECT_EQ(doc_->feedbackDrawLast, -1);
    EXPECT_EQ(currentToolCode(), 0);
}

TEST_F(ToolInputTest, ANewDocumentStartsIdleWithNoToolAndNoLocks) {
    // The record is built directly and is not made the current document, so the values checked
    // come from its construction alone and not from resetToolInput.
    DocumentRecord fresh;
    const ToolInputState& s = fresh.toolState;
    EXPECT_EQ(s.step, -1);
    EXPECT_EQ(s.idle, 1);
    EXPECT_EQ(s.typingField, 48);
    EXPECT_EQ(s.lockX + s.lockY + s.lockZ + s.lockR + s.lockA, 0);
    EXPECT_EQ(s.currentTool, 0);
}

// Cancelling copies the tool, the group, Z and the Z lock into the remembered fields before it
// drops the locks. In the other order rememberedLockZ would read 0 instead of 1.
TEST_F(ToolInputTest, CancelRemembersToolGroupAndZAndDropsTheLocks) {
    ToolInputState& s = state();
    s.currentTool = 91;
    s.toolGroup = 100;
    s.valueZ = 12.5;
    s.lockZ = 1;
    s.lockX = s.lockA = 1;
    s.typingField = kTypingFieldX;
    s.step = 2;

    cancelTool(0);

    EXPECT_EQ(s.rememberedTool, 91);
    EXPECT_EQ(s.rememberedGroup, 100);
    EXPECT_EQ(s.rememberedZ, 12.5);
    EXPECT_EQ(s.rememberedLockZ, 1);
    EXPECT_EQ(s.lockX + s.lockY + s.lockZ + s.lockR + s.lockA, 0);
    EXPECT_EQ(s.typingField, kNoTypingField);
    // The tool itself stays current; its own cancel handling resets the step.
    EXPECT_EQ(s.currentTool, 91);
}

// ---------------------------------------------------------------------------
// Constraints.

struct ConstraintCase {
    // Shown by SCOPED_TRACE, so a failed check tells which row it belongs to.
    const char* name;
    Point2D raw;
    Point2D reference;
    int lock;  // 0 none, 'x', 'y', 'a', 'r'
    // The value for the locked field, in degrees for an angle. It is not used when lock is 0.
    double value;
    // When set, a locked value counts from the reference point: x 4 with the reference at (10, 10)
    // gives 14. Otherwise it counts from the origin.
    int relative;
    // Moves only the base of the R and A readout to the reference point. X and Y stay absolute
    // unless relative is set as well.
    int polar;
    Point2D expected;
    double expectedR;
    double expectedA;
    // False for the two radius rows whose cursor lies on the base point. They have no direction to
    // push the point along, so the result is the reference point, while R still reads the locked
    // 5.
    bool xyStored = true;  // value x and y describe the result
};

TEST_F(ToolInputTest, ConstraintsMoveTheCursorPoint) {
    // Two rows traced: with angle 45 the cursor (4, 0) projects onto the diagonal at (2, 2), which
    // is sqrt(8) from the origin. With radius 5 around (2, 3) the cursor (2, 7) lies 4 above it
    // and is pushed out along the same direction to (2, 8), angle 90.
    const ConstraintCase cases[] = {
        // The cursor square to a locked angle falls back to the reference point.
        {"angle 90 left of origin", {-5, 0}, {0, 0}, 'a', 90, 0, 0, {0, 0}, 0, 90},
        {"angle 90 left of origin, reference elsewhere", {-5, 0}, {3, 4}, 'a', 90, 0, 0, {3, 4}, 0, 90},
        {"angle 45 through origin", {4, 0}, {0, 0}, 'a', 45, 0, 0, {2, 2}, std::sqrt(8.0), 45},
        // A projection behind the origin reads the opposite angle.
        {"angle 0 behind origin", {-3, 1}, {0, 0}, 'a', 0, 0, 0, {-3, 0}, 3, 180},
        {"angle 0 from reference", {5, 7}, {1, 1}, 'a', 0, 0, 1, {5, 1}, 4, 0},
        {"radius 5 on the reference point", {2, 3}, {2, 3}, 'r', 5, 0, 1, {2, 3}, 5, 0, false},
        {"radius 5 from reference", {2, 7}, {2, 3}, 'r', 5, 0, 1, {2, 8}, 5, 90},
        {"radius 5 from origin", {0, -2}, {9, 9}, 'r', 5, 0, 0, {0, -5}, 5, -90},
        {"radius 5 at the origin", {0, 0}, {9, 9}, 'r', 5, 0, 0, {9, 9}, 5, 0, false},
        {"x absolute",
         {1, 2},
         {10, 10},
         'x',
         4,
         0,
         0,
         {4, 2},
         std::hypot(4.0, 2.0),
         std::atan2(2.0, 4.0) * 180 / M_PI},
        {"x relative",
         {1, 2},
         {10, 10},
         'x',
         4,
         1,
         0,
         {14, 2},
         std::hypot(14.0, 2.0),
         std::atan2(2.0, 14.0) * 180 / M_PI},
        {"y relative",
         {1, 2},
         {10, 10},
         'y',
         -4,
         1,
         0,
         {1, 6},
         std::hypot(1.0, 6.0),
         std::atan2(6.0, 1.0) * 180 / M_PI},
        {"no lock, polar relative", {4, 7}, {1, 3}, 0, 0, 0, 1, {4, 7}, 5, std::atan2(4.0, 3.0) * 180 / M_PI},
    };
    for (const ConstraintCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToolInputState& s = state();
        // The rows share one state, so it is replaced on each pass. Otherwise the lock of one row
        // would still hold in the next.
        s = ToolInputState{};
        s.rawPoint = c.raw;
        s.referencePoint = c.reference;
        s.relativeMode = c.relative;
        s.polarRelativeMode = c.polar;
        s.valueR = s.valueA = 0.0;
        // At most one lock is set per row, and the value goes into the field of that lock. A lock
        // of 0 reaches the default branch and leaves the cursor free.
        switch (c.lock) {
        case 'x':
            s.lockX = 1, s.valueX = c.value;
            break;
        case 'y':
            s.lockY = 1, s.valueY = c.value;
            break;
        case 'a':
            s.lockA = 1, s.valueA = c.value;
            break;
        case 'r':
            s.lockR = 1, s.valueR = c.value;
            break;
        default:
            break;
        }
        // A failed ASSERT leaves the whole test, so the later rows are not run, while a failed
        // EXPECT below lets the loop go on.
        ASSERT_EQ(applyInputConstraints(), 1);
        // The result is stored twice, as cursor point and as constrained point, and both must
        // agree.
        EXPECT_NEAR(s.cursorPoint.x, c.expected.x, 1e-9);
        EXPECT_NEAR(s.cursorPoint.y, c.expected.y, 1e-9);
        EXPECT_NEAR(s.constrainedPoint.x, c.expected.x, 1e-9);
        EXPECT_NEAR(s.constrainedPoint.y, c.expected.y, 1e-9);
        EXPECT_NEAR(s.valueR, c.expectedR, 1e-9);
        EXPECT_NEAR(s.valueA, c.expectedA, 1e-7);
        if (!c.xyStored) continue;
        // X and Y are read back from the same base as the locked value. In "x relative" the point
        // (14, 2) with the reference (10, 10) must read X 4 and Y -8.
        const Point2D base = c.relative ? c.reference : Point2D{};
        EXPECT_NEAR(s.valueX, c.expected.x - base.x, 1e-9);
        EXPECT_NEAR(s.valueY, c.expected.y - base.y, 1e-9);
    }
}

// With three locks set at once only X counts. Y keeps the raw 3, whereas angle 0 would have pulled
// it to 0 and radius 100 would have pushed the point far out.
TEST_F(ToolInputTest, LockedXWinsOverTheOtherLocks) {
    ToolInputState& s = state();
    s.rawPoint = {3, 3};
    s.lockX = s.lockA = s.lockR = 1;
    s.valueX = -1;
    s.valueA = 0;
    s.valueR = 100;
    applyInputConstraints();
    EXPECT_EQ(s.cursorPoint.x, -1);
    EXPECT_EQ(s.cursorPoint.y, 3);
}

TEST_F(ToolInputTest, PolarReadoutOfAZeroVectorIsAngleZero) {
    ToolInputState& s = state();
    s.polarRelativeMode = 1;
    s.referencePoint = {2, 2};
    s.valueA = 33;
    // The vector is only 1e-9 long and points straight up. Taken literally its angle would be 90,
    // but so short a vector counts as zero, and the old 33 must be overwritten with exactly 0.
    updatePolarReadout({2, 2 + 1e-9});
    EXPECT_EQ(s.valueA, 0.0);
    EXPECT_NEAR(s.valueR, 0.0, 1e-8);
}

TEST_F(ToolInputTest, ReferencePointIsStored) {
    setReferencePoint({4.5, -2});
    EXPECT_EQ(state().referencePoint.x, 4.5);
    EXPECT_EQ(state().referencePoint.y, -2);
}

TEST_F(ToolInputTest, AngledLinesProjectBothPoints) {
    // The angle is passed in radians here, unlike valueA, which is in degrees.
    Point2D footA, footB;
    // Lines along 45 degrees through (0, 0) and (4, 0); the point (0, 4).
    ASSERT_TRUE(projectOntoAngledLines(footA, footB, {0, 4}, {0, 0}, {4, 0}, M_PI / 4));
    EXPECT_NEAR(footA.x, 2, 1e-12);
    EXPECT_NEAR(footA.y, 2, 1e-12);
    // From (4, 0) to (0, 4) the direction is (-4, 4), square to the 45 degree line, so the foot is
    // the line's own point (4, 0).
    EXPECT_NEAR(footB.x, 4, 1e-12);
    EXPECT_NEAR(footB.y, 0, 1e-12);
}

// ---------------------------------------------------------------------------
// Layer question.

struct LayerCase {
    bool locked;
    bool hidden;
    // Chooses the wording of the question: 0 speaks of the actual layer, 1 of the preferred layer.
    int preferred;
    int answer;         // scripted desktop answer, 0 none asked
    // Only the beginning of the text is compared, so the rest of the question may differ.
    const char* asked;  // the question's text, null for none
    // 1 lets the placing go on, 0 stops it.
    int result;
    // A Yes clears the lock and shows the layer in one go. A No leaves both flags as they were.
    bool lockedAfter;
    bool hiddenAfter;
};

TEST_F(ToolInputTest, LayerQuestionBeforePlacing) {
    const LayerCase cases[] = {
        {false, false, 0, 0, nullptr, 1, false, false},
        {true, true, 0, desktop::IDYES, "The actual layer is locked and hidden!", 1, false, false},
        {true, true, 0, desktop::IDNO, "The actual layer is locked and hidden!", 0, true, true},
        {true, false, 0, desktop::IDYES, "The actual layer is locked!", 1, false, false},
        {false, true, 0, desktop::IDYES, "The actual layer is hidden!", 1, false, false},
        {false, true, 0, desktop::IDNO, "The actual layer is hidden!", 0, false, true},
        {true, true, 1, desktop::IDYES, "The preferred layer is locked and hidden !", 1, false, false},
        {true, false, 1, desktop::IDNO, "The preferred layer is locked  ! Do you want to unlock it", 0, true,
         false},
        {false, true, 1, desktop::IDYES, "The preferred layer is hidden !", 1, false, false},
    };
    LayerRecord r;
    initLayerRecord(&r);
    appendLayer(&r);
    const std::int32_t id = kGeneralLayer;
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(std::string(c.asked ? c.asked : "no question") + (c.answer == desktop::IDNO ? " No" : ""));
        // Both flags are set again for each case, because a Yes in the case before has cleared
        // them.
        setLayerLocked(c.locked, id);
        setLayerVisible(!c.hidden, id);
        // The log is emptied so that the size of 1 checked below counts this case's question
        // alone.
        desktop::clearMessageBoxLog();
        // The answer must be queued before the call, since the question is asked and answered
        // inside it.
        if (c.answer) desktop::pushMessageBoxAnswer(c.answer);
        EXPECT_EQ(checkLayerBeforePlacing(id, c.preferred), c.result);
        if (c.asked) {
            // This has to be an ASSERT: back() on an empty log would be undefined behaviour.
            ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
            // rfind with start position 0 can match only at the beginning, so this is a test for a
            // prefix.
            EXPECT_EQ(desktop::messageBoxLog().back().text.rfind(c.asked, 0), 0u)
                << desktop::messageBoxLog().back().text;
        } else {
            EXPECT_TRUE(desktop::messageBoxLog().empty());
        }
        EXPECT_EQ(isLayerLocked(id), c.lockedAfter);
        EXPECT_EQ(!isLayerVisible(id), c.hiddenAfter);
    }
}

TEST_F(ToolInputTest, AnUnknownLayerIsUsableWithoutAQuestion) {
    EXPECT_EQ(checkLayerBeforePlacing(4711, 0), 1);
    EXPECT_TRUE(desktop::messageBoxLog().empty());
}

// The input point history keeps the newest point on top; a shift moves the
// points down one place, the oldest falling out, and does nothing while the
// history is empty.
TEST_F(ToolInputTest, InputPointHistoryShiftsDownAndDropsTheOldest) {
    ToolInputState& s = state();
    s = ToolInputState{};
    shiftInputPoints(s);
    EXPECT_EQ(s.historyCount, 0);
    // One point more than the history holds is recorded, so the oldest must fall out. After the
    // pass for 3 the slots are 3, 3, 2, 1, after 4 they are 4, 4, 3, 2.
    for (int i = 1; i <= kInputPointHistorySize + 1; ++i) {
        recordInputPoint(s, {double(i), -double(i)});
        shiftInputPoints(s);
    }
    EXPECT_EQ(s.historyCount, kInputPointHistorySize);
    // Newest first: 5 (slot 0 kept by the last shift), 5, 4, 3.
    const double expected[kInputPointHistorySize] = {5, 5, 4, 3};
    for (int i = 0; i < kInputPointHistorySize; ++i) {
        EXPECT_DOUBLE_EQ(s.inputPointHistory[i].x, expected[i]) << i;
        EXPECT_DOUBLE_EQ(s.inputPointHistory[i].y, -expected[i]) << i;
    }
    // Recording writes slot 0 only. Without a shift the 7 replaces the upper 5, and slot 1 still
    // holds the other one.
    recordInputPoint(s, {7, 8});
    EXPECT_DOUBLE_EQ(s.inputPointHistory[0].x, 7);
    EXPECT_DOUBLE_EQ(s.inputPointHistory[1].x, 5);
    EXPECT_EQ(s.historyCount, kInputPointHistorySize);
}

// The document tool fields are the words of the document's tool input state;
// without a document there are none to read or write.
TEST_F(ToolInputTest, DocumentToolFieldsReadAndWriteTheToolState) {
    ToolInputState& s = state();
    s.toolGroup = 200;
    s.currentTool = 91;
    s.step = 2;
    s.idle = 0;
    s.angleContinuation = 1;
    s.typingField = kTypingFieldA;
    DocumentToolFields f;
    ASSERT_TRUE(currentDocumentToolFields(&f));
    // The field called previousTool carries the tool group of the state.
    EXPECT_EQ(f.previousTool, 200);
    EXPECT_EQ(f.currentTool, 91);
    EXPECT_EQ(f.toolStep, 2);
    EXPECT_EQ(f.idleFlag, 0);
    EXPECT_EQ(f.angleEntryFlag, 1);
    EXPECT_EQ(f.typingField, kTypingFieldA);

    // Default fields carry step -1, idle 1 and no typing field. Writing them back replaces every
    // word, so the group 200 set above becomes 0.
    f = DocumentToolFields{};
    f.currentTool = 600;
    setCurrentDocumentToolFields(f);
    EXPECT_EQ(s.toolGroup, 0);
    EXPECT_EQ(s.currentTool, 600);
    EXPECT_EQ(s.step, -1);
    EXPECT_EQ(s.idle, 1);
    EXPECT_EQ(s.angleContinuation, 0);
    EXPECT_EQ(s.typingField, kNoTypingField);

    // The pointer is kept and put back at the end, so that the document is current again when the
    // fixture takes it down.
    DocumentRecord* keep = currentDocument;
    currentDocument = nullptr;
    DocumentToolFields untouched;
    untouched.currentTool = 5;
    // Without a document the reader reports false and leaves the caller's fields alone, which the
    // 5 shows. The writer just has to return.
    EXPECT_FALSE(currentDocumentToolFields(&untouched));
    EXPECT_EQ(untouched.currentTool, 5);
    setCurrentDocumentToolFields(f);
    currentDocument = keep;
}

}  // namespace
