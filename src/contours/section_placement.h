// Placing section drawings: the label a new section line gets, the part of a
// section line that lies inside the site, where the drawing's anchor goes
// (free, or lined up with the previous section), and the recomputation of
// the drawings that lack the pond water.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "platform/value_records.h"

// Sets the line's label from the document's section counter: the letter
// 'A' + counter mod 26, repeated counter div 26 more times (a counter from a
// damaged file is cut so that the label still fits a text).
void sectionLabel(LineItem& line);

// Where the section line enters the site and how long it stays inside.
struct SectionLineMeasure {
    double startOffset = 0.0;
    double insideLength = 0.0;
};
SectionLineMeasure measureSectionLine(LineItem line);

// Moves the anchor (the clicked point) so that the drawn part of the new
// section starts, is centred or ends where the previous one did ("Align
// sections"), or so that the click marks the start, middle or end of the
// whole line; and records the new alignment points.  The lengths are the
// measured inside length, start offset and full length times the scale.
void placeSectionAnchor(double insideLength, double startOffset, double fullLength, Point3D& anchor);

// Computes again every live section drawing that was computed without the
// pond water, in place; run when pond water has to show in them.
void recomputeAllSectionDrawings();
