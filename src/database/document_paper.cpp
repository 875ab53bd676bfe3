/*
 * Reaches the paper settings stored inside the document record: callers get a pointer into the
 * record itself, and releasing restores the defaults without freeing anything.
 */
#include "database/document_paper.h"

#include "database/document_record.h"

DocumentPaper* documentPaper(DocumentRecord* doc) { return doc ? &doc->paper : nullptr; }

void releaseDocumentPaper(DocumentRecord* doc) {
    if (doc) doc->paper = DocumentPaper{};
}

int planPaperColourIndex() {
    DocumentPaper* paper = documentPaper(currentDocument);
    return paper ? paper->plan : 0;
}

int view3DPaperColourIndex() {
    DocumentPaper* paper = documentPaper(currentDocument);
    return paper ? paper->view3D : 0;
}
