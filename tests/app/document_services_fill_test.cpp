// The program fills the services through which the document model reaches
// the windows: an entry left empty would silently stop a refresh.
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "app/autosave.h"
#include "database/document_services.h"
#include "database/document_view_services.h"
#include "database/text_layout.h"
#include "planview/active_view.h"
#include "planview/erase_repair.h"
#include "planview/view_switching.h"
#include "tools/earth_balance_readout.h"
#include "ui/property_bar.h"
#include "ui/tool_options.h"
#include "view3d/point_readout.h"

namespace {

// Compares the entries of the two service tables with the functions they should hold, one row per
// entry, and reports by name the rows that do not match. The test opens no frame or document
// itself, so both tables must be filled before its body starts.
TEST(DocumentServicesFill, EveryEntryIsTheWindowFloorsCall) {
    struct Fill {
        const char* entry;
        // Holding the result of the comparison rather than the pointer lets entries share one
        // table whatever their signatures.
        bool filled;
    };
    // Comparing addresses also catches an entry filled with a different function of the same
    // signature, which a null check would pass. The last four rows check only that something is
    // set. Nothing here walks the tables themselves, so a new entry is checked only once it has a
    // row.
    const Fill fills[] = {
        {"updateToolOptionItems", documentServices.updateToolOptionItems == &updateToolOptionItems},
        {"refreshPropertyBar", documentServices.refreshPropertyBar == &refreshPropertyBar},
        {"updateEarthBalancePanel", documentServices.updateEarthBalancePanel == &updateEarthBalancePanel},
        {"setDocumentChangeState", documentServices.setDocumentChangeState == &setDocumentChangeState},
        {"autosaveCountOperation", documentServices.autosaveCountOperation == &autosaveCountOperation},
        {"documentTitle", documentServices.documentTitle == &currentDocumentTitle},
        {"machineSpeedClass", documentServices.machineSpeedClass == &machineSpeedClass},
        {"switchView", documentViewServices.switchView == &switchView},
        {"redrawActiveView", documentViewServices.redrawActiveView == &redrawActiveView},
        {"isNavigationMode", documentViewServices.isNavigationMode == &isNavigationMode},
        {"hidePointReadout3D", documentViewServices.hidePointReadout3D == &hidePointReadout3D},
        {"noteErasedItem", documentViewServices.noteErasedItem == &noteErasedItem},
        {"deferItemRedraw", documentViewServices.deferItemRedraw == &deferItemRedraw},
        {"openEraseRepair", documentViewServices.openEraseRepair != nullptr},
        {"closeEraseRepair", documentViewServices.closeEraseRepair != nullptr},
        {"drawingDC", documentViewServices.drawingDC != nullptr},
        {"textDevice", documentViewServices.textDevice != nullptr},
    };
    // EXPECT keeps the loop going after a mismatch, so one run names every wrong entry.
    for (const Fill& f : fills) EXPECT_TRUE(f.filled) << f.entry;
}

// The plan view's text device maps world points and palette colours, which
// the empty device of a program without a window does not.
TEST(DocumentServicesFill, TextDeviceComesFromThePlanView) {
    const TextDevice device = currentTextDevice();
    // Both checks ask only whether the callback is set; neither is called, so no mapped point or
    // colour is compared.
    EXPECT_TRUE(device.worldToDevice);
    EXPECT_TRUE(device.paletteColour);
}

}  // namespace
