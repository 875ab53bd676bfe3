#include "terrain/surface_items.h"

#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/site_boundary.h"
#include "terrain/sde_interpreter.h"

bool pointLayersVisible() { return isLayerVisible(kPointLayer) || isLayerVisible(kZeroLevelPointLayer); }

bool contourLayersVisible() { return isLayerVisible(kContourLayer) || isLayerVisible(kZeroLevelContourLayer); }

BoundaryItem* documentBoundaryRecord() { return documentBoundary(); }

int countSurfacePoints() {
    int n = 0;
    if (DocumentRecord* doc = currentDocument)
        forEachLivePoint(*doc, [&](PointItem& p, int) { n += (p.props.flags & SurfaceBits::PointHeld) != 0; });
    return n;
}

int countSurfaceContours() {
    int n = 0;
    if (DocumentRecord* doc = currentDocument)
        forEachLiveContour(*doc, [&](ContourLine& c, int) {
            n += c.smooth && (c.props.flags & SurfaceBits::ContourHeld) != 0;
        });
    return n;
}

void reservePointSlots(int extra) {
    DocumentRecord* doc = currentDocument;
    if (!doc || extra <= 0) return;
    const std::int64_t wanted = static_cast<std::int64_t>(doc->points.count) + extra + 1;
    if (wanted > doc->points.storage._limit && wanted <= kMaxArrayElements)
        doc->points.storage.resize(static_cast<std::int32_t>(wanted));
}

bool replacePointRecord(int index, std::uint32_t flags, std::int32_t pen) {
    DocumentRecord* doc = currentDocument;
    const PointItem* old = doc ? doc->points.storage.elementAt(index) : nullptr;
    if (!old || old->header.state <= 0) return false;
    PointItem copy = *old;
    copy.props.flags = flags;
    copy.props.colour = pen;
    deleteItem(Kind::Point, index, true);
    return insertItem(&copy.header) >= 0;
}
