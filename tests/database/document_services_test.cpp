/*
 * Checks the wrapper functions that the engine calls in place of the window, once with no services
 * set and once with test entries in place. The wrappers look up their entry in documentServices or
 * documentViewServices at the time of the call, so a test changes their behaviour by assigning to
 * these globals. Because the tables are shared by the whole program, the fixture saves both,
 * empties them and restores them around each test.
 */
#include "database/document_services.h"

#include <gtest/gtest.h>

#include <cstring>

#include "database/document_view_services.h"
#include "database/text_layout.h"
#include "records/item_records.h"

namespace {

// Empties both service tables for one test and puts the program's back
// after it, so each test sees the engine as it runs without a window.
class WindowlessServicesTest : public testing::Test {
protected:
    // Both tables are copied before either is emptied; the other way round there would be nothing
    // to put back.
    void SetUp() override {
        savedDocument_ = documentServices;
        savedView_ = documentViewServices;
        documentServices = {};
        documentViewServices = {};
    }
    void TearDown() override {
        documentServices = savedDocument_;
        documentViewServices = savedView_;
    }

private:
    DocumentServices savedDocument_;
    DocumentViewServices savedView_;
};

TEST_F(WindowlessServicesTest, UnsetServicesDoNothingAndAnswerNeutralValues) {
    refreshToolOptionItems();
    refreshDocumentPropertyBar();
    refreshEarthBalancePanel();
    noteDocumentChangeState(1);
    countOperationForAutosave();
    showDocumentView(2);
    redrawDocumentView(1);
    hideScanReadout();
    { const ViewRepairScope scope; }
    ItemHeader header;
    noteItemErased(&header);

    char title[8] = "stale";
    copyDocumentTitle(title, sizeof title);
    EXPECT_STREQ(title, "") << "no frame, no title: the buffer must not keep what it held";
    EXPECT_EQ(measuredSpeedClass(), kSlowestSpeedClass);
    EXPECT_FALSE(navigationToolCurrent());
    EXPECT_FALSE(deferItemRepaint(&header)) << "without a view nothing repairs the item later";
    EXPECT_EQ(textDrawingDC(), nullptr);
    // The device is checked field by field: without a window there is no drawing context and
    // neither option is on.
    const TextDevice device = currentTextDevice();
    EXPECT_EQ(device.dc, nullptr);
    EXPECT_FALSE(device.worldToDevice);
    EXPECT_FALSE(device.paletteColour);
}

// What the window floor's entries saw.
struct Calls {
    int openScopes = 0;
    int closedScopes = 0;
    int changeState = 0;
    int mode = 0;
    const ItemHeader* deferred = nullptr;
};
// The service entries are lambdas without captures, so they can report to the test only through an
// object at file level.
Calls calls;

TEST_F(WindowlessServicesTest, SetServicesReceiveTheCallsAndTheirAnswersComeBack) {
    // The object outlives a test, so earlier counts must be cleared.
    calls = {};
    documentServices.setDocumentChangeState = [](int state) { calls.changeState = state; };
    // With a size of 8 this copies four letters and pads up to seven characters. The eighth is
    // already zero from the initialiser of title.
    documentServices.documentTitle = [](char* buffer, int size) { std::strncpy(buffer, "Site", size - 1); };
    documentServices.machineSpeedClass = [] { return 11; };
    documentViewServices.switchView = [](int mode) { calls.mode = mode; };
    documentViewServices.isNavigationMode = [] { return true; };
    documentViewServices.openEraseRepair = [] { ++calls.openScopes; };
    documentViewServices.closeEraseRepair = [] { ++calls.closedScopes; };
    documentViewServices.deferItemRedraw = [](const ItemHeader* record) {
        calls.deferred = record;
        return true;
    };

    noteDocumentChangeState(3);
    EXPECT_EQ(calls.changeState, 3);
    char title[8] = "";
    copyDocumentTitle(title, sizeof title);
    EXPECT_STREQ(title, "Site");
    EXPECT_EQ(measuredSpeedClass(), 11);
    showDocumentView(2);
    EXPECT_EQ(calls.mode, 2);
    EXPECT_TRUE(navigationToolCurrent());
    {
        // Nested scopes each open and close the repair; nothing here merges them, so two scopes
        // give two calls of each kind.
        const ViewRepairScope outer;
        const ViewRepairScope inner;
        EXPECT_EQ(calls.openScopes, 2);
        EXPECT_EQ(calls.closedScopes, 0) << "the repair waits for the scopes to end";
    }
    EXPECT_EQ(calls.closedScopes, 2) << "every scope opened is closed once";
    ItemHeader header;
    EXPECT_TRUE(deferItemRepaint(&header));
    // The entry must receive the caller's own record, so the address is compared, not the
    // contents.
    EXPECT_EQ(calls.deferred, &header);
}

}  // namespace
