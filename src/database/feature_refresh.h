// The refresh that follows an edit of a site feature (road, path, plateau,
// house plot, site boundary): the elevation range, the earth balance, the
// ponds, the sections, the computed contours, the block models that sit on
// the terrain and the elevation dimensions are brought up to date in a fixed
// order per feature kind.
#pragma once

#include "records/item_records.h"

// Brings the dependants of a feature of the kind up to date; mode 1 an item
// was inserted, 2 features were deleted, 3 Undo (nothing is recomputed that
// would change items), 4 settings were applied to the selection.  1 done, 2
// a step failed or was cancelled.  Kinds other than 22, 23, 25, 26 and 30
// only update the elevation dimensions (0 nothing at all).
int refreshAfterFeatureEdit(int kind, int mode);

// Re-seats every live block model whose stored base level is more than 0.01
// off its ground level plus its wall height: a copy is inserted (insertion
// seats it again) and the old record deleted under the current operation.
void reseatBlockModels();

// Re-cuts the computed contours around every road, path, block model,
// plateau and house plot in the state that the current operation touched.
void recutContoursAroundFeatures(int state);

// Re-cuts the computed, live contours that cross the feature's outline.
void recutContoursAroundFeature(const ItemHeader* feature, ItemKind kind);
