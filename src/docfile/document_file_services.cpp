/*
 * Passes the document files' requests about the view window and template display on to a global
 * table of function pointers, each tested before it is called.
 */
#include "docfile/document_file_services.h"

DocumentFileServices documentFileServices;

namespace {

void call(void (*service)()) {
    if (service) service();
}

}  // namespace

void viewRectInFrameForFile(desktop::Rect* out) {
    // A null target is dropped here, so no service is called with one.
    if (!out) return;
    if (documentFileServices.viewRectInFrame)
        documentFileServices.viewRectInFrame(out);
    else
        *out = desktop::Rect{};
}

void placeViewWindowFromFile(int left, int top, int right, int bottom) {
    if (documentFileServices.placeViewWindow) documentFileServices.placeViewWindow(left, top, right, bottom);
}

void rebuildTemplateDisplay() { call(documentFileServices.rebuildTemplateBitmap); }
void releaseTemplateDisplay() { call(documentFileServices.releaseTemplateBitmap); }
void updateTemplateMenuState() { call(documentFileServices.updateViewMenuState); }
