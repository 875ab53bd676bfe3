// Placeholders for the contour module's parts that are built later: the
// adaptive quadtree contour method ("Better") and the building of the
// visible contour items from the document's contour set.  Each does nothing
// and gives the neutral result stated with it.
#pragma once

// Placeholder for computeContoursAdaptive with a contour context over the
// current document: would fill the document's contour set by the adaptive
// method.  Does nothing; 1 (done, nothing traced).
int computeContoursAdaptiveForDocument();

// Placeholder for computeContours: with drawOnly 0 it would build the
// visible contour items (kind 28) with their labels from the document's
// contour set.  Builds nothing; 1 (done).
int computeContours(int drawOnly);
