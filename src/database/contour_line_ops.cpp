/*
 * Resets, copies and releases contour records, which own storage on two levels: an array of
 * pieces, and in each piece an array of break vertices. A copy takes the plain fields first,
 * brings the target's storage to the capacity of the source, then copies piece by piece and vertex
 * block by vertex block, so the two records share no storage. Release runs the other way, vertices
 * before the pieces that hold them. The last routine is separate: it spreads a selection of
 * contour labels to the other labels, and on request the contours, with the same link id.
 */
#include "database/contour_line_ops.h"
#include "database/item_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "database/document_record.h"
#include "database/item_drawing.h"

namespace {
// Caps the vertices of one piece as well as the pieces of one contour.
constexpr int kMaxPieces = 1000000;
}

// The new array is constructed over the old bytes without releasing what they refer to. A record
// that owns its pieces must therefore go through destroyContourRange first, or that storage is
// lost.
void resetContourLine(ContourLine* line) {
    if (!line) return;
    line->header = emptyItemHeader();
    line->header.kind = Kind::ContourLine;
    line->props = emptyPropertyBlock();
    line->smooth = 0;
    line->level = 0.0;
    // An inverted box means empty: the first point merged by minimum and maximum replaces all four
    // values.
    line->box[0] = 1e101;
    line->box[1] = 1e101;
    line->box[2] = -1e101;
    line->box[3] = -1e101;
    line->pieceCount = 0;
    // The storage the raw copy brought along belongs to another record.
    new (&line->pieces) DDynArray<ContourPiece>();
}

// Copies pieceCount but not the pieces, so until the array follows, the count says nothing about
// the slots present and loops must be bounded by the array's limit too.
void copyContourScalars(ContourLine* target, const ContourLine& source) {
    if (!target) return;
    target->header = source.header;
    target->props = source.props;
    target->smooth = source.smooth;
    target->level = source.level;
    for (int k = 0; k < 4; ++k) target->box[k] = source.box[k];
    target->pieceCount = source.pieceCount;
}

ContourLine* assignContourLine(ContourLine* target, const ContourLine& source) {
    if (!target || target == &source) return target;
    copyContourScalars(target, source);
    // Works with the capacity, not the used count: a source with 8 slots and 5 in use has all 8
    // copied.
    int a = source.pieces._limit;
    if (!source.pieces._data.data || a < 0) a = 0;
    if (a > kMaxPieces) a = kMaxPieces;
    // Locked storage may be in use through a pointer and must not be released or resized, so only
    // the plain fields change in that case.
    if (target->pieces._data.lockCount != 0) return target;
    // With equal capacity the piece array is kept and just the vertices inside it are given up.
    if (target->pieces._data.data && a == target->pieces._limit && a > 0) {
        for (int i = 0; i < a; ++i) releaseContourPiecePoints(target->pieces.elementAt(i));
    } else {
        target->pieces.release();
        if (a > 0) {
            if (!target->pieces.setLimit(a)) {
                target->pieces.release();
                target->pieces._count = 0;
                return target;
            }
            for (int i = 0; i < a; ++i) zeroContourPieceScalars(target->pieces.elementAt(i));
        }
    }
    // The used count never exceeds the new capacity: 12 used with a capacity of 10 becomes 10.
    target->pieces._count = source.pieces._count < a ? source.pieces._count : a;
    if (a > 0) {
        auto& src = const_cast<DDynArray<ContourPiece>&>(source.pieces);
        ContourPiece* s = src.lock();
        ContourPiece* t = target->pieces.lock();
        for (int i = 0; i < a; ++i) assignContourPiece(&t[i], s[i]);
        target->pieces.unlock();
        src.unlock();
    }
    return target;
}

void destroyContourPiece(ContourPiece* piece) {
    if (!piece) return;
    piece->vertices.release();
    piece->vertices._count = 0;
}

void zeroContourPieceScalars(ContourPiece* piece) {
    if (!piece) return;
    piece->start = Point2D{};
    piece->startTangent = Point2D{};
    piece->end = Point2D{};
    piece->endTangent = Point2D{};
    std::memset(piece->reserved, 0, sizeof(piece->reserved));
    piece->word1 = -1;
    piece->word2 = -1;
    piece->vertexCount = 0;
}

// Leaves vertexCount as it was; assignContourLine depends on the piece copy that follows to set it
// again.
void releaseContourPiecePoints(ContourPiece* piece) {
    if (!piece) return;
    piece->vertices.release();
    piece->vertices._count = 0;
}

// The reserved bytes, word1 and word2 are not copied. In a freshly allocated piece of
// assignContourLine they stay at the 0, -1 and -1 set by zeroContourPieceScalars.
void copyContourPieceScalars(ContourPiece* target, const ContourPiece& source) {
    if (!target) return;
    target->start = source.start;
    target->startTangent = source.startTangent;
    target->end = source.end;
    target->endTangent = source.endTangent;
    target->vertexCount = source.vertexCount;
}

ContourPiece* assignContourPiece(ContourPiece* target, const ContourPiece& source) {
    if (!target || target == &source) return target;
    copyContourPieceScalars(target, source);
    int n = source.vertices._limit;
    if (!source.vertices._data.data || n < 0) n = 0;
    if (n > kMaxPieces) n = kMaxPieces;
    if (target->vertices._data.lockCount != 0) return target;
    // The block is reused only at exactly the same capacity. An empty source releases the target's
    // vertices and allocates nothing.
    if (!(target->vertices._data.data && n == target->vertices._limit && n > 0)) {
        target->vertices.release();
        if (n > 0 && !target->vertices.setLimit(n)) {
            target->vertices.release();
            target->vertices._count = 0;
            return target;
        }
    }
    target->vertices._count = source.vertices._count < n ? source.vertices._count : n;
    if (n > 0)
        std::memcpy(static_cast<void*>(target->vertices.elementAt(0)),
                    static_cast<const void*>(source.vertices.elementAt(0)),
                    static_cast<std::size_t>(n) * sizeof(ContourVertex));
    return target;
}

// Handles the records from first up to but not including end, clipped to the table: -2 to 50 with
// a limit of 10 treats 0 to 9. The records stay in the table, emptied of their pieces.
void destroyContourRange(DDynArray<ContourLine>& contours, int first, int end) {
    if (first < 0) first = 0;
    if (end > contours._limit) end = contours._limit;
    for (int i = first; i < end; ++i) {
        ContourLine* line = contours.elementAt(i);
        if (!line) continue;
        line->pieceCount = 0;
        ContourPiece* p = line->pieces.lock();
        // Runs to the limit rather than pieceCount, because assignContourLine gives spare slots
        // vertices of their own too.
        for (int k = 0; p && k < line->pieces._limit; ++k) destroyContourPiece(&p[k]);
        line->pieces.unlock();
        line->pieces.release();
        line->pieces._count = 0;
    }
}

// Takes two passes, since a label may stand in the table before the selected one that brings it
// in. If three labels share link id 7 and one is selected, the other two become selected and the
// result is 2; contours selected along with them are not counted.
int collectSelectedContourLabels(bool alsoContours) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    // The collection of link ids: a temporary Handle growing by one entry.
    Handle ids = newHandle(0);
    int idCount = 0;
    auto collected = [&](std::int32_t id) {
        // Fetched on each call, because growing the Handle may move its data.
        const std::int32_t* p = handleData<std::int32_t>(ids);
        for (int i = 0; i < idCount; ++i)
            if (p[i] == id) return true;
        return false;
    };
    const int textCount = std::min(doc->texts.count, doc->texts.storage._limit);
    DBText* texts = doc->texts.storage.lock();
    for (int i = 0; texts && i < textCount; ++i) {
        const ItemHeader& h = texts[i].header;
        // An id already collected is skipped, so several selected labels of one contour add a
        // single entry.
        if (h.state != StateSelected || h.ownerKind != Kind::ContourLine || collected(h.linkId)) continue;
        setHandleSize(ids, (idCount + 1) * static_cast<int>(sizeof(std::int32_t)));
        handleData<std::int32_t>(ids)[idCount++] = h.linkId;
    }
    int selected = 0;
    noteItemTablesChanged();
    for (int i = 0; texts && i < textCount; ++i) {
        ItemHeader& h = texts[i].header;
        // Only labels in the normal state change; those already selected are neither redrawn nor
        // counted.
        if (h.state != StateNormal || h.ownerKind != Kind::ContourLine || !collected(h.linkId)) continue;
        h.state = StateSelected;
        drawItemHighlight(Kind::Text, i);
        ++selected;
    }
    doc->texts.storage.unlock();
    if (alsoContours) {
        const int n = std::min(doc->contours.count, doc->contours.storage._limit);
        ContourLine* lines = doc->contours.storage.lock();
        for (int i = 0; lines && i < n; ++i) {
            ItemHeader& h = lines[i].header;
            if (h.state != StateNormal || !collected(h.linkId)) continue;
            h.state = StateSelected;
            drawItemHighlight(Kind::ContourLine, i);
        }
        doc->contours.storage.unlock();
    }
    disposeHandle(ids);
    return selected;
}
