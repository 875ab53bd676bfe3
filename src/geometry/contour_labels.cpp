/*
 * Finds a contour's label by scanning the current document's text table and reads single
 * properties from a copy of it. findItemLabel locks the table and leaves the unlocking to its
 * caller. readLabel pairs that search with the unlock and hands the copy to a callback, so the
 * three getters below need only say what to read and what to give when there is no label.
 */
#include "geometry/contour_labels.h"

#include <cstring>

#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/record_access.h"
#include "database/record_copies.h"
#include "database/text_item.h"

bool findItemLabel(const ContourLine& contour, DBText* destination, int* outIndex) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !destination) return false;
    DBText* texts = doc->texts.storage.lock();
    // The scan stops at the smaller of count and storage limit, and does not run when the lock
    // gives no pointer.
    const int n = texts ? (doc->texts.count < doc->texts.storage._limit ? doc->texts.count
                                                                        : doc->texts.storage._limit)
                        : 0;
    for (int i = 0; i < n; ++i) {
        const DBText& t = texts[i];
        if (t.header.state < 1 || t.header.ownerKind != Kind::ContourLine ||
            t.header.linkId != contour.header.linkId)
            continue;
        copyTextRecord(destination, t);
        if (outIndex) *outIndex = i;
        return true;
    }
    return false;
}

namespace {

// Calls read(label) when the contour has a label, with the text table's
// lock given back afterwards.
template <class Read>
void readLabel(const ContourLine& contour, Read&& read) {
    DBText label;
    if (findItemLabel(contour, &label, nullptr)) read(label);
    // The lock was taken before the search, so it is given back whether or not a label was found.
    if (currentDocument) unlockKindTable(Kind::Text);
}

}  // namespace

void getItemLabelFont(const ContourLine& contour, char* buffer, int bufferSize) {
    if (!buffer || bufferSize < 1) return;
    buffer[0] = '\0';
    readLabel(contour, [&](const DBText& label) {
        const std::size_t n = strnlen(label.font.face, sizeof label.font.face);
        // One byte stays free for the terminator: a buffer of 8 takes at most 7 characters.
        const std::size_t m = n < static_cast<std::size_t>(bufferSize - 1) ? n : bufferSize - 1;
        std::memcpy(buffer, label.font.face, m);
        buffer[m] = '\0';
    });
}

int getItemLabelHeight(const ContourLine& contour) {
    int height = 0;
    readLabel(contour, [&](const DBText& label) { height = static_cast<int>(label.font.height); });
    return height;
}

int getItemLabelColour(const ContourLine& contour) {
    int colour = 0;
    readLabel(contour, [&](const DBText& label) { colour = label.props.colour; });
    return colour;
}
