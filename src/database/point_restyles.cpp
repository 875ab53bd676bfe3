#include "database/point_restyles.h"

#include "database/document_record.h"
#include "database/document_view_services.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "platform/fresh_pages.h"

namespace {

constexpr double DrawMargin = 0.05;

// The live point of the entry, or null when its slot holds another record
// now (the entry is then left alone).
PointItem* entryPoint(DocumentRecord& doc, const PointRestyle& e) {
    PointItem* p = doc.points.storage.elementAt(e.index);
    if (!p || e.index >= doc.points.count || p->header.itemId != e.itemId) return nullptr;
    return p;
}

// Puts one side's words into the record; a live record is redrawn.
void applyWords(PointItem& p, int index, std::uint32_t flags, std::int32_t pen) {
    const bool live = p.header.state > 0;
    if (live) redrawItem(Kind::Point, index, 0, DrawMargin);
    p.props.flags = flags;
    p.props.colour = pen;
    if (live) redrawItem(Kind::Point, index, 1, DrawMargin);
}

// Old words back, latest change first, so that a point restyled twice in
// one operation ends with the words it had before it.
void restoreOldWords(DocumentRecord& doc) {
    PointRestyleJournal& j = doc.pointRestyles;
    for (auto e = j.entries.rbegin(); e != j.entries.rend(); ++e)
        if (PointItem* p = entryPoint(doc, *e)) applyWords(*p, e->index, e->oldFlags, e->oldPen);
}

// The journal of the running operation: one left by an earlier operation
// is emptied first.
PointRestyleJournal& currentJournal(DocumentRecord& doc) {
    PointRestyleJournal& j = doc.pointRestyles;
    if (j.serial != doc.currentSerial) {
        j.entries.clear();
        j.serial = doc.currentSerial;
        j.undone = false;
    }
    return j;
}

}  // namespace

void reservePointRestyles(std::size_t more) {
    DocumentRecord* doc = currentDocument;
    if (!doc || more == 0) return;
    std::vector<PointRestyle>& entries = currentJournal(*doc).entries;
    const std::size_t used = entries.size();
    if (entries.capacity() - used >= more) return;
    entries.reserve(used + more);
    prepareForWriting(entries.data() + used, (entries.capacity() - used) * sizeof(PointRestyle));
}

bool restylePoint(int index, std::uint32_t flags, std::int32_t pen) {
    DocumentRecord* doc = currentDocument;
    PointItem* p = doc && index >= 0 && index < doc->points.count ? doc->points.storage.elementAt(index)
                                                                  : nullptr;
    if (!p || p->header.state <= 0) return false;
    PointRestyleJournal& j = currentJournal(*doc);
    j.entries.push_back(PointRestyle{index, p->header.itemId, p->props.flags, flags, p->props.colour, pen});
    // Inside an operation's repair scope the point's box is drawn again once
    // at the end: a build that restyles thousands of points then draws them
    // once instead of erasing and drawing each.
    const bool deferred = deferItemRepaint(&p->header);
    if (!deferred) redrawItem(Kind::Point, index, 0, DrawMargin);
    p->props.flags = flags;
    p->props.colour = pen;
    if (drawOnInsert && !deferred) redrawItem(Kind::Point, index, 1, DrawMargin);
    return true;
}

void toggleRestyledPoints(std::int32_t serial) {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->pointRestyles.serial != serial || doc->pointRestyles.entries.empty()) return;
    PointRestyleJournal& j = doc->pointRestyles;
    if (j.undone) {
        for (const PointRestyle& e : j.entries)
            if (PointItem* p = entryPoint(*doc, e)) applyWords(*p, e.index, e.newFlags, e.newPen);
    } else {
        restoreOldWords(*doc);
    }
    j.undone = !j.undone;
}

void rollBackRestyledPoints(std::int32_t serial) {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->pointRestyles.serial != serial) return;
    if (!doc->pointRestyles.undone) restoreOldWords(*doc);
    dropRestyledPoints();
}

void dropRestyledPoints() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    doc->pointRestyles.entries.clear();
    doc->pointRestyles.entries.shrink_to_fit();
    doc->pointRestyles.undone = false;
}
