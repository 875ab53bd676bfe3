/*
 * Gives callers three functions to link against, each leaving both of its arguments untouched.
 */
#include "tools/pending_contour_convert.h"

// Placeholders: nothing is rebuilt.
void convertSegmentToDinamic(const LineItem*, ContourLine*) {}
void convertPointsToDinamic(const VertexListItem*, ContourLine*) {}
void convertCurveToDinamic(const VertexListItem*, ContourLine*) {}
