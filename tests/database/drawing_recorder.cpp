/*
 * Counts the redraws and highlight toggles that the database reports through its item-draw
 * observer, and supplies a level surface as a terrain height source. The observer is installed
 * while the program's globals are initialised and adds to two shared maps. Tests clear these maps
 * and then read the counts back by kind, index and mode.
 */
#include "drawing_recorder.h"

#include <map>
#include <tuple>

#include "database/item_drawing.h"
#include "terrain/surface_height.h"

namespace {

std::map<std::pair<ItemKind, int>, int>& toggles() {
    // A local static is built on first use, so the map exists however early a call is reported.
    static std::map<std::pair<ItemKind, int>, int> t;
    return t;
}

std::map<std::tuple<ItemKind, int, int>, int>& redrawCalls() {
    static std::map<std::tuple<ItemKind, int, int>, int> r;
    return r;
}

// A level surface at one height, asked by the stray-point tests.
class FlatSurface : public SurfaceHeightSource {
public:
    double z = 0.0;
    bool heightAt(double, double, double& height) override {
        height = z;
        return true;
    }
};
FlatSurface flatSurface;

// Counts the database's table-item redraws and highlight toggles; installed
// before any test runs.
class Recorder : public ItemDrawObserver {
public:
    void redrawn(ItemKind kind, int index, int mode) override { ++redrawCalls()[{kind, index, mode}]; }
    void highlighted(ItemKind kind, int index) override { ++toggles()[{kind, index}]; }
};

Recorder recorder;
// The comma expression installs the observer as a side effect of initialising the constant. The
// recorder stands above it and so is already constructed.
const bool recorderInstalled = (setItemDrawObserver(&recorder), true);

}  // namespace

namespace drawing_recorder {

void clear() {
    toggles().clear();
    redrawCalls().clear();
}

int highlightToggles(ItemKind kind, int index) {
    auto it = toggles().find({kind, index});
    return it == toggles().end() ? 0 : it->second;
}

int redraws(ItemKind kind, int index, int mode) {
    auto it = redrawCalls().find({kind, index, mode});
    return it == redrawCalls().end() ? 0 : it->second;
}

void setFlatTerrain(bool on, double z) {
    flatSurface.z = z;
    setSurfaceHeightSource(on ? &flatSurface : nullptr);
}

}  // namespace drawing_recorder
