#include "terrain/surface_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "database/document_record.h"
#include "database/document_view_services.h"
#include "database/elevation_shift.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "database/record_copies.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "platform/alerts.h"
#include "terrain/build_progress.h"
#include "terrain/ce_interpreter.h"
#include "terrain/contour_normals.h"
#include "terrain/csf_interpreter.h"
#include "terrain/earth_balance.h"
#include "terrain/network_build.h"
#include "terrain/off_interpreter.h"
#include "terrain/par_interpreter.h"
#include "terrain/region_grids.h"
#include "terrain/sde_interpreter.h"
#include "terrain/surface_items.h"
#include "terrain/terrain_model.h"
#include "database/engine_services.h"
#include "database/view_projection.h"
#include "terrain/point_thinning.h"

namespace {

constexpr int kPhase1Text = 6001;
constexpr int kTooManyPoints = 8062;
// Files before this version kept generated 3D points that the opened
// surface replaces; files up to the other one take their drawing window from
// the site boundary.
constexpr std::int32_t kOldestHeldPoints = 50040;
constexpr std::int32_t kOldDrawingWindow = 55001;
// Property flags of the boundary that the local and the site-feature builds
// clear on their copy.
constexpr std::uint32_t kBoundaryRedrawFlags = 0xC0;
// 3D points beyond which the site model regroups them into blocks.
constexpr int kPointsPerBlock = 1000;
constexpr int kPointsDroppedText = 8192;
constexpr int kButtonsOk = 2;

std::int32_t currentSerial() { return currentDocument ? currentDocument->currentSerial : 0; }

// ---- phase 1, step by step -------------------------------------------------------------------------

// The old constraints offered to the interpreter (progress from H + 0.2e on,
// 2 % of e per tenth of the records); false on a cancel.
bool offerOldConstraints(TerrainModel& model, Interpreter& interpreter, double start, double e) {
    const std::int32_t serial = currentSerial();
    const double n = model.countRecords();
    double position = start * 1000.0;
    const double step = 0.02 * e * 1000.0;
    double threshold = 0.1 * n;
    double k = 0.0;
    std::int32_t setAside = -1;  // the kind-40 link of contour vertices kept apart
    for (std::int32_t j = 0; j < model.links._count; ++j) {
        ConstraintLink& link = model.linkAt(j);
        const std::int32_t kind = link.kind;
        link.chain.store = &model.chains;
        link.chain.beginWalk();
        while (ChainRecord* r = link.chain.next()) {
            if (r->flags & ChainFlag::Hidden) continue;
            ConstraintVertex q;
            q.flags = 0;
            q.serial = -1;
            q.tinIndex = -1;
            q.point = r->point;
            q.vector = Point3D{0.0, 0.0, 0.0};
            if (interpreter.supersedes(q)) {
                r->serial = serial;
                r->flags |= ChainFlag::Hidden;
                if (kind != ChainKind::Emitted && !(q.flags & ChainFlag::Hidden)) {
                    q.serial = serial;
                    std::int32_t target = j;
                    if (kind == ChainKind::Contour) {
                        if (setAside < 0) setAside = model.addLink(ChainKind::SetAside, 0);
                        target = setAside;
                    }
                    if (target < 0 || model.pushVertex(target, q) < 0) return false;
                }
            }
            if (threshold < k) {
                if (!reportProgress(position / 1000.0)) return false;
                position += step;
                threshold += 0.1 * n;
            }
            k += 1.0;
        }
    }
    reportProgress(start + 0.2 * e);
    return true;
}

// The scratch chains join the model, every record stamped with the serial.
bool mergeScratch(TerrainModel& model, ConstraintSet& scratch) {
    const std::int32_t serial = currentSerial();
    for (std::int32_t j = 0; j < scratch.links._count; ++j) {
        ConstraintLink& from = scratch.linkAt(j);
        const std::int32_t to = model.addLink(from.kind, from.subkind);
        if (to < 0) return false;
        from.chain.store = &scratch.chains;
        from.chain.beginWalk();
        while (ChainRecord* r = from.chain.next()) {
            ConstraintVertex v = *r;
            v.serial = serial;
            if (model.pushVertex(to, v) < 0) return false;
        }
    }
    return true;
}

// Buckets across and down of the point grid index: those of the surface grid
// of a new boundary, scaled down so that with the overflow bucket they stay
// within the index's limit.
void pointGridSize(std::int32_t& columns, std::int32_t& rows) {
    BoundaryItem defaults;
    initItemFromDefaults(Kind::SiteBoundary, &defaults.header, false);
    columns = std::max<std::int32_t>(1, defaults.gridAColumns);
    rows = std::max<std::int32_t>(1, defaults.gridARows);
    freeBoundaryRecord(&defaults);
    while (static_cast<std::int64_t>(columns) * rows + 1 > PointGridIndex::kMaxBuckets) {
        columns = std::max<std::int32_t>(1, columns / 2);
        rows = std::max<std::int32_t>(1, rows / 2);
    }
}

// The chains, record by record, as the last network of a build was made
// from them. Without contour chains that network is a function of them
// alone (the contour passes also read what earlier networks left in the
// records), so when they are the same once the build is committed, it is
// the network an open of the saved document makes from them.
class ChainSnapshot {
public:
    void take(ConstraintSet& c, const TinRecord& network) {
        taken_ = false;
        for (std::int32_t j = 0; j < c.links._count; ++j)
            if (isContourChain(c.linkAt(j))) return;
        read(c, records_);
        vertices_ = network.vertexCount();
        edges_ = network.edgeRecordCount();
        taken_ = true;
    }
    bool unchanged(ConstraintSet& c, const TinRecord& network) const {
        if (!taken_ || network.vertexCount() != vertices_ || network.edgeRecordCount() != edges_) return false;
        // Compared as they are walked: the chains are not copied a second time.
        std::size_t at = 0;
        bool same = true;
        forEachEntry(c, [&](const Entry& e) {
            same = same && at < records_.size() && std::memcmp(&e, &records_[at], sizeof(Entry)) == 0;
            ++at;
        });
        return same && at == records_.size();
    }

private:
    // Compared bit for bit: no padding.
    struct Entry {
        std::int32_t link, kind, subkind, flags;
        double point[3], vector[3];
    };
    static_assert(sizeof(Entry) == 4 * sizeof(std::int32_t) + 6 * sizeof(double));
    std::vector<Entry> records_;
    std::int32_t vertices_ = 0, edges_ = 0;
    bool taken_ = false;

    static void read(ConstraintSet& c, std::vector<Entry>& out) {
        out.clear();
        forEachEntry(c, [&](const Entry& e) { out.push_back(e); });
    }

    template <class Visit>
    static void forEachEntry(ConstraintSet& c, Visit&& visit) {
        for (std::int32_t j = 0; j < c.links._count; ++j) {
            const ConstraintLink& link = c.linkAt(j);
            // An empty link still counts: it takes a place in the order.
            visit(Entry{j, link.kind, link.subkind, -1, {}, {}});
            for (std::int32_t i = link.chain.head; i >= 0; i = c.chains.at(i).next) {
                const ChainRecord& r = c.chains.at(i);
                visit(Entry{j,
                            link.kind,
                            link.subkind,
                            r.flags,
                            {r.point.x, r.point.y, r.point.z},
                            {r.vector.x, r.vector.y, r.vector.z}});
            }
        }
    }
};

// Triangulates all chains of the model into a new network; the first one of
// the run goes to the ring's other slot, a later one replaces the current.
int rebuildNetwork(TerrainModel& model, double from, double to, bool& first, ChainSnapshot& made) {
    ScratchNetwork scratch(model);
    TinRecord& network = scratch.record;
    const std::int32_t r = buildTinFromChains(network, model, from, to);
    if (r == BuildResult::TooLarge) alertFormatted(2, kTooManyPoints, static_cast<int>(kMaxNetworkPoints));
    if (r != BuildResult::Complete) return SurfaceResult::CancelledOrFailed;
    network.header.serial = currentSerial();
    if (!model.grid.usable()) {
        std::int32_t columns = 0, rows = 0;
        pointGridSize(columns, rows);
        if (model.grid.setUp(columns, rows, Point2D{network.minX, network.minY},
                             Point2D{network.maxX, network.maxY}))
            model.grid.reset();
    }
    if (first) {
        model.pushRecord(network);
        first = false;
    } else {
        model.replaceCurrent(network);
    }
    made.take(model, *model.currentRecord());
    return SurfaceResult::Done;
}

// The current network as an open of the saved document gets it back: when
// the chains changed after it was made (records a later step hid, copied
// or dropped, links the commit moved), it is triangulated again from the
// chains as committed; otherwise it is that network already, and only its
// queries start afresh. A cancel is not taken here: the build is already
// committed.
void settleCommittedNetwork(TerrainModel& model, const ChainSnapshot& made) {
    TinRecord* current = model.currentRecord();
    if (!current) return;
    if (made.unchanged(model, *current)) {
        // The queries start afresh, as on the network an open makes: the
        // swap there and back leaves the contents and drops the query state.
        TinRecord holder;
        holder.swapContents(*current);
        current->swapContents(holder);
        return;
    }
    ScratchNetwork scratch(model);
    TinRecord& network = scratch.record;
    CancelSuppression mustComplete;
    if (buildTinFromChains(network, model, 1.0, 1.0) != BuildResult::Complete) return;
    network.header = current->header;
    network.properties = current->properties;
    model.replaceCurrent(network);
}

// The scratch records marked as spots enter the point grid index.
void enterSpots(TerrainModel& model, ConstraintSet& scratch) {
    if (!model.grid.usable()) return;
    for (std::int32_t j = 0; j < scratch.links._count; ++j) {
        for (std::int32_t i = scratch.linkAt(j).chain.head; i >= 0; i = scratch.chains.at(i).next) {
            const ChainRecord& r = scratch.chains.at(i);
            if (!(r.flags & ChainFlag::BuildMark2)) continue;
            GridPoint p;
            p.x = r.point.x;
            p.y = r.point.y;
            p.z = r.point.z;
            p.vectorX = r.vector.x;
            p.vectorY = r.vector.y;
            p.flags = 0;
            p.serial = currentSerial();
            model.grid.insert(p);
        }
    }
}

bool isContourLink(const ConstraintLink& link) {
    return link.kind == ChainKind::Contour ||
           (link.kind == ChainKind::Emitted && link.subkind == ChainKind::Contour);
}

// After the last interpreter: the spot points on contour nodes are kept as
// grid points and marked on their vertices; the other grid points stay only
// when they are off the contour levels and still on the surface.
void settleSpotPoints(TerrainModel& model) {
    const std::int32_t serial = currentSerial();
    std::set<double> levels;
    for (std::int32_t j = 0; j < model.links._count; ++j) {
        const ConstraintLink& link = model.linkAt(j);
        if (isContourLink(link) && link.chain.head >= 0)
            levels.insert(model.chains.at(link.chain.head).point.z);
    }
    if (!model.grid.usable()) return;
    std::vector<ConstraintVertex> copies;
    for (std::int32_t j = 0; j < model.links._count; ++j) {
        if (!isContourLink(model.linkAt(j))) continue;
        copies.clear();
        for (std::int32_t i = model.linkAt(j).chain.head; i >= 0; i = model.chains.at(i).next) {
            ChainRecord& v = model.chains.at(i);
            if ((v.flags & ChainFlag::Hidden) || !(v.flags & ChainFlag::BuildMark1) || v.tinIndex < 0) continue;
            GridPoint* g = model.grid.find(v.point);
            if (!g) continue;
            g->flags |= GridPointFlag::BuildMark;
            if (v.flags & ChainFlag::BuildMark2) continue;
            if (v.serial == serial) {
                v.flags |= ChainFlag::BuildMark2;
            } else {
                ConstraintVertex copy = v;
                copy.flags |= ChainFlag::BuildMark2;
                copies.push_back(copy);
                v.flags |= ChainFlag::Hidden;
            }
        }
        for (const ConstraintVertex& c : copies) model.pushVertex(j, c);
    }
    model.grid.beginScan();
    while (GridPoint* p = model.grid.nextPoint()) {
        if (p->flags & GridPointFlag::Hidden) continue;
        if (p->flags & GridPointFlag::BuildMark) {
            p->flags &= ~GridPointFlag::BuildMark;
            continue;
        }
        if (!levels.count(p->z) && std::fabs(model.heightAt(p->x, p->y) - p->z) < 1e-8) continue;
        p->serial = serial;
        p->flags |= GridPointFlag::Hidden;
    }
}

// One interpreter's turn (steps b to h); the result 1 or the failure's.
int runInterpreter(TerrainModel& model, InterpreterChain& chain, Interpreter& interpreter,
                   ConstraintSet& scratch, double h, double e, bool& first, ChainSnapshot& made) {
    scratch.clear();
    if (!scratch.setUp()) return SurfaceResult::CancelledOrFailed;
    const double t = interpreter.tolerance();
    if (interpreter.interpret(t, scratch, h, h + 0.2 * e) != 1) return SurfaceResult::CancelledOrFailed;
    if (!offerOldConstraints(model, interpreter, h + 0.2 * e, e)) return SurfaceResult::CancelledOrFailed;
    if (!mergeScratch(model, scratch)) return SurfaceResult::CancelledOrFailed;
    if (chain.networkDue() &&
        rebuildNetwork(model, h + 0.4 * e, h + 0.8 * e, first, made) != SurfaceResult::Done)
        return SurfaceResult::CancelledOrFailed;
    enterSpots(model, scratch);
    return interpreter.finish(h + 0.8 * e, h + e);
}

// A copy of the site boundary, or a new one from the kind-30 defaults around
// the drawing's items; the caller releases it.
// A copy of the stored site boundary; false when there is none.
bool copyStoredBoundary(BoundaryItem& copy) {
    DocumentRecord* doc = currentDocument;
    const BoundaryItem* stored = doc ? tableRecord<BoundaryItem>(doc->boundaries, getBoundaryItemIndex())
                                     : nullptr;
    if (!stored) return false;
    copyItemRecord(&copy.header, &stored->header);
    return true;
}

void copyOrCreateBoundary(BoundaryItem& copy) {
    if (copyStoredBoundary(copy)) return;
    initItemFromDefaults(Kind::SiteBoundary, &copy.header, false);
    createDefaultBoundary(&copy, nullptr);
}

// Phase 2 of the build that gives an opened older document its model: the
// stored surface grid stays; a boundary the file supplied gets its other
// grids and counts and becomes the site boundary without drawing or
// refreshing anything. 1.
int finishOpenedDocument(const OFF_Interpreter& off, BoundaryItem* boundary) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 1;
    if (boundary) {
        // This fill must complete: the document is still opening.
        const std::uint8_t cancel = doc->viewGridCancel;
        doc->viewGridCancel = 0;
        gridPhase2(boundary);
        doc->viewGridCancel = cancel;
        fillThirdGrid(boundary);
        storeSurfaceCounts(*boundary, countSurfacePoints(), countSurfaceContours());
        if (off.version < kOldestHeldPoints) deleteStrayGeneratedPoints(boundary);
    }
    if (off.version <= kOldDrawingWindow) updateDrawingWindowFromBoundary();
    if (boundary) {
        const bool draw = drawOnInsert;
        const bool refresh = autoRefreshFeatures;
        drawOnInsert = false;
        autoRefreshFeatures = false;
        long flag = 1;
        DBaseInsert(&boundary->header, flag);
        drawOnInsert = draw;
        autoRefreshFeatures = refresh;
    }
    return 1;
}

void raiseRange(double z, double& low, double& high) {
    low = std::min(low, z);
    high = std::max(high, z);
}

}  // namespace

// ---- the engine ---------------------------------------------------------------------------------------

int buildSurfacePhase1(TerrainModel* model, InterpreterChain& chain) {
    ConstraintSet scratch;
    int result = 0;
    bool first = true;
    ChainSnapshot made;
    inputBarClearPrompt();
    inputBarShowProgressText(kPhase1Text);
    inputBarBeginProgress();
    if (model && chain.usable() && chain.count > 0 && chain.begin()) {
        const double e = 0.8 / chain.count;
        double h = 0.0;
        bool failed = false;
        while (Interpreter* interpreter = chain.currentInterpreter()) {
            const int r = runInterpreter(*model, chain, *interpreter, scratch, h, e, first, made);
            if (r != 1) {
                result = r;
                failed = true;
                break;
            }
            chain.advance();
            h += e;
        }
        if (!failed) {
            settleSpotPoints(*model);
            const int r = buildSurfacePhase2(chain, model, model->currentRecord(), 0.8, 1.0);
            if (r != 1) {
                result = r;
                failed = true;
            }
        }
        chain.end();
        if (failed) {
            model->removeOperation(true);
        } else {
            model->commit(currentSerial());
            model->grid.commit(currentSerial());
            settleCommittedNetwork(*model, made);
            result = 1;
        }
    }
    inputBarEndProgress();
    inputBarClearPrompt();
    return result;
}

int buildSurfacePhase2(InterpreterChain& chain, TerrainModel*, TinRecord*, double from, double to) {
    if (!chain.usable() || chain.count == 0 || chain.current < 0) return 0;
    Interpreter** only = chain.interpreters.elementAt(0);
    if (chain.count == 1 && only && *only && (*only)->id() == InterpreterId::OFF)
        return finishOpenedDocument(static_cast<OFF_Interpreter&>(**only), chain.owner);
    if (!chain.owner) return 0;
    BoundaryItem* owner = chain.owner;
    const int r = recomputeSurfaceGrid(owner, from, to);
    if (r != 1) return r;
    assignItemId(&owner->header);
    long flag = 1;
    DBaseInsert(&owner->header, flag);
    return flag == 1 ? 1 : 2;
}

// ---- the drivers ---------------------------------------------------------------------------------------

namespace {

// Tells the user how many surveyed points the surface left out and how
// close to it they lie.
void tellPointsDropped() {
    const int dropped = thinningDroppedCount();
    if (dropped <= 0) return;
    char format[512];
    loadEditionString(kPointsDroppedText, format, sizeof format);
    char text[640];
    std::snprintf(text, sizeof text, format, dropped, thinningOfferedCount(), thinningHeightTolerance());
    showMessageBox(kButtonsOk, text);
}

}  // namespace

int buildSurfaceFromFeatures(int& result, bool thinPoints) {
    result = 1;
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->terrain) return 0;
    SDE_Interpreter sde;
    CE_Interpreter ce;
    const bool full = sde.prepare();
    const bool changes = ce.prepare();
    if (!full && !changes) return 0;

    BoundaryItem boundary;
    copyOrCreateBoundary(boundary);
    const std::int32_t serial = newOperationSerial();
    doc->buildAttemptStamp.set(serial);
    doc->terrain->keepForUndo();
    InterpreterChain chain;
    chain.owner = &boundary;
    if (full) {
        if (thinPoints && doc->points.count > kPointsPerBlock) sortPointsIntoBlocks(&boundary);
        chain.add(&sde);
    }
    if (changes) chain.add(&ce);
    const int r = buildSurfacePhase1(doc->terrain, chain);
    int built = 0;
    if (r == 1) {
        doc->completedBuildStamp.set(serial);
        built = 1;
        tellPointsDropped();
        // The terrain the design is measured against has changed: the
        // balance is computed again, against the reference the user kept,
        // if any.
        doc->earthBalanceValid = 0;
        updateEarthBalance(false);
    } else {
        rollbackOperation();
        doc->buildAttemptStamp.revert();
    }
    freeBoundaryRecord(&boundary);
    result = built ? 1 : 2;
    return built;
}

int buildSurfaceFromSiteFeatures() {
    DocumentRecord* doc = currentDocument;
    const BoundaryItem* stored = documentBoundaryRecord();
    if (!doc || !doc->terrain || !stored || countFeatureKindsToConvert(true) == 0) return 0;
    BoundaryItem boundary;
    copyItemRecord(&boundary.header, &stored->header);
    boundary.props.flags &= ~kBoundaryRedrawFlags;
    const std::int32_t serial = newOperationSerial();
    doc->completedBuildStamp.set(serial);
    doc->terrain->keepForUndo();
    CSF_Interpreter csf;
    InterpreterChain chain;
    chain.owner = &boundary;
    chain.add(&csf);
    const int r = buildSurfacePhase1(doc->terrain, chain);
    if (r != 1) {
        doc->completedBuildStamp.revert();
        rollbackOperation();
    }
    freeBoundaryRecord(&boundary);
    return r;
}

// A copy of the site boundary; without one, a boundary around the box of
// the pending elements with its surface grid filled from the present
// surface. False when that fill was cancelled (the copy is released).
bool copyOrCreateBoundaryAround(const FeatureGeometrySet& set, BoundaryItem& copy) {
    if (copyStoredBoundary(copy)) return true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    set.getBox(minX, minY, maxX, maxY);
    initItemFromDefaults(Kind::SiteBoundary, &copy.header, false);
    defaultBoundaryFromBox(&copy, !set.isEmpty(), minX, minY, maxX, maxY);
    int filled = 1;
    gridFillRegion(filled, &copy, -1, 6);
    if (filled == 2) {
        freeBoundaryRecord(&copy);
        return false;
    }
    return true;
}

int buildSurfaceFromPoints(int) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->terrain || !doc->featureGeometry) return 1;
    BoundaryItem boundary;
    if (!copyOrCreateBoundaryAround(*doc->featureGeometry, boundary)) return 2;
    if (doc->featureGeometry->isEmpty()) {
        freeBoundaryRecord(&boundary);
        return 1;
    }
    PaR_Interpreter par;
    InterpreterChain chain;
    chain.owner = &boundary;
    const std::int32_t serial = newOperationSerial();
    doc->completedBuildStamp.set(serial);
    doc->terrain->keepForUndo();
    boundary.props.flags &= ~kBoundaryRedrawFlags;
    chain.add(&par);
    const int r = buildSurfacePhase1(doc->terrain, chain);
    if (r != 1) {
        doc->completedBuildStamp.revert();
        rollbackOperation();
    }
    freeBoundaryRecord(&boundary);
    // A cancelled rebuild is reported, so that its edits stay pending.
    return r == 1 ? 1 : 2;
}

namespace {

// Copies the points into a new Handle (null when there are none or memory
// is lacking); the caller disposes of it.
Handle pointHandle(const std::vector<Point3D>& points) {
    if (points.empty()) return nullptr;
    Handle h = newHandle(static_cast<std::int32_t>(points.size() * sizeof(Point3D)));
    if (h) std::copy(points.begin(), points.end(), handleData<Point3D>(h));
    return h;
}

void clearSpots(SurfaceEditLists& edits) {
    edits.spots.clear();
    edits.spotRadii.clear();
}

}  // namespace

int buildSurfaceByAction(int action) {
    hideScanReadout();
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->featureGeometry) return 1;
    SurfaceEditLists& edits = doc->surfaceEdits;
    FeatureGeometrySet& set = *doc->featureGeometry;
    if (action == 3) {
        clearSpots(edits);
        set.clear();
        return 1;
    }
    if (action == 0 || action == 6) {
        if (Handle nodes = pointHandle(edits.ridgeNodes)) {
            set.addBandPath(nodes, static_cast<std::int32_t>(edits.ridgeNodes.size()), edits.affectWidth);
            disposeHandle(nodes);
        }
    } else if (action == 1) {
        for (std::size_t i = 0; i < edits.spots.size() && i < edits.spotRadii.size(); ++i) {
            const Point3D& spot = edits.spots[i];
            set.addCircle(spot.x, spot.y, spot.z, edits.spotRadii[i]);
        }
    } else if (action == 5 && !edits.spots.empty()) {
        if (Handle ring = pointHandle(edits.affectRange)) {
            const Point3D& reference = edits.spots.front();
            set.addPolygon(reference.x, reference.y, reference.z, ring,
                           static_cast<std::int32_t>(edits.affectRange.size()));
            disposeHandle(ring);
        }
    }
    if (action == 0) return 1;
    bool cancelled = false;
    if ((action == 1 || action == 5 || action == 6) && !set.isEmpty())
        cancelled = buildSurfaceFromPoints(0) == 2;
    if (!cancelled || action == 5) {
        clearSpots(edits);
        set.clear();
    }
    return cancelled ? 2 : 1;
}

bool surfaceHasPendingChanges() {
    SDE_Interpreter sde;
    CE_Interpreter ce;
    return sde.prepare() || ce.prepare();
}

void recomputeElevationRange() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    double low = 0.0, high = 0.0;
    // A boundary whose grids were never sampled has an empty height range;
    // it counts as none.
    const BoundaryItem* b = documentBoundaryRecord();
    if (b && b->extentMin.z <= b->extentMax.z) {
        low = b->extentMin.z;
        high = b->extentMax.z;
    }
    for (int i = 0; i < doc->plateaus.count; ++i) {
        const PlateauItem* p = tableRecord<PlateauItem>(doc->plateaus, i);
        if (p && p->header.state > 0) raiseRange(p->level, low, high);
    }
    for (int i = 0; i < doc->roads.count; ++i) {
        const RoadItem* road = tableRecord<RoadItem>(doc->roads, i);
        if (!road || road->header.state <= 0 || road->centreCount < 2 || !road->centreLine) continue;
        if (getHandleSize(road->centreLine) < static_cast<std::int64_t>(road->centreCount) * 24) continue;
        const Point3D* nodes = handleData<Point3D>(road->centreLine);
        raiseRange(nodes[0].z, low, high);
        raiseRange(nodes[road->centreCount - 1].z, low, high);
    }
    doc->modelMinElevation = low;
    doc->modelMaxElevation = high;
    for (int i = 0; i < doc->housePlots.count; ++i) {
        const HousePlotItem* h = tableRecord<HousePlotItem>(doc->housePlots, i);
        if (h && h->header.state > 0) raiseRange(h->baseLevel, low, high);
    }
    doc->minElevation = low;
    doc->maxElevation = high;
    computeViewExtents(false);
}
