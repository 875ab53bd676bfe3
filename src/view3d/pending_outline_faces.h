#pragma once
// Placeholders for the outline faces of the site model (the triangulation
// of outlines with holes, the floor and feature tops, and the strips of
// roads and paths) that the model's face output calls before they are
// built. Each makes no face and reports the run as done (1).

#include "view3d/site_model.h"

// Covers the outline (with its holes) with triangles of the model.
// Placeholder: makes nothing and returns 1.
int triangulateOutline(int featureKind, IntList outline, int holeCount, const IntList* holes, bool floor,
                       int progressKind, int faceKind, int group);

// Faces of a feature's outline by its kind. Placeholder: makes nothing and
// returns 1.
int buildOutlineFaces(int featureKind, int index, IntList outline, int group, int mode);

// The triangle strip of a road or path. Placeholder: makes nothing and
// returns 1.
int buildRoadFaces(int kind, int index, IntList outline, int group);
