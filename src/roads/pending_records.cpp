/*
 * Gives any plateau, even null, an empty link and false.
 */
#include "roads/pending_records.h"

// Placeholder: no crossing plateau.
bool plateauCrossingLink(const PlateauItem*, std::int32_t link[4]) {
    link[0] = -1;
    link[1] = -1;
    link[2] = 0;
    link[3] = 0;
    return false;
}
