// Point lists of fill and hatch records (kind 14), member lists of section
// drawings (kind 17) and two setters of the dimension record.
#pragma once

#include "records/item_records.h"
#include "database/text_records.h"

// List 0 of a hatch is its closed outline, list 1 its hatch lines.

// Kind 14, both counts 0, two new empty handles.
void initHatchRecord(HatchItem* h);
// Both counts 0, both handles resized to 0 bytes.
void clearHatchRecord(HatchItem* h);
// Both counts 0, both handles disposed.
void freeHatchRecord(HatchItem* h);
// Grows the list to exactly i + 1 points when needed, then stores the point.
// A negative index or a list other than 0 and 1 changes nothing.
void setHatchPoint(HatchItem* h, const Point3D& point, int i, int list);
// The point, or (0, 0, 0) when i lies outside that list's count.
void getHatchPoint(const HatchItem* h, Point3D& out, int i, int list);

// Kind 17, the three counts 0, three new empty handles.
void initSectionDrawing(SectionDrawingItem* s);
// Frees every member text's string and line list and every member vertex
// list; all three lists resized to 0 bytes and their counts 0.
void clearSectionDrawing(SectionDrawingItem* s);
// As clearSectionDrawing, with every handle disposed.
void freeSectionDrawing(SectionDrawingItem* s);

// The dimension's value (the double at file offset 440).
void setDimensionValue(DimensionRecord* dim, double value);
// Copies at most 31 characters of the name into the dimension's 32-byte name
// field and terminates it; a null name changes nothing.
void setDimensionName(DimensionRecord* dim, const char* name);
// The name field of a dimension (32 bytes, zero-terminated).
const char* dimensionName(const DimensionRecord* dim);
