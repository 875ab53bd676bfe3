/*
 * Carries calls from the document model to the window code through function pointers in one shared
 * global. Each wrapper tests its own slot right before the call, so slots may be filled in any
 * order and a partly filled table works.
 */
#include "database/document_view_services.h"

DocumentViewServices documentViewServices;

void showDocumentView(int mode) {
    if (documentViewServices.switchView) documentViewServices.switchView(mode);
}

void redrawDocumentView(int flag) {
    if (documentViewServices.redrawActiveView) documentViewServices.redrawActiveView(flag);
}

bool navigationToolCurrent() {
    return documentViewServices.isNavigationMode && documentViewServices.isNavigationMode();
}

void hideScanReadout() {
    if (documentViewServices.hidePointReadout3D) documentViewServices.hidePointReadout3D();
}

// Constructor and destructor test their slots separately, so both must be filled together, or
// opens and closes no longer pair up.
ViewRepairScope::ViewRepairScope() {
    if (documentViewServices.openEraseRepair) documentViewServices.openEraseRepair();
}

ViewRepairScope::~ViewRepairScope() {
    if (documentViewServices.closeEraseRepair) documentViewServices.closeEraseRepair();
}

void noteItemErased(const ItemHeader* record) {
    if (documentViewServices.noteErasedItem) documentViewServices.noteErasedItem(record);
}

bool deferItemRepaint(const ItemHeader* record) {
    return documentViewServices.deferItemRedraw && documentViewServices.deferItemRedraw(record);
}

desktop::HDC textDrawingDC() {
    return documentViewServices.drawingDC ? documentViewServices.drawingDC() : nullptr;
}
