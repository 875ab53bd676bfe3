// Area labels of fills and hatches: a text item (owner kind 14) whose link id
// equals the hatch's, showing the area enclosed by the hatch outline in
// square metres or square yards.
#pragma once

#include <cstddef>

#include "records/item_records.h"

struct DBText;

// Square yards per square metre.
inline constexpr double kSquareYardsPerSquareMetre = 1.19599004630108;

// The area of the hatch's outline, or -1.0 when the hatch does not ask for a
// label (flag bit 20 clear).  With create set the hatch gets a link id and a
// new label is made (labelIndex -1: from the text defaults at the mean of
// the outline points; otherwise a copy of text item labelIndex) and
// inserted.
double hatchAreaLabel(HatchItem* hatch, bool create, int labelIndex);
// Area of an outline of n points whose last point repeats the first; the
// label position (mean of the first n - 1 points) is written when asked.
double outlineArea(const Point3D* points, int n, Point2D* labelPosition);
// "%.2f %s" of the area in the document's area unit.
void formatAreaLabel(char* buffer, std::size_t size, double area);
// The same with the unit flag given: 1 square metres (string 9058), anything
// else square yards (string 9059).
void formatAreaLabel(char* buffer, std::size_t size, double area, int areaUnitFlag);
// Computes the hatch's area, stores its text in the label and lays the label
// out again.
void updateAreaLabelText(DBText* label, HatchItem* hatch);
// Updates every live label of the document from the live hatches with its
// link id, erasing and redrawing the visible ones.
void updateAllAreaLabels();
