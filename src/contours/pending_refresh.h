#pragma once
// Placeholders for the section services that the feature refresh calls
// before the contour subsystem builds them.  Each does nothing and gives the
// neutral result stated with it; the contour subsystem replaces them.

// Recalculates every section.  Placeholder: does nothing.
void recalculateAllSections();

// Recalculates the sections in the state, erasing and redrawing them as
// asked.  Placeholder: does nothing.
void recalculateSectionsByState(int state, int redraw);

// Recomputes the profile and the drawing of every section record (sections
// show the pond levels).  Placeholder: does nothing.
void recomputeAllSectionDrawings();
