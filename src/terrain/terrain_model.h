#pragma once
// The terrain model of a document: the constraint chains from which its
// surface is triangulated, the triangulated network kept twice for one level
// of undo (a ring of two records), and the index of the spot points the
// builds entered. Everything else in the program asks it for the height and
// the normal of the terrain at a point; the document's current model answers
// the terrain height query of surface_height.h.
//
// Every record a surface build adds or replaces carries the build's
// operation serial. Undo and redo of that build toggle the hidden bit of its
// chain records and grid points and step the ring of networks. A build
// started by the user also keeps a copy of the chains and the point grid
// index as it found them; its Undo exchanges them with the built ones, so
// that the model is again, store for store, what it was before the build.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/value_records.h"
#include "terrain/constraint_stores.h"
#include "terrain/point_grid_index.h"
#include "terrain/tin_record.h"

// A known point of the contours for the contour finder (48 bytes).
struct ContourPointRecord {
    int32_t id = 0;
    int16_t hasDirection = 0;  // 1: the two values are a horizontal direction
    int16_t fixed = 0;         // 1: a spot point the contours must honour
    Point3D point;
    double value[2] = {0.0, 0.0};
};
static_assert(sizeof(ContourPointRecord) == 48);

class TerrainModel : public ConstraintSet {
public:
    TinRing ring;
    int32_t current = -1;  // slot in use, -1 before the first record
    int32_t count = 0;     // reachable records: 0, 1 or 2
    int32_t offset = 0;    // -1 while an undo has stepped back to the older record
    PointGridIndex grid;   // unset until the first network is built

    // Empty stores and one network holding only its frame: the height is 0
    // everywhere. False from usable() when memory was lacking.
    TerrainModel();
    ~TerrainModel();
    TerrainModel(const TerrainModel&) = delete;
    TerrainModel& operator=(const TerrainModel&) = delete;

    bool usable() const { return usable_; }

    // Back to the state the constructor leaves (empty stores, one network
    // holding only its frame), keeping the storage of the stores and of the
    // first network where they have their first size: a document made new
    // again costs no freeing and allocating of them. False (and an unusable
    // model) when memory was lacking.
    bool renew();

    // The current network; null while the ring is empty.
    TinRecord* currentRecord();

    // The surface at a plan point: 0 and (0, 0, 1) while the ring is empty.
    double heightAt(double x, double y);
    Point3D normalAt(double x, double y);

    // Moves (raises) every chain record, grid point and reachable network.
    void translate(double& dx, double& dy);
    void shiftHeights(double& dz);

    // The undo toggle of the surface build with the document's current
    // operation serial: its chain records and grid points are hidden (shown
    // again on the next call), and when the current network is its product
    // the ring steps to the other record, which takes the serial. With
    // rollback (a failed build) records shown again, and a network stepped
    // to, get serial 0.
    // While stores kept for that operation exist (keepForUndo), they are
    // exchanged with the model's instead, and the ring takes back the
    // position it had: Undo gives the model exactly as the operation found
    // it, Redo exactly as the operation left it, and a rollback frees the
    // stores the failed operation left.
    void removeOperation(bool rollback);

    // Keeps a copy of the constraint chains, the point grid index and the
    // ring's position for the Undo of the operation with the document's
    // current serial, which is about to rebuild the surface; once per
    // operation. The copy costs the memory of those stores (not of the
    // networks) until the operation after the next one begins. False when
    // memory was lacking: that Undo then toggles the records as above.
    bool keepForUndo();
    // Frees the stores kept for an operation before the serial.
    void dropKeptBefore(int32_t serial);

    // The known contour points: the special spot point (id 0), the records
    // of 3D-point chains and of contour chains at a contour level, and the
    // grid points at a contour level.
    void collectContourPoints(std::vector<ContourPointRecord>& list);

    // Makes the record the current network in the other slot (the older one
    // stays reachable for an undo); the source is left empty.
    void pushRecord(TinRecord& source);
    // Replaces the current network by the record (nothing else changes); the
    // source is left empty. Pushes when the ring is empty.
    void replaceCurrent(TinRecord& source);

    // Gives an empty record the storage the model kept from a network it
    // dropped, if it kept any: a network set up and built in it then maps
    // no new memory. No network of the ring changes.
    void lendKeptStorage(TinRecord& record);
    // Keeps the arrays' storage of a record no longer needed (a network
    // dropped from the ring, or one built but not pushed) for the next
    // build, when it has the first size and the model keeps none yet; the
    // record is left without storage then. No network of the ring changes.
    void keepStorageOf(TinRecord& record);

private:
    // Where the ring stands: current, count and offset.
    struct RingPosition {
        int32_t current = -1;
        int32_t count = 0;
        int32_t offset = 0;
    };
    RingPosition ringPosition() const { return {current, count, offset}; }
    void setRingPosition(const RingPosition& p) {
        current = p.current;
        count = p.count;
        offset = p.offset;
    }
    struct KeptStores;
    bool usable_ = false;
    // The stores kept for the Undo of one operation, or null.
    std::unique_ptr<KeptStores> keptStores_;
    // No network: the arrays' storage of one the model dropped, kept for
    // the next build.
    TinRecord kept_;
    // Steps to the other slot: back when two are reachable, forward again
    // after such a step; false when there is no second record.
    bool stepRing();
    void setSerialOfCurrent(int32_t serial);
    // Puts the source's network in the slot; the slot's network is dropped
    // and the source left empty.
    void dropInto(TinRecord& slot, TinRecord& source);
};

// A network record to build in before it is pushed into the model's ring:
// it starts with the storage the model kept from a network it dropped (see
// lendKeptStorage), and when it goes unpushed (a build or a read that
// failed) the model keeps its storage again, so a failure leaves the ring
// as it was and frees nothing either.
class ScratchNetwork {
public:
    explicit ScratchNetwork(TerrainModel& model) : model_(model) { model_.lendKeptStorage(record); }
    ~ScratchNetwork() { model_.keepStorageOf(record); }
    ScratchNetwork(const ScratchNetwork&) = delete;
    ScratchNetwork& operator=(const ScratchNetwork&) = delete;

    TinRecord record;

private:
    TerrainModel& model_;
};

// A new terrain model for a document; it also makes the current document's
// model answer the terrain height query. Null when memory is lacking.
TerrainModel* newTerrainModel();
// Destroys and frees a terrain model; null is passed over.
void deleteTerrainModel(TerrainModel* model);

// The unit normal of the current document's terrain at (x, y); false (the
// normal untouched) when there is no document or no model.
bool terrainNormalAt(double x, double y, Point3D& normal);
