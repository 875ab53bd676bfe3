/*
 * Keeps a terrain's constraint chains, spot-point grid and two-slot ring of networks in step
 * through building, moving, undo and redo, and answers heights and normals from the current slot.
 * keepForUndo has to run before a build alters the stores; the new network then enters by
 * pushRecord or replaceCurrent. removeOperation exchanges the kept copy with the live stores, or
 * toggles records by serial when no copy exists for that operation. Storage of a dropped network
 * may pass to kept_, from where lendKeptStorage hands it to a later record.
 */
#include "terrain/terrain_model.h"

#include <cmath>
#include <utility>

#include "database/document_record.h"
#include "terrain/contour_normals.h"
#include "terrain/surface_height.h"

namespace {

constexpr uint32_t kSpecialSpotPoint = 0x200000;
constexpr double kLevelTolerance = 1e-6;
const double kCos3Degrees = std::cos(0.05235987755983333);

// The terrain height query answered by the current document's model.
class DocumentTerrainSource : public SurfaceHeightSource {
public:
    bool heightAt(double x, double y, double& height) override {
        DocumentRecord* doc = currentDocument;
        if (!doc || !doc->terrain) return false;
        height = doc->terrain->heightAt(x, y);
        return true;
    }
};
DocumentTerrainSource documentTerrain;

// Whether z lies on a contour level of the interval (within 1e-6 of the
// interval); no level exists for an interval that is not positive.
bool onContourLevel(double z, double interval) {
    if (!(interval > 0.0) || !std::isfinite(interval)) return false;
    const double q = z / interval;
    if (!std::isfinite(q)) return false;
    // floor keeps the fraction in 0 to 1 for negative heights too, and both ends are tested
    // because rounding can fall just below a level. With interval 0.5, z = 9.9999999 gives q =
    // 19.9999998 and passes by the upper end; z = 10.2 gives 20.4 and fails.
    const double fraction = q - std::floor(q);
    return fraction <= kLevelTolerance || 1.0 - fraction <= kLevelTolerance;
}

bool findSpecialSpotPoint(const DocumentRecord& doc, Point3D& at) {
    for (int32_t i = 0; i < doc.points.count; ++i) {
        const PointItem* p = doc.points.storage.elementAt(i);
        if (p && p->header.state > 0 && (p->props.flags & kSpecialSpotPoint)) {
            at = p->position;
            return true;
        }
    }
    return false;
}

}  // namespace

// The stores of the model as an operation found them (left them, once
// undone), and the ring's position with them.
struct TerrainModel::KeptStores {
    int32_t serial = -1;
    ConstraintSet set;
    PointGridIndex grid;
    RingPosition ring;
};

TerrainModel::TerrainModel() {
    usable_ = setUp() && ring.setLimit(2);
    TinRecord first;
    if (usable_ && first.setUp()) {
        // The first push into the empty ring gives current 0, count 1 and offset 0, the position
        // renew() restores by hand.
        pushRecord(first);
    } else {
        usable_ = false;
    }
}

bool TerrainModel::renew() {
    keptStores_.reset();
    grid.clear();
    TinRecord* first = ring.recordAt(0);
    TinRecord* second = ring.recordAt(1);
    if (!first || !second) {
        usable_ = false;
        return false;
    }
    // The second slot as a new record (its storage kept for the next
    // build); the first holds the frame network with a new record's header
    // and properties, as the constructor's push leaves it.
    keepStorageOf(*second);
    second->reset();
    second->init();
    first->header = ItemHeader{};
    first->header.kind = 35;
    first->properties = PropertyBlock{};
    current = 0;
    count = 1;
    offset = 0;
    usable_ = setUp() && first->setUp();
    return usable_;
}

TerrainModel::~TerrainModel() {
    ConstraintSet::clear();
    grid.points.clearStore();
    grid.buckets.clear();
    ring.setLimit(0);
}

TinRecord* TerrainModel::currentRecord() {
    if (count == 0 || current < 0) return nullptr;
    return ring.recordAt(current);
}

double TerrainModel::heightAt(double x, double y) {
    TinRecord* t = currentRecord();
    return t ? t->heightAt(x, y) : 0.0;
}

Point3D TerrainModel::normalAt(double x, double y) {
    TinRecord* t = currentRecord();
    return t ? t->normalAt(x, y) : Point3D{0.0, 0.0, 1.0};
}

// With two records and current 1, a step gives count 1, offset -1, current 0; the next gives count
// 2, offset 0, current 1 again. Two steps in a row therefore cancel out, which translate and
// shiftHeights rely on.
bool TerrainModel::stepRing() {
    if (count > 1) {
        --count;
        --offset;
    } else if (offset < 0) {
        ++count;
        ++offset;
    } else {
        return false;
    }
    current = current == 0 ? 1 : 0;
    return true;
}

void TerrainModel::setSerialOfCurrent(int32_t serial) {
    if (TinRecord* t = currentRecord()) t->header.serial = serial;
}

void TerrainModel::translate(double& dx, double& dy) {
    ConstraintSet::translate(dx, dy);
    grid.translate(dx, dy);
    // The kept copy must move along, or an Undo would bring the chains and grid back at their old
    // place.
    if (keptStores_) {
        keptStores_->set.translate(dx, dy);
        keptStores_->grid.translate(dx, dy);
    }
    TinRecord* t = currentRecord();
    if (!t) return;
    t->translate(dx, dy);
    // Steps to the other reachable network, moves it and steps back, so the ring position ends
    // unchanged.
    if (stepRing()) {
        currentRecord()->translate(dx, dy);
        stepRing();
    }
}

void TerrainModel::shiftHeights(double& dz) {
    ConstraintSet::shiftHeights(dz);
    grid.shiftHeights(dz);
    if (keptStores_) {
        keptStores_->set.shiftHeights(dz);
        keptStores_->grid.shiftHeights(dz);
    }
    TinRecord* t = currentRecord();
    if (!t) return;
    t->shiftHeights(dz);
    if (stepRing()) {
        currentRecord()->shiftHeights(dz);
        stepRing();
    }
}

void TerrainModel::removeOperation(bool rollback) {
    const int32_t serial = currentDocument ? currentDocument->currentSerial : 0;
    if (keptStores_ && keptStores_->serial == serial) {
        KeptStores& k = *keptStores_;
        // The exchange leaves the model's former state in the kept stores, so the same call serves
        // Undo and Redo. If a build pushed from {0, 1, 0} to {1, 2, 0}, Undo restores the first
        // position and keeps the second for Redo.
        ConstraintSet::swapContents(k.set);
        grid.swapContents(k.grid);
        const bool stepped = current != k.ring.current;
        const RingPosition now = ringPosition();
        setRingPosition(k.ring);
        k.ring = now;
        if (rollback) {
            // The other slot holds what the failed build made: nothing to
            // step to any more.
            if (stepped) {
                count = 1;
                offset = 0;
            }
            keptStores_.reset();
        }
        return;
    }
    toggleOperation(serial, rollback);
    grid.toggleOperation(serial, rollback);
    TinRecord* t = currentRecord();
    // The record stepped to takes the serial so that the next call finds it and steps back. A
    // rollback gives it 0 instead, which ends its link to the failed operation.
    if (t && t->header.serial == serial && stepRing()) setSerialOfCurrent(rollback ? 0 : serial);
}

bool TerrainModel::keepForUndo() {
    const int32_t serial = currentDocument ? currentDocument->currentSerial : 0;
    // A second call within one operation must not copy again, since the copy would then hold
    // stores the operation has already changed.
    if (keptStores_ && keptStores_->serial == serial) return true;
    if (!keptStores_) keptStores_ = std::make_unique<KeptStores>();
    KeptStores& k = *keptStores_;
    if (!k.set.copyFrom(*this) || !k.grid.copyFrom(grid)) {
        // A half-made copy is dropped at once, so removeOperation cannot exchange it with the live
        // stores.
        keptStores_.reset();
        return false;
    }
    k.serial = serial;
    k.ring = ringPosition();
    return true;
}

void TerrainModel::dropKeptBefore(int32_t serial) {
    // Strictly less: stores kept for the given serial itself stay.
    if (keptStores_ && keptStores_->serial < serial) keptStores_.reset();
}

void TerrainModel::pushRecord(TinRecord& source) {
    // The push takes the slot after the current one, so with two records the older is overwritten.
    // After an undo it is the undone network that goes, and offset 0 rules out stepping forward to
    // it.
    current = current < 0 ? 0 : (current + 1) % 2;
    count = count + 1 > 2 ? 2 : count + 1;
    offset = 0;
    TinRecord* slot = ring.recordAt(current);
    dropInto(*slot, source);
}

void TerrainModel::dropInto(TinRecord& slot, TinRecord& source) {
    // The network the slot held leaves through the source, which keeps its
    // storage for the next build.
    slot.swapContents(source);
    // Must come before reset(), while the dropped network still has its storage to hand over.
    keepStorageOf(source);
    source.reset();
    source.init();
}

void TerrainModel::lendKeptStorage(TinRecord& record) {
    // A record that already has vertex or edge storage is left alone, so nothing it holds is
    // replaced.
    if (&record != &kept_ && !record.vertices.isValid() && !record.edges.isValid() && kept_.hasFirstStorage())
        record.takeStorage(kept_);
}

void TerrainModel::keepStorageOf(TinRecord& record) {
    if (&record != &kept_ && !kept_.vertices.isValid() && record.hasFirstStorage()) kept_.takeStorage(record);
}

void TerrainModel::replaceCurrent(TinRecord& source) {
    TinRecord* slot = currentRecord();
    if (!slot) {
        pushRecord(source);
        return;
    }
    // current, count and offset stay as they are, so the other slot remains reachable for an undo.
    dropInto(*slot, source);
}

void TerrainModel::collectContourPoints(std::vector<ContourPointRecord>& list) {
    list.clear();
    list.reserve(128);
    const DocumentRecord* doc = currentDocument;
    const double interval = doc ? doc->settings.contourStep : 0.0;
    Point3D spot;
    if (doc && findSpecialSpotPoint(*doc, spot)) list.push_back(ContourPointRecord{0, 0, 1, spot, {0.0, 0.0}});
    TinRecord* t = currentRecord();
    int32_t id = 1;
    for (int32_t j = 0; j < links._count; ++j) {
        ConstraintLink& link = linkAt(j);
        const bool contour = isContourChain(link);
        if (!contour && link.kind != 1) continue;
        link.chain.store = &chains;
        // The head's z stands for the whole contour chain: if it is off level, or the chain is
        // empty, none of its records is listed.
        if (contour && (link.chain.head < 0 || !onContourLevel(chains.at(link.chain.head).point.z, interval)))
            continue;
        link.chain.beginWalk();
        while (ChainRecord* r = link.chain.next()) {
            if (r->flags & (ChainFlag::Hidden | ChainFlag::Deferred | ChainFlag::BuildMark2)) continue;
            if (!contour) {
                list.push_back(ContourPointRecord{id++, 0, 1, r->point, {0.0, 0.0}});
                continue;
            }
            const bool valid = t && r->tinIndex >= 0 && r->tinIndex < t->vertexCount();
            const Point3D n = valid ? t->vertex(r->tinIndex).vector : Point3D{0.0, 0.0, 0.0};
            // A normal tilted more than 3 degrees from the vertical is left out, and so is a
            // record without a valid network vertex, whose zero vector fails the same test.
            if (n.z < kCos3Degrees) continue;
            const double h = std::hypot(n.x, n.y);
            if (!(h > 0.0)) continue;  // a level normal gives no direction
            // The horizontal part of the normal is scaled to length 1 and turned by 90 degrees, so
            // it runs along the contour: n.x = 0.03 and n.y = 0.04 give h = 0.05 and the direction
            // (-0.8, 0.6).
            list.push_back(ContourPointRecord{id++, 1, 0, r->point, {-n.y / h, n.x / h}});
        }
    }
    if (!grid.usable()) return;
    grid.beginScan();
    while (GridPoint* g = grid.nextPoint()) {
        // An interval that is not positive has no levels, so it lets no grid point through.
        if ((g->flags & GridPointFlag::Hidden) || !onContourLevel(g->z, interval)) continue;
        list.push_back(ContourPointRecord{id++, 1, 1, Point3D{g->x, g->y, g->z}, {g->vectorX, g->vectorY}});
    }
}

TerrainModel* newTerrainModel() {
    auto* model = new TerrainModel();
    if (!model->usable()) {
        delete model;
        return nullptr;
    }
    // The installed object holds no model; it looks up the current document at each query, so one
    // static instance serves every model.
    setSurfaceHeightSource(&documentTerrain);
    return model;
}

void deleteTerrainModel(TerrainModel* model) { delete model; }

bool terrainNormalAt(double x, double y, Point3D& normal) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->terrain) return false;
    normal = doc->terrain->normalAt(x, y);
    return true;
}
