// Elevation labels of index contours: every labelStep-th contour level
// carries text items (kind 6, owner kind 28, the contour's link id) placed in
// the middle of each visible stretch long enough to hold them, turned along
// the line; the contour is then broken around them.
#pragma once

#include <cstdint>

#include "records/contour_line.h"
#include "platform/containers.h"
#include "database/text_item.h"

// One sample of a visible stretch: where it is and the length run so far.
struct LabelRunSample {
    std::int32_t piece = 0;
    double t = 0.0;
    double length = 0.0;
};

// The samples of one run, room for 1000 at first, growing by 100.
class LabelRunArray : public DDynArray<LabelRunSample> {
public:
    LabelRunArray() { setLimit(1000, 100); }
    void clear() { _count = 0; }
    bool empty() const { return _count == 0; }
    const LabelRunSample& at(std::int32_t i) const { return *elementAt(i); }
};

// The number of index levels between the document's minimum and maximum
// elevation; first is the lowest, labelInterval the contour interval times
// the label step.  0 without a site boundary, with a label step below 1 or an
// interval that gives no sensible count.
int countLabelLevels(double& first, double& labelInterval);

// True when z is an index level (within 1e-8 of a multiple of the label
// interval above first, below count).
bool isIndexContour(double z, double first, double labelInterval, int count);

// Places the labels of a calculated contour at an index level, then breaks
// the contour around them.  `textTemplate` gives the pen, font height and
// face, or null for the document's contour label defaults.  Returns the
// number of labels placed.
int placeContourLabels(ContourLine* item, double first, double labelInterval, int count,
                       const DBText* textTemplate);

// Creates and inserts one label at parameter t of piece `piece`; its index
// in the text table, or -1.
long placeLabelAt(ContourLine* item, std::int32_t piece, double t, const DBText* textTemplate);

// The piece index of the middle of the run's length and its parameter there
// (t 0.5 by default); -1 when the run is not longer than minLength.
std::int32_t midRunPoint(const LabelRunArray& run, double minLength, double& t);
