// The document files reach the window floor through their services: without
// a window the view stands nowhere and nothing else happens; with one each
// call reaches the window's side.
#include <gtest/gtest.h>

#include "docfile/document_file_services.h"

namespace {

// Counts the calls that reach the window's side and keeps the last rectangle passed to
// placeViewWindow.
struct Seen {
    int placed[4] = {0, 0, 0, 0};
    int rebuilt = 0;
    int released = 0;
    int menus = 0;
};
// Shared by the whole file, because the service lambdas capture nothing and need a place outside
// themselves to record calls.
Seen seen;

// documentFileServices is global, so the fixture saves it before each test and puts it back after,
// and clears seen so counts start at zero.
class DocumentFileServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = documentFileServices;
        seen = Seen{};
    }
    void TearDown() override { documentFileServices = saved_; }
    DocumentFileServices saved_;
};

}  // namespace

TEST_F(DocumentFileServicesTest, WithoutAWindowTheViewStandsNowhere) {
    documentFileServices = DocumentFileServices{};
    // Starts with non-zero sides, so the zeros below prove that the call wrote the rectangle.
    desktop::Rect place{1, 2, 3, 4};
    viewRectInFrameForFile(&place);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.right, 0);
    EXPECT_EQ(place.bottom, 0);
    // A null rectangle and the four calls after it have no result to check; the test passes if
    // they return without a service to call.
    viewRectInFrameForFile(nullptr);
    placeViewWindowFromFile(1, 2, 3, 4);
    rebuildTemplateDisplay();
    releaseTemplateDisplay();
    updateTemplateMenuState();
}

TEST_F(DocumentFileServicesTest, EachCallReachesTheWindowsSide) {
    documentFileServices = DocumentFileServices{
        .viewRectInFrame =
            [](desktop::Rect* out) {
                *out = desktop::Rect{10, 20, 300, 400};
            },
        .placeViewWindow =
            [](int left, int top, int right, int bottom) {
                seen.placed[0] = left;
                seen.placed[1] = top;
                seen.placed[2] = right;
                seen.placed[3] = bottom;
                return true;
            },
        .rebuildTemplateBitmap = [] { ++seen.rebuilt; },
        .releaseTemplateBitmap = [] { ++seen.released; },
        .updateViewMenuState = [] { ++seen.menus; },
    };
    desktop::Rect place{};
    viewRectInFrameForFile(&place);
    EXPECT_EQ(place.left, 10);
    EXPECT_EQ(place.bottom, 400);
    placeViewWindowFromFile(5, 6, 7, 8);
    // The first and last values show that the sides arrive in the order left, top, right, bottom.
    EXPECT_EQ(seen.placed[0], 5);
    EXPECT_EQ(seen.placed[3], 8);
    rebuildTemplateDisplay();
    releaseTemplateDisplay();
    updateTemplateMenuState();
    EXPECT_EQ(seen.rebuilt, 1);
    EXPECT_EQ(seen.released, 1);
    EXPECT_EQ(seen.menus, 1);
}
