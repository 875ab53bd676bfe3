/*
 * Forwards the rounding question to a hook, testing it for null first.
 */
#include "roads/road_services.h"

RoadServices roadServices;

bool askCrossingRounding() {
    return roadServices.crossingRoundingDialog && roadServices.crossingRoundingDialog();
}
