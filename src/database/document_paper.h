#pragma once
// The paper colours of a document's views, kept with the document, and the
// place the cursor was last set to in its view.
#include "desktop/types.h"

struct DocumentRecord;

// The paper colour indexes of a document's plan and 3D views.
struct DocumentPaper {
    int plan = 0;
    int view3D = 0;
    desktop::Point lastCursor;
};
DocumentPaper* documentPaper(DocumentRecord* doc);
void releaseDocumentPaper(DocumentRecord* doc);
// The current document's paper colours (0 without a document).
int planPaperColourIndex();    // declared also in view_services.h
int view3DPaperColourIndex();  // declared also in view_services.h
