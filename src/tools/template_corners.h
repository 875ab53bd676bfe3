#pragma once
// The corners of the rotated raster template in world coordinates, which the
// free rotation tool shows as its feedback.

// Computes the current document's template corners from its world rectangle,
// the ratio of source to shown sizes and its angle: bottom-left,
// bottom-right, top-right, top-left of the unrotated image.
void updateTemplateCorners();
