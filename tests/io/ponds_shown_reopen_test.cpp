// A document saved with its ponds shown opens with them shown and found
// again; one saved with them hidden opens without ponds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "contours/contour_test_support.h"
#include "contours/pond_results.h"
#include "docfile/document_save.h"
#include "docfile/library_part.h"
#include "io/open_by_type.h"

using namespace contour_test;

namespace {

using PondsShownReopenTest = FinderDocumentTest;

TEST_F(PondsShownReopenTest, TheSwitchOfTheFileComesBackWithItsPonds) {
    for (const std::uint8_t shown : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(shown));
        // A bowl spilling at 12.06.  The document has no contours, so its
        // ponds are found on opening by the grid fill: at the spill height
        // less 1e-8.
        installSurface(TestGrid(41, 41, [](int i, int j) {
            const double r = std::hypot(i - 20.0, j - 20.0);
            return r <= 15.0 ? 5.0 + 0.02 * r * r : 12.06;
        }));
        doc_->ponds->pondsShown = shown;
        updatePonds(doc_->ponds);

        const std::string path = testing::TempDir() + "ponds_shown.rxq";
        ASSERT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
        releaseDocumentDatabase();
        initDocumentDatabase();
        ASSERT_EQ(doc_->ponds->pondsShown, 0);
        ASSERT_TRUE(readDocumentFile(path.c_str(), false));
        std::remove(path.c_str());
        refitViewsAfterLoad();

        EXPECT_EQ(doc_->ponds->pondsShown, shown);
        Point3D centre{20, 20, 0};
        if (shown) {
            ASSERT_EQ(doc_->ponds->state(), PondSlot::kCurrent);
            ASSERT_TRUE(doc_->ponds->waterLevelAt(centre));
            EXPECT_EQ(doc_->contours.count, 0);
            EXPECT_NEAR(centre.z, 12.06 - 1e-8, 1e-12);
        } else {
            EXPECT_NE(doc_->ponds->state(), PondSlot::kCurrent);
            EXPECT_FALSE(doc_->ponds->waterLevelAt(centre));
        }
        releaseDocumentDatabase();
        initDocumentDatabase();
    }
}

}  // namespace
