/*
 * Runs the contour computation on a document with a sloping site, straight terrain contours and
 * square plateaus, and checks which stretches of the resulting items are drawn. The fixture stores
 * each plateau twice: as a record for the code under test, and as plain outlines and planes from
 * which the main test works out the expected visibility, with GEOS deciding what lies inside what.
 * Smaller tests drive the slope face registration directly on a ContourRun. The restore tests
 * insert generated contours with labels, make drawContours stop or fail, and expect the old items
 * back in their places.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contour_items_support.h"
#include "contours/contour_drivers.h"
#include "contours/contour_items.h"
#include "contours/slope_face_grid.h"
#include "database/contour_breaks.h"
#include "database/contour_line_ops.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "desktop/messages.h"
#include "plateaus/geos_judge.h"

using namespace contour_test;
using namespace contour_items_test;

namespace {

// One slope face as the test knows it: its plan outline and plane.
struct TestFace {
    // Four corners without a repeated end, unlike the five points stored in the SlopeFace.
    std::vector<Point2D> outline;
    Plane plane;
    // A FaceSide value, also used as the index into shownFaceLength.
    int side;
};

// A site 100 x 100 whose ground rises 1 per 10 along x (z = x / 10), with
// the traced contours of levels 1 to 9 as straight lines x = 10 z, and
// square plateaus with four trapezoid slope faces each.
class ContourRunTest : public ContourDocumentTest {
protected:
    void SetUp() override {
        ContourDocumentTest::SetUp();
        // Eleven nodes over 100 units stand 10 apart, so height a at x = 10a gives z = x / 10, the
        // same as ground().
        installSurface(TestGrid(
            11, 11, [](int a, int) { return static_cast<double>(a); }, 100.0, 100.0));
        // A fixed seed makes the jitter repeat from run to run; TearDown switches it off again so
        // that it does not carry over into other tests.
        setContourJitterSeed(true, 4242);
    }
    void TearDown() override {
        setContourJitterSeed(false, 0);
        // The plateau records are freed here, while the document and its table still exist, before
        // the base fixture takes its turn.
        for (int i = 0; i < doc_->plateaus.count; ++i)
            freePlateauRecord(tableRecord<PlateauItem>(doc_->plateaus, i));
        ContourDocumentTest::TearDown();
    }

    static double ground(Point2D p) { return p.x / 10.0; }

    void addTerrainContours() {
        for (int z = 1; z <= 9; ++z)
            // Traced contours keep the higher ground on their left.
            addTableLine(doc_->contourSet, z, {{10.0 * z, 100}, {10.0 * z, 60}, {10.0 * z, 30}, {10.0 * z, 0}});
    }

    // A square plateau (x0, y0)-(x0 + size, y0 + size) at the level whose
    // faces on the side fall (side 0) or rise (side 1) by `drop` over `run`.
    void addPlateau(double x0, double y0, double size, double level, int side, double run, double drop) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.state = 1;
        // The count is read before the record is added, so the plateaus get ids 100, 101 and so
        // on.
        p.header.itemId = 100 + doc_->plateaus.count;
        initPlateauRecord(&p);
        const Point2D c[4] = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
        const Point2D n[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // outward normal of edge i (c[i] to c[i+1])
        // Five nodes for four corners: i = 4 wraps to corner 0 and closes the ring.
        for (int i = 0; i <= 4; ++i) setPlateauNode(&p, {c[i % 4].x, c[i % 4].y, level}, i);
        p.level = level;
        p.makeSlopes = 1;
        tops_.push_back({c[0], c[1], c[2], c[3]});
        const double outerZ = side == FaceSide::SlantDown ? level - drop : level + drop;
        for (int i = 0; i < 4; ++i) {
            const Point2D& a = c[i];
            const Point2D& b = c[(i + 1) % 4];
            // Adding 3 modulo 4 steps back one edge without going negative: edge 0 gives edge 3.
            const Point2D& nPrev = n[(i + 3) % 4];
            const Point2D& nNext = n[(i + 1) % 4];
            // An outer corner moves by run along the normals of both edges that meet there, so
            // neighbouring trapezoids share their slanted side. For the plateau at (30, 30) of
            // size 20 with run 6, edge 0 gets oa = (24, 24) and ob = (56, 24).
            const Point2D oa{a.x + run * (n[i].x + nPrev.x), a.y + run * (n[i].y + nPrev.y)};
            const Point2D ob{b.x + run * (n[i].x + nNext.x), b.y + run * (n[i].y + nNext.y)};
            // Three corners are enough: the outer and inner edges are parallel and each is level,
            // so the fourth corner lies in the same plane.
            const Plane pl = planeThrough({oa.x, oa.y, outerZ}, {ob.x, ob.y, outerZ}, {b.x, b.y, level});
            SlopeFace f;
            initSlopeFace(&f);
            const Point3D pts[5] = {{oa.x, oa.y, outerZ},
                                    {ob.x, ob.y, outerZ},
                                    {b.x, b.y, level},
                                    {a.x, a.y, level},
                                    {oa.x, oa.y, outerZ}};
            for (int k = 0; k < 5; ++k) setSlopeFacePoint(&f, pts[k], k);
            f.a = pl.a;
            f.b = pl.b;
            f.c = pl.c;
            f.d = pl.d;
            // 45 degrees fits a drop equal to the run, which holds for the calls in these tests (6
            // over 6). Another ratio would need its own angle here.
            f.angle = side == FaceSide::SlantDown ? -45.0 : 45.0;
            setPlateauSlopeFace(&p, f, i, side);
            freeSlopeFace(&f);
            faces_.push_back({{oa, ob, b, a}, pl, side});
        }
        RecordTable& t = doc_->plateaus;
        if (!t.storage) t.storage = newHandle(0);
        // The handle grows by one record first, and its data pointer is fetched only afterwards,
        // so the write goes into the resized block. The record p is not freed here, because
        // TearDown frees the one in the table.
        setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(PlateauItem)));
        handleData<PlateauItem>(t.storage)[t.count++] = p;
    }

    static std::vector<const ContourLine*> items() { return liveContourItems(); }

    std::vector<std::vector<Point2D>> tops_;
    std::vector<TestFace> faces_;
};

TEST_F(ContourRunTest, BuriedAndCutGroundIsHiddenAndExposedFacesGetContours) {
    addTerrainContours();
    addPlateau(30, 30, 20, 8.0, FaceSide::SlantDown, 6.0, 6.0);  // a fill: ground 3 to 5 below it
    addPlateau(70, 30, 20, 3.0, FaceSide::SlantUp, 6.0, 6.0);    // a cut: ground 7 to 9 above it
    ASSERT_EQ(computeContours(), 1);

    plateau_oracle::Geos geos;
    std::vector<GEOSGeometry*> tops, faces;
    for (const auto& t : tops_) tops.push_back(geos.polygon(t));
    for (const TestFace& f : faces_) faces.push_back(geos.polygon(f.outline));
    // Samples near an outline are left to the tolerances of the crossings.
    auto clearOfEdges = [&](Point2D p) {
        for (GEOSGeometry* g : tops)
            if (geos.boundaryDistance(g, p) < 0.05) return false;
        for (GEOSGeometry* g : faces)
            if (geos.boundaryDistance(g, p) < 0.05) return false;
        return true;
    };

    // The smooth flag sorts the items: terrain contours have it set, face contours do not. The
    // other counters show at the end that the checks in the loop really met such samples.
    int terrainItems = 0, faceItems = 0, shownTerrain = 0, hiddenUnderFaces = 0;
    double shownFaceLength[2] = {0, 0};
    for (const ContourLine* item : items()) {
        // Only the upper 16 bits are compared; the lower ones may hold anything.
        EXPECT_EQ(item->props.flags & 0xFFFF0000u, kComputedContourSubKind);
        const double z = item->level;
        (item->smooth ? terrainItems : faceItems) += 1;
        for (int k = 0; k < item->pieceCount; ++k) {
            const ContourPiece& piece = *item->pieces.elementAt(k);
            const double length = std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y);
            for (int i = 0; i < 400; ++i) {
                // Samples sit in the middle of 400 equal parts, from t = 0.00125 to 0.99875, so
                // none falls on an end point and each stands for 1/400 of the length.
                const double t = (i + 0.5) / 400.0;
                const Point2D p{piece.start.x + t * (piece.end.x - piece.start.x),
                                piece.start.y + t * (piece.end.y - piece.start.y)};
                if (!clearOfEdges(p)) continue;
                const bool drawn = drawnAt(piece, t);
                bool onTop = false;
                for (GEOSGeometry* g : tops) onTop = onTop || geos.contains(g, p);
                if (drawn) {
                    EXPECT_FALSE(onTop) << "drawn on a plateau at " << p.x << "," << p.y << " z " << z;
                }
                for (size_t f = 0; f < faces_.size(); ++f) {
                    if (!geos.contains(faces[f], p)) continue;
                    const TestFace& face = faces_[f];
                    // Take the level 4 contour, x = 40, crossing the lower fill face. At y = 27
                    // the face is at 5 and buries it; at y = 25 the face is at 3, below the
                    // ground, and the contour may show.
                    const double h = face.plane.heightAt(p.x, p.y);
                    if (item->smooth) {
                        // Ground at z: a fill face above it buries it, a cut
                        // face below it removes it.
                        const bool gone = face.side == FaceSide::SlantDown ? h > z + 1e-6 : h < z - 1e-6;
                        if (drawn) {
                            EXPECT_FALSE(gone) << "terrain drawn under a face at " << p.x << "," << p.y;
                        }
                        // Terrain is checked one way only: a sample that is gone must not be
                        // drawn, but an undrawn one elsewhere does not fail. This count proves
                        // that some hiding took place.
                        if (gone && !drawn) ++hiddenUnderFaces;
                    } else if (std::fabs(h - z) < 1e-6) {
                        // The face contour of this face: drawn exactly where
                        // the face is exposed.
                        const bool exposed = face.side == FaceSide::SlantDown ? z > ground(p) : z < ground(p);
                        // Here both directions count. The level 4 contour of the lower fill face
                        // runs along y = 26 and must show only where the ground is lower, at x
                        // below 40.
                        EXPECT_EQ(drawn, exposed) << "face contour " << z << " at " << p.x << "," << p.y;
                        if (drawn) shownFaceLength[face.side] += length / 400.0;
                    }
                }
                if (item->smooth && drawn) ++shownTerrain;
            }
        }
    }
    // Hiding must neither split nor drop a terrain contour: nine go in and nine items come out,
    // however much of each is invisible.
    EXPECT_EQ(terrainItems, 9);
    EXPECT_GT(faceItems, 8);
    // Without these lower bounds the test would also pass if nothing were drawn at all.
    EXPECT_GT(shownTerrain, 1000);
    EXPECT_GT(hiddenUnderFaces, 50);
    EXPECT_GT(shownFaceLength[FaceSide::SlantDown], 20.0);
    EXPECT_GT(shownFaceLength[FaceSide::SlantUp], 20.0);
}

TEST_F(ContourRunTest, WithoutLevelsOnlyFaceContoursComeOut) {
    addPlateau(30, 30, 20, 8.0, FaceSide::SlantDown, 6.0, 6.0);
    ASSERT_EQ(computeContours(), 1);
    const auto out = items();
    ASSERT_FALSE(out.empty());
    for (const ContourLine* item : out) {
        EXPECT_EQ(item->smooth, 0);
        // A contour on a plane face is straight, so one piece is enough.
        EXPECT_EQ(item->pieceCount, 1);
    }
}

TEST_F(ContourRunTest, AnUnusableIntervalGivesNoFaceContours) {
    addTerrainContours();
    addPlateau(30, 30, 20, 8.0, FaceSide::SlantDown, 6.0, 6.0);
    const double unusable[] = {0.0, -2.0, std::nan("")};
    // The run itself still succeeds with zero, negative and NaN steps; it just leaves the terrain
    // contours as the only items.
    for (double bad : unusable) {
        doc_->settings.contourStep = bad;
        ASSERT_EQ(computeContours(), 1);
        for (const ContourLine* item : items()) EXPECT_EQ(item->smooth, 1) << bad;
        // Clears the items so that the next interval is judged on its own output.
        deleteAllContours(false, false);
    }
}

TEST_F(ContourRunTest, AVerticalFaceTakesNoSlot) {
    ContourRun run;
    ASSERT_TRUE(setupContourGrid(run, 16, 0, 0, 100, 100));
    run.interval = 1.0;
    SlopeFace f;
    initSlopeFace(&f);
    const Point3D pts[5] = {{10, 10, 0}, {20, 10, 0}, {20, 10, 5}, {10, 10, 5}, {10, 10, 0}};
    for (int k = 0; k < 5; ++k) setSlopeFacePoint(&f, pts[k], k);
    f.a = 0;
    f.b = 1;
    // The outline is a wall in the plane y = 10. With c this close to zero, solving the plane for
    // z would divide by almost nothing, so the face is refused with -1.
    f.c = 5e-9;
    f.d = -10;
    EXPECT_EQ(addSlopeFace(run, Kind::Plateau, 0, 0, FaceSide::SlantDown, f), -1);
    EXPECT_TRUE(run.slots.empty());
    // The outline stays the same and only c changes, which shows that the plane coefficient
    // decides. The face now takes the first slot, 0.
    f.c = -1.0;
    EXPECT_EQ(addSlopeFace(run, Kind::Plateau, 0, 0, FaceSide::SlantDown, f), 0);
    freeSlopeFace(&f);
}

TEST_F(ContourRunTest, APlateauWithoutSlopesTakesNoSlotButItsProgressSteps) {
    addPlateau(30, 30, 20, 8.0, FaceSide::SlantDown, 6.0, 6.0);
    // The four faces stay stored in the record; the switch alone keeps them out of the slots.
    tableRecord<PlateauItem>(doc_->plateaus, 0)->makeSlopes = 0;
    ContourRun run;
    ASSERT_TRUE(contourGrid(run, 64));
    run.interval = 1.0;
    prepareFaceSlots(run);
    ASSERT_TRUE(registerSlopeFaces(run));
    EXPECT_TRUE(run.slots.empty());
    EXPECT_EQ(run.step, 2);  // one in each of the two plateau passes
    tableRecord<PlateauItem>(doc_->plateaus, 0)->makeSlopes = 1;
    ContourRun withSlopes;
    ASSERT_TRUE(contourGrid(withSlopes, 64));
    withSlopes.interval = 1.0;
    ASSERT_TRUE(registerSlopeFaces(withSlopes));
    // One slot for each of the four trapezoids.
    EXPECT_EQ(withSlopes.slots.size(), 4u);
}

// The generated contour items that drawing replaces: one of an older
// operation and one of the running one, each with a label.
class ContourRestoreTest : public ContourRunTest {
protected:
    // Indices into the contour and text tables. Restored items are looked up by them, so they must
    // come back in the same places.
    struct Placed {
        int contour, label;
    };
    Placed placeGenerated(double z) {
        ContourLine c;
        makeContour(c, {{5, 5}, {50, 50}}, true, z);
        c.props.flags = kComputedContourSubKind;
        // The link id is cleared and assigned anew, and the label below takes it from the stored
        // contour. Together with ownerKind it ties the two.
        c.header.linkId = 0;
        assignLinkId(c.header.linkId);
        const int at = insertItem(Kind::ContourLine, &c.header);
        freeContourLine(&c);
        DBText label;
        initItemFromDefaults(Kind::Text, &label.header, false);
        label.text.assign("z");
        label.header.ownerKind = Kind::ContourLine;
        label.header.linkId = doc_->contours.storage.elementAt(at)->header.linkId;
        return {at, static_cast<int>(insertItem(Kind::Text, &label.header))};
    }
    void expectRestored(const std::vector<Placed>& placed) {
        int live = 0;
        for (const ContourLine* c : items()) live += c != nullptr;
        // The counts must match exactly: a missing old contour and one left over from the stopped
        // run both fail.
        EXPECT_EQ(live, static_cast<int>(placed.size()));
        for (const Placed& p : placed) {
            const ContourLine* c = doc_->contours.storage.elementAt(p.contour);
            EXPECT_GT(c->header.state, 0);
            EXPECT_EQ(c->pieceCount, 1);
            // The end at x = 50 identifies the contour made by placeGenerated, so a different item
            // in its slot would not pass.
            EXPECT_DOUBLE_EQ(c->pieces.elementAt(0)->end.x, 50.0);
            EXPECT_GT(doc_->texts.storage.elementAt(p.label)->header.state, 0);
        }
        int liveTexts = 0;
        for (int i = 0; i < doc_->texts.count; ++i)
            liveTexts += doc_->texts.storage.elementAt(i)->header.state > 0;
        EXPECT_EQ(liveTexts, static_cast<int>(placed.size()));
    }
};

TEST_F(ContourRestoreTest, EscStopsTheRunAndTheOldContoursStay) {
    addTerrainContours();
    addPlateau(30, 30, 20, 8.0, FaceSide::SlantDown, 6.0, 6.0);
    // Two serials are drawn so that the first contour belongs to an earlier operation and the
    // second to the current one.
    newOperationSerial();
    std::vector<Placed> placed{placeGenerated(2.0)};
    newOperationSerial();
    placed.push_back(placeGenerated(3.0));  // made by the running operation: its slot is freed by the delete
    ASSERT_TRUE(desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0));
    EXPECT_EQ(drawContours(), DrawContoursResult::Failed);
    expectRestored(placed);

    // With the flag clear the run completes and replaces them.
    doc_->contourCancelAllowed = 0;
    ASSERT_TRUE(desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0));
    EXPECT_EQ(drawContours(), DrawContoursResult::Done);
    EXPECT_LE(doc_->contours.storage.elementAt(placed[0].contour)->header.state, 0);
    // More than the nine terrain contours, so face contours came out as well.
    EXPECT_GT(items().size(), 9u);
    desktop::MSG m;
    // Esc was ignored by the second run, so key messages still waiting are removed before they can
    // reach a later test.
    while (desktop::PeekMessage(&m, nullptr, desktop::WM_KEYFIRST, desktop::WM_KEYLAST, desktop::PM_REMOVE)) {
    }
}

TEST_F(ContourRestoreTest, AFailedRunOnATinyExtentPutsTheOldContoursBack) {
    // A site boundary under 1e-8 wide.
    for (int i = 0; i < doc_->boundaries.count; ++i)
        tableRecord<BoundaryItem>(doc_->boundaries, i)->extentMax.x = 5e-9;
    // With the maximum at 5e-9 and the minimum at 0, the current boundary is 5e-9 wide. The
    // computation then returns 0, which drawContours has to turn into Failed and a full restore.
    tableRecord<BoundaryItem>(doc_->boundaries, doc_->boundaryIndex)->extentMin.x = 0.0;
    newOperationSerial();
    std::vector<Placed> placed{placeGenerated(2.0)};
    EXPECT_EQ(computeContours(), 0);
    EXPECT_EQ(drawContours(), DrawContoursResult::Failed);
    expectRestored(placed);
}

}  // namespace
