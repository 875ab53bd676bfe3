// Recalculating section drawings when the terrain changes.  A section line
// (a line with sectionLineFlag) owns one section drawing (kind 17, owner
// kind 2, the line's link id) and its fills (kind 14, owner kind 17, the same
// link id).  A recalculation replaces the drawing by a new one computed from
// the current surface, makes its generated fills again, and gives the fills
// the user added their new outline, keeping their settings.  Everything it
// deletes and inserts carries the current operation serial, so one Undo
// brings the previous section back.
#pragma once

#include <cstdint>
#include <vector>

#include "records/item_records.h"
#include "geometry/boundary_graph.h"
#include "geometry/hatch_geometry.h"
#include "platform/value_records.h"

// Progress text of the recalculation, "Calculating section...".
inline constexpr int kCalculatingSectionText = 6017;
// The generated fills: colour, hatch angle (degrees) and hatch spacing as a
// share of the section line's plan length.
inline constexpr std::int32_t kSectionFillColour = 36;
inline constexpr double kSectionHatchAngle = 90.0;
inline constexpr double kSectionHatchSpacingShare = 1.0 / 60.0;

// Recomputes every section without drawing anything.
void recalculateAllSections();
// Recomputes the section of one section line, drawing it; a selected
// section stays selected.
void recalculateSection(int lineIndex);
// Index of the section drawing of the line: the first live one, in table
// order, owned by a line with the line's link id; -1 when the index is out of
// range or there is none.
int findSectionRecordOfLine(int lineIndex);
// Mode 1 recomputes the live sections, mode 2 the selected ones, with
// drawing; with eraseFirst set they are erased before and drawn after.
void recalculateSectionsByState(int mode, int eraseFirst);
// Recomputes the section drawing of the line and its fills; the index of the
// new section drawing (negative when it could not be inserted).
int calculateSection(int lineIndex, int sectionIndex, bool redraw);
// Makes one generated fill around each seed point among the lines and
// curves of section drawing `sectionIndex`.
void createSectionDrawing(int sectionIndex, std::int32_t linkId, const std::vector<Point2D>& seeds,
                          double lineLength, bool redraw);

// The planar graph of a section drawing's lines in which fill outlines are
// traced.  Each trace works on a fresh copy, since a walk marks the edges it
// used.
class SectionFillGraph {
public:
    SectionFillGraph();
    ~SectionFillGraph();
    SectionFillGraph(const SectionFillGraph&) = delete;
    SectionFillGraph& operator=(const SectionFillGraph&) = delete;

    FillGraph graph() { return FillGraph{&points_, &edges_}; }
    // Adds the lines and curves of the document's section drawing of that
    // index; false when the graph ran out of indices (it is then empty).
    bool addSection(int sectionIndex) { return fillSectionArea(points_, edges_, sectionIndex); }
    // Appends the closed outline around the point to the fill's outline;
    // false (the fill unchanged) when no ring of the graph holds the point.
    bool traceOutline(Point2D point, HatchItem& fill) const;

private:
    VertexListItem points_{};
    VertexListItem edges_{};
};

// The generated fills of createSectionDrawing, traced in the given graph.
void makeSectionFills(const SectionFillGraph& graph, int sectionIndex, std::int32_t linkId,
                      const std::vector<Point2D>& seeds, double lineLength, bool redraw);

// Where the user fills of a section are looked for when no better place is
// known: the middle of the right-most vertical line of the drawing that the
// section did not generate; false when the drawing has none.
bool sectionRestorePoint(const SectionDrawingItem& section, Point2D& out);

// Puts the user fills of a section back: each gets the outline of the graph
// around a point inside its previous outline, else around the restore point
// (when there is one), else it keeps its old outline; its hatch lines follow
// the outline, its settings stay.  The area labels of the section that this
// operation deleted are made again from the outline of the fill they belong
// to.  The fills are inserted as new items and released.
void restoreUserFills(const SectionFillGraph& graph, std::vector<HatchItem>& fills, const Point2D* restorePoint,
                      std::int32_t linkId, bool redraw);
