// The surface build: the interpreter chain, the two phases with their
// progress shares and rollback, the SDE interpreter's thinning and frames,
// Undo and Redo of a build, and the site boundary's grids after it.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "database/item_defaults.h"
#include "database/operation_serials.h"
#include "database/site_boundary.h"
#include "desktop/message_box.h"
#include "platform/alerts.h"
#include "surface_fixture.h"
#include "terrain/interpreter.h"
#include "terrain/network_build.h"
#include "terrain/surface_build.h"

namespace {

// Exercises the build at three depths: the interpreter chain by itself, phase one through
// buildSurfacePhase1 with an owner boundary made by the test, and the whole build through
// buildSurfaceFromFeatures. Most features are points on the plane below, so the expected height at
// a place can be computed, exactly at a point and loosely between points. Tests that run phase one
// themselves take a new operation serial, set chain.owner before adding interpreters and free the
// owner's buffers afterwards. The document and its terrain model come from the fixture and carry
// the state that the checks read back. A last test covers the elevation range.
double plane(double x, double y) { return 2.0 + 0.1 * x + 0.05 * y; }

// An interpreter that emits what the test gives it and records the progress
// ranges it was handed.
class ScriptedInterpreter : public Interpreter {
public:
    // Vertices handed over as one chain of kind emitKind; while empty, interpret leaves the set
    // untouched.
    std::vector<ConstraintVertex> emit;
    int emitKind = ChainKind::Emitted;
    int interpretResult = 1;
    // Progress fractions are never negative, so a field still at -1 shows that its call did not
    // come.
    double interpretFrom = -1, interpretTo = -1, finishFrom = -1, finishTo = -1;
    bool after = true;

    double tolerance() override { return 1e-6; }
    // Sets the flag on the caller's own record through the reference, then answers that the record
    // is not superseded.
    bool supersedes(ConstraintVertex& r) override {
        r.flags |= ChainFlag::Deferred;
        return false;
    }
    // Notes its range before adding the chain and returns the scripted result whatever addChain
    // gave, so a stop seen by a test with interpretResult 1 comes from the build and not from
    // here.
    int interpret(double, ConstraintSet& set, double from, double to) override {
        interpretFrom = from;
        interpretTo = to;
        if (!emit.empty()) set.addChain(emitKind, 0, emit.data(), static_cast<int32_t>(emit.size()));
        return interpretResult;
    }
    int finish(double from, double to) override {
        finishFrom = from;
        finishTo = to;
        return 1;
    }
    bool needsNetworkAfter() const override { return after; }
    int id() const override { return 199; }
    const char* className() const override { return "Scripted"; }
};

// ---- the chain -----------------------------------------------------------------------------------------

TEST(InterpreterChainTest, AddBeginAdvanceAndNetworkDue) {
    // Follows current through a whole walk: -1 when idle, 0 and 1 on the interpreters, 2 past the
    // last one, and -1 again after end.
    InterpreterChain chain;
    EXPECT_FALSE(chain.begin());  // empty
    EXPECT_FALSE(chain.add(nullptr));
    ScriptedInterpreter a, b;
    EXPECT_FALSE(chain.add(&a));  // stored, but there is no owner to give it
    EXPECT_EQ(chain.count, 1);
    BoundaryItem owner;
    // The owner has to be set before add, because add hands it on to the interpreter. Without one
    // add returns false although the interpreter is stored, so false does not mean that the count
    // stayed the same.
    chain.owner = &owner;
    EXPECT_TRUE(chain.add(&b));
    EXPECT_EQ(b.owner, &owner);
    ASSERT_TRUE(chain.begin());
    EXPECT_FALSE(chain.begin());  // a walk is under way
    EXPECT_EQ(chain.currentInterpreter(), &a);
    EXPECT_TRUE(chain.networkDue());  // a needs the network after it
    a.after = false;
    EXPECT_TRUE(chain.networkDue());  // b needs it before
    chain.advance();
    EXPECT_EQ(chain.currentInterpreter(), &b);
    b.after = false;
    EXPECT_TRUE(chain.networkDue());  // the last one always
    // Stepping past the last interpreter leaves current equal to count, which yields no
    // interpreter and no network due; only end makes the chain idle again.
    chain.advance();
    EXPECT_EQ(chain.current, 2);
    EXPECT_EQ(chain.currentInterpreter(), nullptr);
    EXPECT_FALSE(chain.networkDue());
    chain.end();
    EXPECT_EQ(chain.current, -1);
}

TEST(InterpreterChainTest, ToleranceOfABox) {
    // The tolerance is 0.005 of the diagonal in plan: 3 and 4 give 5, and 5 * 0.005 = 0.025. The
    // height of 9 plays no part.
    EXPECT_DOUBLE_EQ(boxTolerance(Point3D{0, 0, 0}, Point3D{3, 4, 9}), 0.025);
    // An empty box would give zero, so 1e-6 is the floor. The next box, with a diagonal of 1e-7,
    // would give 5e-10 and is lifted to the same floor.
    EXPECT_EQ(boxTolerance(Point3D{5, 5, 0}, Point3D{5, 5, 0}), 1e-6);
    EXPECT_EQ(boxTolerance(Point3D{0, 0, 0}, Point3D{1e-7, 0, 0}), 1e-6);
}

TEST(SurfaceTextsTest, PhaseTextsCarrySixteenBlanks) {
    for (const int id : {6001, 6002}) {
        char text[128] = {};
        ASSERT_GT(loadEditionString(id, text, sizeof text), 0) << id;
        const std::string s(text);
        const std::string phase = id == 6001 ? "Phase 1 of 2..." : "Phase 2 of 2...";
        EXPECT_EQ(s, "Calculating surface" + std::string(16, ' ') + phase);
    }
}

// ---- the driver and the engine ----------------------------------------------------------------------

class SurfaceBuildTest : public SurfaceDocumentTest {
protected:
    // 3D points on the n x n nodes of the rectangle, on the plane.
    void pointsOnGrid(double x0, double y0, double x1, double y1, int n) {
        // Both ends are included, so n must be at least 2 or the division by n - 1 fails. From 0
        // to 30 with n = 6 the step is 6. Points are added column by column, node (i, j) being the
        // (i * n + j)th of the call, counted from 0.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double x = x0 + (x1 - x0) / (n - 1) * i, y = y0 + (y1 - y0) / (n - 1) * j;
                addPoint(x, y, plane(x, y));
            }
    }
};

TEST_F(SurfaceBuildTest, NothingToBuildChangesNothing) {
    const std::int32_t serial = doc_.currentSerial;
    int result = 0;
    // The return value and result say different things: 0 with result 1 means there was nothing to
    // build, 0 with result 2 means the build was stopped, and 1 with result 1 means a surface was
    // built.
    EXPECT_EQ(buildSurfaceFromFeatures(result), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(doc_.currentSerial, serial);
    EXPECT_EQ(doc_.boundaryIndex, -1);
    EXPECT_EQ(model().links._count, 0);
}

TEST_F(SurfaceBuildTest, PointsOnTheGridNodesGiveAPlanarSurfaceGrid) {
    // 75 nodes over a length of 74 are one unit apart, so each point falls on a grid node and the
    // sampled height can be compared within 1e-9.
    insertBoundary(0, 0, 74, 74, 75);
    pointsOnGrid(0, 0, 74, 74, 75);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    EXPECT_EQ(result, 1);
    BoundaryItem* b = boundary();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->gridAColumns, 75);
    ASSERT_EQ(b->gridARows, 75);
    // The buffer holds a ring of one extra node on each side, hence 77 by 77 values of 8 bytes.
    EXPECT_EQ(getHandleSize(b->gridAData), 77 * 77 * 8);
    for (int i = 0; i < 75; ++i)
        for (int j = 0; j < 75; ++j)
            ASSERT_NEAR(node(b->gridAData, 75, i, j), plane(i, j), 1e-9) << i << "," << j;
    // The outer ring lies one spacing outside the rectangle.
    // (Beyond the data the surface follows the frames, not exactly the plane.)
    EXPECT_NEAR(node(b->gridAData, 75, -1, -1), plane(-1, -1), 0.01);
    // The plane rises with x and y, so its extremes are at opposite corners: 2.0 at (0, 0) and
    // 13.1 at (74, 74). The outer ring is left out of the range, as its corner lies near 1.85 and
    // would lower the minimum.
    EXPECT_NEAR(b->extentMin.z, plane(0, 0), 1e-9);
    EXPECT_NEAR(b->extentMax.z, plane(74, 74), 1e-9);
    // The points taken in are held by the surface now, with the pen of
    // converted points.
    const PointItem& p = point(doc_.points.count - 1);
    // The mask picks the four bits 16 to 19, which are compared as one field; Converted is tested
    // separately.
    EXPECT_EQ(p.props.flags & 0xF0000u, SurfaceBits::PointTaken);
    EXPECT_TRUE(p.props.flags & SurfaceBits::Converted);
    EXPECT_EQ(p.props.colour, doc_.settings.pointImportWord);
    // A finished build leaves both stamps at the current serial. A cancelled one leaves the
    // attempt stamp as it was.
    EXPECT_EQ(doc_.completedBuildStamp.current, doc_.currentSerial);
    EXPECT_EQ(doc_.buildAttemptStamp.current, doc_.currentSerial);
    EXPECT_TRUE(doc_.earthBalanceValid);
}

TEST_F(SurfaceBuildTest, ProgressOfOneInterpreterAndPhaseTwo) {
    insertBoundary(0, 0, 20, 20, 20);
    pointsOnGrid(0, 0, 20, 20, 6);
    ScopedPoll poll(0);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    const std::vector<int>& positions = CountingPoll::positions();
    ASSERT_FALSE(positions.empty());
    bool phaseTwo = false;
    for (const int p : positions) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 1000);
        // The interpreters share the first 0.8 of the bar, which is 800 on this scale of 1000, so
        // a higher position must come from phase two.
        phaseTwo = phaseTwo || p > 800;
    }
    EXPECT_TRUE(phaseTwo);
}

TEST_F(SurfaceBuildTest, TwoInterpretersShareEightyPerCent) {
    // Each interpreter gets half of 0.8, that is 0.4. Its interpret call takes the first fifth of
    // that (0 to 0.08) and its finish call the last fifth (0.32 to 0.4); the work between them
    // fills the rest. The second has the same split moved up by 0.4.
    ScriptedInterpreter first, second;
    first.emit = {ConstraintVertex{0, -1, -1, {0, 0, 1}, {}}, ConstraintVertex{0, -1, -1, {10, 0, 2}, {}},
                  ConstraintVertex{0, -1, -1, {0, 10, 3}, {}}};
    BoundaryItem owner = squareBoundary(0, 0, 10);
    // Phase one is called directly here, so the test itself gives the owner its extent and the
    // sizes of its three grids.
    owner.extentMax = Point3D{10, 10, 0};
    owner.gridAColumns = owner.gridARows = 5;
    owner.gridBColumns = owner.gridBRows = 5;
    owner.gridCColumns = owner.gridCRows = 4;
    newOperationSerial();
    InterpreterChain chain;
    chain.owner = &owner;
    chain.add(&first);
    chain.add(&second);
    ASSERT_EQ(buildSurfacePhase1(doc_.terrain, chain), 1);
    freeBoundaryRecord(&owner);
    EXPECT_DOUBLE_EQ(first.interpretFrom, 0.0);
    EXPECT_DOUBLE_EQ(first.interpretTo, 0.08);
    EXPECT_DOUBLE_EQ(first.finishFrom, 0.32);
    EXPECT_DOUBLE_EQ(first.finishTo, 0.4);
    EXPECT_DOUBLE_EQ(second.interpretFrom, 0.4);
    EXPECT_DOUBLE_EQ(second.interpretTo, 0.48);
    EXPECT_DOUBLE_EQ(second.finishFrom, 0.72);
    EXPECT_DOUBLE_EQ(second.finishTo, 0.8);
    // Reading back the second and third emitted vertices shows that the first interpreter's chain
    // reached the network, and that the second, which emits nothing, did not remove it.
    EXPECT_NEAR(model().heightAt(10, 0), 2.0, 1e-9);
    EXPECT_NEAR(model().heightAt(0, 10), 3.0, 1e-9);
}

// A poll that cancels once the bar reaches the second interpreter's walk of
// the old constraints.
int cancelInSecondWalk(int, int position) { return position >= 480 && position < 560 ? 0 : 1; }

TEST_F(SurfaceBuildTest, ACancelInTheSecondInterpreterUndoesTheFirst) {
    pointsOnGrid(0, 0, 30, 30, 8);
    const int pointsBefore = doc_.points.count;
    // All points are added with the same flags, so the word of point 0 serves as the reference for
    // each of them below.
    const std::uint32_t flagsBefore = point(0).props.flags;
    SDE_Interpreter sde;
    ScriptedInterpreter second;
    ASSERT_TRUE(sde.prepare());
    // This owner is a local record that is never inserted into the document, which is why
    // boundaryIndex must still be -1 at the end.
    BoundaryItem owner;
    initItemFromDefaults(Kind::SiteBoundary, &owner.header, false);
    createDefaultBoundary(&owner, nullptr);
    newOperationSerial();
    InterpreterChain chain;
    chain.owner = &owner;
    chain.add(&sde);
    chain.add(&second);
    // The first interpreter stays at or below 400 and the second one's interpret call ends at 480,
    // so the poll's window from 480 to 559 lets all of the first one's work finish before the
    // stop.
    const ProgressPoll before = setProgressPoll(cancelInSecondWalk);
    const int r = buildSurfacePhase1(doc_.terrain, chain);
    // The earlier poll is put back before anything is checked, so that the cancelling one cannot
    // reach later calls.
    setProgressPoll(before);
    freeBoundaryRecord(&owner);
    EXPECT_EQ(r, 2);
    EXPECT_GE(second.interpretFrom, 0.4);  // the second interpreter ran
    // The test runs phase one without the driver, so it rolls the operation back itself; the
    // checks below describe the state after that.
    rollbackOperation();
    // The first interpreter's network, chains and point replacements are gone.
    EXPECT_EQ(model().heightAt(15, 15), 0.0);
    // The rollback may leave chain records in the table, so the check is that each one still
    // linked is hidden. A chain ends at a negative index.
    for (std::int32_t j = 0; j < model().links._count; ++j)
        for (std::int32_t i = model().linkAt(j).chain.head; i >= 0; i = model().chains.at(i).next)
            EXPECT_TRUE(model().chains.at(i).flags & ChainFlag::Hidden);
    int live = 0;
    for (int i = 0; i < doc_.points.count; ++i) {
        // Records with a state of zero or less are not live. Skipping them lets the count show
        // both a replacement point left behind and an original not brought back.
        if (point(i).header.state <= 0) continue;
        ++live;
        EXPECT_EQ(point(i).props.flags, flagsBefore);
    }
    EXPECT_EQ(live, pointsBefore);
    EXPECT_EQ(doc_.boundaryIndex, -1);
}

TEST_F(SurfaceBuildTest, EscInPhaseOneLeavesTheDocumentAsItWas) {
    pointsOnGrid(0, 0, 30, 30, 8);
    const std::uint32_t flags = point(3).props.flags;
    const ChangeStamp attempt = doc_.buildAttemptStamp;
    ScopedPoll poll(1);
    int result = 0;
    EXPECT_EQ(buildSurfaceFromFeatures(result), 0);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(doc_.boundaryIndex, -1);
    EXPECT_EQ(model().heightAt(10, 10), 0.0);
    EXPECT_EQ(point(3).props.flags, flags);
    // A cancelled build does not count as an attempt either. The completed stamp is 0 because no
    // build has finished in this document.
    EXPECT_EQ(doc_.buildAttemptStamp.current, attempt.current);
    EXPECT_EQ(doc_.completedBuildStamp.current, 0);
}

TEST_F(SurfaceBuildTest, UndoRestoresThePreviousSurfaceAndRedoTheNew) {
    pointsOnGrid(0, 0, 30, 30, 6);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    // The points are 6 apart, so (12, 12) is a point itself and exact, while (15, 15) lies in the
    // middle of a cell and is only near the plane's 4.25.
    EXPECT_NEAR(model().heightAt(12, 12), plane(12, 12), 1e-9);
    const double between = model().heightAt(15, 15);
    EXPECT_NEAR(between, plane(15, 15), 0.01);
    // A new point raises the middle.
    addPoint(15, 15, 40.0);
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    EXPECT_NEAR(model().heightAt(15, 15), 40.0, 1e-9);
    undoRedoLastOperation();
    // Compared without a tolerance: after Undo the surface must give the very same double as
    // before the second build, not merely a close one.
    EXPECT_EQ(model().heightAt(15, 15), between);
    EXPECT_NEAR(model().heightAt(12, 12), plane(12, 12), 1e-9);
    // The same function does both: called after an Undo, it performs the Redo.
    undoRedoLastOperation();
    EXPECT_NEAR(model().heightAt(15, 15), 40.0, 1e-9);
}

TEST_F(SurfaceBuildTest, UndoOfTheFirstBuildFlattens) {
    pointsOnGrid(0, 0, 30, 30, 6);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    undoRedoLastOperation();
    // Zero is the height reported where there is no surface; the plane would give 3.85 here.
    EXPECT_EQ(model().heightAt(12, 13), 0.0);
    EXPECT_EQ(point(0).props.flags & 0xF0000u, SurfaceBits::PointNew);
}

// The build takes its points in where they stand: no record is copied, so a
// table of n points never needs 2n slots, and Undo gives every point its
// flags word and pen back (Redo takes them in again).
TEST_F(SurfaceBuildTest, UndoAfterABuildOfManyPointsRestoresEveryPoint) {
    pointsOnGrid(0, 0, 59, 59, 60);
    // One point in the middle of a cell starts out held, making 3601 in all; the build has to
    // treat it differently from the rest.
    const int hidden = addPoint(30.5, 30.5, 1.0, SurfaceBits::PointHeld | 0x20u);
    const int n = doc_.points.count;
    std::vector<PointItem> before;
    for (int i = 0; i < n; ++i) {
        // Three different pens, set before the copies are made, so an Undo that gave one common
        // pen to every point would be noticed.
        point(i).props.colour = 40 + i % 3;
        before.push_back(point(i));
    }
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    EXPECT_EQ(doc_.points.count, n);
    // Compares state, id and height with the copy, and the flags and pen with the values passed
    // in. The result is added up as 0 or 1, so thousands of points end in one check on a count.
    auto sameWords = [&](int i, std::uint32_t flags, std::int32_t pen) {
        const PointItem& p = point(i);
        return p.header.state == before[i].header.state && p.header.itemId == before[i].header.itemId &&
               p.position.z == before[i].position.z && p.props.flags == flags && p.props.colour == pen;
    };
    int taken = 0;
    // The mask 0xFFBF keeps the low sixteen bits except 0x40 and clears the state field above
    // them, which then becomes PointTaken. The pen changes to that of imported points.
    for (int i = 0; i < n; ++i)
        if (i != hidden)
            taken += sameWords(i,
                               (before[i].props.flags & 0xFFBFu) | SurfaceBits::PointTaken |
                                   SurfaceBits::Converted,
                               doc_.settings.pointImportWord);
    EXPECT_EQ(taken, n - 1);
    // The held point is not taken in: it is marked new and converted, and gets the pen for hidden
    // points.
    EXPECT_TRUE(
        sameWords(hidden,
                  (before[hidden].props.flags & 0xFFBFu) | SurfaceBits::PointNew | SurfaceBits::Converted,
                  doc_.hiddenPointPen));
    undoRedoLastOperation();
    int restored = 0;
    for (int i = 0; i < n; ++i) restored += sameWords(i, before[i].props.flags, before[i].props.colour);
    // The count includes the held point, so it is n here and not n - 1.
    EXPECT_EQ(restored, n);
    EXPECT_EQ(model().heightAt(20, 20), 0.0);
    undoRedoLastOperation();
    EXPECT_EQ(point(7).props.flags,
              (before[7].props.flags & 0xFFBFu) | SurfaceBits::PointTaken | SurfaceBits::Converted);
    EXPECT_NEAR(model().heightAt(20, 20), plane(20, 20), 1e-9);
}

TEST_F(SurfaceBuildTest, TheContourIsInTheNetworkAfterTheBuild) {
    std::vector<Point2D> line;
    for (int i = 0; i <= 10; ++i) line.push_back(Point2D{i * 10.0, 20.0 + 3.0 * std::sin(i)});
    addContour(line, 5.0);
    // One point on each side of the line gives the network some area around it.
    addPoint(50, 60, 8.0);
    addPoint(50, -20, 2.0);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    int samples = 0;
    for (std::int32_t j = 0; j < model().links._count; ++j) {
        const ConstraintLink& link = model().linkAt(j);
        if (link.kind != ChainKind::Contour) continue;
        for (std::int32_t i = link.chain.head; i >= 0; i = model().chains.at(i).next) {
            const ChainRecord& r = model().chains.at(i);
            if (r.flags & ChainFlag::Hidden) continue;
            ++samples;
            EXPECT_GE(r.tinIndex, 0);  // deferred or not, every sample is a vertex now
            // Each sample is a vertex of the network, so the height read there must be the
            // contour's level and not a value interpolated from the neighbours.
            EXPECT_NEAR(model().heightAt(r.point.x, r.point.y), 5.0, 1e-6);
        }
    }
    // The line has only eleven points, so more than 50 samples shows that it was divided further.
    // It also keeps the loop from passing with nothing visited.
    EXPECT_GT(samples, 50);
    // The new contour line was taken in and deleted.
    EXPECT_LT(doc_.contours.storage.elementAt(0)->header.state, 0);
}

// A grid asked four times the cell limit: the build clamps it. The million
// cells and the earth balance over them take minutes under the sanitizers,
// so the release build alone runs this check.
#ifndef LUMBRIX_SANITIZED_BUILD
TEST_F(SurfaceBuildTest, TheSpotIndexStaysWithinItsBucketLimit) {
    // No boundary is inserted, so the build takes its size from the default one: 2000 by 2000 is
    // four million cells.
    doc_.defaultBoundary.gridAColumns = 2000;
    doc_.defaultBoundary.gridARows = 2000;
    pointsOnGrid(0, 0, 30, 30, 5);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    ASSERT_TRUE(model().grid.usable());
    // Widened to 64 bits before multiplying. With the one added, columns times rows may reach
    // 999,999 at most.
    EXPECT_LE(static_cast<std::int64_t>(model().grid.columns) * model().grid.rows + 1, 1000000);
    EXPECT_GE(model().grid.columns, 2);
}

TEST_F(SurfaceBuildTest, PastThePointLimitTheBuildIsRolledBackWithAnAlert) {
    ScriptedInterpreter many;
    many.emitKind = ChainKind::Points;
    // One vertex more than the limit, the smallest number that must be refused.
    many.emit.resize(static_cast<size_t>(kMaxNetworkPoints) + 1);
    // Rows of 2000 give every vertex its own place in plan: number 2001 lands on (1, 1). No two
    // coincide, so merging cannot bring the number below the limit.
    for (size_t i = 0; i < many.emit.size(); ++i)
        many.emit[i].point = Point3D{static_cast<double>(i % 2000), static_cast<double>(i / 2000), 0.0};
    BoundaryItem owner = squareBoundary(0, 0, 10);
    newOperationSerial();
    InterpreterChain chain;
    chain.owner = &owner;
    chain.add(&many);
    // Going past the limit returns the same 2 as a cancel; the single alert, which names the
    // limit, tells them apart.
    EXPECT_EQ(buildSurfacePhase1(doc_.terrain, chain), 2);
    freeBoundaryRecord(&owner);
    EXPECT_EQ(model().heightAt(5, 5), 0.0);
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_NE(desktop::messageBoxLog().back().text.find(std::to_string(kMaxNetworkPoints)), std::string::npos);
}
#endif

}  // namespace

namespace {

// Appends a copy of the record to a Handle table (its buffers stay null).
template <class T>
void appendRecord(RecordTable& table, const T& record) {
    const int index = table.count;
    if (!table.storage) table.storage = newHandle(0);
    // The data pointer is fetched only after the resize, since growing the block may move it. The
    // count is raised last, when the record is in place.
    setHandleSize(table.storage, static_cast<std::int32_t>((index + 1) * sizeof(T)));
    handleData<T>(table.storage)[index] = record;
    table.count = index + 1;
}

using ElevationRangeTest = SurfaceDocumentTest;

TEST_F(ElevationRangeTest, BoundaryPlateausAndThenHousePlots) {
    recomputeElevationRange();
    EXPECT_EQ(doc_.minElevation, 0.0);
    EXPECT_EQ(doc_.maxElevation, 0.0);
    insertBoundary(0, 0, 10, 10, 5);
    // Never sampled: the boundary's empty height range counts as none.
    recomputeElevationRange();
    EXPECT_EQ(doc_.minElevation, 0.0);
    EXPECT_EQ(doc_.maxElevation, 0.0);
    boundary()->extentMin.z = 2.0;
    boundary()->extentMax.z = 6.0;
    PlateauItem plateau;
    plateau.header.kind = Kind::Plateau;
    plateau.header.state = 1;
    plateau.level = 9.0;
    appendRecord(doc_.plateaus, plateau);
    plateau.header.state = -1;  // a deleted one does not count
    plateau.level = 90.0;
    appendRecord(doc_.plateaus, plateau);
    HousePlotItem plot;
    plot.header.kind = Kind::HousePlot;
    plot.header.state = 1;
    plot.baseLevel = -1.0;
    appendRecord(doc_.housePlots, plot);
    recomputeElevationRange();
    // The model range takes in the boundary (2 to 6) and the live plateau at 9. The plot at -1
    // widens only the overall range, and the deleted plateau at 90 reaches neither.
    EXPECT_EQ(doc_.modelMinElevation, 2.0);
    EXPECT_EQ(doc_.modelMaxElevation, 9.0);
    EXPECT_EQ(doc_.minElevation, -1.0);
    EXPECT_EQ(doc_.maxElevation, 9.0);
}

}  // namespace
