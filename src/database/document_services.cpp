/*
 * Defines the single table of window-side callbacks and the wrappers that look up an entry anew at
 * each call, so one filled in later takes effect from the next call.
 */
#include "database/document_services.h"

DocumentServices documentServices;

namespace {

void callIfSet(void (*service)()) {
    if (service) service();
}

}  // namespace

void refreshToolOptionItems() { callIfSet(documentServices.updateToolOptionItems); }
void refreshDocumentPropertyBar() { callIfSet(documentServices.refreshPropertyBar); }
void refreshToolControls() {
    refreshToolOptionItems();
    refreshDocumentPropertyBar();
}
void refreshEarthBalancePanel() { callIfSet(documentServices.updateEarthBalancePanel); }
void countOperationForAutosave() { callIfSet(documentServices.autosaveCountOperation); }

void noteDocumentChangeState(int state) {
    if (documentServices.setDocumentChangeState) documentServices.setDocumentChangeState(state);
}

void copyDocumentTitle(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    // Terminated before the service is tried, so the caller reads an empty string when no service
    // is set; a null buffer or a size below 1 returns earlier with nothing written.
    buffer[0] = '\0';
    if (documentServices.documentTitle) documentServices.documentTitle(buffer, size);
}

int measuredSpeedClass() {
    return documentServices.machineSpeedClass ? documentServices.machineSpeedClass() : kSlowestSpeedClass;
}
