// The orientation of the 3D views: the view matrix against rotations worked
// out point by point, the arrow keys' limits, and the projected box, centre
// and pans of a small site.
#include "database/view_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/view_mapping.h"
#include "support/site_grid.h"

namespace {

// Pi is rounded to twelve digits here. The 1e-15 tolerances below hold only while the tested code
// converts degrees with a matching value: at 81 degrees the rounding alone shifts the sine by
// about 1.5e-14.
constexpr double kRad = 3.14159265359 / 180.0;

class ViewProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The document has to be current before its database is set up, because
        // initDocumentDatabase takes no argument and works on the current document. TearDown goes
        // the other way: the tables are released while the document is still current, and only
        // then is it deleted.
        doc_ = new DocumentRecord;
        currentDocument = doc_;
        initDocumentDatabase();
    }
    void TearDown() override {
        releaseDocumentDatabase();
        currentDocument = nullptr;
        delete doc_;
    }
    // A 40 x 20 site with its lower-left corner at (100, 200), elevations 5
    // to 15.
    void installSite() {
        installSiteBoundary(doc_, 2, 2, 100.0, 200.0, 140.0, 220.0, 5.0, 15.0, std::vector<double>(16, 5.0));
    }
    DocumentRecord* doc_ = nullptr;
};

// The point turned as the matrix says, one rotation at a time: about z by
// the azimuth + 81, about y by the tilt + 9, about x by the spin, then mapped
// by the rows of the base orientation.
Point3D turnPoint(const double base[3][3], double spin, double tilt, double azimuth, Point3D p) {
    const double a = (azimuth + 81.0) * kRad, t = (tilt + 9.0) * kRad, s = spin * kRad;
    // The braced list is worked out in full before p is assigned, so the new y is still computed
    // from the old x.
    p = {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a), p.z};
    p = {p.x * std::cos(t) + p.z * std::sin(t), p.y, -p.x * std::sin(t) + p.z * std::cos(t)};
    p = {p.x, p.y * std::cos(s) - p.z * std::sin(s), p.y * std::sin(s) + p.z * std::cos(s)};
    return {base[0][0] * p.x + base[0][1] * p.y + base[0][2] * p.z,
            base[1][0] * p.x + base[1][1] * p.y + base[1][2] * p.z,
            base[2][0] * p.x + base[2][1] * p.y + base[2][2] * p.z};
}

Point3D applyMatrix(const double m[3][3], Point3D p) {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
}

TEST(ViewMatrix, ANewDocumentsViewMatchesTheWorkedFormula) {
    double m[3][3];
    composeViewMatrix(5, 0.0, 0.0, 0.0, m);
    const double s81 = std::sin(81 * kRad), c81 = std::cos(81 * kRad);
    const double s9 = std::sin(9 * kRad), c9 = std::cos(9 * kRad);
    // With all angles at 0 only the offsets of 81 and 9 degrees act. The rows are the turned y, z
    // and x in that order, so code 5 puts y across the view, z up it and x along the line of
    // sight.
    const double expected[3][3] = {{s81, c81, 0.0}, {-c81 * s9, s81 * s9, c9}, {c81 * c9, -s81 * c9, s9}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], expected[r][c], 1e-15) << r << "," << c;
}

TEST(ViewMatrix, TurnsPointsAsTheThreeRotationsInTurn) {
    struct Case {
        int code;
        double spin, tilt, azimuth;
    };
    // The values -9 and -81 cancel the built-in offsets, which tests each rotation at zero, while
    // the others mix signs, large angles and different base orientations.
    const Case cases[] = {
        {5, 0, 30, 45}, {7, 20, -9, 120}, {10, -15, 81, -300}, {15, 5, 12, 359}, {3, 90, 0, -81},
    };
    // The three unit points each pick out one column of the matrix, and the last point checks that
    // the columns add up.
    const Point3D points[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3.5, -2.25, 7}};
    for (const Case& c : cases) {
        double m[3][3], base[3][3];
        composeViewMatrix(c.code, c.spin, c.tilt, c.azimuth, m);
        baseViewMatrix(c.code, base);
        for (const Point3D& p : points) {
            const Point3D want = turnPoint(base, c.spin, c.tilt, c.azimuth, p);
            const Point3D got = applyMatrix(m, p);
            EXPECT_NEAR(got.x, want.x, 1e-12) << "code " << c.code;
            EXPECT_NEAR(got.y, want.y, 1e-12) << "code " << c.code;
            EXPECT_NEAR(got.z, want.z, 1e-12) << "code " << c.code;
        }
    }
}

TEST(ViewMatrix, CodesOutsideTheTableActAsCode4) {
    double four[3][3], other[3][3];
    baseViewMatrix(4, four);
    EXPECT_EQ(four[0][0], 1.0);
    EXPECT_EQ(four[1][1], 1.0);
    EXPECT_EQ(four[2][2], 1.0);
    for (int code : {0, 16, -1}) {
        composeViewMatrix(code, 10, 20, 30, other);
        composeViewMatrix(4, 10, 20, 30, four);
        // Exact equality is right here: both codes must lead to the same base matrix and so to the
        // same arithmetic.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(other[r][c], four[r][c]) << "code " << code;
    }
    // The stored digits, not the exact cosine.
    baseViewMatrix(7, other);
    // The cosine itself would be -0.8660254038, so computing the entry in place of storing it
    // would fail this check.
    EXPECT_EQ(other[0][0], -0.8660254);
    baseViewMatrix(15, other);
    // An entry above 1 cannot occur in a pure rotation, so the matrix of code 15 also stretches
    // slightly. Do not assume that the base matrices preserve lengths.
    EXPECT_EQ(other[2][1], 1.007782);
}

TEST(ViewMatrix, TiltLimitsGiveAHorizontalEyeAndALookStraightDown) {
    double m[3][3];
    // A tilt of -9 cancels the offset of 9, so the vertical row becomes (0, 0, 1) whatever the
    // azimuth, and elevation alone decides the height on the screen.
    composeViewMatrix(5, 0, -9, 37, m);
    EXPECT_NEAR(m[1][0], 0.0, 1e-15);
    EXPECT_NEAR(m[1][1], 0.0, 1e-15);
    EXPECT_NEAR(m[1][2], 1.0, 1e-15);
    composeViewMatrix(5, 0, 81, 37, m);
    // A tilt of 81 makes 90 degrees with the offset, and elevation drops out of the vertical row.
    // With the rounded pi the cosine is about 1e-13 and not 0, hence the wider tolerance.
    EXPECT_NEAR(m[1][2], 0.0, 1e-11);
}

TEST_F(ViewProjectionTest, SetupProjectsThroughTheDocumentsMatrixFromTheSiteCorner) {
    installSite();
    doc_->tilt = 12;
    doc_->azimuth = -40;
    setupViewProjection(false);
    double m[3][3];
    composeViewMatrix(5, 0, 12, -40, m);
    const Point2D p = projectView3D(110.0, 205.0, 7.0);
    // The plan coordinates are taken from the site corner, so (110, 205) becomes (10, 5). The
    // elevation of 7 is used as it is, without taking off the site's lowest elevation of 5.
    EXPECT_NEAR(p.x, m[0][0] * 10 + m[0][1] * 5 + m[0][2] * 7, 1e-12);
    EXPECT_NEAR(p.y, m[1][0] * 10 + m[1][1] * 5 + m[1][2] * 7, 1e-12);
}

// An angle that is no number (a damaged document) leaves the matrix as it
// was, so every point still projects to a number.
TEST_F(ViewProjectionTest, AnglesThatAreNoNumbersKeepTheOldMatrix) {
    installSite();
    doc_->tilt = 12;
    doc_->azimuth = -40;
    setupViewProjection(false);
    double before[3][3];
    std::copy(&doc_->viewMatrix[0][0], &doc_->viewMatrix[0][0] + 9, &before[0][0]);
    // Infinite angles belong here too, since their sine and cosine are not numbers. Each case
    // spoils one angle only, so all three have to be checked.
    struct Case {
        double spin, tilt, azimuth;
    } cases[] = {{NAN, 0, 0}, {0, NAN, 0}, {0, 0, NAN}, {INFINITY, 0, 0}, {0, -INFINITY, 0}, {0, 0, INFINITY}};
    for (const Case& c : cases) {
        // The sevens make any write show: a refused call must return false before it stores a
        // single entry.
        double m[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        EXPECT_FALSE(composeViewMatrix(5, c.spin, c.tilt, c.azimuth, m));
        EXPECT_EQ(m[1][1], 7.0) << "untouched";
        doc_->spin = c.spin;
        doc_->tilt = c.tilt;
        doc_->azimuth = c.azimuth;
        setupViewProjection(true);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(doc_->viewMatrix[r][k], before[r][k]);
        const Point2D p = projectView3D(110.0, 205.0, 7.0);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    double m[3][3];
    EXPECT_TRUE(composeViewMatrix(5, 0, 12, -40, m));
}

TEST_F(ViewProjectionTest, TheArrowKeysKeepTheAnglesWithinTheirLimits) {
    struct Case {
        double tilt, azimuth;
        ViewTurn turn;
        bool turned;
        double tiltAfter, azimuthAfter;
    };
    // With steps of 3, Up lowers the tilt and Down raises it within -9 to 81, and the result is
    // false when the tilt is already at the limit. The azimuth has no limit but is brought back by
    // one turn of 360 once it goes past 360 either way: 359 + 3 = 362 gives 2, and 720 + 3 = 723
    // gives 363.
    const Case cases[] = {
        {-5, 0, ViewTurn::Up, true, -8, 0},
        {-8, 0, ViewTurn::Up, true, -9, 0},  // clamped
        {-9, 0, ViewTurn::Up, false, -9, 0},
        {-9, 0, ViewTurn::Down, true, -6, 0},
        {80, 0, ViewTurn::Down, true, 81, 0},
        {81, 0, ViewTurn::Down, false, 81, 0},
        {81, 0, ViewTurn::Up, true, 78, 0},
        {-10, 0, ViewTurn::Up, true, -9, 0},  // below the range it is clamped back
        {0, 359, ViewTurn::Right, true, 0, 2},
        {0, -359, ViewTurn::Left, true, 0, -2},
        {0, 358, ViewTurn::Right, true, 0, 361 - 360},
        {0, 357, ViewTurn::Right, true, 0, 360},  // 360 itself stays
        {0, 1, ViewTurn::Left, true, 0, -2},
        {0, 720, ViewTurn::Right, true, 0, 363},  // brought back once only
    };
    doc_->settings.tiltStep = 3;
    doc_->settings.azimuthStep = 3;
    for (const Case& c : cases) {
        doc_->tilt = c.tilt;
        doc_->azimuth = c.azimuth;
        EXPECT_EQ(turnView(c.turn), c.turned) << c.tilt << " " << c.azimuth;
        EXPECT_DOUBLE_EQ(doc_->tilt, c.tiltAfter) << c.tilt << " " << c.azimuth;
        EXPECT_DOUBLE_EQ(doc_->azimuth, c.azimuthAfter) << c.tilt << " " << c.azimuth;
    }
}

TEST_F(ViewProjectionTest, ExtentsOfASiteSeenFromTheSide) {
    installSite();
    // Code 5 turned back by the offsets: projected x is y - y0, projected
    // y the elevation.
    doc_->tilt = -9;
    doc_->azimuth = -81;
    setupViewProjection(false);
    computeViewExtents(true);
    // The box holds the least x, least y, greatest x and greatest y in that order. The site's y
    // from 200 to 220 gives 0 to 20 across, and the elevations give 5 to 15 up.
    EXPECT_NEAR(doc_->viewBox[0], 0.0, 1e-12);
    EXPECT_NEAR(doc_->viewBox[1], 5.0, 1e-12);
    EXPECT_NEAR(doc_->viewBox[2], 20.0, 1e-12);
    EXPECT_NEAR(doc_->viewBox[3], 15.0, 1e-12);
    EXPECT_NEAR(doc_->viewCentre.x, 10.0, 1e-12);
    // The centre is the middle of the site taken at its lowest elevation, so its height is 5 and
    // not the 10 halfway up the box.
    EXPECT_NEAR(doc_->viewCentre.y, 5.0, 1e-12);
    for (int kind = 2; kind <= 6; ++kind) {
        EXPECT_EQ(viewPanOfKind(*doc_, kind).x, 0.0);
        EXPECT_EQ(viewPanOfKind(*doc_, kind).y, 0.0);
    }
}

TEST_F(ViewProjectionTest, ATurnKeepsTheCentreAndPansTheViewsBack) {
    installSite();
    doc_->tilt = 20;
    doc_->azimuth = 10;
    setupViewProjection(false);
    computeViewExtents(true);
    const Point2D centre = doc_->viewCentre;
    EXPECT_EQ(viewPanOfKind(*doc_, 3).x, 0.0);

    doc_->settings.azimuthStep = 15;
    // turnView changes only the angle. The matrix, box and pans follow in setupViewProjection, so
    // the two have to be called in this order.
    ASSERT_TRUE(turnView(ViewTurn::Right));
    setupViewProjection(true);
    const Point2D moved = projectView3D(120.0, 210.0, 5.0);  // the new projected site centre
    EXPECT_EQ(doc_->viewCentre.x, centre.x);
    EXPECT_EQ(doc_->viewCentre.y, centre.y);
    // Makes sure the turn really shifts the projected centre, as otherwise pans of zero would pass
    // the checks below.
    ASSERT_GT(std::abs(moved.x - centre.x), 1e-3) << "the turn moves the centre";
    for (int kind = 3; kind <= 6; ++kind) {
        // The pan is the old centre less the new one. Added to the newly projected site centre it
        // gives the old centre again, so the site does not jump when the view turns.
        EXPECT_NEAR(viewPanOfKind(*doc_, kind).x, centre.x - moved.x, 1e-12) << kind;
        EXPECT_NEAR(viewPanOfKind(*doc_, kind).y, centre.y - moved.y, 1e-12) << kind;
    }
    // Kinds 2 and 7 lie just outside the range of 3 to 6 that a turn pans, so their pans stay at
    // zero.
    EXPECT_EQ(viewPanOfKind(*doc_, 2).x, 0.0);
    EXPECT_EQ(viewPanOfKind(*doc_, 7).x, 0.0);
    // The box is the projected outline at both elevations.
    double box[4] = {1e101, 1e101, -1e101, -1e101};
    // The projection is linear, so its extremes fall on corners of the site's box and the eight
    // combinations are enough.
    for (double x : {100.0, 140.0})
        for (double y : {200.0, 220.0})
            for (double z : {5.0, 15.0}) {
                const Point2D p = projectView3D(x, y, z);
                box[0] = std::min(box[0], p.x);
                box[1] = std::min(box[1], p.y);
                box[2] = std::max(box[2], p.x);
                box[3] = std::max(box[3], p.y);
            }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(doc_->viewBox[k], box[k], 1e-12) << k;
}

TEST_F(ViewProjectionTest, WithoutASiteTheExtentsStayAsTheyWere) {
    // The values are arbitrary but not zero, so that a reset would show as well as a
    // recomputation.
    doc_->viewBox[2] = 7.0;
    doc_->viewCentre = {1.0, 2.0};
    doc_->viewPan[1] = {3.0, 4.0};
    setupViewProjection(true);
    computeViewExtents(true);
    EXPECT_EQ(doc_->viewBox[2], 7.0);
    EXPECT_EQ(doc_->viewCentre.x, 1.0);
    EXPECT_EQ(doc_->viewPan[1].x, 3.0);
    EXPECT_EQ(doc_->viewPan[1].y, 4.0);
}

}  // namespace
