#include "terrain/ce_interpreter.h"

#include <cmath>

#include "database/document_record.h"
#include "database/item_deletion.h"
#include "plateaus/outline_helpers.h"
#include "terrain/build_progress.h"
#include "terrain/changed_lists.h"
#include "terrain/sde_interpreter.h"
#include "terrain/surface_items.h"

namespace {

// Contour stretches are sampled at this fraction of a unit.
constexpr double kContourStep = 0.5;
// A stretch that starts this close (in x and in y) to where the previous one
// ended continues its chain.
constexpr double kJoinDistance = 1e-8;
// Thinning keeps about every that many records of a contour chain.
constexpr double kThinningSpacing = 4.0;

bool pointCopiesUsable(DocumentRecord& doc) {
    return doc.points.count > 0 && doc.changedPoints._count > 0 && pointLayersVisible();
}

bool contourCopiesUsable(DocumentRecord& doc) {
    return doc.contours.count > 0 && doc.changedContours._count > 0 && contourLayersVisible();
}

// The changed-list copy of a live visible 3D point marked changed, or null.
PointItem* changedPointCopy(DocumentRecord& doc, const PointItem& p) {
    if (!isItemVisible(&p.props) || !(p.props.flags & SurfaceBits::PointNew)) return nullptr;
    const int copy = findPointRecordByKey(p.header.itemId, doc.changedPoints);
    return copy >= 0 ? doc.changedPoints.elementAt(copy) : nullptr;
}

// The same for a contour line.
ContourLine* changedContourCopy(DocumentRecord& doc, const ContourLine& c) {
    if (!isItemVisible(&c.props) || !(c.props.flags & SurfaceBits::ContourNew)) return nullptr;
    const int copy = findContourLineByKey(c.header.itemId, doc.changedContours);
    return copy >= 0 ? doc.changedContours.elementAt(copy) : nullptr;
}

// Index of the last live copy with the item id; -1 when none.
int lastContourCopy(std::int32_t itemId, DDynArray<ContourLine>& list) {
    for (int i = list._count - 1; i >= 0; --i) {
        const ContourLine* c = list.elementAt(i);
        if (c && c->header.state > 0 && c->header.itemId == itemId) return i;
    }
    return -1;
}

// Keeps about every fourth record of each emitted contour chain for the
// first insertion pass, starting at a random record among the first four;
// the others are deferred.
void thinContourChains(ConstraintSet& set) {
    RandomGen16 random;
    const int32_t links = set.links.count();
    for (int32_t j = 0; j < links; ++j) {
        ConstraintLink& link = set.linkAt(j);
        if (link.kind != ChainKind::Emitted || link.subkind != ChainKind::Contour) continue;
        ChainList& chain = link.chain;
        chain.store = &set.chains;
        double t = static_cast<double>(random.next()) / RandomGen16::maxValue() * kThinningSpacing;
        int32_t k = 0;
        chain.beginWalk();
        while (ChainRecord* r = chain.next()) {
            if (k < t)
                r->flags |= ChainFlag::Deferred;
            else
                t += kThinningSpacing;
            ++k;
        }
        if (t < kThinningSpacing && chain.head >= 0) set.chains.at(chain.head).flags &= ~ChainFlag::Deferred;
    }
}

}  // namespace

bool CE_Interpreter::prepare() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    bool found = false;
    if (pointCopiesUsable(*doc))
        forEachLivePoint(*doc, [&](PointItem& p, int) { found = found || changedPointCopy(*doc, p); });
    if (!found && contourCopiesUsable(*doc))
        forEachLiveContour(*doc, [&](ContourLine& c, int) { found = found || changedContourCopy(*doc, c); });
    return found;
}

bool CE_Interpreter::collectChanges() {
    features_.clear();
    DocumentRecord* doc = currentDocument;
    const double width = doc ? doc->settings.modificationRange : 0.0;
    if (doc && pointCopiesUsable(*doc)) {
        forEachLivePoint(*doc, [&](PointItem& p, int) {
            if (const PointItem* copy = changedPointCopy(*doc, p)) features_.addPointPair(*copy, p, width);
        });
    }
    if (doc && contourCopiesUsable(*doc)) {
        forEachLiveContour(*doc, [&](ContourLine& c, int) {
            if (const ContourLine* copy = changedContourCopy(*doc, c))
                features_.addContourChanges(*copy, c, width, kContourStep);
        });
    }
    flags |= kCollected;
    return true;
}

double CE_Interpreter::tolerance() { return ownerBoxTolerance(); }

bool CE_Interpreter::supersedes(ConstraintVertex& record) {
    record.flags |= ChainFlag::Deferred;
    if (!(flags & kCollected) && !collectChanges()) return false;
    return features_.containsPoint(record.point.x, record.point.y, record.point.z) != 0;
}

void CE_Interpreter::emitChangedVertex(SampleVertex v, void* contextPointer) {
    auto& context = *static_cast<EmitContext*>(contextPointer);
    if (!context.set) return;
    ConstraintVertex r;
    r.serial = -1;
    r.tinIndex = -1;
    r.point = v.position;
    r.vector = v.vector;
    const int32_t vectorKind = v.flags & SampleBit::VectorMask;
    r.flags = vectorKind == SampleBit::Direction ? 2 : vectorKind == SampleBit::FixedNormal ? 3 : 0;
    if (v.flags & SampleBit::NodeMark) r.flags |= ChainFlag::BuildMark1;

    if ((v.flags & SampleBit::RoleMask) != SampleBit::ChainMember) {
        if (!context.open) {
            context.link = context.set->addLink(ChainKind::Emitted, ChainKind::Points);
            context.open = 1;
        }
    } else {
        if (r.flags & ChainFlag::BuildMark1) r.flags |= ChainFlag::BuildMark2;
        const int32_t ends = v.flags & (SampleBit::ChainStart | SampleBit::ChainEnd);
        if (ends == SampleBit::ChainStart) {
            // A stretch continues the previous chain only when there is one:
            // before the first closed stretch the end point is not set.
            const bool continues = !context.open && context.link >= 0 &&
                                   std::fabs(v.position.x - context.lastEnd.x) <= kJoinDistance &&
                                   std::fabs(v.position.y - context.lastEnd.y) <= kJoinDistance;
            if (!continues) context.link = context.set->addLink(ChainKind::Emitted, ChainKind::Contour);
            context.open = 1;
        } else if (ends == SampleBit::ChainEnd) {
            context.open = 0;
            context.lastEnd = v.position;
        }
    }
    if (context.link >= 0) context.set->pushVertex(context.link, r);
}

int CE_Interpreter::interpret(double tolerance, ConstraintSet& set, double, double to) {
    if (!(flags & kCollected)) collectChanges();
    EmitContext context;
    context.set = &set;
    features_.emitPrimarySamples(tolerance, &CE_Interpreter::emitChangedVertex, &context);
    thinContourChains(set);
    // The bar moves on; a cancel at this point is not looked at.
    reportProgress(to);
    return 1;
}

int CE_Interpreter::finish(double, double) {
    if (!(flags & kCollected)) return 0;
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    int queued = 0;
    int inserted = 0;
    if (doc->points.count > 0) {
        const int n = doc->points.count;
        const bool copies = pointCopiesUsable(*doc);
        for (int i = 0; i < n; ++i) {
            const PointItem* p = doc->points.storage.elementAt(i);
            if (!p || p->header.state <= 0) continue;
            const int copy = copies && changedPointCopy(*doc, *p)
                                 ? findPointRecordByKey(p->header.itemId, doc->changedPoints)
                                 : -1;
            if (copy >= 0) {
                const std::uint32_t newFlags = (p->props.flags & 0xFFBF) | SurfaceBits::PointTaken |
                                               SurfaceBits::Converted;
                deletePointRecord(copy, doc->changedPoints);
                ++queued;
                if (replacePointRecord(i, newFlags, doc->settings.pointImportWord)) ++inserted;
            } else if ((p->props.flags & SurfaceBits::PointHeld) &&
                       features_.containsPoint(p->position.x, p->position.y, p->position.z)) {
                deleteItem(Kind::Point, i, true);
            }
        }
    }
    if (inserted < queued) return 0;
    if (contourCopiesUsable(*doc)) {
        const int n = doc->contours.count;
        for (int i = 0; i < n; ++i) {
            const ContourLine* c = doc->contours.storage.elementAt(i);
            if (!c || c->header.state <= 0 || !changedContourCopy(*doc, *c)) continue;
            // The copy goes first: removing it for good may move the list,
            // and deleting the line from the drawing discards copies itself.
            const int copy = lastContourCopy(c->header.itemId, doc->changedContours);
            if (copy >= 0) deleteContourLine(copy, doc->changedContours);
            deleteItem(Kind::ContourLine, i, true);
        }
    }
    return 1;
}
