// Drawing of the composite items: road and path outlines cut at their ends,
// section drawings with their members, and the selection markers of
// dimensions, section drawings and text boxes.
#pragma once

#include "records/feature_records.h"
#include "records/item_records.h"
#include "database/text_layout.h"

struct DimensionRecord;

// The outline of a road or path as four sides: the side between the two
// ends and the side back are always drawn, each end edge only while that
// end is not joined to another feature.
void drawRoadOutline(const RoadItem& road, int mode);
void drawPathOutline(const PathItem& path, int mode);

// Every member of a section drawing: texts in their colour, lines that pass
// the hidden filter at step 0.05 and vertex lists at step 0.2.
void drawSectionDrawing(const SectionDrawingItem& section, int mode);

// XOR markers at the four corners of a text box and its two diagonals.
void highlightTextBox(const DBox& box);
// XOR markers at the first and (unless flagged 0x800000) the second
// definition point, then the text box's.
void highlightDimension(const DimensionRecord& dimension);
// XOR markers at the ends of the leftmost and rightmost vertical line
// member and at the middle of the bottom; with no vertical line and a single
// line member, its ends and midpoint.
void highlightSectionDrawing(const SectionDrawingItem& section);
