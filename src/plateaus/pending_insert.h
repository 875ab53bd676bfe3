// Placeholder for the roof service that item insertion calls before the
// plateau subsystem builds it.  It does nothing and gives the neutral result
// stated with it.
#pragma once

struct BlockModelItem;

// The slanting-roof builder of block models: for a record whose roof type is
// not 3 (flat) builds its ridge and roof faces into the record; false when it
// cannot, after which the caller stores the model with a flat roof.
// Placeholder: builds nothing and reports no failure (true).  A builder that
// does not exist yet has not failed on the outline: the record keeps the roof
// type the user chose and the roof faces setBlockModelSlopeAngle left, and the
// user is not told that every model lost its roof.
bool buildBlockModelRoof(BlockModelItem* model);
