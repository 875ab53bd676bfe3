/*
 * Hands out a document's view pictures and passes their release to a callback, skipped while none
 * is set.
 */
#include "database/view_bitmaps.h"

#include "database/document_record.h"

ViewBitmapServices viewBitmapServices;

DocumentViewBitmaps* documentViewBitmaps(DocumentRecord* doc) { return doc ? &doc->viewBitmaps : nullptr; }

void releaseDocumentViewBitmaps(DocumentRecord* doc) {
    if (viewBitmapServices.releasePictures) viewBitmapServices.releasePictures(doc);
}
