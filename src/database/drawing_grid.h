#pragma once
// The drawing grid of a document: two families of parallel lines, possibly
// rotated and oblique, drawn under the items of the plan view, to whose nodes
// typed and picked points can snap. Node (i, j) is origin + i axis1 + j axis2.
#include <cstddef>
#include <cstdint>

#include "platform/value_records.h"
#include "plateaus/grid_line_storage.h"

struct DocumentRecord;
class RecordReader;
class RecordWriter;

// The settings exchanged with the grid dialog.
struct GridSettings {
    double originX = 0.0, originY = 0.0;
    double step1 = 10.0, step2 = 10.0;
    double angle = 0.0;  // radians
    double axisAngle = 1.570796326795;
    double penWidth = 1.0;
    int gravity = 20;
    int colour = 93;
    int styleValue = 128;
    int minSpacing = 10;
    std::uint8_t useGravity = 0;
    std::uint8_t show = 1;
    std::uint8_t snap = 0;
    int reserved = 0;
};

// The 80 bytes the settings take in the document file and the preferences:
// origin, two steps, angle, axis angle and pen width as doubles, then
// gravity, colour, style value and minimum spacing as ints, then the
// use-gravity, show and snap bytes; the rest is zero.
constexpr std::size_t GridSettingsFileSize = 80;
void putGridSettings(RecordWriter& w, std::size_t off, const GridSettings& s);
void getGridSettings(RecordReader& r, std::size_t off, GridSettings& s);

// The grid's arithmetic, its settings and its file form are defined here
// (database/drawing_grid.cpp); the members that need the plan view (snapping
// with gravity, the visible lines of the view, the density check, drawing and
// the show and snap switches) are defined with the plan view
// (planview/drawing_grid.cpp). A change of the settings reaches the plan view
// through drawingGridViewHooks below.
struct DrawingGrid {
    double originX = 0.0, originY = 0.0;
    bool originIsZero = true;
    double step1 = 10.0, step2 = 10.0;  // 0.1 .. 100
    double angle = 0.0;                 // first axis direction, radians, [-pi/2, pi/2]
    double axisAngle = 1.570796326795;  // from the first to the second axis, 30..150 degrees
    int gravity = 20;                   // snap radius in pixels, 10..200
    bool useGravity = false;
    bool valid = false;
    bool perpendicular = true;
    bool firstAxisHorizontal = true;
    bool secondAxisVertical = true;
    Point2D axis1;
    Point2D axis2;
    GridLineBuffer lines;
    int colour = 93;
    int styleValue = 128;
    double penWidth = 1.0;
    bool show = true;
    bool snap = false;
    int minSpacing = 10;  // pixels, 5..50
    bool tooDense = false;
    double visibleRect[4] = {1e101, 1e101, 1e101, 1e101};
    Point2D lastSnap;
    bool lastSnapValid = false;

    void init();
    void free();
    bool validate();
    bool toGridSpace(Point2D* points, int count) const;
    bool snapPoint(Point2D& point) const;
    void visibleLines(GridLineBuffer& out, double x1, double y1, double x2, double y2) const;
    void visibleLinesForView(double rect[4]) const;
    void checkDensity();
    void recompute();
    void draw() const;
    void setSnap(bool on);
    void setShow(bool on);
    bool set(const GridSettings& settings, bool redraw);
    void getSettings(GridSettings& settings) const;

private:
    void gridCoordinates(double x, double y, double& i, double& j) const;
    void dropCache();
};

// What the grid asks of the plan view that shows it: after its settings
// changed, bring the view in step (where the plan view is the active view:
// snap the last snap point again, recompute the visible lines and redraw when
// redraw is set). Filled in at start-up by planview/drawing_grid.cpp; unset,
// nothing follows a change, so the engine runs without a window.
struct DrawingGridViewHooks {
    void (*settingsChanged)(DrawingGrid& grid, bool redraw) = nullptr;
};
extern DrawingGridViewHooks drawingGridViewHooks;

// The grid of a document (initialised on first use); null for no document.
DrawingGrid* documentGrid(DocumentRecord* doc);
// Frees the grid of a document (document close).
void releaseDocumentGrid(DocumentRecord* doc);
