#pragma once
// Placeholder for the road build that follows Build Surface, before the road
// subsystem provides it.

// Builds the roads and paths over the new surface ("Creating road...") with
// their plateau slopes and refreshes the road and crossing objects; 1 when
// done. Placeholder: builds nothing and returns 1.
int buildRoadsAfterSurface();
